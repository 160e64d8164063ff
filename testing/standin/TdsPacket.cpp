/*
 * Turns raw client bytes into parsed TDS requests. MessageAssembler buffers fed bytes, splits them
 * at 8-byte headers and joins packet bodies into one RawMessage per end-of-message packet.
 * ParseClientMessage then picks a parser by message type. The protocol version, found from LOGIN7
 * through TdsMajorMinorFromLogin, must be passed to the batch, RPC and transaction-manager
 * parsers, since it decides whether ALL_HEADERS and collation bytes are present. The parsers check
 * declared offsets and lengths against the payload, throw ProtocolError on malformed input, and
 * reduce RPC parameters to text values.
 */
#include "TdsPacket.h"

#include <cstring>

namespace vellumark::standin {

// Length and spid are big-endian, so bytes 0x00 0x2C give a length of 44. Rejecting lengths under
// 8 means every packet consumed by MessageAssembler::Next moves its offset forward.
PacketHeader ParsePacketHeader(const std::uint8_t* p, std::size_t n) {
    if (n < kPacketHeaderSize) throw ProtocolError("short packet header");
    PacketHeader h;
    h.type = p[0];
    h.status = p[1];
    h.length = static_cast<std::uint16_t>((p[2] << 8) | p[3]);
    h.spid = static_cast<std::uint16_t>((p[4] << 8) | p[5]);
    h.packetId = p[6];
    h.window = p[7];
    if (h.length < kPacketHeaderSize) throw ProtocolError("packet length below header size");
    return h;
}

// Only appends; framing happens in Next, so bytes may arrive split at any point, even inside a
// header.
void MessageAssembler::Feed(const std::uint8_t* data, std::size_t n) {
    buffer_.insert(buffer_.end(), data, data + n);
}

// Returns at most one message per call, and one Feed can hold several, so callers loop on Next
// until it yields nothing. offset counts bytes of whole packets consumed in this call. A partial
// packet stays in buffer_, and a message whose EOM packet has not arrived stays in current_ with
// inMessage_ set, across calls.
std::optional<RawMessage> MessageAssembler::Next() {
    std::size_t offset = 0;
    std::optional<RawMessage> result;
    while (!result) {
        if (buffer_.size() - offset < kPacketHeaderSize) break;
        PacketHeader h = ParsePacketHeader(buffer_.data() + offset, buffer_.size() - offset);
        if (buffer_.size() - offset < h.length) break;
        const std::uint8_t* body = buffer_.data() + offset + kPacketHeaderSize;
        std::size_t bodyLen = h.length - kPacketHeaderSize;
        // The first packet fixes the message type, and later packets of the same message must
        // carry that type.
        if (!inMessage_) {
            current_ = RawMessage{h.type, {}};
            inMessage_ = true;
        } else if (h.type != current_.type) {
            throw ProtocolError("packet type changed inside a message");
        }
        // The limit is checked before appending, against the joined payload rather than the single
        // packet.
        if (current_.payload.size() + bodyLen > maxMessage_)
            throw ProtocolError("message larger than the limit");
        current_.payload.insert(current_.payload.end(), body, body + bodyLen);
        offset += h.length;
        // EOM ends the message; the loop then stops and leaves the rest of buffer_ for the next
        // call.
        if (h.status & kStatusEom) {
            inMessage_ = false;
            result = std::move(current_);
            current_ = RawMessage{};
        }
    }
    // Erasing once, after the loop, drops exactly the packets consumed and keeps a trailing
    // partial packet intact.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(offset));
    // Measured after the erase, so it counts a trailing partial packet plus complete packets not
    // yet returned; past the limit plus 64 KiB the input is refused.
    if (buffer_.size() > maxMessage_ + 65536) throw ProtocolError("too much unframed input");
    return result;
}

// Each table entry is a token, a big-endian offset and a length, 5 bytes in all, and 0xFF ends the
// table. Offsets are from the payload start, so offset 26 with length 6 copies bytes 26..31. A
// repeated token overwrites earlier data, and the guard caps the table at 256 entries.
PreloginRequest ParsePrelogin(const Bytes& payload) {
    PreloginRequest req;
    ByteReader r(payload);
    for (int guard = 0; guard < 256; ++guard) {
        std::uint8_t token = r.U8();
        if (token == 0xFF) return req;
        std::uint16_t off = r.U16BE();
        std::uint16_t len = r.U16BE();
        if (static_cast<std::size_t>(off) + len > payload.size())
            throw ProtocolError("PRELOGIN option points past the packet");
        req.options[token] = Bytes(payload.begin() + off, payload.begin() + off + len);
    }
    throw ProtocolError("PRELOGIN option table without terminator");
}

// The top byte picks the version: 0x74 or more gives 0x74, and 0x71..0x73 map to themselves. A top
// byte of 0x07 gives 0x71 only for exactly 0x07010000, else 0x70. Every other value gives 0x70.
int TdsMajorMinorFromLogin(std::uint32_t v) {
    std::uint8_t top = static_cast<std::uint8_t>(v >> 24);
    if (top >= 0x74) return 0x74;
    if (top == 0x73) return 0x73;
    if (top == 0x72) return 0x72;
    if (top == 0x71) return 0x71;
    if (top == 0x07) return (v == 0x07010000) ? 0x71 : 0x70;
    return 0x70;
}

// LOGIN7 lengths count UTF-16 units, so 5 chars at offset 94 read bytes 94..103. A zero length
// yields an empty string without checking the offset.
static std::string ReadLoginString(const Bytes& payload, std::uint16_t off, std::uint16_t chars) {
    if (chars == 0) return {};
    std::size_t bytes = static_cast<std::size_t>(chars) * 2;
    if (static_cast<std::size_t>(off) + bytes > payload.size())
        throw ProtocolError("LOGIN7 string points past the packet");
    return Ucs2ToUtf8(payload.data() + off, bytes);
}

// Fields are read in the fixed LOGIN7 order, so each Skip must match the wire layout exactly. The
// strings are then fetched through the offset/length pairs, each checked against the whole
// payload.
Login7Request ParseLogin7(const Bytes& payload) {
    ByteReader r(payload);
    Login7Request req;
    std::uint32_t length = r.U32LE();
    // The declared length must fit in the received payload and cover at least 86 bytes.
    if (length > payload.size() || length < 86) throw ProtocolError("bad LOGIN7 length");
    req.tdsVersion = r.U32LE();
    req.packetSize = r.U32LE();
    r.Skip(4 + 4 + 4);  // client program version, process id, connection id
    req.optionFlags1 = r.U8();
    req.optionFlags2 = r.U8();
    req.typeFlags = r.U8();
    req.optionFlags3 = r.U8();
    r.Skip(4 + 4);  // time zone, LCID
    struct OffLen {
        std::uint16_t off, len;
    };
    auto pair = [&r]() {
        OffLen o;
        o.off = r.U16LE();
        o.len = r.U16LE();
        return o;
    };
    // The pair order is fixed by the layout; the sixth pair is read only to step past it.
    OffLen host = pair(), user = pair(), pass = pair(), app = pair(), server = pair();
    pair();  // unused / extension
    OffLen lib = pair(), lang = pair(), db = pair();
    r.Skip(6);  // client id
    OffLen sspi = pair();
    // Either the 0x80 bit of optionFlags2 or a non-empty SSPI block marks integrated security.
    req.integratedSecurity = (req.optionFlags2 & 0x80) != 0 || sspi.len > 0;
    req.hostName = ReadLoginString(payload, host.off, host.len);
    req.userName = ReadLoginString(payload, user.off, user.len);
    req.appName = ReadLoginString(payload, app.off, app.len);
    req.serverName = ReadLoginString(payload, server.off, server.len);
    req.library = ReadLoginString(payload, lib.off, lib.len);
    req.language = ReadLoginString(payload, lang.off, lang.len);
    req.database = ReadLoginString(payload, db.off, db.len);
    if (pass.len > 0) {
        std::size_t bytes = static_cast<std::size_t>(pass.len) * 2;
        if (static_cast<std::size_t>(pass.off) + bytes > payload.size())
            throw ProtocolError("LOGIN7 password points past the packet");
        Bytes plain(payload.begin() + pass.off, payload.begin() + pass.off + bytes);
        // Each byte is XORed with 0xA5 and then has its nibbles swapped, undoing the LOGIN7
        // password encoding: 0xB3 gives 0x16, then 0x61.
        for (auto& b : plain) {
            std::uint8_t x = static_cast<std::uint8_t>(b ^ 0xA5);
            b = static_cast<std::uint8_t>(((x << 4) & 0xF0) | ((x >> 4) & 0x0F));
        }
        req.password = Ucs2ToUtf8(plain.data(), plain.size());
    }
    return req;
}

// ALL_HEADERS is only read from 7.2 on. Its 4-byte total includes itself, so a total of 22 moves
// the reader to start + 22. Remaining() is measured after those 4 bytes, hence the +4 in the test.
static void SkipAllHeaders(ByteReader& r, int tds) {
    if (tds < 0x72 || r.Remaining() < 4) return;
    std::size_t start = r.Position();
    std::uint32_t total = r.U32LE();
    // Tolerate a missing ALL_HEADERS block: only skip when the length is plausible.
    if (total >= 4 && total <= r.Remaining() + 4 && total < 1024) {
        r.Seek(start + total);
    } else {
        // Rewinding leaves the four bytes to be read as part of the batch or RPC itself.
        r.Seek(start);
    }
}

// The rest of the payload is UCS-2 text, so an odd byte count cannot be valid.
SqlBatchRequest ParseSqlBatch(const Bytes& payload, int tds) {
    ByteReader r(payload);
    SkipAllHeaders(r, tds);
    std::size_t n = r.Remaining();
    if (n % 2 != 0) throw ProtocolError("SQL batch text with an odd byte count");
    SqlBatchRequest req;
    req.text = Ucs2ToUtf8(r.Take(n), n);
    return req;
}

namespace {

// Reads TYPE_INFO and the value of one RPC parameter into text. Returns false for a type the
// stand-in does not decode.
bool ReadRpcValue(ByteReader& r, int tds, RpcParam& p) {
    // The type byte selects the layout. readCollation skips the 5 collation bytes, which are only
    // present from 7.1.
    std::uint8_t type = r.U8();
    auto readCollation = [&]() {
        if (tds >= 0x71) r.Skip(5);
    };
    switch (type) {
        case 0x30:  // INT1
            p.isNull = false, p.isNumber = true, p.value = std::to_string(r.U8());
            return true;
        // Fixed-width integers carry no length byte. Casting to the signed width keeps negatives,
        // so 0xFF 0xFF in the two-byte case gives "-1"; the one-byte case is read unsigned.
        case 0x34:
            p.isNull = false, p.isNumber = true,
            p.value = std::to_string(static_cast<std::int16_t>(r.U16LE()));
            return true;
        case 0x38:
            p.isNull = false, p.isNumber = true,
            p.value = std::to_string(static_cast<std::int32_t>(r.U32LE()));
            return true;
        case 0x7F:
            p.isNull = false, p.isNumber = true,
            p.value = std::to_string(static_cast<std::int64_t>(r.U64LE()));
            return true;
        // Any nonzero byte becomes "1".
        case 0x32:
            p.isNull = false, p.isNumber = true, p.value = std::to_string(r.U8() ? 1 : 0);
            return true;
        case 0x26:    // INTN
        case 0x68: {  // BITN
            r.U8();   // max length
            // A zero length is NULL. isNull already defaults to true, so only isNumber is set. For
            // BITN the bool converts to an integer in the conditional, giving "0" or "1".
            std::uint8_t len = r.U8();
            p.isNumber = true;
            if (len == 0) return true;
            p.isNull = false;
            std::int64_t v = 0;
            if (len == 1)
                v = r.U8();
            else if (len == 2)
                v = static_cast<std::int16_t>(r.U16LE());
            else if (len == 4)
                v = static_cast<std::int32_t>(r.U32LE());
            else if (len == 8)
                v = static_cast<std::int64_t>(r.U64LE());
            else
                throw ProtocolError("bad INTN length");
            p.value = std::to_string(type == 0x68 ? (v != 0) : v);
            return true;
        }
        case 0xE7:
        case 0xEF:
        case 0xA7:
        case 0xAF: {
            // 0xE7 and 0xEF carry UTF-16 text; the other two are single-byte text, copied as is.
            bool wide = type == 0xE7 || type == 0xEF;
            std::uint16_t maxLen = r.U16LE();
            readCollation();
            // A max length of 0xFFFF means a total length follows, then chunks each prefixed by a
            // 4-byte length, ended by a zero chunk. An all-ones total is NULL. The total is used
            // only for that test, and the 16 MiB cap bounds the chunks.
            if (maxLen == 0xFFFF) {  // PLP
                std::uint64_t total = r.U64LE();
                if (total == 0xFFFFFFFFFFFFFFFFull) return true;
                Bytes data;
                for (;;) {
                    std::uint32_t chunk = r.U32LE();
                    if (chunk == 0) break;
                    const std::uint8_t* c = r.Take(chunk);
                    data.insert(data.end(), c, c + chunk);
                    if (data.size() > (16u << 20)) throw ProtocolError("PLP value too large");
                }
                p.isNull = false;
                p.value = wide ? Ucs2ToUtf8(data.data(), data.size())
                               : std::string(data.begin(), data.end());
                return true;
            }
            // Otherwise a 2-byte length follows, where 0xFFFF means NULL.
            std::uint16_t len = r.U16LE();
            if (len == 0xFFFF) return true;
            const std::uint8_t* d = r.Take(len);
            p.isNull = false;
            p.value = wide ? Ucs2ToUtf8(d, len) : std::string(d, d + len);
            return true;
        }
        case 0x63:    // NTEXT
        case 0x23: {  // TEXT
            // The first 4 bytes, the declared maximum length, are skipped. A length of all ones is
            // NULL.
            r.U32LE();
            readCollation();
            std::uint32_t len = r.U32LE();
            if (len == 0xFFFFFFFF) return true;
            const std::uint8_t* d = r.Take(len);
            p.isNull = false;
            p.value = type == 0x63 ? Ucs2ToUtf8(d, len) : std::string(d, d + len);
            return true;
        }
        // Unknown types return false without reading their value.
        default:
            return false;
    }
}

}  // namespace

// After ALL_HEADERS comes the procedure name as a count of UTF-16 units, or 0xFFFF followed by a
// numeric procedure id.
RpcRequest ParseRpc(const Bytes& payload, int tds) {
    ByteReader r(payload);
    SkipAllHeaders(r, tds);
    RpcRequest req;
    std::uint16_t nameLen = r.U16LE();
    if (nameLen == 0xFFFF) {
        req.procId = r.U16LE();
    } else {
        std::size_t bytes = static_cast<std::size_t>(nameLen) * 2;
        req.procName = Ucs2ToUtf8(r.Take(bytes), bytes);
    }
    r.U16LE();  // option flags
    while (r.Remaining() > 0) {
        std::uint8_t first = r.U8();
        // These bytes end this call's parameters; parsing stops there, and any further calls in
        // the message are not read.
        if (first == 0x80 || first == 0xFF || first == 0xFE) break;  // next RPC in the batch
        RpcParam p;
        // The name length counts UTF-16 units; zero gives an unnamed parameter.
        std::size_t bytes = static_cast<std::size_t>(first) * 2;
        p.name = Ucs2ToUtf8(r.Take(bytes), bytes);
        std::uint8_t status = r.U8();
        p.output = (status & 0x01) != 0;
        // After an undecoded type the value's extent is unknown, so nothing later can be located.
        // Parsing stops, later parameters are dropped, and callers see unsupportedType.
        if (!ReadRpcValue(r, tds, p)) {
            req.unsupportedType = true;
            break;
        }
        req.params.push_back(std::move(p));
        if (req.params.size() > 2100) throw ProtocolError("too many RPC parameters");
    }
    return req;
}

// The tds value is passed on to the parsers whose layout depends on it. Attention carries no
// fields, so its payload is not read.
ClientMessage ParseClientMessage(const RawMessage& m, int tds) {
    switch (m.type) {
        case kPacketPrelogin:
            return ParsePrelogin(m.payload);
        case kPacketLogin7:
            return ParseLogin7(m.payload);
        case kPacketSqlBatch:
            return ParseSqlBatch(m.payload, tds);
        case kPacketRpc:
            return ParseRpc(m.payload, tds);
        case kPacketAttention:
            return AttentionRequest{};
        case kPacketTransactionManager: {
            ByteReader r(m.payload);
            SkipAllHeaders(r, tds);
            TransactionManagerRequest t;
            // A payload shorter than 2 bytes leaves requestType at 0.
            if (r.Remaining() >= 2) t.requestType = r.U16LE();
            return t;
        }
        default:
            return UnknownRequest{m.type};
    }
}

}  // namespace vellumark::standin
