/*
 * Checks the files a documentation run writes, for the tests that feed the program hostile names.
 * ScanMarkup walks HTML pages and sitemaps in one pass, collecting each tag with its attributes
 * and reporting anything outside the tag and attribute sets below, stray '<' or '&', comments and
 * unfinished tags. VisibleText uses the scan's tag offsets to strip markup, and BrokenLinks uses
 * the tags to check every local link and anchor within one folder. ScanRtf checks an RTF report's
 * group structure and escapes and extracts its readable text. Every reported problem carries
 * Context so a failure shows the text around it.
 */
#include "PageChecks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "HostileSupport.h"
#include "support/Utf8.h"

namespace vellumark::hostile {

namespace fs = std::filesystem;
using vellumark::testing::AppendUtf8;

namespace {

// The tags and attributes the program writes into its pages and sitemaps.
const std::set<std::string> kTags = {
    "html",   "head",  "meta",     "title", "body",  "h1",       "h2",       "h3",      "h4",
    "p",      "a",     "br",       "table", "tr",    "td",       "th",       "font",    "small",
    "hr",     "link",  "textarea", "form",  "frame", "frameset", "noframes", "ul",      "li",
    "object", "param", "pre",      "code",  "span",  "b",        "i",        "!doctype"};
// Attribute names are compared after Lower, so the program may write them in any case, such as the
// NoWrap noted in ScanMarkup.
const std::set<std::string> kAttributes = {
    "href",    "name",    "target", "title",  "src",         "cols",        "rows",  "align",
    "valign",  "bgcolor", "color",  "border", "cellpadding", "cellspacing", "width", "http-equiv",
    "content", "charset", "rel",    "type",   "value",       "nowrap"};

// Lower-cases byte by byte through unsigned char, which keeps std::tolower defined for bytes at or
// above 0x80 and leaves UTF-8 sequences unchanged.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Shows up to 100 bytes starting 40 before the offset, or from the start when the offset is under
// 40, with CR and LF turned into spaces so a problem stays on one line.
std::string Context(std::string_view text, std::size_t at) {
    const std::size_t from = at > 40 ? at - 40 : 0;
    std::string piece(text.substr(from, 100));
    for (char& c : piece)
        if (c == '\r' || c == '\n') c = ' ';
    return "at offset " + std::to_string(at) + ": ..." + piece + "...";
}

// Tag, attribute and entity names accept only ASCII letters and digits here; ScanMarkup also lets
// '-' into attribute names for http-equiv.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Length of a complete entity at text[at] == '&'; 0 when it is not one.
std::size_t EntityLength(std::string_view text, std::size_t at) {
    // For "&amp;" at 0, i goes from 1 to 4 over the letters, finds ';' and returns 5; for "&#x41;"
    // the digits run from 3 to 5 and the result is 6; "& " and "&#;" give 0.
    std::size_t i = at + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex) ++i;
        const std::size_t digits = i;
        while (i < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[i]))
                                       : std::isdigit(static_cast<unsigned char>(text[i]))))
            ++i;
        if (i == digits) return 0;
    } else {
        const std::size_t letters = i;
        while (i < text.size() && IsNameChar(text[i])) ++i;
        if (i == letters) return 0;
    }
    return i < text.size() && text[i] == ';' ? i + 1 - at : 0;
}

// base is where text starts inside whole, so the context points at the '&' in the whole page
// rather than in the fragment.
void CheckEntities(std::string_view text, std::size_t base, std::string_view whole,
                   std::vector<std::string>& problems) {
    for (std::size_t i = text.find('&'); i != std::string_view::npos; i = text.find('&', i + 1))
        if (EntityLength(text, i) == 0)
            problems.push_back("an '&' that starts no entity " + Context(whole, base + i));
}

