/*
 * Tells server DataStore locations apart from file paths and finds the password parts of a
 * PostgreSQL URI or libpq key=value string. PasswordSpans returns those parts as byte ranges.
 * MaskDataStoreLocation splices kPasswordMask into them, and DataStoreLocationHasPassword tests
 * whether any exist.
 */
#include "core/DataStoreLocation.h"

#include <cctype>
#include <utility>
#include <vector>

#include "core/PasswordMask.h"
#include "core/Text.h"

namespace vellumark {

namespace {

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool IsUri(std::string_view location) {
    return StartsWithIgnoreCase(location, "postgresql://") ||
           StartsWithIgnoreCase(location, "postgres://");
}

using Span = std::pair<std::size_t, std::size_t>;

// The password values of a location, as [begin, end) spans.
std::vector<Span> PasswordSpans(std::string_view s) {
    std::vector<Span> spans;
    if (IsUri(s)) {
        // The authority runs from just after "://" to the first "/" or "?". The last "@" inside it
        // ends the user information.
        const std::size_t authority = s.find("://") + 3;
        std::size_t end = s.find_first_of("/?", authority);
        if (end == std::string_view::npos) end = s.size();
        const std::size_t at = s.rfind('@', end);
        if (at != std::string_view::npos && at >= authority) {
            const std::size_t colon = s.find(':', authority);
            if (colon != std::string_view::npos && colon < at) spans.emplace_back(colon + 1, at);
        }
        // Query parameters: ?password=...&...
        for (std::size_t q = s.find('?'); q != std::string_view::npos && q < s.size();) {
            const std::size_t begin = q + 1;
            std::size_t next = s.find('&', begin);
            if (next == std::string_view::npos) next = s.size();
            const std::size_t eq = s.find('=', begin);
            if (eq != std::string_view::npos && eq < next &&
                EqualsIgnoreCase(s.substr(begin, eq - begin), "password"))
                spans.emplace_back(eq + 1, next);
            // Each pass handles one "&"-separated pair, and the loop stops after the last one.
            q = next < s.size() ? next : std::string_view::npos;
        }
        return spans;
    }
    // key = value pairs; a value may be in single quotes with \' and \\ escapes.
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        const std::size_t keyBegin = i;
        while (i < s.size() && s[i] != '=' && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        const std::string_view key = s.substr(keyBegin, i - keyBegin);
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        // A word not followed by "=" ends the scan, so spans are found only up to that point.
        if (i >= s.size() || s[i] != '=') break;
        ++i;
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        const std::size_t valueBegin = i;
        if (i < s.size() && s[i] == '\'') {
            // The scan skips the character after each backslash, so an escaped quote does not
            // close the value. The span keeps the surrounding quotes.
            for (++i; i < s.size() && s[i] != '\''; ++i)
                if (s[i] == '\\' && i + 1 < s.size()) ++i;
            if (i < s.size()) ++i;
        } else {
            while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        }
        if (EqualsIgnoreCase(key, "password")) spans.emplace_back(valueBegin, i);
    }
    return spans;
}

}  // namespace

bool IsServerDataStore(std::string_view location) {
    const std::string trimmed = Trim(location);
    const std::string_view s = trimmed;
    if (IsUri(s)) return true;
    // libpq's form: the first word is a key followed by "=".
    std::size_t i = 0;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
    // A text starting with "/", or a path like "C:\x.db" that fails the "=" check below, reads as
    // a file.
    if (i == 0) return false;
    while (i < s.size() && s[i] == ' ') ++i;
    return i < s.size() && s[i] == '=';
}

std::string MaskDataStoreLocation(std::string_view location) {
    // Only server locations are scanned, so a file path comes back unchanged even when it contains
    // "password=".
    if (!IsServerDataStore(location)) return std::string(location);
    std::string out;
    std::size_t copied = 0;
    for (auto [begin, end] : PasswordSpans(location)) {
        // A span that starts inside text already replaced is skipped.
        if (begin < copied) continue;
        out.append(location.substr(copied, begin - copied));
        out += kPasswordMask;
        copied = end;
    }
    out.append(location.substr(copied));
    return out;
}

bool DataStoreLocationHasPassword(std::string_view location) {
    return IsServerDataStore(location) && !PasswordSpans(location).empty();
}

}  // namespace vellumark
