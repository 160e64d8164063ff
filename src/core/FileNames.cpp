/*
 * Turns arbitrary names into file names that both Windows and POSIX accept, and checks for or
 * creates folders and files. MakeSafeFileName replaces forbidden characters, shortens long results
 * with a hash tag, then guards against reserved names. The filesystem helpers use the error_code
 * overloads and report failure as false instead of throwing.
 */
#include "core/FileNames.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "core/Text.h"

namespace vellumark {

namespace {

constexpr std::size_t kMaxFileNameBytes = 200;

std::string ReplaceUnsafeCharacters(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name) {
        switch (c) {
            case '/':
            case '\\':
            case ':':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|':
                out += '_';
                break;
            default:
                // Control characters become "_". Bytes from 0x80 up pass through, so UTF-8 text
                // survives.
                out += (c < 0x20 || c == 0x7f) ? '_' : static_cast<char>(c);
        }
    }
    return out;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on Windows, whatever follows the first dot.
bool IsWindowsDeviceName(const std::string& fileName) {
    const std::string stem = ToUpperAscii(Trim(fileName.substr(0, fileName.find('.'))));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

std::uint32_t Fnv1a(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// The longest prefix of `text` of at most `bytes` bytes that ends on a UTF-8 boundary.
std::string CutOnBoundary(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

}  // namespace

std::string MakeSafeFileName(const std::string& name, const std::string& suffix) {
    std::string out = ReplaceUnsafeCharacters(name + suffix);
    if (out.size() > kMaxFileNameBytes) {
        char tag[16];
        // The tag hashes the name as given, so long names that differ only in replaced characters
        // still get different tags.
        std::snprintf(tag, sizeof tag, "~%08x", static_cast<unsigned>(Fnv1a(name)));
        const std::size_t fixed = std::string(tag).size() + suffix.size();
        // With suffix ".sql" the fixed part is 9 + 4 = 13 bytes, which leaves 187 for the name and
        // 200 in all.
        const std::size_t room = fixed < kMaxFileNameBytes ? kMaxFileNameBytes - fixed : 0;
        out = CutOnBoundary(ReplaceUnsafeCharacters(name), room) + tag + suffix;
    }
    if (out.empty() || out == "." || out == "..") return "_";
    // "con.txt" becomes "_con.txt".
    if (IsWindowsDeviceName(out)) out.insert(out.begin(), '_');
    if (out.back() == '.' || out.back() == ' ') out.back() = '_';
    return out;
}

bool EnsureFolder(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return true;
    std::filesystem::create_directories(path, ec);
    // The check runs again after creating, so a folder that exists by then still counts as
    // success.
    return std::filesystem::is_directory(path, ec);
}

bool FolderExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace vellumark