// Decodes %XX pairs to raw bytes and copies everything else, so "a%20b.htm" becomes "a b.htm"
// while "%4" or "%zz" stay as written.
std::string PercentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The test i + 2 < s.size() makes sure both hex digits exist before they are read.
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Returns the first attribute of that name; names are stored lower-cased, so callers must ask in
// lower case.
const Attribute* Tag::Find(std::string_view attributeName) const {
    for (const Attribute& a : attributes)
        if (a.name == attributeName) return &a;
    return nullptr;
}

// The sitemap flag only permits the one "<!-- Sitemap 1.0 -->" comment; every other comment is
// reported. Problems are collected and scanning continues, so one bad spot does not hide later
// ones.
MarkupScan ScanMarkup(std::string_view text, bool sitemap) {
    MarkupScan scan;
    auto& problems = scan.problems;
    std::size_t i = 0;
    std::size_t textStart = 0;
    // Text between tags is checked for bare '&' only when the next tag or the end is reached;
    // textStart marks where that run began.
    auto flushText = [&](std::size_t end) {
        CheckEntities(text.substr(textStart, end - textStart), textStart, text, problems);
    };
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        flushText(i);
        const std::size_t start = i;
        // An unclosed comment swallows the rest of the text, so no later tags are collected.
        if (text.compare(i, 4, "<!--") == 0) {
            const std::size_t end = text.find("-->", i + 4);
            const std::string_view comment = text.substr(
                i, end == std::string_view::npos ? std::string_view::npos : end + 3 - i);
            if (!(sitemap && comment == "<!-- Sitemap 1.0 -->"))
                problems.push_back("a comment " + Context(text, i));
            i = end == std::string_view::npos ? text.size() : end + 3;
            textStart = i;
            continue;
        }
        Tag tag;
        tag.offset = start;
        ++i;
        if (i < text.size() && text[i] == '/') {
            tag.closing = true;
            ++i;
        }
        const std::size_t nameStart = i;
        if (i < text.size() && text[i] == '!') ++i;
        while (i < text.size() && IsNameChar(text[i])) ++i;
        tag.name = Lower(text.substr(nameStart, i - nameStart));
        // Rejects '<' not followed by a name, such as "a < b" or "<!", and moves on one byte so
        // the bytes after the '<' are scanned again as text.
        if (tag.name.empty() || tag.name == "!" ||
            !(std::isalpha(static_cast<unsigned char>(tag.name.back())) ||
              std::isdigit(static_cast<unsigned char>(tag.name.back())))) {
            problems.push_back("a '<' that starts no tag " + Context(text, start));
            i = start + 1;
            textStart = start + 1;
            continue;
        }
        if (!kTags.count(tag.name))
            problems.push_back("the tag <" + tag.name + "> " + Context(text, start));
        // Attributes.
        bool ended = false;
        while (i < text.size()) {
            const char c = text[i];
            // Whitespace between attributes is skipped freely; the only separator a quoted value
            // needs is its closing quote.
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            if (c == '>') {
                ++i;
                ended = true;
                break;
            }
            // "/>" ends a tag as well, for self-closed tags such as <br/>.
            if (c == '/' && i + 1 < text.size() && text[i + 1] == '>') {
                i += 2;
                ended = true;
                break;
            }
            // A '<' before the tag has ended stops the attribute loop without consuming it, so the
            // tag is reported as unfinished and the '<' starts the next tag.
            if (c == '<') break;
            if (tag.name == "!doctype") {  // <!DOCTYPE HTML PUBLIC "...">: words and a quote
                if (c == '"') {
                    const std::size_t close = text.find('"', i + 1);
                    i = close == std::string_view::npos ? text.size() : close + 1;
                } else {
                    ++i;
                }
                continue;
            }
            Attribute a;
            // An attribute name is letters, digits and '-'; any other byte is reported as stray
            // and skipped one at a time.
            const std::size_t an = i;
            while (i < text.size() && (IsNameChar(text[i]) || text[i] == '-')) ++i;
            if (i == an) {
                problems.push_back("a stray '" + std::string(1, c) + "' in <" + tag.name + "> " +
                                   Context(text, i));
                ++i;
                continue;
            }
            a.name = Lower(text.substr(an, i - an));
            if (!kAttributes.count(a.name))
                problems.push_back("the attribute " + a.name + " in <" + tag.name + "> " +
                                   Context(text, an));
            while (i < text.size() && text[i] == ' ') ++i;
            // Only spaces may surround '='; an attribute without '=' keeps hasValue false and an
            // empty value.
            if (i < text.size() && text[i] == '=') {
                ++i;
                while (i < text.size() && text[i] == ' ') ++i;
                a.hasValue = true;
                std::string_view raw;
                std::size_t valueStart = i;
                // A quoted value runs to the next identical quote, so a '>' inside it does not end
                // the tag.
                if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                    const char quote = text[i];
                    const std::size_t close = text.find(quote, i + 1);
                    // With no closing quote the rest of the text is lost to the tag, and the break
                    // leaves ended false, so an unfinished tag is also reported.
                    if (close == std::string_view::npos) {
                        problems.push_back("an unclosed attribute value " + Context(text, i));
                        i = text.size();
                        break;
                    }
                    valueStart = i + 1;
                    raw = text.substr(i + 1, close - i - 1);
                    i = close + 1;  // the next attribute may follow at once ("top"NoWrap)
                } else {
                    // An unquoted value ends at whitespace or '>', and any quote, '<', '=' or
                    // backtick inside it is reported because a browser would split or misread it.
                    while (i < text.size() && text[i] != ' ' && text[i] != '>' && text[i] != '\t' &&
                           text[i] != '\r' && text[i] != '\n')
                        ++i;
                    raw = text.substr(valueStart, i - valueStart);
                    if (raw.find_first_of("\"'<=`") != std::string_view::npos)
                        problems.push_back("a broken unquoted value " + Context(text, valueStart));
                }
                if (raw.find('<') != std::string_view::npos)
                    problems.push_back("a '<' in an attribute value " + Context(text, valueStart));
                // The value is checked for bare '&' as written, and then stored decoded, so
                // "a.htm?x=1&amp;y=2" is kept as "a.htm?x=1&y=2".
                CheckEntities(raw, valueStart, text, problems);
                a.value = DecodeEntities(raw);
            }
            tag.attributes.push_back(std::move(a));
        }
        if (!ended) problems.push_back("an unfinished tag " + Context(text, start));
        // Tags are kept even when they carried problems, so link and anchor checks still see them.
        scan.tags.push_back(tag);
        textStart = i;
        // A text area holds text up to its end tag.
        if (tag.name == "textarea" && !tag.closing) {
            std::size_t end = i;
            while (end < text.size()) {
                end = text.find('<', end);
                if (end == std::string_view::npos) {
                    end = text.size();
                    break;
                }
                if (Lower(text.substr(end, 10)) == "</textarea") break;
                problems.push_back("a '<' inside a text area " + Context(text, end));
                ++end;
            }
            flushText(end);
            // i is left on the '<' of the end tag, so the next loop pass parses </textarea> as an
            // ordinary closing tag.
            i = end;
            textStart = end;
        }
    }
    flushText(text.size());
    return scan;
}

