#include "core/PasswordMask.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/ConnectionStringSyntax.h"
#include "core/Text.h"

namespace vellumark {

namespace {

using Span = std::pair<std::size_t, std::size_t>;  // [begin, end) in the text

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where a value in braces starting at `open` ends for a driver: FreeTDS at the first "}"
// followed by ";" (nothing is escaped), the ODBC rules at the first "}" that is not doubled.
std::size_t BracedValueEnd(std::string_view text, std::size_t open, bool freeTds) {
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] != '}') continue;
        const bool next = i + 1 < text.size();
        if (freeTds ? next && text[i + 1] == ';' : !(next && text[i + 1] == '}')) return i + 1;
        if (!freeTds) ++i;
    }
    return text.size();
}

// The password values of a string given as typed to a driver, read by its rules. Drivers know
// no quotes, and read a string this program's lenient reader may split elsewhere (a "}}" that
// FreeTDS does not take as an escape, a "} ;", a value after a closing quote), so a part of a
// password could stay in sight if only the program's own reading were masked.
void AddDriverPasswordSpans(std::string_view text, bool freeTds, std::vector<Span>& spans) {
    const std::size_t n = text.size();
    std::size_t p = 0;
    while (p < n) {
        if (text[p] == ';') {
            ++p;
            continue;
        }
        const std::size_t eq = text.find('=', p);
        if (eq == std::string_view::npos) return;
        if (const std::size_t semi = text.find(';', p); !freeTds && semi < eq) {
            p = semi;  // a piece without "=": FreeTDS reads on to the next "=", others skip it
            continue;
        }
        const bool password = IsPasswordKey(Trim(text.substr(p, eq - p)));
        std::size_t begin = eq + 1;
        std::size_t end = begin < n && text[begin] == '{' ? BracedValueEnd(text, begin, freeTds)
                                                          : std::min(n, text.find(';', begin));
        p = end;
        while (begin < end && IsBlank(text[begin])) ++begin;
        while (end > begin && IsBlank(text[end - 1])) --end;
        if (password) spans.emplace_back(begin, end);
    }
}

}  // namespace

std::string MaskPasswords(std::string_view connectionString) {
    std::vector<Span> spans;
    for (const ConnectionStringAttribute& a : ParseConnectionString(connectionString))
        if (IsPasswordKey(a.key)) spans.emplace_back(a.valueBegin, a.valueEnd);
    AddDriverPasswordSpans(connectionString, true, spans);
    AddDriverPasswordSpans(connectionString, false, spans);
    std::sort(spans.begin(), spans.end());

    std::string out;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < spans.size();) {
        auto [begin, end] = spans[i];
        for (++i; i < spans.size() && spans[i].first <= end; ++i)
            end = std::max(end, spans[i].second);
        out.append(connectionString.substr(copied, begin - copied));
        out += kPasswordMask;
        copied = end;
    }
    out.append(connectionString.substr(copied));
    return out;
}

std::string MaskSecret(std::string_view text, std::string_view secret) {
    if (secret.size() >= 4) return MaskPasswords(ReplaceAll(text, secret, kPasswordMask));
    return MaskPasswords(text);
}

}  // namespace vellumark
