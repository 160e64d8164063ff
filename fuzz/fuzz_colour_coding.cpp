// Fuzzes the T-SQL source converters with arbitrary source text. Besides not crashing, each
// output must keep the source: with the converter's own markup taken out and the encodings read
// back, the text is the source again (line by line, with the blank every coloured line gets);
// no "<" or ">" of the source survives raw in HTML, and no "{", "}", "\" or byte outside ASCII
// survives raw in RTF. The coloured conversions equal their full-scan versions.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "colour/ColourCoding.h"
#include "support/Utf8.h"

using namespace vellumark;
using vellumark::testing::DecodeUtf8;

namespace {

[[noreturn]] void Fail(const char* what, std::string_view input, std::string_view output) {
    std::fprintf(stderr, "INVARIANT BROKEN: %s\n--- input (%zu bytes)\n%.*s\n--- output\n%.*s\n",
                 what, input.size(), static_cast<int>(input.size()), input.data(),
                 static_cast<int>(output.size()), output.data());
    std::abort();
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    for (;;) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(pos));
            return lines;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
}

bool StartsWithAt(std::string_view s, std::size_t i, std::string_view what) {
    return s.compare(i, what.size(), what) == 0;
}

std::size_t Count(std::string_view s, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t i = s.find(what); i != std::string_view::npos; i = s.find(what, i + 1)) ++n;
    return n;
}

// How the HTML converters show text once the entities are read back: a tab and a pair of
// blanks both become four non-breaking spaces, so both read back as two blanks.
std::string Canonical(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\t')
            out += "  ";
        else
            out += c;
    }
    return out;
}

// Reads back the entities the HTML converters write; false when the text holds a "&" entity
// the converters do not write for a source without "&".
bool DecodeEntities(std::string_view html, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] != '&') {
            out += html[i++];
            continue;
        }
        if (StartsWithAt(html, i, "&lt;")) {
            out += '<';
            i += 4;
        } else if (StartsWithAt(html, i, "&gt;")) {
            out += '>';
            i += 4;
        } else if (StartsWithAt(html, i, "&nbsp;&nbsp;&nbsp;&nbsp;")) {
            out += "  ";
            i += 24;
        } else {
            return false;
        }
    }
    return true;
}

// Takes out the tags of `allowed`; false on any other "<" or on a ">" outside them.
bool StripTags(std::string_view html, const std::vector<std::string_view>& allowed,
               std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] == '>') return false;
        if (html[i] != '<') {
            out += html[i++];
            continue;
        }
        bool known = false;
        for (std::string_view tag : allowed) {
            if (StartsWithAt(html, i, tag)) {
                i += tag.size();
                known = true;
                break;
            }
        }
        if (!known) return false;
    }
    return true;
}

// Marks the end of an output line ("\par" CR LF) among decoded code units.
constexpr std::uint32_t kParagraph = 0x110000;

// Every line break inside a line (CR LF, CR or LF) as one LF.
void OneLineFeedPerBreak(std::vector<std::uint32_t>& units) {
    std::size_t to = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] == '\r') {
            units[to++] = '\n';
            if (i + 1 < units.size() && units[i + 1] == '\n') ++i;
        } else {
            units[to++] = units[i];
        }
    }
    units.resize(to);
}

// Reads RTF text back into UTF-16 code units: "\\" "\{" "\}", "\uN?" and "\'hh" are characters,
// "\line" a line break, the colour words the converter writes are dropped, and "\par" CR LF ends
// an output line (kParagraph). A line break inside a line, written raw or as "\line", reads as
// one LF. False on a raw brace, a byte outside ASCII, or any other control word.
bool DecodeRtf(std::string_view rtf, bool colourWordsAllowed, std::vector<std::uint32_t>& out) {
    out.clear();
    for (std::size_t i = 0; i < rtf.size();) {
        const auto c = static_cast<unsigned char>(rtf[i]);
        if (c >= 0x80 || c == '{' || c == '}') return false;
        if (c != '\\') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 >= rtf.size()) return false;
        const char next = rtf[i + 1];
        if (next == '\\' || next == '{' || next == '}') {
            out.push_back(static_cast<unsigned char>(next));
            i += 2;
        } else if (StartsWithAt(rtf, i, "\\par\r\n")) {
            out.push_back(kParagraph);
            i += 6;
        } else if (StartsWithAt(rtf, i, "\\line ")) {
            out.push_back('\n');
            i += 6;
        } else if (colourWordsAllowed &&
                   (StartsWithAt(rtf, i, "\\cf0 ") || StartsWithAt(rtf, i, "\\cf1 ") ||
                    StartsWithAt(rtf, i, "\\cf3 "))) {
            i += 5;
        } else if (next == '\'') {
            if (i + 3 >= rtf.size()) return false;
            const std::string hex(rtf.substr(i + 2, 2));
            if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
            out.push_back(static_cast<std::uint32_t>(std::strtoul(hex.c_str(), nullptr, 16)));
            i += 4;
        } else if (next == 'u') {
            std::size_t j = i + 2;
            if (j < rtf.size() && rtf[j] == '-') ++j;
            const std::size_t digits = j;
            while (j < rtf.size() && rtf[j] >= '0' && rtf[j] <= '9') ++j;
            if (j == digits || j - digits > 5 || j >= rtf.size() || rtf[j] != '?') return false;
            const long n =
                std::strtol(std::string(rtf.substr(i + 2, j - i - 2)).c_str(), nullptr, 10);
            if (n < -32768 || n > 32767) return false;
            out.push_back(static_cast<std::uint16_t>(static_cast<std::int16_t>(n)));
            i = j + 1;
        } else {
            return false;
        }
    }
    OneLineFeedPerBreak(out);
    return true;
}

