/*
 * Reads and writes the little- and big-endian integers and the UCS-2 and Windows-1252 text of TDS
 * messages, and compares text case-insensitively. ByteReader moves a position over a borrowed
 * buffer and checks each read against what is left. A short or overstated message therefore throws
 * ProtocolError instead of reading past the end. ByteWriter only appends, except PatchU16LE, which
 * overwrites two bytes written earlier. Every text conversion goes through Utf8ToCodePoints, which
 * turns bad UTF-8 into U+FFFD instead of failing.
 */
#include "Bytes.h"

#include <cstring>

#include "Collation.h"

namespace vellumark::standin {

void ByteReader::Need(std::size_t n) const {
    // The test is n > size_ - pos_ rather than pos_ + n > size_, so a huge n taken from a message
    // cannot wrap around. pos_ never passes size_, so the subtraction cannot underflow.
    if (n > size_ - pos_) throw ProtocolError("message shorter than its contents claim");
}
void ByteReader::Seek(std::size_t pos) {
    // Seeking exactly to size_ is allowed and leaves nothing to read; only positions past the end
    // throw.
    if (pos > size_) throw ProtocolError("offset past the end of the message");
    pos_ = pos;
}
void ByteReader::Skip(std::size_t n) {
    Need(n);
    pos_ += n;
}
std::uint8_t ByteReader::U8() {
    Need(1);
    return data_[pos_++];
}
std::uint16_t ByteReader::U16LE() {
    Need(2);
    std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}
std::uint16_t ByteReader::U16BE() {
    Need(2);
    std::uint16_t v = static_cast<std::uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return v;
}
std::uint32_t ByteReader::U32LE() {
    Need(4);
    std::uint32_t v = 0;
    // Builds the value from the last byte down to the first: bytes 01 02 03 04 give 0x04030201.
    for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + i];
    pos_ += 4;
    return v;
}
std::uint32_t ByteReader::U32BE() {
    Need(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | data_[pos_ + i];
    pos_ += 4;
    return v;
}
std::uint64_t ByteReader::U64LE() {
    Need(8);
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | data_[pos_ + i];
    pos_ += 8;
    return v;
}
const std::uint8_t* ByteReader::Take(std::size_t n) {
    Need(n);
    // The pointer points into the reader's borrowed buffer, so it is valid only as long as that
    // buffer is.
    const std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
}

void ByteWriter::U16LE(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
}
void ByteWriter::U16BE(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
    out_.push_back(static_cast<std::uint8_t>(v));
}
void ByteWriter::U32LE(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void ByteWriter::U32BE(std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void ByteWriter::U64LE(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void ByteWriter::PatchU16LE(std::size_t at, std::uint16_t v) {
    // at() throws std::out_of_range when the two bytes have not been written yet.
    out_.at(at) = static_cast<std::uint8_t>(v);
    out_.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

std::vector<std::uint32_t> Utf8ToCodePoints(std::string_view s) {
    std::vector<std::uint32_t> cps;
    cps.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Starts as U+FFFD. The lead byte's high bits choose the sequence length, and its low bits
        // start the value; 0xC3 gives length 2 and starting bits 3.
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            // A stray continuation byte, or a lead byte beyond the four-byte forms, gives one
            // U+FFFD and advances by one byte.
            cps.push_back(0xFFFD);
            ++i;
            continue;
        }
        // A sequence cut short by the end of the text gives one U+FFFD and ends the loop, so the
        // remaining bytes are not decoded.
        if (i + len > s.size()) {
            cps.push_back(0xFFFD);
            break;
        }
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // On a bad continuation byte, or a value above U+10FFFF, only the lead byte is replaced
        // and skipped. The following byte is then read again as a possible start, so 0xC3 0x41
        // gives U+FFFD then 'A'.
        if (!ok || cp > 0x10FFFF) {
            cps.push_back(0xFFFD);
            ++i;
            continue;
        }
        cps.push_back(cp);
        i += len;
    }
    return cps;
}

static void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string CodePointsToUtf8(const std::vector<std::uint32_t>& cps, std::size_t from,
                             std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < cps.size(); ++i) AppendUtf8(out, cps[i]);
    return out;
}

Bytes Utf8ToUcs2(std::string_view utf8) {
    Bytes out;
    out.reserve(utf8.size() * 2);
    for (std::uint32_t cp : Utf8ToCodePoints(utf8)) {
        // A code point above the BMP is split into a surrogate pair, each unit low byte first. For
        // U+1F600, v is 0xF600, hi is 0xD83D and lo is 0xDE00.
        if (cp >= 0x10000) {
            std::uint32_t v = cp - 0x10000;
            std::uint16_t hi = static_cast<std::uint16_t>(0xD800 + (v >> 10));
            std::uint16_t lo = static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF));
            out.push_back(static_cast<std::uint8_t>(hi));
            out.push_back(static_cast<std::uint8_t>(hi >> 8));
            out.push_back(static_cast<std::uint8_t>(lo));
            out.push_back(static_cast<std::uint8_t>(lo >> 8));
        } else {
            out.push_back(static_cast<std::uint8_t>(cp));
            out.push_back(static_cast<std::uint8_t>(cp >> 8));
        }
    }
    return out;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t n = 0;
    for (std::uint32_t cp : Utf8ToCodePoints(utf8)) n += cp >= 0x10000 ? 2 : 1;
    return n;
}

