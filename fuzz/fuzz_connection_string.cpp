// Fuzzes the connection-string handling: the lenient reader, password masking, the strings the
// program builds from a saved connection, and their mapping to the installed ODBC driver.
//
//   - a string the program builds from server, database, user and password reads back with
//     exactly those parts, whatever they hold (";", quotes, braces, blanks);
//   - its mapping for FreeTDS, read the way FreeTDS reads a connection string, gives the same
//     user, database and password (or the mapping says why it cannot); the mapping for a driver
//     that follows the ODBC rules ("}}" inside braces) does the same for every password;
//   - masking changes nothing but password values and leaves nothing of a password in sight
//     that the program's reader or an ODBC-rules driver reads from the string, nor, for a
//     user's own string (which may reach it as typed), that FreeTDS reads; the error texts
//     made from the mapped string (MaskSecret) never show the password;
//   - the reader never reports a value outside the text.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppContext.h"
#include "core/ConnectionStringSyntax.h"
#include "core/PasswordMask.h"
#include "core/Text.h"
#include "server/ConnectionString.h"
#include "server/OdbcConnectionString.h"

using namespace vellumark;

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text, std::string_view detail = {}) {
    std::fprintf(stderr, "INVARIANT BROKEN: %s\n--- string (%zu bytes)\n%.*s\n--- detail\n%.*s\n",
                 what, text.size(), static_cast<int>(text.size()), text.data(),
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

struct Span {
    std::string key;
    std::string value;
    std::size_t begin = 0;  // the value's characters in the text, delimiters excluded
    std::size_t end = 0;
};

bool NamesPassword(std::string_view key) {
    return EqualsIgnoreCase(key, "pwd") || EqualsIgnoreCase(key, "password");
}

// FreeTDS's reading of a connection string (src/odbc/connectparams.c): a key runs to "=" with
// leading blanks dropped; a value that starts with "{" runs to the first "}" followed by ";"
// (nothing is an escape; without such a "}" it runs to the end), any other value to the next ";".
std::vector<Span> ReadLikeFreeTds(std::string_view s) {
    std::vector<Span> out;
    std::size_t p = 0;
    const std::size_t n = s.size();
    while (p < n) {
        while (p < n && s[p] == ';') ++p;
        const std::size_t eq = s.find('=', p);
        if (eq == std::string_view::npos) break;
        while (p < eq && s[p] == ' ') ++p;
        Span span;
        span.key = std::string(s.substr(p, eq - p));
        p = eq + 1;
        std::size_t end = n;
        if (p < n && s[p] == '{') {
            ++p;
            for (std::size_t k = p; k < n; ++k) {
                if (s[k] == '}' && k + 1 < n && s[k + 1] == ';') {
                    end = k;
                    break;
                }
            }
        } else if (std::size_t semi = s.find(';', p); semi != std::string_view::npos) {
            end = semi;
        }
        span.begin = p;
        span.end = end;
        span.value = std::string(s.substr(p, end - p));
        out.push_back(span);
        p = end;
        if (p >= n) break;
        if (s[p] == '}') ++p;
        ++p;
    }
    return out;
}

// The ODBC rules (SQLDriverConnect): key=value pairs split by ";", blanks around a key ignored;
// a value in braces runs to the "}" that is not doubled, "}}" standing for "}". Returns false
// for a string that breaks them.
bool ReadLikeOdbc(std::string_view s, std::vector<Span>& out) {
    out.clear();
    std::size_t p = 0;
    const std::size_t n = s.size();
    while (p < n) {
        while (p < n && (s[p] == ';' || s[p] == ' ')) ++p;
        if (p >= n) break;
        const std::size_t eq = s.find('=', p);
        if (eq == std::string_view::npos) return false;
        Span span;
        span.key = Trim(s.substr(p, eq - p));
        p = eq + 1;
        if (p < n && s[p] == '{') {
            span.begin = ++p;
            bool closed = false;
            while (p < n) {
                if (s[p] == '}') {
                    if (p + 1 < n && s[p + 1] == '}') {
                        span.value += '}';
                        p += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                span.value += s[p++];
            }
            if (!closed) return false;
            span.end = p++;
            if (p < n && s[p] != ';') return false;
        } else {
            span.begin = p;
            span.end = std::min(n, s.find(';', p));
            span.value = std::string(s.substr(p, span.end - p));
            p = span.end;
        }
        out.push_back(span);
    }
    return true;
}

std::string FindValue(const std::vector<Span>& spans, std::string_view key, bool* found = nullptr) {
    for (const Span& s : spans) {
        if (EqualsIgnoreCase(s.key, key)) {
            if (found) *found = true;
            return s.value;
        }
    }
    if (found) *found = false;
    return "";
}

using Regions = std::vector<std::pair<std::size_t, std::size_t>>;

// Where MaskPasswords put its masks: the masked text is the text with some stretches replaced by
// "******" and nothing else changed, so the pieces between the masks are found in the text in
// order. For a text without "*" that leaves only the choice of where each piece stands when it
// occurs more than once: `leftmost` places each as early as it can go, otherwise as late.
// False when the pieces cannot be found: the masking changed something else.
bool FindMasks(std::string_view text, std::string_view masked, bool leftmost, Regions& masks) {
    std::vector<std::string_view> pieces;
    for (std::size_t from = 0;;) {
        const std::size_t at = masked.find(kPasswordMask, from);
        pieces.push_back(masked.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos) break;
        from = at + std::string_view(kPasswordMask).size();
    }
    const std::size_t n = pieces.size();
    std::vector<std::size_t> where(n);
    if (text.substr(0, pieces[0].size()) != pieces[0]) return false;
    if (pieces[n - 1].size() > text.size() ||
        text.substr(text.size() - pieces[n - 1].size()) != pieces[n - 1])
        return false;
    where[0] = 0;
    where[n - 1] = text.size() - pieces[n - 1].size();
    if (n == 1) {
        masks.clear();
        return text == masked;
    }
    if (where[n - 1] < pieces[0].size()) return false;
    if (leftmost) {
        for (std::size_t k = 1; k + 1 < n; ++k) {
            where[k] = text.find(pieces[k], where[k - 1] + pieces[k - 1].size());
            if (where[k] == std::string_view::npos) return false;
        }
    } else {
        for (std::size_t k = n - 2; k >= 1; --k) {
            if (where[k + 1] < pieces[k].size()) return false;
            where[k] = text.rfind(pieces[k], where[k + 1] - pieces[k].size());
            if (where[k] == std::string_view::npos) return false;
        }
    }
    masks.clear();
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const std::size_t begin = where[k] + pieces[k].size();
        if (where[k + 1] < begin) return false;
        masks.emplace_back(begin, where[k + 1]);
    }
    return true;
}

// Whether the characters of [begin, end) lie inside the masks. Blanks at either end of a
// driver's value do not count: the readers disagree on them, and they give nothing away.
bool Covered(const Regions& masks, std::string_view text, std::size_t begin, std::size_t end) {
    auto blank = [&](std::size_t i) {
        return text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n';
    };
    while (begin < end && blank(begin)) ++begin;
    while (end > begin && blank(end - 1)) --end;
    for (std::size_t i = begin; i < end; ++i) {
        bool inside = false;
        for (const auto& [b, e] : masks) inside = inside || (i >= b && i < e);
        if (!inside) return false;
    }
    return true;
}

// The first password value (of the program's reader, FreeTDS or the ODBC rules) that the masks
// leave partly in sight; empty when there is none.
const char* Exposed(std::string_view text, const Regions& masks, bool freeTds) {
    for (const ConnectionStringAttribute& a : ParseConnectionString(text))
        if (NamesPassword(a.key) && !Covered(masks, text, a.valueBegin, a.valueEnd))
            return "MaskPasswords: shows part of a password the program reads";
    if (freeTds)
        for (const Span& s : ReadLikeFreeTds(text))
            if (EqualsIgnoreCase(s.key, "pwd") && !Covered(masks, text, s.begin, s.end))
                return "MaskPasswords: shows part of the password FreeTDS reads";
    std::vector<Span> odbc;
    if (ReadLikeOdbc(text, odbc))
        for (const Span& s : odbc)
            if (NamesPassword(s.key) && !Covered(masks, text, s.begin, s.end))
                return "MaskPasswords: shows part of a password under the ODBC rules";
    return nullptr;
}

void CheckReader(std::string_view text) {
    std::size_t last = 0;
    for (const ConnectionStringAttribute& a : ParseConnectionString(text)) {
        if (a.valueBegin > a.valueEnd || a.valueEnd > text.size() || a.valueBegin < last)
            Fail("reader: value outside the text or out of order", text);
        last = a.valueEnd;
    }
}

// Masking changes nothing but password values, and leaves nothing of a password in sight that
// a reader of the text takes: the program's reader and a driver that follows the ODBC rules,
// and FreeTDS for a text that may reach it as typed (a user's own string). Texts with "*" are
// left out: a mask could not be told from the text around it.
void CheckMasking(std::string_view text, bool freeTds) {
    if (text.find('*') != std::string_view::npos) return;
    const std::string masked = MaskPasswords(text);
    Regions early, late;
    if (!FindMasks(text, masked, true, early) || !FindMasks(text, masked, false, late))
        Fail("MaskPasswords: changed more than password values", text, masked);
    // Where the pieces could stand in more than one place the masks cannot be told apart.
    if (early != late) return;
    if (const char* leak = Exposed(text, early, freeTds)) Fail(leak, text, masked);
}

void CheckBuiltString(const std::string& server, const std::string& database,
                      const std::string& user, const std::string& password, bool sql2005) {
    AppContext ctx;
    SetServerVersion(ctx, sql2005 ? 3 : 2);
    const std::string text = BuildConnectionString(ctx, server, database, user, password, false);
    CheckReader(text);
    CheckMasking(text, false);  // names a Windows driver: never reaches FreeTDS as typed
    const auto attributes = ParseConnectionString(text);
    if (FindConnectionStringValue(attributes, {"Pwd", "Password"}) != password)
        Fail("built string: password does not read back", text, password);
    if (FindConnectionStringValue(attributes, {"Uid", "User Id"}) != user)
        Fail("built string: user does not read back", text, user);
    if (FindConnectionStringValue(attributes, {"Server", "Data Source"}) != server)
        Fail("built string: server does not read back", text, server);
    if (!database.empty() &&
        FindConnectionStringValue(attributes, {"Database", "Initial Catalog"}) != database)
        Fail("built string: database does not read back", text, database);

    // The mapping for FreeTDS, read as FreeTDS reads it.
    OdbcDriverSetting freeTds;
    freeTds.driver = "FreeTDS";
    freeTds.installedDrivers = {"FreeTDS"};
    const OdbcConnectionString forFreeTds = ToOdbcConnectionString(text, freeTds);
    if (forFreeTds.password != password) Fail("FreeTDS mapping: password lost", text, password);
    if (forFreeTds.problem.empty()) {
        const auto spans = ReadLikeFreeTds(forFreeTds.text);
        if (FindValue(spans, "PWD") != password)
            Fail("FreeTDS mapping: FreeTDS reads another password", forFreeTds.text, password);
        if (FindValue(spans, "UID") != user)
            Fail("FreeTDS mapping: FreeTDS reads another user", forFreeTds.text, user);
        bool hasDatabase = false;
        const std::string db = FindValue(spans, "DATABASE", &hasDatabase);
        if (hasDatabase ? db != database : !database.empty())
            Fail("FreeTDS mapping: FreeTDS reads another database", forFreeTds.text, database);
    } else if (password.find("};") == std::string::npos && user.find("};") == std::string::npos &&
               database.find("};") == std::string::npos && server.find("};") == std::string::npos) {
        Fail("FreeTDS mapping: refused a string it can write", text, forFreeTds.problem);
    }
    const std::string shown = MaskSecret(forFreeTds.text, forFreeTds.password);
    if (password.size() >= 4 && password.find('*') == std::string::npos &&
        shown.find(password) != std::string::npos)
        Fail("MaskSecret: the password shows", forFreeTds.text, shown);

    // The mapping for a driver that follows the ODBC rules.
    OdbcDriverSetting msodbc;
    msodbc.driver = "ODBC Driver 18 for SQL Server";
    msodbc.freeTds = false;
    const OdbcConnectionString forMs = ToOdbcConnectionString(text, msodbc);
    std::vector<Span> spans;
    if (!forMs.problem.empty() || !ReadLikeOdbc(forMs.text, spans))
        Fail("ODBC mapping: not a valid ODBC connection string", forMs.text, forMs.problem);
    if (FindValue(spans, "PWD") != password)
        Fail("ODBC mapping: the driver reads another password", forMs.text, password);
    if (FindValue(spans, "UID") != user)
        Fail("ODBC mapping: the driver reads another user", forMs.text, user);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const bool sql2005 = in.ConsumeBool();
    const std::string server = in.ConsumeRandomLengthString(64);
    const std::string database = in.ConsumeRandomLengthString(64);
    const std::string user = in.ConsumeRandomLengthString(64);
    const std::string password = in.ConsumeRandomLengthString(64);
    const std::string text = in.ConsumeRemainingBytesAsString();

    CheckReader(text);
    CheckMasking(text, true);
    CheckBuiltString(server, database, user, password, sql2005);
    return 0;
}
