#pragma once
// TDS packet framing and client-message parsing. Everything here is pure (bytes in, parsed
// message or ProtocolError out) so that a fuzzer can drive it without sockets.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Bytes.h"

namespace vellumark::standin {

enum PacketType : std::uint8_t {
    kPacketSqlBatch = 0x01,
    kPacketRpc = 0x03,
    kPacketTabularResult = 0x04,
    kPacketAttention = 0x06,
    kPacketBulkLoad = 0x07,
    kPacketTransactionManager = 0x0E,
    kPacketLogin7 = 0x10,
    kPacketSspi = 0x11,
    kPacketPrelogin = 0x12,
};

inline constexpr std::size_t kPacketHeaderSize = 8;
inline constexpr std::uint8_t kStatusEom = 0x01;

struct PacketHeader {
    std::uint8_t type = 0;
    std::uint8_t status = 0;
    std::uint16_t length = 0;  // whole packet, header included
    std::uint16_t spid = 0;
    std::uint8_t packetId = 0;
    std::uint8_t window = 0;
};

// Parses the 8-byte header; throws ProtocolError when the length cannot be right.
PacketHeader ParsePacketHeader(const std::uint8_t* p, std::size_t n);

// One client message: the payloads of its packets joined, up to the packet with EOM.
struct RawMessage {
    std::uint8_t type = 0;
    Bytes payload;
};

// Collects packets from a byte stream into whole messages. Feed any number of bytes; Next()
// returns each complete message. Throws ProtocolError on a bad header, a type change in the
// middle of a message, or a message larger than the limit.
class MessageAssembler {
  public:
    explicit MessageAssembler(std::size_t maxMessageBytes = 8 * 1024 * 1024)
        : maxMessage_(maxMessageBytes) {}
    void Feed(const std::uint8_t* data, std::size_t n);
    std::optional<RawMessage> Next();
    // Bytes buffered that do not yet form a complete message.
    std::size_t Pending() const { return buffer_.size() + current_.payload.size(); }

  private:
    std::size_t maxMessage_;
    Bytes buffer_;
    RawMessage current_;
    bool inMessage_ = false;
};

struct PreloginRequest {
    std::map<std::uint8_t, Bytes> options;  // option token -> data
};

struct Login7Request {
    std::uint32_t tdsVersion = 0;  // as read little-endian: 0x74000004 for 7.4
    std::uint32_t packetSize = 4096;
    std::uint8_t optionFlags1 = 0, optionFlags2 = 0, typeFlags = 0, optionFlags3 = 0;
    bool integratedSecurity = false;
    std::string hostName, userName, password, appName, serverName, library, language, database;
};

struct SqlBatchRequest {
    std::string text;  // UTF-8
};

// One parameter of an RPC call, reduced to text: the stand-in treats every value as the
// literal that would stand in an EXEC statement.
struct RpcParam {
    std::string name;  // with '@', or empty
    bool isNull = true;
    bool isNumber = false;
    std::string value;
    bool output = false;
};

struct RpcRequest {
    std::string procName;  // empty when procId is used
    std::uint16_t procId = 0;
    std::vector<RpcParam> params;
    bool unsupportedType = false;  // a parameter type the stand-in does not decode
};

struct AttentionRequest {};
struct TransactionManagerRequest {
    std::uint16_t requestType = 0;
};
struct UnknownRequest {
    std::uint8_t type = 0;
};

using ClientMessage = std::variant<PreloginRequest, Login7Request, SqlBatchRequest, RpcRequest,
                                   AttentionRequest, TransactionManagerRequest, UnknownRequest>;

PreloginRequest ParsePrelogin(const Bytes& payload);
Login7Request ParseLogin7(const Bytes& payload);
// tdsMajorMinor: 0x70..0x74; 7.2 and later carry ALL_HEADERS in front of batches and RPCs.
SqlBatchRequest ParseSqlBatch(const Bytes& payload, int tdsMajorMinor);
RpcRequest ParseRpc(const Bytes& payload, int tdsMajorMinor);
// Dispatches on the message type. Throws ProtocolError for malformed contents.
ClientMessage ParseClientMessage(const RawMessage& message, int tdsMajorMinor);

// 0x70..0x74 from a LOGIN7 TDSVersion value (unknown values map to the nearest known one).
int TdsMajorMinorFromLogin(std::uint32_t loginVersion);

}  // namespace vellumark::standin
