#include "jobs/Export.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/FileNames.h"
#include "datastore/DataStoreClass.h"
#include "export/JsonExport.h"
#include "export/MarkdownExport.h"
#include "jobs/Lint.h"
#include "parse/ParseLoad.h"

namespace vellumark::jobs {

namespace {

namespace fs = std::filesystem;

// The list of the files a Markdown export wrote, kept in its folder: the next export into the
// folder removes exactly those before it writes, so objects that went away leave no page behind
// and nothing else in the folder is touched.
constexpr const char* kManifest = ".vellumark-export";

// "" when written, else the error.
std::string WriteFile(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return file ? "" : "cannot write " + path.string();
}

// Removes the files of the previous export named in the folder's manifest, and the folders
// that leaves empty. An error when the folder holds other files and no manifest.
std::string ClearPreviousExport(const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) return "";
    const fs::path manifest = folder / kManifest;
    if (!fs::exists(manifest, ec)) {
        if (fs::is_directory(folder, ec) &&
            fs::directory_iterator(folder, ec) == fs::directory_iterator())
            return "";
        return folder.string() +
               " is not empty and holds no earlier Markdown export; choose an empty folder";
    }
    std::ifstream in(manifest, std::ios::binary);
    std::set<fs::path> folders;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.find("..") != std::string::npos || line[0] == '/') continue;
        const fs::path file = folder / fs::path(line);
        fs::remove(file, ec);
        for (fs::path p = file.parent_path(); p != folder && p.has_relative_path();
             p = p.parent_path())
            folders.insert(p);
    }
    // Deepest first; a folder that still holds something stays.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) fs::remove(*it, ec);
    return "";
}

// Whether a file is a JSON export this program wrote (its first member names the format), which
// a new export may replace.
bool IsEarlierJsonExport(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file, ec))) return false;
    std::ifstream in(file, std::ios::binary);
    std::string start(64, '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(in.gcount()));
    return start.find("\"format\"") != std::string::npos &&
           start.find("\"vellumark-parse\"") != std::string::npos;
}

ExportResult ExportJson(model::Parse parse, const fs::path& folder,
                        const model::DescriptionMarks* overlay) {
    // Written as it is made: the parse is the only whole thing in memory.
    const fs::path file = folder / MakeSafeFileName(parse.ProjectName, ".json");
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec)) && !IsEarlierJsonExport(file))
        return {"", file.string() +
                        " exists and is not an earlier JSON export; choose another "
                        "folder"};
    fs::create_directories(folder, ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) exporting::WriteParseJson(std::move(parse), out, overlay);
    out.close();
    if (!out) return {"", "cannot write " + file.string()};
    return {file.string(), ""};
}

ExportResult ExportMarkdown(const model::Parse& parse, const fs::path& folder) {
    if (std::string error = ClearPreviousExport(folder); !error.empty()) return {"", error};
    std::string manifest;
    for (const exporting::MarkdownFile& file : exporting::ParseMarkdown(parse)) {
        if (std::string error = WriteFile(folder / fs::path(file.Path), file.Text); !error.empty())
            return {"", error};
        manifest += file.Path + "\n";
    }
    if (std::string error = WriteFile(folder / kManifest, manifest); !error.empty())
        return {"", error};
    return {(folder / "README.md").string(), ""};
}

}  // namespace

ExportResult Export(AppContext& ctx, int parseId, ExportFormat format, const std::string& folder,
                    const std::string& overlayFolder) {
    try {
        LoadedParse loaded = LoadParseWithOverlay(ctx, parseId, overlayFolder);
        if (!loaded.Error.empty()) return {"", loaded.Error};
        return format == ExportFormat::Json
                   ? ExportJson(std::move(loaded.Parse), folder,
                                overlayFolder.empty() ? nullptr : &loaded.Marks)
                   : ExportMarkdown(loaded.Parse, folder);
    } catch (const std::exception& e) {
        return {"", e.what()};
    }
}

}  // namespace vellumark::jobs