void AppendUtf16(std::vector<std::uint32_t>& out, std::uint32_t cp) {
    if (cp >= 0x10000) {
        out.push_back(0xD800 + ((cp - 0x10000) >> 10));
        out.push_back(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        out.push_back(cp);
    }
}

void CheckCodeHtmlBasic(std::string_view source) {
    const std::string out = CodeHTMLBasic(source);
    if (out.find_first_of("<>") != std::string::npos)
        Fail("CodeHTMLBasic: raw < or >", source, out);
    if (source.find('&') == std::string_view::npos) {
        std::string back;
        for (std::size_t i = 0; i < out.size();) {
            if (StartsWithAt(out, i, "&lt;"))
                back += '<', i += 4;
            else if (StartsWithAt(out, i, "&gt;"))
                back += '>', i += 4;
            else
                back += out[i++];
        }
        if (back != source) Fail("CodeHTMLBasic: text changed", source, out);
    }
}

void CheckCodeHtml(std::string_view source) {
    const std::string out = CodeHTML(source);
    std::string text;
    if (!StripTags(out, {"<br>\r\n"}, text)) Fail("CodeHTML: markup not its own", source, out);
    if (Count(out, "<br>") != Count(source, "\r\n")) Fail("CodeHTML: line breaks", source, out);
    if (source.find('&') == std::string_view::npos) {
        // Taking out "<br>" CR LF took the CR LF with it: the lines are joined.
        std::string expected;
        for (std::string_view line : SplitLines(source)) expected += Canonical(line);
        std::string back;
        if (!DecodeEntities(text, back) || back != expected)
            Fail("CodeHTML: text changed", source, out);
    }
}

void CheckColorCodeHtml(std::string_view source) {
    const std::string out = ColorCodeHTML(source);
    static const std::vector<std::string_view> kTags = {
        "<font color=\"blue\">", "<font color=\"green\">", "</font>", "<br>\r\n"};
    std::string text;
    if (!StripTags(out, kTags, text)) Fail("ColorCodeHTML: markup not its own", source, out);
    const auto lines = SplitLines(source);
    if (Count(out, "<br>\r\n") != lines.size()) Fail("ColorCodeHTML: line count", source, out);
    if (out.size() < 6 || out.compare(out.size() - 6, 6, "<br>\r\n") != 0)
        Fail("ColorCodeHTML: last line end", source, out);
    if (source.find('&') == std::string_view::npos) {
        std::string expected;
        for (std::string_view line : lines) expected += Canonical(std::string(line) + " ");
        std::string back;
        if (!DecodeEntities(text, back) || back != expected)
            Fail("ColorCodeHTML: text changed", source, out);
    }
}

// The source as UTF-16 code units the way the RTF shows it: every line break one LF.
void AppendSourceUnits(std::vector<std::uint32_t>& out, const std::vector<std::uint32_t>& cps) {
    std::vector<std::uint32_t> units;
    for (std::uint32_t cp : cps) AppendUtf16(units, cp);
    OneLineFeedPerBreak(units);
    out.insert(out.end(), units.begin(), units.end());
}

void CheckRtf(std::string_view source, bool colour) {
    const std::string out = ColorCodeRTF(source, colour);
    std::vector<std::uint32_t> units;
    if (!DecodeRtf(out, colour, units)) Fail("ColorCodeRTF: not plain escaped RTF", source, out);
    const auto lines = SplitLines(source);
    std::size_t paragraphs = 0;
    for (std::uint32_t u : units) paragraphs += u == kParagraph;
    if (paragraphs != lines.size() || units.back() != kParagraph)
        Fail("ColorCodeRTF: line count", source, out);
    std::vector<std::uint32_t> cps;
    if (DecodeUtf8(source, cps)) {
        std::vector<std::uint32_t> expected;
        for (std::string_view line : lines) {
            std::vector<std::uint32_t> lineCps;
            DecodeUtf8(line, lineCps);
            AppendSourceUnits(expected, lineCps);
            expected.push_back(' ');
            expected.push_back(kParagraph);
        }
        if (units != expected) Fail("ColorCodeRTF: text changed", source, out);
    }
}

void CheckRtfEscape(std::string_view source) {
    const std::string out = RtfEscape(source);
    std::vector<std::uint32_t> units;
    if (!DecodeRtf(out, false, units)) Fail("RtfEscape: not plain escaped RTF", source, out);
    std::vector<std::uint32_t> cps;
    if (DecodeUtf8(source, cps)) {
        std::vector<std::uint32_t> expected;
        AppendSourceUnits(expected, cps);
        if (units != expected) Fail("RtfEscape: text changed", source, out);
    }
}

// The converters try each keyword pattern only where it can match; the full scans are the
// plain global replaces they stand for.
void CheckAgainstFullScans(std::string_view source) {
    const std::string html = ColorCodeHTML(source);
    if (html != ColorCodeHTMLFullScans(source))
        Fail("ColorCodeHTML differs from its full scans", source, html);
    const std::string rtf = ColorCodeRTF(source, true);
    if (rtf != ColorCodeRTFFullScans(source))
        Fail("ColorCodeRTF differs from its full scans", source, rtf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    CheckCodeHtmlBasic(source);
    CheckCodeHtml(source);
    CheckColorCodeHtml(source);
    CheckRtf(source, true);
    CheckRtf(source, false);
    CheckRtfEscape(source);
    CheckAgainstFullScans(source);
    return 0;
}
