// vellumark export PROJECT [--parse ID] --format json|markdown --out DIR: a parse (the newest
// complete one by default) as one JSON file (<project>.json) or as a tree of Markdown files.
#include <CLI/CLI.hpp>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

#include "cli/CommandLine.h"
#include "cli/HistoryCommands.h"
#include "core/AppContext.h"
#include "core/FileNames.h"
#include "datastore/DataStoreClass.h"
#include "datastore/ProjectStatements.h"
#include "docbuilder/changes/ParsePair.h"
#include "docbuilder/export/JsonExport.h"
#include "docbuilder/export/MarkdownExport.h"
#include "docbuilder/model/ParseLoad.h"

namespace vellumark {

namespace {

namespace fs = std::filesystem;

// The list of the files a Markdown export wrote, kept in its folder: the next export into the
// folder removes exactly those before it writes, so objects that went away leave no page behind
// and nothing else in the folder is touched.
constexpr const char* kManifest = ".vellumark-export";

struct ExportOptions {
    std::string project, format, out;
    int parse = 0;
};

bool WriteFile(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (file) return true;
    PrintError("cannot write " + path.string());
    return false;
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

// Removes the files of the previous export named in the folder's manifest, and the folders
// that leaves empty. False when the folder holds other files and no manifest.
bool ClearPreviousExport(const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) return true;
    const fs::path manifest = folder / kManifest;
    if (!fs::exists(manifest, ec)) {
        if (fs::is_directory(folder, ec) &&
            fs::directory_iterator(folder, ec) == fs::directory_iterator())
            return true;
        PrintError(folder.string() +
                   " is not empty and holds no earlier Markdown export; choose an empty folder");
        return false;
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
    return true;
}

void RunExport(CliState& state, const ExportOptions& o) {
    ProjectSettings project;
    if (!OpenHistoryProject(state, o.project, project)) return;
    AppContext& ctx = *state.ctx;
    int parseId = o.parse;
    if (parseId != 0) {
        const int owner = ParseProjectID(ctx, parseId);
        if (owner != project.ProjectID) {
            PrintError(owner == 0 ? "no parse " + std::to_string(parseId)
                                  : "parse " + std::to_string(parseId) +
                                        " belongs to another project than \"" + o.project + "\"");
            state.exitStatus = kExitJobErrors;
            return;
        }
    } else {
        parseId = changes::NewestCompleteParse(ctx, project.ProjectID);
        if (parseId == 0) {
            PrintError("project \"" + o.project +
                       "\" has no complete parse (run: vellumark extract \"" + o.project + "\")");
            state.exitStatus = kExitJobErrors;
            return;
        }
    }
    if (const std::string outcome = changes::ParseOutcomeText(ctx, parseId); !outcome.empty())
        PrintError("warning: parse " + std::to_string(parseId) + " did not complete (" + outcome +
                   ")");
    try {
        DataStoreClass store(ctx);
        store.SetConnectionString(ctx.DataStoreConnectionString);
        model::Parse parse = model::LoadParse(store, parseId);
        const fs::path folder(o.out);
        if (o.format == "json") {
            // Written as it is made: the parse is the only whole thing in memory.
            const fs::path file = folder / MakeSafeFileName(parse.ProjectName, ".json");
            std::error_code ec;
            if (fs::exists(fs::symlink_status(file, ec)) && !IsEarlierJsonExport(file)) {
                PrintError(file.string() +
                           " exists and is not an earlier JSON export; choose another folder");
                state.exitStatus = kExitJobErrors;
                return;
            }
            fs::create_directories(folder, ec);
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            if (out) exporting::WriteParseJson(std::move(parse), out);
            out.close();
            if (!out) {
                PrintError("cannot write " + file.string());
                state.exitStatus = kExitJobErrors;
                return;
            }
            std::cout << file.string() << "\n";
            return;
        }
        if (!ClearPreviousExport(folder)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        std::string manifest;
        for (const exporting::MarkdownFile& file : exporting::ParseMarkdown(parse)) {
            if (!WriteFile(folder / fs::path(file.Path), file.Text)) {
                state.exitStatus = kExitJobErrors;
                return;
            }
            manifest += file.Path + "\n";
        }
        if (!WriteFile(folder / kManifest, manifest)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        std::cout << (folder / "README.md").string() << "\n";
    } catch (const std::exception& e) {
        PrintError(e.what());
        state.exitStatus = kExitJobErrors;
    }
}

}  // namespace

void AddExportCommand(CLI::App& app, CliState& state) {
    auto o = std::make_shared<ExportOptions>();
    auto* cmd = app.add_subcommand("export",
                                   "Export a parse (the newest complete one by default) as one "
                                   "JSON file or as Markdown pages; prints "
                                   "the path of the JSON file or of the Markdown index");
    cmd->add_option("PROJECT", o->project, "Project name")->required();
    cmd->add_option("--parse", o->parse, "Parse id (see: vellumark parses PROJECT)")
        ->check(CLI::PositiveNumber);
    cmd->add_option("--format", o->format, "json or markdown")
        ->required()
        ->check(CLI::IsMember({"json", "markdown"}));
    cmd->add_option("--out", o->out, "Folder to write into")->required();
    cmd->callback([&state, o] { RunExport(state, *o); });
}

}  // namespace vellumark
