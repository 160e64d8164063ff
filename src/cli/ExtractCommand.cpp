// vellumark extract PROJECT: a new parse of the project, shown with the terminal progress bar;
// prints the new parse id. With several projects, or --all: each extracted by a process of its
// own, --jobs at a time, one line per project.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cli/CommandLine.h"
#include "cli/TerminalJobView.h"
#include "core/AppContext.h"
#include "core/JobStop.h"
#include "datastore/ProjectStatements.h"
#include "jobs/Extraction.h"
#include "jobs/Fleet.h"

namespace vellumark {

namespace {

// Used only by the single-project run. The side-by-side run calls CatchStopSignals without a
// notice.
constexpr const char* kStopNotice =
    "Stopping after the current object (Ctrl-C again to stop at once)";

// Several projects side by side, each extracted by a process of its own; `check` makes sure each
// named project exists first.
void ExtractSideBySide(CliState& state, const std::vector<std::string>& names, bool check,
                       int parallel) {
    AppContext& ctx = *state.ctx;
    // With `check`, every name is checked before any process starts, so a single unknown name ends
    // the whole run and nothing is extracted.
    for (const std::string& name : names) {
        ProjectSettings unused;
        if (check && LoadProjectByName(ctx, name, unused) <= 0) {
            PrintNoProject(name);
            state.exitStatus = kExitJobErrors;
            return;
        }
    }
    // Comes after the name checks above, which still read through this DataStore.
    ctx.DataStore.reset();  // the runs open their own connections
    CatchStopSignals();
    std::error_code ec;
    // On failure `ec` is set and the plain program name is passed instead of a path.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    const std::vector<jobs::FleetOutcome> outcomes =
        jobs::ExtractFleet(ctx, ec ? std::string("vellumark") : self, names, parallel,
                           [](const jobs::FleetOutcome& o) {
                               std::cout << jobs::DescribeFleetOutcome(o) << "\n" << std::flush;
                           });
    // Collects the names of the projects whose process exited non-zero. If projects a, b and c ran
    // and b and c failed, `failed` is "b, c", `failures` is 2, and the message reads "2 of 3
    // extractions failed: b, c".
    std::string failed;
    int failures = 0;
    for (const jobs::FleetOutcome& o : outcomes)
        if (o.exitCode != 0) failed += (failures++ ? ", " : "") + o.project;
    // The stop request is checked before the failures, so a stopped run exits with
    // kExitInterrupted even when some extractions also failed.
    if (JobStopRequested()) {
        PrintError("interrupted");
        state.exitStatus = kExitInterrupted;
        return;
    }
    if (failures > 0) {
        PrintError(std::to_string(failures) + " of " + std::to_string(outcomes.size()) +
                   " extractions failed: " + failed);
        state.exitStatus = kExitJobErrors;
    }
}

}  // namespace

void AddExtractCommand(CLI::App& app, CliState& state) {
    // Shared storage outlives this function, for the callback below to read after parsing.
    auto projects = std::make_shared<std::vector<std::string>>();
    auto all = std::make_shared<bool>(false);
    auto parallel = std::make_shared<int>(1);
    auto* cmd = app.add_subcommand(
        "extract",
        "Extract the catalogue of a project's databases into a new parse; prints its id");
    cmd->add_option("PROJECT", *projects, "Project name (several: extracted side by side)");
    cmd->add_flag("--all", *all, "Every project of the DataStore");
    cmd->add_option("--jobs", *parallel,
                    "How many projects are extracted at a time (with --all or "
                    "several projects)")
        ->check(CLI::Range(1, 64));
    cmd->callback([&state, projects, all, parallel] {
        state.prepare();
        AppContext& ctx = *state.ctx;
        // True when no names and no --all were given, and also when both were given. For example,
        // "extract --all a" makes this `false == false` and ends with a usage error.
        if (projects->empty() == !*all) {
            PrintError("name the projects to extract, or --all (see: vellumark extract --help)");
            state.exitStatus = kExitUsage;
            return;
        }
        if (!RequireDataStore(ctx)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        // Names are checked for existence only when the user typed them. ListProjectNames yields
        // the DataStore's own projects.
        if (*all || projects->size() > 1) {
            ExtractSideBySide(state, *all ? ListProjectNames(ctx) : *projects, !*all, *parallel);
            return;
        }
        // Exactly one name reaches this point.
        const std::string* project = &projects->front();
        ProjectSettings p;
        if (!OpenCommandProject(state, *project, p)) return;
        // When this returns true, the command stops with kExitJobErrors and prints nothing of its
        // own here.
        if (SharesFolderWithEarlierProject(ctx, p)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        // Nothing to extract: no parse is made, not even an empty one.
        if (ListProjectDatabases(ctx, p.ProjectID).empty()) {
            PrintError("project '" + p.ProjectName +
                       "' has no databases to extract; add one with: " +
                       DatabaseAddCommand(p.ProjectName));
            state.exitStatus = kExitJobErrors;
            return;
        }

        CatchStopSignals(kStopNotice);
        const int parseId = jobs::Extract(ctx, p);

        // The view may not be a TerminalJobView, and then the cast yields null. In that case
        // Finish is not called, and `reported` below stays false.
        auto* terminal = dynamic_cast<TerminalJobView*>(ctx.View);
        if (terminal) terminal->Finish();
        // A refusal wins over everything below: no parse id is printed and the exit status is job
        // errors.
        if (!ctx.JobRefusal.empty()) {
            PrintError(ctx.JobRefusal);
            state.exitStatus = kExitJobErrors;
            return;
        }
        // The id is printed even when the run was interrupted, before the interruption message. A
        // value of 0 or less means no parse was made.
        if (parseId > 0) std::cout << parseId << "\n" << std::flush;
        if (JobStopRequested()) {
            PrintError(parseId > 0 ? "interrupted; parse " + std::to_string(parseId) +
                                         " is recorded as interrupted and is only documented "
                                         "when named with --parse"
                                   : std::string("interrupted; no parse was made"));
            state.exitStatus = kExitInterrupted;
            return;
        }
        // A failed exit has three causes: no parse was made, the terminal view collected errors,
        // or the stored outcome is anything but Complete. When there is no parse, a default record
        // is used. Example: parse 12 recorded as Complete, with one error shown on the terminal,
        // still exits with kExitJobErrors.
        const bool reported = terminal ? !terminal->Errors().empty() : false;
        const ParseOutcomeRecord outcome =
            parseId > 0 ? ReadParseOutcome(ctx, parseId) : ParseOutcomeRecord{};
        if (outcome.outcome == ParseOutcome::EndedWithErrors)
            PrintError("parse " + std::to_string(parseId) + " " + DescribeParseOutcome(outcome) +
                       "; see " + ctx.CurrentLogFile);
        if (parseId <= 0 || reported || outcome.outcome != ParseOutcome::Complete)
            state.exitStatus = kExitJobErrors;
    });
}

}  // namespace vellumark
