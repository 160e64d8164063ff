/*
 * Splits connection strings into attributes with key, value and source span, finds values by key,
 * and writes values back in braces when needed. ParseConnectionString walks the text once and
 * reads each value as braced, quoted or plain. The spans it records locate each value in the
 * original text. QuoteConnectionValue and BraceConnectionValue produce text that this parser reads
 * back to the same value.
 */
#include "core/ConnectionStringSyntax.h"

#include <cctype>

#include "core/Text.h"

namespace vellumark {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::size_t SkipBlanks(std::string_view text, std::size_t i) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    return i;
}

// Trims trailing blanks from [begin, end) and returns the new end.
std::size_t TrimEnd(std::string_view text, std::size_t begin, std::size_t end) {
    while (end > begin && IsBlank(text[end - 1])) --end;
    return end;
}

}  // namespace

bool IsPasswordKey(std::string_view key) {
    for (std::string_view word : {std::string_view("pwd"), std::string_view("password")}) {
        if (key.size() < word.size()) continue;
        std::string_view tail = key.substr(key.size() - word.size());
        if (!EqualsIgnoreCase(tail, word)) continue;
        if (key.size() == word.size()) return true;
        // The word must stand alone at the end: "Old PWD" matches through the blank, while "MyPwd"
        // and "x_password" do not.
        const unsigned char before = static_cast<unsigned char>(key[key.size() - word.size() - 1]);
        if (!std::isalnum(before) && before != '_') return true;
    }
    return false;
}

std::vector<ConnectionStringAttribute> ParseConnectionString(std::string_view text) {
    std::vector<ConnectionStringAttribute> attributes;
    const std::size_t n = text.size();
    std::size_t pos = 0;
    bool lastIsPlainPassword = false;  // the last value was a password without braces or quotes

    while (pos < n) {
        while (pos < n && (text[pos] == ';' || IsBlank(text[pos]))) ++pos;
        if (pos >= n) break;

        std::size_t eq = pos;
        while (eq < n && text[eq] != '=' && text[eq] != ';') ++eq;
        if (eq >= n || text[eq] == ';') {
            // A piece without "=": the rest of a password that held a ";", or noise.
            if (lastIsPlainPassword) {
                // The last value is widened in place to this piece's trimmed end, semicolons
                // included, so "Pwd=ab;cd;Server=x" yields Pwd "ab;cd". The flag stays set, so
                // further pieces keep joining.
                ConnectionStringAttribute& last = attributes.back();
                last.valueEnd = TrimEnd(text, pos, eq);
                last.value =
                    std::string(text.substr(last.valueBegin, last.valueEnd - last.valueBegin));
            }
            pos = eq;
            continue;
        }

        ConnectionStringAttribute a;
        a.key = Trim(text.substr(pos, eq - pos));
        std::size_t v = SkipBlanks(text, eq + 1);
        a.valueBegin = v;
        lastIsPlainPassword = false;

        if (v < n && text[v] == '{') {
            std::size_t i = v + 1;
            // With no closing brace the value runs to the end of the text and parsing stops.
            a.valueEnd = n;
            pos = n;
            while (i < n) {
                char c = text[i];
                if (c == '}') {
                    if (i + 1 < n && text[i + 1] == '}') {
                        a.value += '}';
                        i += 2;
                        continue;
                    }
                    // A "}" ends the value only when blanks and then ";" or the end follow it, so
                    // "{a}b}" reads as "a}b".
                    std::size_t j = SkipBlanks(text, i + 1);
                    if (j >= n || text[j] == ';') {
                        a.valueEnd = i + 1;
                        // pos lands on the ";", which the loop head skips.
                        pos = j;
                        break;
                    }
                }
                a.value += c;
                ++i;
            }
        } else if (v < n && (text[v] == '"' || text[v] == '\'')) {
            const char quote = text[v];
            std::size_t i = v + 1;
            // An unclosed quote leaves the value running to the end of the text.
            a.valueEnd = n;
            while (i < n) {
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        a.value += quote;
                        i += 2;
                        continue;
                    }
                    a.valueEnd = i + 1;
                    ++i;
                    break;
                }
                a.value += text[i];
                ++i;
            }
            while (i < n && text[i] != ';') ++i;  // anything after the closing quote is dropped
            pos = i;
        } else {
            std::size_t e = v;
            while (e < n && text[e] != ';') ++e;
            // Leading blanks were already skipped at v, so the value loses blanks at both ends.
            a.valueEnd = TrimEnd(text, v, e);
            a.value = std::string(text.substr(v, a.valueEnd - v));
            pos = e;
            // Only an unquoted password can absorb the pieces without "=" that follow it.
            lastIsPlainPassword = IsPasswordKey(a.key);
        }
        attributes.push_back(std::move(a));
    }
    return attributes;
}

std::string FindConnectionStringValue(const std::vector<ConnectionStringAttribute>& attributes,
                                      std::initializer_list<std::string_view> keys, bool* found) {
    // Attributes are scanned in order, so the first matching attribute wins whatever the order of
    // keys. A missing key gives an empty string.
    for (const ConnectionStringAttribute& a : attributes) {
        for (std::string_view k : keys) {
            if (EqualsIgnoreCase(a.key, k)) {
                if (found) *found = true;
                return a.value;
            }
        }
    }
    if (found) *found = false;
    return "";
}

std::string BraceConnectionValue(std::string_view value) {
    return "{" + ReplaceAll(value, "}", "}}") + "}";
}

std::string QuoteConnectionValue(std::string_view value) {
    // An empty value stays empty, and "key=" reads back as an empty plain value.
    if (value.empty()) return "";
    // These are the cases that plain reading would change: "a;b" becomes "{a;b}", while "a}b"
    // stays as it is.
    bool needsBraces = value.find(';') != std::string_view::npos || value.front() == '{' ||
                       value.front() == '"' || value.front() == '\'' || IsBlank(value.front()) ||
                       IsBlank(value.back());
    return needsBraces ? BraceConnectionValue(value) : std::string(value);
}

}  // namespace vellumark