// Decodes complete entities only; numeric ones become UTF-8, the six named ones use the table, and
// an unknown name such as "&copy;" is kept as written, as is a bare '&'.
std::string DecodeEntities(std::string_view text) {
    static const std::map<std::string, std::string> named = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = text[i] == '&' ? EntityLength(text, i) : 0;
        if (len == 0) {
            out += text[i++];
            continue;
        }
        // len counts the '&' and the ';', so body is the text between them, for example "amp" or
        // "#x41".
        const std::string_view body = text.substr(i + 1, len - 2);
        if (body[0] == '#') {
            const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
            AppendUtf8(out,
                       std::stoul(std::string(body.substr(hex ? 2 : 1)), nullptr, hex ? 16 : 10));
        } else {
            auto n = named.find(std::string(body));
            out += n != named.end() ? n->second : std::string(text.substr(i, len));
        }
        i += len;
    }
    return out;
}

// Turns each run of spaces, tabs, CR and LF into one space and drops runs at either end, so "  a
// \r\n b  " becomes "a b".
std::string CollapseSpace(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Each tag is replaced by one space, so "a<br>b" reads as "a b", and entities are decoded only
// after tags are removed.
std::string VisibleText(std::string_view page) {
    std::string stripped;
    stripped.reserve(page.size());
    const MarkupScan scan = ScanMarkup(page, false);
    std::size_t at = 0;
    for (const Tag& tag : scan.tags) {
        // A tag that starts before at was already covered by a stretch stepped over for an earlier
        // tag, and is skipped.
        if (tag.offset < at) continue;
        stripped.append(page.substr(at, tag.offset - at));
        stripped += ' ';
        const std::size_t end = page.find('>', tag.offset);
        at = end == std::string_view::npos ? page.size() : end + 1;
        // A quoted value may hold ">": step over the quotes.
        for (std::size_t q = tag.offset; q < at; ++q) {
            if (page[q] != '"') continue;
            const std::size_t close = page.find('"', q + 1);
            if (close == std::string_view::npos) break;
            q = close;
            if (close >= at) {
                const std::size_t next = page.find('>', close);
                at = next == std::string_view::npos ? page.size() : next + 1;
            }
        }
    }
    // The min guards the tail append when no tags remain or at already equals the size.
    stripped.append(page.substr(std::min(at, page.size())));
    return CollapseSpace(DecodeEntities(stripped));
}

// Returns one line for each local link in the folder's .htm, .hhc and .hhk files that leaves the
// folder, names a missing file or names an anchor the target page lacks. External http, https and
// mailto links are not checked.
std::vector<std::string> BrokenLinks(const std::string& folder) {
    std::vector<std::string> broken;
    std::map<std::string, std::set<std::string>> anchors;
    // Anchor names of each linked page are parsed once and cached by file name; std::map keeps the
    // returned reference valid as more files are added.
    auto anchorsOf = [&](const std::string& file) -> const std::set<std::string>& {
        auto found = anchors.find(file);
        if (found != anchors.end()) return found->second;
        std::set<std::string>& names = anchors[file];
        for (const Tag& tag : ScanMarkup(ReadFile(folder + "/" + file), false).tags)
            if (tag.name == "a" && !tag.closing)
                if (const Attribute* name = tag.Find("name")) names.insert(name->value);
        return names;
    };
    for (const std::string& path : FilesBelow(folder)) {
        const std::string file = fs::path(path).filename().string();
        const bool page = EndsWith(file, ".htm");
        const bool sitemap = EndsWith(file, ".hhc") || EndsWith(file, ".hhk");
        if (!page && !sitemap) continue;
        for (const Tag& tag : ScanMarkup(ReadFile(path), sitemap).tags) {
            if (tag.closing) continue;
            std::vector<std::string> targets;
            if (page) {
                // Pages are checked through href and src on every tag; sitemaps only through a
                // param whose name is Local, in any case, with its value as the target.
                for (const char* attribute : {"href", "src"})
                    if (const Attribute* a = tag.Find(attribute)) targets.push_back(a->value);
            } else if (tag.name == "param") {
                const Attribute* name = tag.Find("name");
                const Attribute* value = tag.Find("value");
                if (name && value && Lower(name->value) == "local") targets.push_back(value->value);
            }
            for (const std::string& target : targets) {
                const std::string lower = Lower(target);
                if (lower.rfind("http:", 0) == 0 || lower.rfind("https:", 0) == 0 ||
                    lower.rfind("mailto:", 0) == 0)
                    continue;
                const std::size_t hash = target.find('#');
                std::string linked = PercentDecode(target.substr(0, hash));
                // A link with nothing before '#' points into the same file, so "#top" is checked
                // against the page it sits in.
                if (linked.empty()) linked = file;
                const std::string where = file + " links to \"" + target.substr(0, 300) + "\"";
                // Targets are only ever plain file names directly in the folder, so any '/' left
                // after percent decoding, as in "../x.htm", "site/a.htm" or "..%2Fx.htm", counts
                // as leaving it, as do "." and "..".
                if (linked.find('/') != std::string::npos || linked == "." || linked == "..") {
                    broken.push_back(where + ": leaves the folder");
                    continue;
                }
                if (!fs::is_regular_file(folder + "/" + linked)) {
                    broken.push_back(where + ": no such file");
                    continue;
                }
                // Fragments are checked only on .htm targets; other files have no anchors to look
                // up.
                if (hash == std::string::npos || !EndsWith(linked, ".htm")) continue;
                const std::string fragment = target.substr(hash + 1);
                const std::set<std::string>& names = anchorsOf(linked);
                // The fragment may match an anchor name either as written or after percent
                // decoding, so "#a%20b" finds <a name="a b">.
                if (!names.count(fragment) && !names.count(PercentDecode(fragment)))
                    broken.push_back(where + ": no anchor of that name");
            }
        }
    }
    return broken;
}

// Reads the RTF once, keeping one skip flag per open group; text reaches scan.text only when the
// innermost group is not skipped, and the result is collapsed like page text.
RtfScan ScanRtf(std::string_view rtf) {
    RtfScan scan;
    auto& problems = scan.problems;
    if (rtf.rfind("{\\rtf", 0) != 0) problems.push_back("the document does not start with {\\rtf");
    // Per open group: whether its text is skipped (font table, colours, styles, \*...).
    std::vector<bool> skipping;
    bool groupStart = false;
    unsigned pendingHigh = 0;
    int fallbackToSkip = 0;
    bool closedOuter = false;
    auto emit = [&](const std::string& s) {
        if (!skipping.empty() && !skipping.back()) scan.text += s;
    };
    for (std::size_t i = 0; i < rtf.size();) {
        const unsigned char c = static_cast<unsigned char>(rtf[i]);
        // Once the outermost group has closed, only line ends and NUL bytes may follow.
        if (closedOuter && c != '\r' && c != '\n' && c != 0) {
            problems.push_back("text after the end of the document " + Context(rtf, i));
            break;
        }
        // A well-formed report has only ASCII bytes; anything else must be escaped.
        if (c >= 0x80) {
            problems.push_back("a raw 8-bit byte " + Context(rtf, i));
            ++i;
            continue;
        }
        if (c < 0x20 && c != '\r' && c != '\n' && c != '\t') {
            problems.push_back("a raw control character " + std::to_string(c) + " " +
                               Context(rtf, i));
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {  // line ends of the file carry nothing
            ++i;
            continue;
        }
        if (c == '{') {
            // A new group inherits its parent's skip flag, so groups inside a font table or an
            // ignored destination stay hidden.
            skipping.push_back(!skipping.empty() && skipping.back());
            groupStart = true;
            ++i;
            continue;
        }
        if (c == '}') {
            if (skipping.empty()) {
                problems.push_back("a '}' closes no group " + Context(rtf, i));
            } else {
                skipping.pop_back();
                if (skipping.empty()) closedOuter = true;
            }
            groupStart = false;
            ++i;
            continue;
        }
        // Text before the first '{' or after a stray '}' belongs to no group and is reported.
        if (skipping.empty()) {
            problems.push_back("text outside the document group " + Context(rtf, i));
            ++i;
            continue;
        }
        // Only the first item after '{' can name a destination, so groupStart is cleared by
        // whatever comes next.
        const bool atGroupStart = groupStart;
        groupStart = false;
        if (c != '\\') {
            if (fallbackToSkip > 0) {
                --fallbackToSkip;
            } else {
                emit(c == '\t' ? " " : std::string(1, static_cast<char>(c)));
            }
            ++i;
            continue;
        }
        // A control word or symbol.
        ++i;
        if (i >= rtf.size()) {
            problems.push_back("a '\\' at the end");
            break;
        }
        const char s = rtf[i];
        if (!std::isalpha(static_cast<unsigned char>(s))) {
            ++i;
            if (s == '\\' || s == '{' || s == '}') {
                if (fallbackToSkip > 0)
                    --fallbackToSkip;
                else
                    emit(std::string(1, s));
            } else if (s == '\'') {
                // \'hh needs two hex digits; its byte value is appended as the code point of that
                // number.
                if (i + 2 > rtf.size() || !std::isxdigit(static_cast<unsigned char>(rtf[i])) ||
                    !std::isxdigit(static_cast<unsigned char>(rtf[i + 1]))) {
                    problems.push_back("a broken \\' escape " + Context(rtf, i));
                } else {
                    const unsigned long code =
                        std::stoul(std::string(rtf.substr(i, 2)), nullptr, 16);
                    if (fallbackToSkip > 0)
                        --fallbackToSkip;
                    else {
                        std::string ch;
                        AppendUtf8(ch, code);
                        emit(ch);
                    }
                    i += 2;
                }
            } else if (s == '*') {
                // \* marks the current group as a destination to skip, whatever word follows.
                if (!skipping.empty()) skipping.back() = true;
            } else if (s == '~' || s == '-' || s == '_') {
                // A non-breaking space reads as a space, a non-breaking hyphen as '-', and an
                // optional hyphen as nothing.
                emit(s == '~' ? " " : s == '_' ? "-" : "");
            } else if (s == '\r' || s == '\n') {
                // A backslash before a line end is a paragraph break, so it reads as a space.
                emit(" ");
            } else {
                problems.push_back(std::string("an unknown control symbol \\") + s + " " +
                                   Context(rtf, i - 1));
            }
            continue;
        }
        std::size_t j = i;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
        const std::string word(rtf.substr(i, j - i));
        std::string number;
        if (j < rtf.size() && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) {
            const std::size_t k = j;
            ++j;
            while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) ++j;
            number = std::string(rtf.substr(k, j - k));
        }
        // One space after a control word is its delimiter and not text, so "\\b bold" yields
        // "bold".
        if (j < rtf.size() && rtf[j] == ' ') ++j;  // the delimiter belongs to the word
        i = j;
        // These words hide their group only when they open it, as in "{\\fonttbl ...}".
        if (atGroupStart &&
            (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" ||
             word == "pict" || word == "header" || word == "footer"))
            skipping.back() = true;
        if (word == "u") {
            if (number.empty()) {
                problems.push_back("\\u without a number " + Context(rtf, i));
                continue;
            }
            long value = std::stol(number);
            if (value < 0) value += 65536;
            const unsigned unit = static_cast<unsigned>(value);
            std::string ch;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                pendingHigh = unit;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                if (!pendingHigh)
                    problems.push_back("a lone low surrogate " + Context(rtf, i));
                else
                    AppendUtf8(ch, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
                pendingHigh = 0;
            } else {
                AppendUtf8(ch, unit);
            }
            emit(ch);
            fallbackToSkip = 1;
            continue;
        }
        // Paragraph, line, cell, row, tab, section and page breaks read as a space; all other
        // control words add nothing.
        if (word == "par" || word == "line" || word == "cell" || word == "row" || word == "tab" ||
            word == "sect" || word == "page")
            emit(" ");
    }
    if (!skipping.empty())
        problems.push_back(std::to_string(skipping.size()) + " groups left open");
    // Collapsing at the end removes the doubled spaces that break words and line ends produce.
    scan.text = CollapseSpace(scan.text);
    return scan;
}

}  // namespace vellumark::hostile
