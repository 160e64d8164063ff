#pragma once
// Bounds-checked byte reading and little/big-endian writing, plus UTF-8 <-> UCS-2 conversion,
// for the stand-in's TDS code. Nothing here trusts a length it has not checked.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::standin {

using Bytes = std::vector<std::uint8_t>;

// A malformed message from the client: the connection that sent it is closed.
class ProtocolError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads from a byte range; every read checks the remaining length and throws ProtocolError.
class ByteReader {
  public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit ByteReader(const Bytes& b) : data_(b.data()), size_(b.size()) {}

    std::size_t Remaining() const { return size_ - pos_; }
    std::size_t Position() const { return pos_; }
    void Seek(std::size_t pos);
    void Skip(std::size_t n);
    std::uint8_t U8();
    std::uint16_t U16LE();
    std::uint16_t U16BE();
    std::uint32_t U32LE();
    std::uint32_t U32BE();
    std::uint64_t U64LE();
    const std::uint8_t* Take(std::size_t n);  // pointer to n checked bytes

  private:
    void Need(std::size_t n) const;
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Appends to a byte vector.
class ByteWriter {
  public:
    Bytes& Data() { return out_; }
    const Bytes& Data() const { return out_; }
    std::size_t Size() const { return out_.size(); }
    void U8(std::uint8_t v) { out_.push_back(v); }
    void U16LE(std::uint16_t v);
    void U16BE(std::uint16_t v);
    void U32LE(std::uint32_t v);
    void U32BE(std::uint32_t v);
    void U64LE(std::uint64_t v);
    void Append(const std::uint8_t* p, std::size_t n) { out_.insert(out_.end(), p, p + n); }
    void Append(const Bytes& b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void PatchU16LE(std::size_t at, std::uint16_t v);

  private:
    Bytes out_;
};

// UTF-8 text to UCS-2 little-endian bytes (characters beyond the BMP become surrogate pairs;
// invalid UTF-8 bytes become U+FFFD).
Bytes Utf8ToUcs2(std::string_view utf8);
// Number of UTF-16 code units the text needs.
std::size_t Utf16Length(std::string_view utf8);
// UCS-2 little-endian bytes to UTF-8. Throws ProtocolError on an odd byte count.
std::string Ucs2ToUtf8(const std::uint8_t* p, std::size_t nbytes);
// UTF-8 to Windows-1252 (characters outside it become '?').
Bytes Utf8ToCp1252(std::string_view utf8);
// The first n UTF-16 code units of a UTF-8 text (never splits a surrogate pair).
std::string Utf16Prefix(std::string_view utf8, std::size_t units);
// Splits text into UTF-16 code points as (utf8 byte offset, utf16 units) — used for cutting.
std::vector<std::uint32_t> Utf8ToCodePoints(std::string_view utf8);
std::string CodePointsToUtf8(const std::vector<std::uint32_t>& cps, std::size_t from,
                             std::size_t to);

// Case helpers (SQL Server's default collations are case-insensitive). Lower folds the case
// of every letter (Collation.h); Upper changes ASCII letters only, for keywords.
std::string Lower(std::string_view s);
std::string Upper(std::string_view s);
bool IEquals(std::string_view a, std::string_view b);

}  // namespace vellumark::standin
