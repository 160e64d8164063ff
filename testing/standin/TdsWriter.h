#pragma once
// Builds the server's TDS token stream (COLMETADATA, ROW, DONE..., ENVCHANGE, INFO/ERROR,
// LOGINACK) for one negotiated TDS version, and cuts it into packets.

#include <cstdint>
#include <string>
#include <vector>

#include "Bytes.h"
#include "ResultModel.h"

namespace vellumark::standin {

enum TokenType : std::uint8_t {
    kTokenReturnStatus = 0x79,
    kTokenColMetadata = 0x81,
    kTokenError = 0xAA,
    kTokenInfo = 0xAB,
    kTokenLoginAck = 0xAD,
    kTokenRow = 0xD1,
    kTokenEnvChange = 0xE3,
    kTokenDone = 0xFD,
    kTokenDoneProc = 0xFE,
    kTokenDoneInProc = 0xFF,
};

enum DoneStatus : std::uint16_t {
    kDoneFinal = 0x00,
    kDoneMore = 0x01,
    kDoneError = 0x02,
    kDoneCount = 0x10,
    kDoneAttn = 0x20,
};

// SQL_Latin1_General_CP1_CI_AS.
inline constexpr std::uint8_t kCollation[5] = {0x09, 0x04, 0xD0, 0x00, 0x34};

class TokenWriter {
  public:
    // tds: 0x70..0x74.
    TokenWriter(int tds, std::string serverName) : tds_(tds), server_(std::move(serverName)) {}

    Bytes& Data() { return w_.Data(); }
    std::size_t Size() const { return w_.Size(); }

    void ColMetadata(const std::vector<OutColumn>& cols);
    void Row(const std::vector<OutColumn>& cols, const std::vector<Value>& values);
    void Done(std::uint8_t token, std::uint16_t status, std::uint16_t curCmd, std::uint64_t rows);
    void ReturnStatus(std::int32_t status);
    void MessageToken(const Message& m);  // INFO or ERROR by severity
    void EnvChange(std::uint8_t type, const std::string& newValue, const std::string& oldValue);
    void EnvChangeCollation();
    void LoginAck(std::uint32_t tdsVersionValue, const std::string& progName,
                  const std::uint8_t progVersion[4]);

  private:
    void BVarChar(const std::string& s);
    void UsVarChar(const std::string& s);
    int tds_;
    std::string server_;
    ByteWriter w_;
};

// Cuts a token stream into packets of at most packetSize bytes (header included). The last
// packet carries EOM unless withEom is false (used to drop a connection in mid-result).
Bytes Packetize(const Bytes& stream, std::uint8_t type, std::size_t packetSize, std::uint16_t spid,
                bool withEom = true);

// The PRELOGIN answer: version, encryption NOT_SUP, no instance, no MARS.
Bytes PreloginResponsePayload(const std::uint8_t version[6], std::uint8_t encryption = 0x02);

// LOGINACK TDSVersion value for a negotiated 0x70..0x74.
std::uint32_t LoginAckVersion(int tds);

}  // namespace vellumark::standin
