/*
 * Turns names into path segments and anchor ids that any file system accepts, hands out file names
 * that never clash within one folder, and works out relative links between site pages.
 * FolderNames::Take and AnchorId both build on SafeSegment, so one name always gives one segment.
 */
#include "site/SitePaths.h"

#include <cstdio>
#include <vector>

#include "core/Text.h"

namespace vellumark::site {

namespace {

bool Kept(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

// The 32-bit FNV-1a hash. It is used only to tell apart long names whose safe forms are cut short.
std::uint32_t Fnv1a(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

bool IsDeviceName(const std::string& segment) {
    // Only the part before the first '.' is checked, so "con.txt" is tested as "CON" and counts as
    // a device name.
    const std::string stem = ToUpperAscii(segment.substr(0, segment.find('.')));
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* d : devices)
        if (stem == d) return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::string SafeSegment(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A leading '.' is not kept but written as its "~XX" escape, so no segment starts with a
        // dot.
        if (Kept(c) && !(c == '.' && i == 0)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '_';
        } else {
            // Three characters and the terminator. A multibyte UTF-8 character gives one "~XX" per
            // byte.
            char hex[4];
            std::snprintf(hex, sizeof hex, "~%02X", c);
            out += hex;
        }
    }
    if (out.empty()) out = "_";
    if (IsDeviceName(out)) out.insert(0, "_");
    // 71 kept bytes plus "~" and eight hex digits make exactly 80. The hash is of the original
    // name, so two long names sharing their first 71 safe bytes still differ.
    if (out.size() > 80) {
        char hash[10];
        std::snprintf(hash, sizeof hash, "~%08x", Fnv1a(name));
        out = out.substr(0, 71) + hash;
    }
    return out;
}

std::string FolderNames::Take(std::string_view name, std::string_view suffix) {
    const std::string base = SafeSegment(name);
    std::string candidate = base;
    // The key is the lower-cased name with its suffix, so after "Orders" the name "orders" gets
    // "orders~2.html". The counter is added after any cut to 80 bytes.
    for (int n = 2; !taken_.insert(ToLowerAscii(candidate + std::string(suffix))).second; ++n)
        candidate = base + "~" + std::to_string(n);
    return candidate + std::string(suffix);
}

std::string RelativeHref(std::string_view from, std::string_view to) {
    const std::size_t hash = to.find('#');
    if (hash != std::string_view::npos && to.substr(0, hash) == from)
        return std::string(to.substr(hash));  // a place on the same page
    std::vector<std::string> fromParts = Split(from, '/');
    fromParts.pop_back();  // the page itself
    std::size_t common = 0;
    std::vector<std::string> toParts = Split(to.substr(0, to.find('#')), '/');
    // `common + 1` keeps the last part of `to`, its file name, from counting as shared. From
    // "s/databases/d/index.html" to "s/index.html" one part is shared, giving "../../index.html".
    while (common < fromParts.size() && common + 1 < toParts.size() &&
           fromParts[common] == toParts[common])
        ++common;
    std::string href;
    for (std::size_t i = common; i < fromParts.size(); ++i) href += "../";
    for (std::size_t i = common; i < toParts.size(); ++i) {
        href += toParts[i];
        if (i + 1 < toParts.size()) href += '/';
    }
    if (hash != std::string_view::npos) href += std::string(to.substr(hash));
    if (href.empty() || href[0] == '#') href = toParts.back() + href;
    return href;
}

std::string AnchorId(std::string_view prefix, std::string_view name) {
    return std::string(prefix) + SafeSegment(name);
}

}  // namespace vellumark::site
