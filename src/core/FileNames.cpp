#include "core/FileNames.h"

#include <filesystem>

namespace vellumark {

std::string MakeSafeFileName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name) {
        switch (c) {
            case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>':
            case '|':
                out += '_';
                break;
            default:
                out += (c < 0x20 || c == 0x7f) ? '_' : static_cast<char>(c);
        }
    }
    const std::size_t kMax = 200;
    if (out.size() > kMax) {
        std::size_t cut = kMax;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    if (out.empty() || out == "." || out == "..") out = "_";
    return out;
}

bool EnsureFolder(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return true;
    std::filesystem::create_directories(path, ec);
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
