/*
 * Encodes server replies. TokenWriter appends response tokens (column metadata, rows, DONE, errors
 * and infos, environment changes, login acknowledgement) to a byte stream, using the version in
 * tds_ to choose field widths and optional parts. Packetize then cuts that stream into packets
 * with 8-byte headers. Rows must be written with the same column list passed to ColMetadata, since
 * each value is encoded by its column's WireType. Most variable-length tokens reserve a 2-byte
 * length and patch it once the body is written.
 */
#include "TdsWriter.h"

#include <algorithm>

namespace vellumark::standin {

namespace {

// Every integer width shares the nullable integer type byte 0x26, with the width supplied by
// IntSize in the metadata. The return after the switch serves only values outside the enum.
std::uint8_t TypeByte(WireType t) {
    switch (t) {
        case WireType::NVarChar:
        case WireType::NVarCharMax:
            return 0xE7;
        case WireType::VarChar:
            return 0xA7;
        case WireType::TinyInt:
        case WireType::SmallInt:
        case WireType::Int:
        case WireType::BigInt:
            return 0x26;
        case WireType::DateTime:
            return 0x6F;
        case WireType::UniqueIdentifier:
            return 0x24;
        case WireType::Image:
            return 0x22;
        case WireType::Variant:
            return 0x62;
        case WireType::Bit:
            return 0x68;
    }
    return 0xE7;
}

// Width in bytes of each integer WireType; anything else, BigInt included, is 8.
int IntSize(WireType t) {
    switch (t) {
        case WireType::TinyInt:
            return 1;
        case WireType::SmallInt:
            return 2;
        case WireType::Int:
            return 4;
        default:
            return 8;
    }
}

// Strings pass through, integers become decimal text, and other alternatives give an empty string.
std::string ValueText(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    return {};
}

}  // namespace

// The one-byte length counts UTF-16 units (bytes / 2), and the 255 cap given to Utf16Prefix
// matches that byte.
void TokenWriter::BVarChar(const std::string& s) {
    Bytes u = Utf8ToUcs2(Utf16Prefix(s, 255));
    w_.U8(static_cast<std::uint8_t>(u.size() / 2));
    w_.Append(u);
}

// Like BVarChar, with a 2-byte count and a cap of 32000.
void TokenWriter::UsVarChar(const std::string& s) {
    Bytes u = Utf8ToUcs2(Utf16Prefix(s, 32000));
    w_.U16LE(static_cast<std::uint16_t>(u.size() / 2));
    w_.Append(u);
}

// For each column writes the user type (4 bytes from 7.2, else 2), flags with only the nullable
// bit, type byte, type-specific info and the name.
void TokenWriter::ColMetadata(const std::vector<OutColumn>& cols) {
    w_.U8(kTokenColMetadata);
    w_.U16LE(static_cast<std::uint16_t>(cols.size()));
    for (const auto& c : cols) {
        if (tds_ >= 0x72)
            w_.U32LE(0);
        else
            w_.U16LE(0);
        w_.U16LE(c.nullable ? 0x0001 : 0x0000);
        w_.U8(TypeByte(c.type));
        switch (c.type) {
            case WireType::NVarChar:
                // Max length is in bytes, two per unit, so size 50 gives 100; size is capped at
                // 4000 units. Collation bytes follow from 7.1.
                w_.U16LE(static_cast<std::uint16_t>(std::min(c.size, 4000) * 2));
                if (tds_ >= 0x71) w_.Append(kCollation, 5);
                break;
            case WireType::NVarCharMax:
                // 0xFFFF marks a PLP column from 7.2; older versions get a plain 8000-byte column.
                w_.U16LE(tds_ >= 0x72 ? 0xFFFF : 8000);
                if (tds_ >= 0x71) w_.Append(kCollation, 5);
                break;
            case WireType::VarChar:
                w_.U16LE(static_cast<std::uint16_t>(std::min(c.size, 8000)));
                if (tds_ >= 0x71) w_.Append(kCollation, 5);
                break;
            case WireType::TinyInt:
            case WireType::SmallInt:
            case WireType::Int:
            case WireType::BigInt:
                w_.U8(static_cast<std::uint8_t>(IntSize(c.type)));
                break;
            case WireType::DateTime:
                w_.U8(8);
                break;
            case WireType::UniqueIdentifier:
                w_.U8(16);
                break;
            case WireType::Image:
                // Before 7.2 the table name is a length-prefixed string; from 7.2 it is a count of
                // name parts. Both are written empty.
                w_.U32LE(0x7FFFFFFF);
                if (tds_ >= 0x72)
                    w_.U8(0);  // no table name parts
                else
                    w_.U16LE(0);
                break;
            case WireType::Variant:
                w_.U32LE(8009);
                break;
            case WireType::Bit:
                w_.U8(1);
                break;
        }
        BVarChar(c.name);
    }
}

// Values match columns by position. A shorter vector is padded with NULL and extra values are
// ignored. Each value is encoded by its column's type, so an alternative that does not fit becomes
// NULL or text, depending on the case.
void TokenWriter::Row(const std::vector<OutColumn>& cols, const std::vector<Value>& values) {
    w_.U8(kTokenRow);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const OutColumn& c = cols[i];
        const Value& v = i < values.size() ? values[i] : Value{Null{}};
        bool null = IsNull(v);
        switch (c.type) {
            case WireType::NVarChar:
            case WireType::NVarCharMax: {
                // The limit is in UTF-16 units: 1<<29 for PLP, 4000 for a max column before 7.2,
                // otherwise the column size capped at 4000.
                bool plp = c.type == WireType::NVarCharMax && tds_ >= 0x72;
                int limit = c.type == WireType::NVarCharMax ? (plp ? 1 << 29 : 4000)
                                                            : std::min(c.size, 4000);
                // NULL is an all-ones PLP total, or 0xFFFF for a length-prefixed value.
                if (null) {
                    if (plp)
                        w_.U64LE(0xFFFFFFFFFFFFFFFFull);
                    else
                        w_.U16LE(0xFFFF);
                    break;
                }
                Bytes u = Utf8ToUcs2(Utf16Prefix(ValueText(v), static_cast<std::size_t>(limit)));
                // PLP writes the total, one chunk holding the whole value, then the zero
                // terminator: "abc" gives total 6, chunk length 6, six bytes, then 0. An empty
                // string writes only the total 0 and the terminator.
                if (plp) {
                    w_.U64LE(u.size());
                    if (!u.empty()) {
                        w_.U32LE(static_cast<std::uint32_t>(u.size()));
                        w_.Append(u);
                    }
                    w_.U32LE(0);
                } else {
                    w_.U16LE(static_cast<std::uint16_t>(u.size()));
                    w_.Append(u);
                }
                break;
            }
            case WireType::VarChar: {
                if (null) {
                    w_.U16LE(0xFFFF);
                    break;
                }
                // Truncation is in code page 1252 bytes, up to the column size.
                Bytes b = Utf8ToCp1252(ValueText(v));
                if (b.size() > static_cast<std::size_t>(c.size)) b.resize(c.size);
                w_.U16LE(static_cast<std::uint16_t>(b.size()));
                w_.Append(b);
                break;
            }
            case WireType::TinyInt:
            case WireType::SmallInt:
            case WireType::Int:
            case WireType::BigInt: {
                // Integers are used directly and text is parsed with stoll. Text that fails to
                // parse, and every other alternative, is written as NULL (length 0).
                const std::int64_t* iv = std::get_if<std::int64_t>(&v);
                std::int64_t n = 0;
                if (!iv) {
                    if (auto s = std::get_if<std::string>(&v)) {
                        try {
                            n = std::stoll(*s);
                        } catch (...) {
                            null = true;
                        }
                    } else {
                        null = true;
                    }
                } else {
                    n = *iv;
                }
                if (null) {
                    w_.U8(0);
                    break;
                }
                int size = IntSize(c.type);
                w_.U8(static_cast<std::uint8_t>(size));
                // Writes the low size bytes little-endian: 300 in an Int column gives 04 2C 01 00
                // 00.
                for (int k = 0; k < size; ++k)
                    w_.U8(static_cast<std::uint8_t>(static_cast<std::uint64_t>(n) >> (8 * k)));
                break;
            }
            case WireType::DateTime: {
                // Anything other than SqlDateTime is NULL; days go out as 4 bytes, then ticks.
                auto d = std::get_if<SqlDateTime>(&v);
                if (!d) {
                    w_.U8(0);
                    break;
                }
                w_.U8(8);
                w_.U32LE(static_cast<std::uint32_t>(d->days));
                w_.U32LE(d->ticks);
                break;
            }
            case WireType::UniqueIdentifier: {
                auto g = std::get_if<SqlGuid>(&v);
                if (!g) {
                    w_.U8(0);
                    break;
                }
                w_.U8(16);
                w_.Append(g->bytes.data(), 16);
                break;
            }
            // Image columns are always sent as NULL, whatever the value.
            case WireType::Image:
                w_.U8(0);  // text pointer length 0: NULL
                break;
            case WireType::Bit: {
                // Only integer values are sent; any nonzero value gives 1.
                const std::int64_t* iv = std::get_if<std::int64_t>(&v);
                if (!iv) {
                    w_.U8(0);
                    break;
                }
                w_.U8(1);
                w_.U8(*iv != 0 ? 1 : 0);
                break;
            }
            case WireType::Variant: {
                // A total length of 0 is NULL. An integer is sent as a 4-byte int behind a 2-byte
                // header (base type, no property bytes), total 6.
                if (null) {
                    w_.U32LE(0);
                    break;
                }
                if (auto iv = std::get_if<std::int64_t>(&v)) {
                    w_.U32LE(2 + 4);
                    w_.U8(0x38);  // int
                    w_.U8(0);
                    w_.U32LE(static_cast<std::uint32_t>(*iv));
                    break;
                }
                Bytes u = Utf8ToUcs2(Utf16Prefix(ValueText(v), 4000));
                // Text goes out as nvarchar with 7 property bytes (2-byte max length and 5
                // collation bytes); "hi" is 4 bytes, so the total is 2 + 7 + 4 = 13.
                w_.U32LE(static_cast<std::uint32_t>(2 + 7 + u.size()));
                w_.U8(0xE7);
                w_.U8(7);
                w_.Append(kCollation, 5);
                w_.U16LE(8000);
                w_.Append(u);
                break;
            }
        }
    }
}

