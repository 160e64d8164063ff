// vellumark export PROJECT [--parse ID] --format json|markdown --out DIR: a parse (the newest
// complete one by default) as one JSON file (<project>.json) or as a tree of Markdown files.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "cli/CommandLine.h"
#include "cli/HistoryCommands.h"
#include "core/AppContext.h"
#include "datastore/ProjectStatements.h"
#include "jobs/Export.h"
#include "parse/ParseChoice.h"

namespace vellumark {

namespace {

// Filled by the CLI11 options in AddExportCommand. `parse` stays 0 when --parse is not given,
// because its validator admits only positive numbers; RunExport then takes the newest complete
// parse instead.
struct ExportOptions {
    std::string project, format, out, overlay;
    int parse = 0;
};

// Opens the project read-only, settles which parse to export, warns when that parse did not
// complete, runs jobs::Export and prints the resulting path. Each failure prints a message, sets
// kExitJobErrors and stops before anything is exported.
void RunExport(CliState& state, const ExportOptions& o) {
    ProjectSettings project;
    if (!OpenCommandProject(state, o.project, project, /*writes=*/false)) return;
    AppContext& ctx = *state.ctx;
    int parseId = o.parse;
    if (parseId != 0) {
        // A named parse must belong to PROJECT. An owner of 0 is taken to mean no such parse, and
        // any other owner gets its own message: parse 7 owned by project 2, exported under project
        // 5, gives "belongs to another project".
        const int owner = ParseProjectID(ctx, parseId);
        if (owner != project.ProjectID) {
            PrintError(owner == 0 ? "no parse " + std::to_string(parseId)
                                  : "parse " + std::to_string(parseId) +
                                        " belongs to another project than \"" + o.project + "\"");
            state.exitStatus = kExitJobErrors;
            return;
        }
    } else {
        parseId = NewestCompleteParse(ctx, project.ProjectID);
        if (parseId == 0) {
            PrintError("project \"" + o.project +
                       "\" has no complete parse (run: vellumark extract \"" + o.project + "\")");
            state.exitStatus = kExitJobErrors;
            return;
        }
    }
    // A named parse can be interrupted or have ended with errors. Non-empty outcome text only
    // prints a warning, and the export still goes ahead.
    if (const std::string outcome = ParseOutcomeText(ctx, parseId); !outcome.empty())
        PrintError("warning: parse " + std::to_string(parseId) + " did not complete (" + outcome +
                   ")");
    // Any format other than "json" becomes Markdown; the --format validator admits only json and
    // markdown. An empty --overlay falls back to the project's OverlayFolder.
    const jobs::ExportResult result = jobs::Export(
        ctx, parseId, o.format == "json" ? jobs::ExportFormat::Json : jobs::ExportFormat::Markdown,
        o.out, o.overlay.empty() ? project.OverlayFolder : o.overlay);
    if (!result.Error.empty()) {
        PrintError(result.Error);
        state.exitStatus = kExitJobErrors;
        return;
    }
    // Standard output carries only the path. Errors and warnings go through PrintError.
    std::cout << result.Path << "\n";
}

}  // namespace

void AddExportCommand(CLI::App& app, CliState& state) {
    // The options live in a shared_ptr that the callback captures, so the storage CLI11 writes
    // into outlives this function. `state` is captured by reference and must outlive command-line
    // parsing.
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
    cmd->add_option("--overlay", o->overlay,
                    "An overlay folder: its descriptions show where the server has none (and "
                    "the JSON marks where the two differ)");
    cmd->callback([&state, o] { RunExport(state, *o); });
}

}  // namespace vellumark
