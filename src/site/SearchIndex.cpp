#include "site/SearchIndex.h"

#include <cstdio>

#include "core/Text.h"

namespace vellumark::site {

namespace {
// Descriptions are searched by their start; the whole text is on the page.
constexpr std::size_t kDescriptionLimit = 240;

// Cuts UTF-8 text at a character boundary at most `limit` bytes in.
std::string_view Cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
    return text.substr(0, limit);
}
}  // namespace

std::string SearchIndex::JsString(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '<':
                out += "\\u003c";
                break;  // never "</script" or "<!--"
            case '>':
                out += "\\u003e";
                break;
            default:
                if (c < 0x20) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\u%04x", c);
                    out += hex;
                } else if (c == 0xE2 && i + 2 < text.size() &&
                           static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                            static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                    // U+2028 and U+2029 end a line in older script engines.
                    out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    i += 2;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

int SearchIndex::AddPage(std::string_view url, std::string_view title, std::string_view context) {
    if (pageCount_ > 0) pages_ += ",\n";
    pages_ += "[" + JsString(url) + "," + JsString(title) + "," + JsString(context) + "]";
    return pageCount_++;
}

void SearchIndex::Add(SearchKind kind, std::string_view name, int page, std::string_view anchor,
                      std::string_view description) {
    if (itemCount_++ > 0) items_ += ",\n";
    items_ += "[" + std::to_string(static_cast<int>(kind)) + "," + JsString(name) + "," +
              std::to_string(page) + "," + (anchor.empty() ? "0" : JsString(anchor));
    const std::string d = Trim(Cut(description, kDescriptionLimit));
    if (!d.empty()) items_ += "," + JsString(d);
    items_ += "]";
}

void SearchIndex::AddSource(int page, std::string_view source) {
    if (source.empty()) return;
    if (sourceCount_++ > 0) sources_ += ",\n";
    sources_ += "[" + std::to_string(page) + "," + JsString(ToLowerAscii(source)) + "]";
}

std::string SearchIndex::IndexScript() const {
    return "window.vmkSearch={kinds:[\"Tables\",\"Views\",\"Stored procedures\",\"Functions\","
           "\"Triggers\",\"Columns\",\"Parameters\",\"Indexes\",\"Full-text catalogs\",\"Jobs\","
           "\"Packages\",\"Schemas\",\"Databases\"],\npages:[\n" +
           pages_ + "],\nitems:[\n" + items_ + "]};\n";
}

std::string SearchIndex::SourceScript() const {
    return "window.vmkSource=[\n" + sources_ + "];\n";
}

}  // namespace vellumark::site
