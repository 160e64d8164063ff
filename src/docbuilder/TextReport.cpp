/*
 * Upper-cases UTF-8 names for the text report and builds the report's title and its per-kind
 * sections. ToUpperText decodes only two-byte sequences, maps each code point through
 * UpperCodePoint and writes it back with AppendUtf8. TextReportSection gathers a heading, its
 * lines and a final line end into one string, which its builder appends to the report file.
 */
#include "docbuilder/TextReport.h"

#include <cstdint>

namespace vellumark {

namespace {

// Maps a lower-case code point to upper case by range arithmetic and returns any other value
// unchanged. For example, 0xE9 minus 32 gives 0xC9, and 0x3C2, left out of the Greek range, stays
// as it is.
std::uint32_t UpperCodePoint(std::uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;  // Latin-1
    if (c == 0xFF) return 0x178;
    // Most pairs put the upper case on the even code point (0x101 gives 0x100); the two oddPairs
    // ranges put it on the odd one (0x13A gives 0x139).
    if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: pairs, upper case first
        bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (oddPairs) return (c % 2 == 0) ? c - 1 : c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;  // Greek
    if (c >= 0x430 && c <= 0x44F) return c - 32;                // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

// Writes one, two or three bytes. Every code point UpperCodePoint returns for a two-byte input is
// below 0x800, so at most two bytes are written here.
void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string ToUpperText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = s[i];
        // Two-byte sequences cover every letter changed here; anything else is copied as is.
        if (c >= 0xC2 && c <= 0xDF && i + 1 < text.size() && (s[i + 1] & 0xC0) == 0x80) {
            std::uint32_t cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            AppendUtf8(out, UpperCodePoint(cp));
            i += 2;
        } else {
            out += static_cast<char>(c < 0x80 ? UpperCodePoint(c) : c);
            ++i;
        }
    }
    return out;
}

std::string GetTextReportTitle(std::string_view DatabaseName) {
    return ToUpperText(std::string("Database ") + std::string(DatabaseName)) + "\r\n\r\n";
}

TextReportSection::TextReportSection(std::string_view heading) {
    text_.append(heading);
    text_ += "\r\n\r\n";
}

void TextReportSection::AddObject(std::string_view name) {
    text_.append(name);
    text_ += "\r\n";
    // Only AddObject raises the count; a none-found line leaves Count at 0.
    ++count_;
}

void TextReportSection::AddNoneFound(std::string_view line) {
    text_.append(line);
    text_ += "\r\n";
}

std::string TextReportSection::Text() const {
    return text_ + "\r\n";
}

}  // namespace vellumark
