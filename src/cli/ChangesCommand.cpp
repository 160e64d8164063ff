// vellumark changes PROJECT [--from ID] [--to ID] [--format text|json|html] [--out FILE]: what
// changed between two parses. Exit status 0 when nothing changed, 3 when something did.
#include <CLI/CLI.hpp>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "changes/ChangeReport.h"
#include "changes/StoredComparison.h"
#include "cli/CommandLine.h"
#include "cli/HistoryCommands.h"
#include "core/AppContext.h"
#include "parse/ParseChoice.h"

namespace vellumark {

namespace {

// CLI11 writes the parsed arguments into these fields. `from` and `to` stay 0 when their options
// are not given and reach ChooseParses as 0.
struct ChangesOptions {
    std::string project, format = "text", out;
    int from = 0, to = 0;
    bool force = false;
};

// A file already at the --out path is only replaced when asked to (--force).
bool MayWrite(const ChangesOptions& o) {
    std::error_code ec;
    // Without --out the report goes to standard output, so there is no file to protect. Through
    // the error_code overload, a path whose existence cannot be checked counts as absent instead
    // of throwing.
    if (o.out.empty() || o.force || !std::filesystem::exists(o.out, ec)) return true;
    PrintError(o.out + " already exists; choose another file or add --force to replace it");
    return false;
}

// Writes `text` to the file, or to standard output when there is none.
bool WriteOut(const std::string& path, const std::string& text) {
    if (path.empty()) {
        std::cout << text << std::flush;
        return true;
    }
    // trunc replaces any earlier content, and binary writes the report's line ends exactly as
    // generated.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (file) return true;
    PrintError("cannot write " + path);
    return false;
}

void RunChanges(CliState& state, const ChangesOptions& o) {
    ProjectSettings project;
    if (!OpenCommandProject(state, o.project, project, /*writes=*/false)) return;
    // This check comes before any parse is loaded, so a refused --out costs no comparison.
    if (!MayWrite(o)) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    AppContext& ctx = *state.ctx;
    // A failed choice comes back as text in pair.Error rather than as an exception, and is
    // reported with a pointer to the parses listing.
    const ParsePair pair = ChooseParses(ctx, project.ProjectID, o.from, o.to);
    if (!pair.Error.empty()) {
        PrintError(pair.Error + " (see: vellumark parses \"" + o.project + "\")");
        state.exitStatus = kExitJobErrors;
        return;
    }
    try {
        const changes::ChangeSet set = changes::CompareStoredParses(ctx, pair.From, pair.To);
        // The warnings go to standard error, so they never mix into a report written to standard
        // output.
        for (const changes::ParseSide* side : {&set.From, &set.To})
            if (!side->Outcome.empty())
                PrintError("warning: parse " + std::to_string(side->ParseID) +
                           " did not complete (" + side->Outcome +
                           "); objects it did not reach show as removed or added");
        // IsMember limits --format to three values, so the final branch is always "text".
        const std::string text = o.format == "json"   ? changes::ChangesJson(set)
                                 : o.format == "html" ? changes::ChangesHtml(set)
                                                      : changes::ChangesText(set);
        if (!WriteOut(o.out, text)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        // The status is 0 when nothing changed and kExitDifferences otherwise. A write failure or
        // an exception returns kExitJobErrors before this line is reached.
        state.exitStatus = set.Empty() ? kExitOk : kExitDifferences;
    } catch (const std::exception& e) {
        PrintError(e.what());
        state.exitStatus = kExitJobErrors;
    }
}

}  // namespace

void AddChangesCommand(CLI::App& app, CliState& state) {
    // The options are shared with the callback, which runs after this function has returned; CLI11
    // fills them in place during parsing.
    auto o = std::make_shared<ChangesOptions>();
    auto* cmd = app.add_subcommand(
        "changes",
        "What changed between two parses of a project (by default the newest complete parse and "
        "the complete parse before it); exit status 3 when something changed");
    cmd->add_option("PROJECT", o->project, "Project name")->required();
    cmd->add_option("--from", o->from, "The earlier parse id (see: vellumark parses PROJECT)")
        ->check(CLI::PositiveNumber);
    cmd->add_option("--to", o->to, "The later parse id")->check(CLI::PositiveNumber);
    cmd->add_option("--format", o->format, "text (default), json or html")
        ->check(CLI::IsMember({"text", "json", "html"}));
    cmd->add_option("--out", o->out, "Write the report to this file instead of standard output");
    cmd->add_flag("--force", o->force, "Replace the --out file when it exists");
    // `state` is captured by reference, so it must outlive the parse of `app`.
    cmd->callback([&state, o] { RunChanges(state, *o); });
}

}  // namespace vellumark
