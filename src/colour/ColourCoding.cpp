#include "colour/ColourCoding.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vellumark {

namespace {

// ---------------------------------------------------------------- the expression engine
//
// The converters behave like one ECMAScript-style expression object per call: Global and
// IgnoreCase start off and are switched on by the first keyword pass, and "^" means the start
// of the line handed to it. Each pattern is compiled once (with JIT where the library has it);
// IgnoreCase only matters for the keyword patterns, which always run with it on, so they are
// compiled caseless and the others without.

class Pattern {
  public:
    // `anchored`: a match must start exactly at the offset handed to Match.
    Pattern(const char* pattern, bool caseless, bool anchored = false) {
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        const std::uint32_t options =
            (caseless ? PCRE2_CASELESS : 0u) | (anchored ? PCRE2_ANCHORED : 0u);
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, options,
                              &errorCode, &errorOffset, nullptr);
        if (!code_) {
            std::array<PCRE2_UCHAR, 256> buffer{};
            pcre2_get_error_message(errorCode, buffer.data(), buffer.size());
            throw ColourCodingError(std::string("Pattern ") + pattern + ": " +
                                    reinterpret_cast<const char*>(buffer.data()));
        }
        jit_ = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
    }
    ~Pattern() { pcre2_code_free(code_); }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // Finds the first match at or after `start`; false when there is none.
    bool Match(const std::string& subject, std::size_t start, pcre2_match_data* md) const {
        int rc = jit_ ? pcre2_jit_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                                        subject.size(), start, 0, md, nullptr)
                      : pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                                    subject.size(), start, 0, md, nullptr);
        if (rc >= 0) return true;
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        std::array<PCRE2_UCHAR, 256> buffer{};
        pcre2_get_error_message(rc, buffer.data(), buffer.size());
        throw ColourCodingError(reinterpret_cast<const char*>(buffer.data()));
    }

  private:
    pcre2_code* code_ = nullptr;
    bool jit_ = false;
};

// A replacement text with "$1"-style group references, split once into pieces.
class Replacement {
  public:
    explicit Replacement(std::string_view text) {
        std::string literal;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '$' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
                if (!literal.empty()) pieces_.push_back({std::move(literal), 0});
                literal.clear();
                pieces_.push_back({"", text[i + 1] - '0'});
                ++i;
            } else {
                literal += text[i];
            }
        }
        if (!literal.empty()) pieces_.push_back({std::move(literal), 0});
    }

    // Returns where group 2 begins in `out` (npos when the text has no "$2").
    std::size_t AppendTo(std::string& out, const std::string& subject, const PCRE2_SIZE* ov,
                         std::uint32_t pairs) const {
        std::size_t second = std::string::npos;
        for (const Piece& p : pieces_) {
            if (p.group == 2) second = out.size();
            if (p.group == 0) {
                out += p.literal;
            } else if (static_cast<std::uint32_t>(p.group) < pairs &&
                       ov[2 * p.group] != PCRE2_UNSET) {
                out.append(subject, ov[2 * p.group], ov[2 * p.group + 1] - ov[2 * p.group]);
            }
        }
        return second;
    }

  private:
    struct Piece {
        std::string literal;
        int group = 0;
    };
    std::vector<Piece> pieces_;
};

struct MatchDataDeleter {
    void operator()(pcre2_match_data* md) const { pcre2_match_data_free(md); }
};

pcre2_match_data* ThreadMatchData() {
    thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> md(
        pcre2_match_data_create(8, nullptr));
    if (!md) throw ColourCodingError("Out of memory");
    return md.get();
}

// The per-call expression object's state.
struct RegExpState {
    bool global = false;
};

// Replace: every match when Global is on, else the first. `line` receives the result; the
// return value says whether anything matched (when not, `line` is untouched).
bool RegexReplace(const RegExpState& state, const Pattern& pattern, const Replacement& with,
                  std::string& line, std::string& scratch) {
    pcre2_match_data* md = ThreadMatchData();
    std::size_t start = 0;
    std::size_t copied = 0;
    bool any = false;
    while (start <= line.size() && pattern.Match(line, start, md)) {
        if (!any) {
            scratch.clear();
            scratch.reserve(line.size() + 64);
            any = true;
        }
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        std::uint32_t pairs = pcre2_get_ovector_count(md);
        scratch.append(line, copied, ov[0] - copied);
        with.AppendTo(scratch, line, ov, pairs);
        copied = ov[1];
        if (!state.global) break;
        start = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
    }
    if (!any) return false;
    scratch.append(line, copied, std::string::npos);
    line.swap(scratch);
    return true;
}