// The row count is 8 bytes from 7.2 and is otherwise truncated to 4.
void TokenWriter::Done(std::uint8_t token, std::uint16_t status, std::uint16_t curCmd,
                       std::uint64_t rows) {
    w_.U8(token);
    w_.U16LE(status);
    w_.U16LE(curCmd);
    if (tds_ >= 0x72)
        w_.U64LE(rows);
    else
        w_.U32LE(static_cast<std::uint32_t>(rows));
}

void TokenWriter::ReturnStatus(std::int32_t status) {
    w_.U8(kTokenReturnStatus);
    w_.U32LE(static_cast<std::uint32_t>(status));
}

// Severity above 10 makes an ERROR token, anything else INFO. The length at lenAt is patched
// afterwards and counts the bytes after the 2-byte field. The line number is 4 bytes from 7.2,
// else 2.
void TokenWriter::MessageToken(const Message& m) {
    w_.U8(m.severity > 10 ? kTokenError : kTokenInfo);
    std::size_t lenAt = w_.Size();
    w_.U16LE(0);
    w_.U32LE(static_cast<std::uint32_t>(m.number));
    w_.U8(static_cast<std::uint8_t>(m.state));
    w_.U8(static_cast<std::uint8_t>(m.severity));
    UsVarChar(m.text);
    BVarChar(server_);
    BVarChar(m.procName);
    if (tds_ >= 0x72)
        w_.U32LE(static_cast<std::uint32_t>(m.line));
    else
        w_.U16LE(static_cast<std::uint16_t>(m.line));
    w_.PatchU16LE(lenAt, static_cast<std::uint16_t>(w_.Size() - lenAt - 2));
}

