/*
 * Turns a T-SQL batch into a flat vector of tokens that always ends with an End token, and
 * supplies helpers for dotted object names and LIKE matching. Lex walks the text once by byte
 * index. It skips blanks and both comment styles, and throws SqlSyntaxError for an unclosed
 * comment, literal or quoted name, or for a stray character. SplitObjectName reads a dotted name
 * straight from text without the lexer. SqlLike compares bytes when both sides are ASCII;
 * otherwise it folds case, decodes to code points and runs the same matcher template.
 */
#include "SqlLexer.h"

#include <cctype>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Collation.h"

namespace vellumark::standin {

namespace {

// Bytes of 0x80 and above count as letters, so a UTF-8 name lexes as one Word without being
// decoded, and '#' lets names such as #t start a word.
bool IsWordStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c == '#' || c >= 0x80;
}
// Continuation also allows digits, '$' and '@'; Variable tokens use this too, so "@a@b" is one
// variable.
bool IsWordChar(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '#' || c == '$' || c == '@' || c >= 0x80;
}

// Up to 40 bytes from pos, stopping before a line break, quoted in the error text: "?abc\nx" at 0
// gives "?abc".
std::string Near(std::string_view sql, std::size_t pos) {
    std::size_t end = pos;
    while (end < sql.size() && end - pos < 40 && sql[end] != '\r' && sql[end] != '\n') ++end;
    return std::string(sql.substr(pos, end - pos));
}

}  // namespace

