#pragma once
// Readers of the documentation set that check it the way a browser, a word processor and the
// HTML Help compiler would take it: the markup of the pages and sitemaps (only the tags and
// attributes the program itself writes, entities complete), the text a reader sees, the links
// and anchors, and the RTF report's syntax and text.

#include <string>
#include <string_view>
#include <vector>

namespace vellumark::hostile {

struct Attribute {
    std::string name;   // lower case
    std::string value;  // entities decoded
    bool hasValue = false;
};

struct Tag {
    std::string name;  // lower case, without "/"
    bool closing = false;
    std::vector<Attribute> attributes;
    std::size_t offset = 0;
    const Attribute* Find(std::string_view attributeName) const;
};

struct MarkupScan {
    std::vector<Tag> tags;
    std::vector<std::string> problems;  // each with the place it was found
};

// Reads an HTML page, or a sitemap (.hhc/.hhk) when `sitemap`. A problem is anything a
// catalogue text could have put there: a "<" that starts no tag the program writes, a tag or
// attribute the program never writes, a comment, an incomplete entity, a broken attribute.
MarkupScan ScanMarkup(std::string_view text, bool sitemap);

std::string DecodeEntities(std::string_view text);
// Runs of blanks, tabs, CR and LF become one blank; leading and trailing ones go.
std::string CollapseSpace(std::string_view text);
// What a reader sees of a page: tags removed, entities decoded, blank runs collapsed.
std::string VisibleText(std::string_view page);

// Every link of the pages (.htm: href, src) and sitemaps (.hhc/.hhk: Local values) in `folder`
// whose file is missing or whose "#name" has no anchor of that name in the target page.
std::vector<std::string> BrokenLinks(const std::string& folder);

struct RtfScan {
    std::vector<std::string> problems;
    std::string text;  // the document text, \u and \'hh decoded; \par, \line, \cell become blanks
};
// Reads an RTF document: one outer group, balanced braces, only 7-bit characters, known control
// symbols, \u escapes with their fallback character.
RtfScan ScanRtf(std::string_view rtf);

}  // namespace vellumark::hostile