// Stops before the first code point that would exceed the limit; a 1-unit prefix of text starting
// with U+1F600 is empty.
std::string Utf16Prefix(std::string_view utf8, std::size_t units) {
    std::string out;
    std::size_t n = 0;
    for (std::uint32_t cp : Utf8ToCodePoints(utf8)) {
        std::size_t w = cp >= 0x10000 ? 2 : 1;
        if (n + w > units) break;
        n += w;
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Ucs2ToUtf8(const std::uint8_t* p, std::size_t nbytes) {
    if (nbytes % 2 != 0) throw ProtocolError("UCS-2 text with an odd byte count");
    std::string out;
    out.reserve(nbytes / 2);
    for (std::size_t i = 0; i < nbytes; i += 2) {
        std::uint32_t u = static_cast<std::uint32_t>(p[i] | (p[i + 1] << 8));
        // A high surrogate directly followed by a low one becomes a single code point. A lone high
        // surrogate, or one at the end of the bytes, falls through to the U+FFFD replacement
        // below.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < nbytes) {
            std::uint32_t lo = static_cast<std::uint32_t>(p[i + 2] | (p[i + 3] << 8));
            if (lo >= 0xDC00 && lo < 0xE000) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
        AppendUtf8(out, u);
    }
    return out;
}

Bytes Utf8ToCp1252(std::string_view utf8) {
    static const std::uint16_t k80[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    Bytes out;
    out.reserve(utf8.size());
    for (std::uint32_t cp : Utf8ToCodePoints(utf8)) {
        // ASCII and 0xA0 to 0xFF map to the byte of the same value.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(static_cast<std::uint8_t>(cp));
            continue;
        }
        std::uint8_t b = '?';
        // Entry i of the table is the code point sent as byte 0x80 + i. Zero entries are skipped,
        // so nothing maps to an unused byte, and a code point found nowhere stays '?'.
        for (int i = 0; i < 32; ++i)
            if (k80[i] != 0 && k80[i] == cp) b = static_cast<std::uint8_t>(0x80 + i);
        out.push_back(b);
    }
    return out;
}

namespace {
bool IsAsciiText(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}
}  // namespace

std::string Lower(std::string_view s) {
    return FoldCase(s);
}
std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}
bool IEquals(std::string_view a, std::string_view b) {
    // Text containing any non-ASCII byte is compared through FoldCase on both sides. Pure ASCII is
    // compared byte by byte with A to Z lowered, so the lengths must match first.
    if (!IsAsciiText(a) || !IsAsciiText(b)) return FoldCase(a) == FoldCase(b);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace vellumark::standin