std::vector<Token> Lex(std::string_view sql) {
    std::vector<Token> out;
    std::size_t i = 0, n = sql.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(sql[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        // The scan stops on the '\n' itself, and the next pass skips it as space; a "--" comment
        // on the last line simply ends the text.
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (sql[i] == '/' && i + 1 < n && sql[i + 1] == '*')
                    depth++, i += 2;
                else if (sql[i] == '*' && i + 1 < n && sql[i + 1] == '/')
                    depth--, i += 2;
                else
                    ++i;
            }
            if (depth > 0) throw SqlSyntaxError{113, 15, "Missing end comment mark '*/'."};
            continue;
        }
        Token t;
        t.pos = i;
        // N'...' is a literal only when the quote directly follows N, so "N 'x'" lexes as the word
        // N and then a string.
        bool unicodeLiteral = (c == 'N' || c == 'n') && i + 1 < n && sql[i + 1] == '\'';
        if (c == '\'' || unicodeLiteral) {
            std::size_t start = i;
            i += unicodeLiteral ? 2 : 1;
            std::string text;
            bool closed = false;
            while (i < n) {
                if (sql[i] == '\'') {
                    // A doubled quote stands for one quote: 'it''s' gives text it's and keeps raw
                    // 'it''s'.
                    if (i + 1 < n && sql[i + 1] == '\'') {
                        text.push_back('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                text.push_back(sql[i++]);
            }
            if (!closed)
                throw SqlSyntaxError{
                    105, 15, "Unclosed quotation mark after the character string '" + text + "'."};
            t.kind = TokKind::String;
            t.text = std::move(text);
            t.raw = std::string(sql.substr(start, i - start));
        } else if (c == '[' || c == '"') {
            char close = c == '[' ? ']' : '"';
            std::size_t start = i++;
            std::string text;
            bool closed = false;
            while (i < n) {
                if (sql[i] == close) {
                    if (i + 1 < n && sql[i + 1] == close) {
                        text.push_back(close);
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                text.push_back(sql[i++]);
            }
            if (!closed)
                throw SqlSyntaxError{
                    105, 15, "Unclosed quotation mark after the character string '" + text + "'."};
            t.kind = TokKind::QuotedName;
            t.text = std::move(text);
            t.raw = std::string(sql.substr(start, i - start));
        } else if (c == '@') {
            std::size_t start = i;
            // "@@x" becomes a SystemVariable and "@x" a Variable, with the '@' signs kept in text;
            // a lone '@' gives the Variable "@".
            bool sys = i + 1 < n && sql[i + 1] == '@';
            i += sys ? 2 : 1;
            while (i < n && IsWordChar(static_cast<unsigned char>(sql[i]))) ++i;
            t.kind = sys ? TokKind::SystemVariable : TokKind::Variable;
            t.text = t.raw = std::string(sql.substr(start, i - start));
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n &&
                                       std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
            std::size_t start = i;
            // Digits and dots are taken in any mix, so "1.2.3" is one Number; there is no sign or
            // exponent, and a leading '-' is left to the parser.
            while (i < n && (std::isdigit(static_cast<unsigned char>(sql[i])) || sql[i] == '.'))
                ++i;
            t.kind = TokKind::Number;
            t.text = t.raw = std::string(sql.substr(start, i - start));
        } else if (IsWordStart(c)) {
            std::size_t start = i;
            while (i < n && IsWordChar(static_cast<unsigned char>(sql[i]))) ++i;
            t.kind = TokKind::Word;
            t.text = t.raw = std::string(sql.substr(start, i - start));
        } else {
            static const char* two[] = {"::", "<>", "!=", "<=", ">=", "!<", "!>"};
            t.kind = TokKind::Punct;
            std::string p(1, static_cast<char>(c));
            // At most one two-character operator can match, since those sharing '!' differ in
            // their second character.
            for (const char* op : two) {
                if (i + 1 < n && sql[i] == op[0] && sql[i + 1] == op[1]) p = op;
            }
            // Any other single character is error 102; ':' is accepted only as part of "::".
            if (p.size() == 1 &&
                std::string_view(".,();=<>*+-/%!{}~&|^").find(static_cast<char>(c)) ==
                    std::string_view::npos)
                throw SqlSyntaxError{102, 15, "Incorrect syntax near '" + Near(sql, i) + "'."};
            i += p.size();
            t.text = t.raw = p;
        }
        out.push_back(std::move(t));
    }
    // The End token's pos equals the text length, so a statement's text can always run up to the
    // pos of the token after it.
    Token end;
    end.kind = TokKind::End;
    end.pos = n;
    out.push_back(end);
    return out;
}

bool IsKeyword(const Token& t, std::string_view keyword) {
    return t.kind == TokKind::Word && IEquals(t.text, keyword);
}
bool IsPunct(const Token& t, std::string_view p) {
    return t.kind == TokKind::Punct && t.text == p;
}

std::vector<std::string> SplitObjectName(std::string_view text) {
    std::vector<std::string> parts;
    std::string cur;
    std::size_t i = 0, n = text.size();
    // Leading and trailing blanks are ignored, as SQL Server's name parser does.
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    bool any = false;
    while (i < n) {
        char c = text[i];
        if (c == '[' || c == '"') {
            char close = c == '[' ? ']' : '"';
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == close) {
                    if (i + 1 < n && text[i + 1] == close) {
                        cur.push_back(close);
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                cur.push_back(text[i++]);
            }
            if (!closed) return {};
            any = true;
            // A bracketed part must be followed by a dot or the end, so "[a]b" is rejected.
            if (i < n && text[i] != '.') return {};
        } else if (c == '.') {
            // A dot pushes the current part even if it is empty: "a..b" gives {"a", "", "b"}.
            parts.push_back(cur);
            cur.clear();
            ++i;
            any = true;
        } else {
            cur.push_back(c);
            ++i;
            any = true;
        }
    }
    // any stays false only for text that is empty after trimming; "[]" still yields one empty
    // part.
    if (!any) return {};
    parts.push_back(cur);
    if (parts.size() > 4) return {};
    return parts;
}

bool HasLikeWildcard(std::string_view text) {
    return text.find_first_of("%_[") != std::string_view::npos;
}

namespace {

// Folds only ASCII A-Z, so it serves both the byte and the code-point matcher.
template <typename Ch>
Ch Fold(Ch c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<Ch>(c - 'A' + 'a') : c;
}

// Whether the pattern token at `pi` (anything but '%') matches the character `c`; `next` gets
// the index after the token.
template <typename Ch>
bool TokenMatches(std::basic_string_view<Ch> p, std::size_t pi, Ch c, std::size_t& next) {
    const Ch pc = p[pi];
    next = pi + 1;
    if (pc == '_') return true;
    if (pc != '[') return Fold(pc) == Fold(c);
    // The search for ']' starts after the first set character, so "[]a]" is the set of ']' and
    // 'a'.
    std::size_t close = p.find(Ch(']'), pi + 2);
    if (close == std::basic_string_view<Ch>::npos)
        return Fold(c) == Ch('[');  // An unclosed '[' matches itself.
    std::basic_string_view<Ch> set = p.substr(pi + 1, close - pi - 1);
    bool negate = !set.empty() && set[0] == '^';
    if (negate) set.remove_prefix(1);
    bool hit = false;
    Ch ch = Fold(c);
    for (std::size_t k = 0; k < set.size(); ++k) {
        // A range needs characters on both sides of '-', so in "[a-]" the '-' is literal; both
        // ends are folded, so "[A-Z]" matches 'q'.
        if (k + 2 < set.size() && set[k + 1] == '-') {
            if (ch >= Fold(set[k]) && ch <= Fold(set[k + 2])) hit = true;
            k += 2;
        } else if (Fold(set[k]) == ch) {
            hit = true;
        }
    }
    next = close + 1;
    return hit != negate;
}

// Every token but '%' takes exactly one character, so only the last '%' needs another try when
// the rest fails: it can take whatever an earlier one could. That keeps the time proportional to
// value times pattern (trying every '%' at every place grows exponentially with their number).
template <typename Ch>
bool Like(std::basic_string_view<Ch> v, std::basic_string_view<Ch> p) {
    std::size_t vi = 0, pi = 0;
    std::size_t starPattern =
        std::basic_string_view<Ch>::npos;  // the pattern after the last '%' run
    std::size_t starValue = 0;             // where that run's match ends for now
    for (;;) {
        // A run of '%' acts as one, and a run that ends the pattern matches any remainder at once.
        if (pi < p.size() && p[pi] == '%') {
            while (pi < p.size() && p[pi] == '%') ++pi;
            if (pi == p.size()) return true;
            starPattern = pi;
            starValue = vi;
            continue;
        }
        std::size_t next = 0;
        // The pattern is used up; the value matches if only spaces remain, so "abc  " LIKE "abc"
        // is true.
        if (pi == p.size()) {
            // Trailing blanks of the value are ignored, as with SQL Server's varchar comparison.
            std::size_t rest = vi;
            while (rest < v.size() && v[rest] == ' ') ++rest;
            if (rest == v.size()) return true;
        } else if (vi < v.size() && TokenMatches(p, pi, v[vi], next)) {
            ++vi;
            pi = next;
            continue;
        }
        // Backtrack by letting the last '%' absorb one more value character. For "aXb" LIKE "a%b",
        // 'b' first fails against 'X', then starValue moves to 2 and 'b' matches 'b'.
        if (starPattern == std::basic_string_view<Ch>::npos || starValue >= v.size()) return false;
        vi = ++starValue;
        pi = starPattern;
    }
}

bool IsAsciiText(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Case-folded code points: '_' and '[...]' then take one character, not one byte.
std::u32string FoldedCodePoints(std::string_view utf8) {
    const std::vector<std::uint32_t> cps = Utf8ToCodePoints(FoldCase(utf8));
    return std::u32string(cps.begin(), cps.end());
}

}  // namespace

bool SqlLike(std::string_view v, std::string_view p) {
    // Matching on bytes is only done for ASCII, where one byte is one character.
    if (IsAsciiText(v) && IsAsciiText(p)) return Like(v, p);
    const std::u32string value = FoldedCodePoints(v), pattern = FoldedCodePoints(p);
    return Like(std::u32string_view(value), std::u32string_view(pattern));
}

}  // namespace vellumark::standin