bool RegexTest(const Pattern& pattern, const std::string& line) {
    return pattern.Match(line, 0, ThreadMatchData());
}

// Literal patterns ("\/\*", "\*\/", "--") behave exactly like a plain search.
bool Contains(const std::string& line, std::string_view what) {
    return line.find(what) != std::string::npos;
}

void LiteralReplace(const RegExpState& state, std::string& line, std::string_view what,
                    std::string_view with, std::string& scratch) {
    std::size_t hit = line.find(what);
    if (hit == std::string::npos) return;
    scratch.clear();
    scratch.reserve(line.size() + 32);
    std::size_t copied = 0;
    while (hit != std::string::npos) {
        scratch.append(line, copied, hit - copied);
        scratch.append(with);
        copied = hit + what.size();
        if (!state.global) break;
        hit = line.find(what, copied);
    }
    scratch.append(line, copied, std::string::npos);
    line.swap(scratch);
}

// ---------------------------------------------------------------- patterns and texts

constexpr std::size_t kKeywordPatternCount = 16;

const std::array<const char*, kKeywordPatternCount> kKeywordPatterns = {
    R"re((^|[^\w])(ADD|ALL|ALTER|AND|ANY|AS|ASC|AUTHORIZATION|BACKUP|BEGIN|BETWEEN|BREAK|BROWSE)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
    R"re((^|[^\w])(BULK|BY|CASCADE|CASE|CHECK|CHECKPOINT|CLOSE|CLUSTERED|COALESCE|COLLATE|COLUMN)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
    R"re((^|[^\w])(COMMIT|COMPUTE|CONSTRAINT|CONTAINS|CONTAINSTABLE|CONTINUE|CONVERT|CREATE|CROSS)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
    R"re((^|[^\w])(CURRENT|CURRENT_DATE|CURRENT_TIME|CURRENT_TIMESTAMP|CURRENT_USER|CURSOR|DATABASE)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
    R"re((^|[^\w])(DBCC|DEALLOCATE|DECLARE|DEFAULT|DELETE|DENY|DESC|DISK|DISTINCT|DISTRIBUTED|DOUBLE)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
    R"re((^|[^\w])(DROP|DUMMY|DUMP|ELSE|END|ERRLVL|ESCAPE|EXCEPT|EXEC|EXECUTE|EXISTS|EXIT|FETCH|FILE)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
    R"re((^|[^\w])(FILLFACTOR|FOR|FOREIGN|FREETEXT|FREETEXTTABLE|FROM|FULL|FUNCTION|GOTO|GRANT|GROUP)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
    R"re((^|[^\w])(HAVING|HOLDLOCK|IDENTITY|IDENTITYCOL|IDENTITY_INSERT|IF|IN|INDEX|INNER|INSERT)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
    R"re((^|[^\w])(INTERSECT|INTO|IS|JOIN|KEY|KILL|LEFT|LIKE|LINENO|LOAD|NATIONAL |NOCHECK|NONCLUSTERED)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
    R"re((^|[^\w])(NOT|NULL|NULLIF|OF|OFF|OFFSETS|ON|OPEN|OPENDATASOURCE|OPENQUERY|OPENROWSET|OPENXML)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
    R"re((^|[^\w])(OPTION|OR|ORDER|OUTER|OVER|PERCENT|PLAN|PRECISION|PRIMARY|PRINT|PROC|PROCEDURE|PUBLIC)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
    R"re((^|[^\w])(RAISERROR|READ|READTEXT|RECONFIGURE|REFERENCES|REPLICATION|RESTORE|RESTRICT|RETURN|RETURNS|REVOKE)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
    R"re((^|[^\w])(RIGHT|ROLLBACK|ROWCOUNT|ROWGUIDCOL|RULE|SAVE|SCHEMA|SELECT|SESSION_USER|SET|SETUSERSHUTDOWN)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
    R"re((^|[^\w])(SOME|STATISTICS|SYSTEM_USER|TABLE|TEXTSIZE|THEN|TO|TOP|TRAN|TRANSACTION|TRIGGER|TRUNCATE)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
    R"re((^|[^\w])(TSEQUAL|UNION|UNIQUE|UPDATE|UPDATETEXT|USE|USER|VALUES|VARYING|VIEW|WAITFOR|WHEN|WHERE)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
    R"re((^|[^\w])(WHILE|WITH|WRITETEXT)([ |:|\(|\)|,|'|\t|\r|\n|%]))re",
};