// Same length patching as MessageToken; the new value comes before the old one.
void TokenWriter::EnvChange(std::uint8_t type, const std::string& newValue,
                            const std::string& oldValue) {
    w_.U8(kTokenEnvChange);
    std::size_t lenAt = w_.Size();
    w_.U16LE(0);
    w_.U8(type);
    BVarChar(newValue);
    BVarChar(oldValue);
    w_.PatchU16LE(lenAt, static_cast<std::uint16_t>(w_.Size() - lenAt - 2));
}

// Fixed length 8: type 7, new-value length 5, the 5 collation bytes, and an empty old value.
void TokenWriter::EnvChangeCollation() {
    w_.U8(kTokenEnvChange);
    w_.U16LE(1 + 1 + 5 + 1);
    w_.U8(7);
    w_.U8(5);
    w_.Append(kCollation, 5);
    w_.U8(0);
}

// version is written big-endian, unlike the other fields; the length is patched as in
// MessageToken.
void TokenWriter::LoginAck(std::uint32_t version, const std::string& progName,
                           const std::uint8_t progVersion[4]) {
    w_.U8(kTokenLoginAck);
    std::size_t lenAt = w_.Size();
    w_.U16LE(0);
    w_.U8(1);  // SQL_TSQL
    w_.U32BE(version);
    BVarChar(progName);
    w_.Append(progVersion, 4);
    w_.PatchU16LE(lenAt, static_cast<std::uint16_t>(w_.Size() - lenAt - 2));
}

