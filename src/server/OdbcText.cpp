/*
 * Converts text between UTF-8 and UTF-16 SQLWCHAR units one code point at a time: each decoder
 * builds a char32_t and hands it to the encoder for the other form. Malformed input never stops a
 * conversion; each bad spot yields one U+FFFD and decoding goes on after it.
 */
#include "server/OdbcText.h"

namespace vellumark {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Picks 1 to 4 bytes by range, e.g. U+00E9 gives 0xC3 0xA9. Callers pass at most 0x10FFFF, the
// largest value a surrogate pair can form.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Code points above the BMP become a surrogate pair, e.g. U+1F600 minus 0x10000 is 0xF600, giving
// 0xD83D then 0xDE00.
void AppendUtf16(SqlWideString& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<SQLWCHAR>(c);
    } else {
        c -= 0x10000;
        out += static_cast<SQLWCHAR>(0xD800 + (c >> 10));
        out += static_cast<SQLWCHAR>(0xDC00 + (c & 0x3FF));
    }
}

}  // namespace

SqlWideString Utf8ToSqlWide(std::string_view utf8) {
    SqlWideString out;
    // UTF-16 never needs more units than the UTF-8 has bytes, so this reservation is enough.
    out.reserve(utf8.size());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
            minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
            minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
            minimum = 0x10000;
        } else {
            // A stray continuation byte or a byte from 0xF8 up costs one replacement and one byte.
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool valid = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= n || (static_cast<unsigned char>(utf8[j]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(utf8[j]) & 0x3F);
        }
        // minimum rejects overlong forms (C0 80 decodes to 0, below 0x80), and surrogate values
        // are not characters in UTF-8.
        if (!valid || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            AppendUtf16(out, kReplacement);
            // A complete but rejected sequence is skipped whole. A truncated one skips only its
            // lead byte, so the byte that broke it is read again as a possible lead.
            i = valid ? j : i + 1;
            continue;
        }
        AppendUtf16(out, c);
        i = j;
    }
    return out;
}

std::string SqlWideToUtf8(const SQLWCHAR* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        // A high surrogate combines only with a low one right after it. Otherwise it alone becomes
        // U+FFFD, and the next unit is read on its own.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else {
                c = kReplacement;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace vellumark