// \w of the patterns: ASCII letters, digits and "_" (bytes of other characters are not).
constexpr std::array<bool, 256> kWordBytes = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    return t;
}();

inline bool IsWordByte(unsigned char c) {
    return kWordBytes[c];
}

// The compiled patterns, made once on first use.
struct Patterns {
    std::vector<std::unique_ptr<Pattern>> keywords;
    // The same patterns, matching only at a given offset.
    std::vector<std::unique_ptr<Pattern>> anchoredKeywords;
    // The keywords (upper case, with the bit of each pattern that holds them) by first letter
    // and length: a handful per bucket.
    struct Keyword {
        std::string text;
        std::uint32_t bits = 0;
    };
    std::array<std::array<std::vector<Keyword>, 32>, 26> byLetterAndLength{};
    std::size_t longestKeyword = 0;
    Pattern lineComment{R"re(^\s*--)re", false};
    Pattern tagAfterComment{R"re((--[^<]*)<[^>]+>)re", false};
    Replacement tagRemoval{"$1"};
    Replacement keywordHTML{"$1<font color=\"blue\">$2</font>$3"};
    Replacement keywordRTF{"$1\\cf3 $2\\cf0 $3"};

    Patterns() {
        for (std::size_t i = 0; i < kKeywordPatterns.size(); ++i) {
            keywords.push_back(std::make_unique<Pattern>(kKeywordPatterns[i], true));
            anchoredKeywords.push_back(std::make_unique<Pattern>(kKeywordPatterns[i], true, true));
            // The alternation is the second group: between ")(" and ")(".
            std::string_view text = kKeywordPatterns[i];
            std::size_t from = text.find(")(") + 2;
            std::size_t to = text.find(")(", from);
            std::string_view list = text.substr(from, to - from);
            std::size_t pos = 0;
            while (pos <= list.size()) {
                std::size_t bar = list.find('|', pos);
                std::string word(list.substr(pos, bar == std::string_view::npos ? bar : bar - pos));
                while (!word.empty() && word.back() == ' ') word.pop_back();  // "NATIONAL "
                std::vector<Keyword>& bucket = byLetterAndLength[word[0] - 'A'][word.size()];
                auto same = std::find_if(bucket.begin(), bucket.end(),
                                         [&](const Keyword& k) { return k.text == word; });
                if (same == bucket.end())
                    bucket.push_back({word, 1u << i});
                else
                    same->bits |= 1u << i;
                longestKeyword = std::max(longestKeyword, word.size());
                if (bar == std::string_view::npos) break;
                pos = bar + 1;
            }
        }
    }

