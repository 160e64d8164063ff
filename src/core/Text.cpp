/*
 * ASCII-only text helpers: case conversion, case-blind comparison and search, replacement,
 * trimming, splitting and HTML escaping. Each takes string_view input and returns a new string or
 * a position; the two doubling helpers share ReplaceAll.
 */
#include "core/Text.h"

#include <algorithm>

namespace vellumark {

namespace {
// Only A to Z move, by the ASCII case gap of 32; all other bytes, UTF-8 included, pass unchanged.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
}  // namespace

std::string ToUpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Upper(c);
    return out;
}

std::string ToLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// An empty needle matches at `from` unless that is past the end; otherwise a plain scan, e.g.
// "Select FROM" searched for "from" gives 7.
std::size_t FindIgnoreCase(std::string_view h, std::string_view n, std::size_t from) {
    if (n.empty()) return from <= h.size() ? from : std::string_view::npos;
    if (n.size() > h.size()) return std::string_view::npos;
    for (std::size_t i = from; i + n.size() <= h.size(); ++i) {
        std::size_t j = 0;
        while (j < n.size() && Lower(h[i + j]) == Lower(n[j])) ++j;
        if (j == n.size()) return i;
    }
    return std::string_view::npos;
}

std::string ReplaceAll(std::string_view s, std::string_view what, std::string_view with) {
    // An empty `what` would match at the same place forever, so the input is returned as is.
    // Matches go left to right without overlap: "aaa" with "aa" replaced by "b" gives "ba".
    if (what.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = s.find(what, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(with);
        pos = hit + what.size();
    }
    out.append(s.substr(pos));
    return out;
}

std::string DoubleApostrophes(std::string_view s) {
    return ReplaceAll(s, "'", "''");
}
std::string DoubleCloseBrackets(std::string_view s) {
    return ReplaceAll(s, "]", "]]");
}

// Only space, tab, CR and LF count as blanks; an all-blank input gives an empty string.
std::string Trim(std::string_view s) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// Always at least one part: "a,,b," split at ',' gives a, an empty part, b and another empty part.
std::vector<std::string> Split(std::string_view s, char separator) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = s.find(separator, pos);
        if (hit == std::string_view::npos) {
            parts.emplace_back(s.substr(pos));
            break;
        }
        parts.emplace_back(s.substr(pos, hit - pos));
        pos = hit + 1;
    }
    return parts;
}

// Each input character is seen once, so the & of an entity just written is never escaped twice.
std::string HtmlEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace vellumark