// Packets are at least 512 bytes, 8 of them header. A 10000-byte stream at 4096 gives bodies of
// 4088, 4088 and 1824. The do-while sends one header-only packet for an empty stream.
Bytes Packetize(const Bytes& stream, std::uint8_t type, std::size_t packetSize, std::uint16_t spid,
                bool withEom) {
    if (packetSize < 512) packetSize = 512;
    std::size_t body = packetSize - 8;
    Bytes out;
    out.reserve(stream.size() + (stream.size() / body + 1) * 8);
    std::size_t pos = 0;
    std::uint8_t id = 1;
    do {
        std::size_t n = std::min(body, stream.size() - pos);
        bool last = pos + n >= stream.size();
        std::size_t len = n + 8;
        out.push_back(type);
        // EOM goes only on the last packet, and only when withEom is set; otherwise no packet
        // carries it.
        out.push_back((last && withEom) ? 0x01 : 0x00);
        out.push_back(static_cast<std::uint8_t>(len >> 8));
        out.push_back(static_cast<std::uint8_t>(len));
        out.push_back(static_cast<std::uint8_t>(spid >> 8));
        out.push_back(static_cast<std::uint8_t>(spid));
        // Ids start at 1 on each call and wrap after 255.
        out.push_back(id++);
        out.push_back(0);
        out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(pos),
                   stream.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < stream.size());
    return out;
}

// The table is 5 entries of 5 bytes plus the 0xFF terminator, 26 bytes, so data starts at 26.
// VERSION is at 26, ENCRYPTION 32, INSTOPT 33, THREADID 34 with length 0, and MARS 34. The data
// must be appended in entry order to match these offsets.
Bytes PreloginResponsePayload(const std::uint8_t version[6], std::uint8_t encryption) {
    // Options: VERSION(0) 6 bytes, ENCRYPTION(1) 1, INSTOPT(2) 1, THREADID(3) 0, MARS(4) 1.
    const std::uint16_t tableSize = 5 * 5 + 1;
    ByteWriter w;
    std::uint16_t off = tableSize;
    auto entry = [&](std::uint8_t token, std::uint16_t len) {
        w.U8(token);
        w.U16BE(off);
        w.U16BE(len);
        off = static_cast<std::uint16_t>(off + len);
    };
    entry(0, 6);
    entry(1, 1);
    entry(2, 1);
    entry(3, 0);
    entry(4, 1);
    w.U8(0xFF);
    w.Append(version, 6);
    w.U8(encryption);  // ENCRYPT_OFF, _ON, _NOT_SUP or _REQ
    w.U8(0x00);        // instance: none (accepted)
    w.U8(0x00);        // MARS off
    return w.Data();
}

// Maps 0x71..0x74 to the value placed in LOGINACK; anything else, 0x70 included, gets 0x07000000.
std::uint32_t LoginAckVersion(int tds) {
    switch (tds) {
        case 0x74:
            return 0x74000004;
        case 0x73:
            return 0x730B0003;
        case 0x72:
            return 0x72090002;
        case 0x71:
            return 0x71000001;
        default:
            return 0x07000000;
    }
}

}  // namespace vellumark::standin