    // The keyword patterns that hold the word line[start, start + len) as a keyword.
    std::uint32_t WordBits(const std::string& line, std::size_t start, std::size_t len) const {
        if (len > longestKeyword) return 0;
        char first = line[start];
        if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 32);
        if (first < 'A' || first > 'Z') return 0;
        for (const Keyword& keyword : byLetterAndLength[first - 'A'][len]) {
            std::size_t j = 1;
            while (j < len) {
                char c = line[start + j];
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                if (c != keyword.text[j]) break;
                ++j;
            }
            if (j == len) return keyword.bits;
        }
        return 0;
    }

    // A run of word characters of the line that is a keyword of some pattern.
    struct Candidate {
        std::size_t pos = 0;
        std::size_t len = 0;
        std::uint32_t bits = 0;
    };

    // The keyword runs of `line`, and the patterns that hold them. A keyword pattern matches
    // only a whole run of word characters (the characters on both sides are not word
    // characters), and the replacements insert text only at such run boundaries, with no
    // keyword among the inserted words; so a pattern none of whose keywords is among these
    // runs cannot match at any pass, and the runs stay the same through the passes (only their
    // positions move, by the text inserted before them).
    std::uint32_t Candidates(const std::string& line, std::vector<Candidate>& out) const {
        out.clear();
        std::uint32_t bits = 0;
        const auto* s = reinterpret_cast<const unsigned char*>(line.data());
        const std::size_t n = line.size();
        for (std::size_t i = 0; i < n;) {
            if (!IsWordByte(s[i])) {
                ++i;
                continue;
            }
            const std::size_t start = i;
            while (i < n && IsWordByte(s[i])) ++i;
            if (std::uint32_t b = WordBits(line, start, i - start)) {
                out.push_back({start, i - start, b});
                bits |= b;
            }
        }
        return bits;
    }

    // One keyword pass with Global on, as a global replace of pattern `k` would do it, but
    // trying the pattern only where it can match: one character before a keyword run of the
    // pattern (or at the start of the line); a global replace resumes where its last match
    // ended. Moves the runs' positions along with the inserted text.
    void KeywordPass(std::size_t k, const Replacement& with, std::string& line,
                     std::string& scratch, std::vector<Candidate>& runs) const {
        pcre2_match_data* md = ThreadMatchData();
        std::size_t lastEnd = 0, copied = 0;
        std::ptrdiff_t shift = 0;  // text inserted so far, before the current run
        bool any = false;
        for (Candidate& run : runs) {
            const std::size_t start = run.pos;
            run.pos = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(start) + shift);
            if (!(run.bits & (1u << k))) continue;
            const std::size_t from = start == 0 ? 0 : start - 1;
            if (from < lastEnd || !anchoredKeywords[k]->Match(line, from, md)) continue;
            if (!any) {
                scratch.clear();
                scratch.reserve(line.size() + 64);
                any = true;
            }
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
            scratch.append(line, copied, ov[0] - copied);
            run.pos = with.AppendTo(scratch, line, ov, pcre2_get_ovector_count(md));
            copied = lastEnd = ov[1];
            shift =
                static_cast<std::ptrdiff_t>(scratch.size()) - static_cast<std::ptrdiff_t>(copied);
        }
        if (!any) return;
        scratch.append(line, copied, std::string::npos);
        line.swap(scratch);
    }
};

const Patterns& GetPatterns() {
    static const Patterns patterns;
    return patterns;
}

// The texts of one output format.
struct Markup {
    const Replacement* keyword;
    std::string_view commentStart;
    std::string_view commentEnd;
    std::string_view blockClose;
    std::string_view trailingStart;
    std::string_view lineEnd;
};

// The characters the HTML encoding looks at: tab, "&", "<", ">", space and CR.
constexpr std::array<bool, 256> kEncodingSpecial = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {'\t', '&', '<', '>', ' ', '\r'}) t[c] = true;
    return t;
}();

inline bool IsSpecialForEncoding(unsigned char c) {
    return kEncodingSpecial[c];
}

// Tabs, "&", "<", ">" and pairs of spaces (left to right, not overlapping), appended to `out`.
// "&" is encoded too, so that source holding "&lt;" shows as written.
void AppendEncoded(std::string& out, std::string_view text, bool lineBreaks) {
    static constexpr std::string_view kFourSpaces = "&nbsp;&nbsp;&nbsp;&nbsp;";
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Ordinary characters go over in one piece.
        std::size_t plain = i;
        while (plain < n && !IsSpecialForEncoding(static_cast<unsigned char>(text[plain]))) ++plain;
        if (plain > i) {
            out.append(text.data() + i, plain - i);
            i = plain;
            if (i == n) break;
        }
        char c = text[i];
        switch (c) {
            case '\t':
                out += kFourSpaces;
                break;
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case ' ':
                if (i + 1 < text.size() && text[i + 1] == ' ') {
                    out += kFourSpaces;
                    ++i;
                } else {
                    out += ' ';
                }
                break;
            case '\r':
                if (lineBreaks && i + 1 < text.size() && text[i + 1] == '\n') {
                    out += "<br>\r\n";
                    ++i;
                } else {
                    out += c;
                }
                break;
            default:
                out += c;
        }
    }
}

// Takes the RTF colour words "\cf3 " and "\cf0 " out of the text after the line's first "--",
// so a trailing comment comes out green as a whole (escaped backslashes are kept as they are).
void StripRtfKeywordColoursAfterComment(std::string& line) {
    std::size_t from = line.find("--");
    if (from == std::string::npos) return;
    std::string out;
    out.reserve(line.size());
    out.append(line, 0, from);
    for (std::size_t i = from; i < line.size();) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            if (line[i + 1] == '\\') {
                out.append(line, i, 2);
                i += 2;
                continue;
            }
            if (line.compare(i, 5, "\\cf3 ") == 0 || line.compare(i, 5, "\\cf0 ") == 0) {
                i += 5;
                continue;
            }
        }
        out += line[i++];
    }
    line.swap(out);
}

enum class Format { HTML, RTF };

// RtfEscape in its two steps (below): the characters first, the control characters after the
// colour passes, since a line end is one of the characters those passes test.
std::string RtfEscapeCharacters(std::string_view text);
void RtfEscapeControls(std::string& text);

// Steps 1 and 2 of a line: the appended space, then the encoding (HTML) or the escaping (RTF).
void PrepareLine(std::string_view raw, Format format, std::string& line, std::string& spaced) {
    line.clear();
    if (format == Format::HTML) {
        spaced.assign(raw);
        spaced += ' ';
        AppendEncoded(line, spaced, false);
    } else {
        line = RtfEscapeCharacters(raw);
        line += ' ';
    }
}

// Steps 7 to 10 of a styled line: the comment markup.
void StyleComments(const Patterns& p, const Markup& markup, Format format, bool lineComment,
                   bool blockOpen, RegExpState& state, std::string& line, std::string& scratch) {
    bool done = false;  // step 7 goes straight to step 11
    if (RegexTest(p.lineComment, line)) {
        // 7
        line.insert(0, markup.commentStart);
        line += markup.commentEnd;
        done = true;
    } else if (lineComment) {
        // 8
        line.insert(0, markup.commentStart);
        line += markup.commentEnd;
    } else if (Contains(line, "--")) {
        // 9
        if (format == Format::HTML) {
            // A pass that removes nothing leaves the line as it was, and so would
            // every pass after it.
            for (int i = 0; i < 16; ++i)
                if (!RegexReplace(state, p.tagAfterComment, p.tagRemoval, line, scratch)) break;
        } else {
            StripRtfKeywordColoursAfterComment(line);
        }
        LiteralReplace(state, line, "--", markup.trailingStart, scratch);
        line += markup.commentEnd;
    }
    // 10
    if (!done && blockOpen) {
        line.insert(0, markup.commentStart);
        line += markup.commentEnd;
    }
}

std::string ColourCode(std::string_view source, Format format, bool colour, bool fullScans) {
    const Patterns& p = GetPatterns();
    const Markup markup =
        format == Format::HTML
            ? Markup{&p.keywordHTML, "<font color=\"green\">",   "</font>",
                     "*/</font>",    "<font color=\"green\">--", "<br>\r\n"}
            : Markup{&p.keywordRTF, "\\cf1 ", "\\cf0 ", "*/\\cf0 ", "\\cf1 --", "\\par\r\n"};

    RegExpState state;
    bool blockOpen = false;
    std::string result;
    result.reserve(source.size() + source.size() / 2 + 64);
    std::string line;
    std::string spaced;
    std::string scratch;
    std::vector<Patterns::Candidate> runs;
    std::size_t pos = 0;
    while (true) {
        std::size_t end = source.find("\r\n", pos);
        std::string_view raw =
            source.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);

        // 1 and 2: the appended space, then the encoding (HTML) or the escaping (RTF).
        PrepareLine(raw, format, line, spaced);

        // 3: a line comment?
        const bool lineComment = RegexTest(p.lineComment, line);
        const bool styled = format == Format::HTML || colour;

        // 4: keyword passes.
        if (styled && !lineComment && !blockOpen) {
            state.global = true;  // IgnoreCase too: the keyword patterns are compiled caseless.
            if (fullScans) {
                for (const auto& keyword : p.keywords)
                    RegexReplace(state, *keyword, *markup.keyword, line, scratch);
            } else {
                const std::uint32_t candidates = p.Candidates(line, runs);
                for (std::size_t k = 0; k < p.keywords.size(); ++k)
                    if (candidates & (1u << k))
                        p.KeywordPass(k, *markup.keyword, line, scratch, runs);
            }
        }
        // 5: a block comment opens.
        if (Contains(line, "/*")) blockOpen = true;
        // 6: a block comment closes.
        if (Contains(line, "*/")) {
            if (blockOpen && styled) {
                LiteralReplace(state, line, "*/", markup.blockClose, scratch);
                line.insert(0, markup.commentStart);
            }
            blockOpen = false;
        }

        if (styled) StyleComments(p, markup, format, lineComment, blockOpen, state, line, scratch);
        // 11
        if (format == Format::RTF) RtfEscapeControls(line);
        result += line;
        result += markup.lineEnd;

        if (end == std::string_view::npos) break;
        pos = end + 2;
    }
    return result;
}

void AppendUnicodeEscape(std::string& out, std::uint32_t unit) {
    out += "\\u";
    out += std::to_string(static_cast<std::int16_t>(static_cast<std::uint16_t>(unit)));
    out += '?';
}

}  // namespace

std::string ColorCodeHTML(std::string_view HTML) {
    return ColourCode(HTML, Format::HTML, true, false);
}

std::string ColorCodeRTF(std::string_view HTML, bool ColourCodeSource) {
    return ColourCode(HTML, Format::RTF, ColourCodeSource, false);
}

std::string ColorCodeHTMLFullScans(std::string_view HTML) {
    return ColourCode(HTML, Format::HTML, true, true);
}

std::string ColorCodeRTFFullScans(std::string_view HTML) {
    return ColourCode(HTML, Format::RTF, true, true);
}

std::string CodeHTML(std::string_view HTML) {
    std::string out;
    out.reserve(HTML.size() + HTML.size() / 4 + 16);
    AppendEncoded(out, HTML, true);
    return out;
}

std::string CodeHTMLBasic(std::string_view HTML) {
    std::string out;
    out.reserve(HTML.size() + 16);
    for (char c : HTML) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

namespace {

// The first step of RtfEscape: "\", "{", "}" and characters outside ASCII. Control characters
// are left for the second step. Each character keeps its kind for the colour coder's patterns:
// a character outside ASCII becomes "\uN?", whose last character is no word character either,
// and an escaped "\", "{" or "}" keeps the character itself on the side the patterns look at.
std::string RtfEscapeCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char c = s[i];
        if (c < 0x80) {
            if (c == '\\' || c == '{' || c == '}') out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // Decode one UTF-8 sequence; anything malformed stands for U+FFFD and takes one byte.
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        auto cont = [&](std::size_t k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
        if (c >= 0xC2 && c <= 0xDF && cont(1)) {
            cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
            std::uint32_t v = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
                cp = v;
                len = 3;
            }
        } else if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
            std::uint32_t v = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) |
                              ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
            if (v >= 0x10000 && v <= 0x10FFFF) {
                cp = v;
                len = 4;
            }
        }
        if (cp >= 0x10000) {
            std::uint32_t v = cp - 0x10000;
            AppendUnicodeEscape(out, 0xD800 + (v >> 10));
            AppendUnicodeEscape(out, 0xDC00 + (v & 0x3FF));
        } else {
            AppendUnicodeEscape(out, cp);
        }
        i += len;
    }
    return out;
}

// The second step: a line end (CR LF, CR or LF) becomes "\line ", any other control character
// but the tab "\'hh".
void RtfEscapeControls(std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && (static_cast<unsigned char>(text[i]) >= 0x20 || text[i] == '\t')) ++i;
    if (i == n) return;
    std::string out;
    out.reserve(n + 16);
    out.append(text, 0, i);
    for (; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n') {
            out += "\\line ";
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        } else if (c < 0x20 && c != '\t') {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\'";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    text.swap(out);
}

}  // namespace

std::string RtfEscape(std::string_view text) {
    std::string out = RtfEscapeCharacters(text);
    RtfEscapeControls(out);
    return out;
}

}  // namespace vellumark
