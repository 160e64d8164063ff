// vellumark lint PROJECT [--parse ID] [--rules FILE] [--format text|json|sarif] [--out FILE]
// [--fail-on error|warning|note]: the rules over a stored parse and the documentation coverage.
// Exit 0 when no finding reaches --fail-on, 3 when one does, 1 when lint could not run.
//
// vellumark overlay init PROJECT --out DIR [--undocumented] | overlay script PROJECT
// [--parse ID] --out FILE: the skeleton of an overlay folder, and the T-SQL that puts the
// overlay's descriptions on the server.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <memory>

#include "cli/CommandLine.h"
#include "cli/HistoryCommands.h"
#include "core/AppContext.h"
#include "jobs/Lint.h"
#include "lint/LintReport.h"
#include "parse/ParseChoice.h"

namespace vellumark {

namespace {

// Defaults: text output, failing on errors. A `parse` of 0 means no --parse was given.
struct LintOptions {
    std::string project, rules, format = "text", out, failOn = "error", overlay;
    int parse = 0;
};

// The parse a command takes, printing why none could be taken; 0 then.
int TakeParse(CliState& state, const ProjectSettings& project, const std::string& name,
              int requested) {
    // A ParseID of 0 is the only failure signal. A choice that carries a warning still returns its
    // id, and the warning is printed with a "warning: " prefix.
    const ParseChoice choice = ChooseParse(*state.ctx, project.ProjectID, name, requested);
    if (choice.ParseID == 0) {
        PrintError(choice.Error);
        state.exitStatus = kExitJobErrors;
        return 0;
    }
    if (!choice.Warning.empty()) PrintError("warning: " + choice.Warning);
    return choice.ParseID;
}

// An empty path writes to standard output and always succeeds. Otherwise the file is truncated and
// written in binary, and the stream state after close reports any failed open, write or close.
bool WriteOut(const std::string& path, const std::string& text) {
    if (path.empty()) {
        std::cout << text;
        return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) PrintError("cannot write " + path);
    return static_cast<bool>(out);
}

// Each step stops on failure. The steps are, in order: open the project, take the parse, run the
// rules, print warnings, write the report, and only then set the exit status from the findings.
void RunLint(CliState& state, const LintOptions& o) {
    ProjectSettings project;
    if (!OpenCommandProject(state, o.project, project)) return;
    const int parseId = TakeParse(state, project, o.project, o.parse);
    if (parseId == 0) return;
    const jobs::LintOutcome outcome = jobs::Lint(
        *state.ctx, parseId, o.rules, o.overlay.empty() ? project.OverlayFolder : o.overlay);
    if (!outcome.Error.empty()) {
        PrintError(outcome.Error);
        state.exitStatus = kExitJobErrors;
        return;
    }
    for (const std::string& w : outcome.Warnings) PrintError("warning: " + w);
    lint::LintReportInput in{project.ProjectName, parseId, &outcome.Result, &outcome.Coverage};
    // Any format other than json or sarif produces text; the --format validator admits only text,
    // json and sarif.
    const std::string text = o.format == "json"    ? lint::LintJson(in)
                             : o.format == "sarif" ? lint::LintSarif(in)
                                                   : lint::LintText(in);
    if (!WriteOut(o.out, text)) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    // The --fail-on validator limits the name to error, warning or note, so only one of those
    // reaches here.
    const lint::Severity failOn = *lint::SeverityNamed(o.failOn);
    // Findings never stop the report from being written; they only change the exit status, to 3
    // (kExitDifferences) when any finding counts at or above --fail-on.
    state.exitStatus = outcome.Result.CountAtLeast(failOn) > 0 ? kExitDifferences : kExitOk;
}

// One type serves both overlay subcommands, each with its own instance: init reads `undocumented`,
// and script reads `overlay`.
struct OverlayOptions {
    std::string project, out, overlay;
    int parse = 0;
    bool undocumented = false;
};

// Prints each written file on standard output. Kept files are only counted on standard error and
// do not change the exit status.
void RunOverlayInit(CliState& state, const OverlayOptions& o) {
    ProjectSettings project;
    if (!OpenCommandProject(state, o.project, project)) return;
    const int parseId = TakeParse(state, project, o.project, o.parse);
    if (parseId == 0) return;
    const jobs::OverlayOutcome outcome =
        jobs::WriteOverlaySkeleton(*state.ctx, parseId, o.out, o.undocumented);
    if (!outcome.Error.empty()) {
        PrintError(outcome.Error);
        state.exitStatus = kExitJobErrors;
        return;
    }
    for (const std::string& f : outcome.Written) std::cout << f << "\n";
    if (!outcome.Kept.empty())
        PrintError(std::to_string(outcome.Kept.size()) +
                   " existing overlay file(s) kept as they were");
}

void RunOverlayScript(CliState& state, const OverlayOptions& o) {
    ProjectSettings project;
    if (!OpenCommandProject(state, o.project, project)) return;
    const int parseId = TakeParse(state, project, o.project, o.parse);
    if (parseId == 0) return;
    // The folder is checked before anything is written. With neither --overlay nor a project
    // OverlayFolder, the command exits with kExitUsage.
    if (o.overlay.empty() && project.OverlayFolder.empty()) {
        PrintError(
            "project \"" + o.project +
            "\" has no overlay folder: give --overlay DIR or set it (vellumark project set \"" +
            o.project + "\" --set OverlayFolder=DIR)");
        state.exitStatus = kExitUsage;
        return;
    }
    const jobs::OverlayOutcome outcome = jobs::WriteOverlayScript(
        *state.ctx, parseId, o.overlay.empty() ? project.OverlayFolder : o.overlay, o.out);
    if (!outcome.Error.empty()) {
        PrintError(outcome.Error);
        state.exitStatus = kExitJobErrors;
        return;
    }
    // Prints the script path only after the write succeeded.
    std::cout << o.out << "\n";
}

}  // namespace

void AddLintCommand(CLI::App& app, CliState& state) {
    // Shared storage outlives this function, for the callback below to read after parsing.
    auto o = std::make_shared<LintOptions>();
    auto* cmd = app.add_subcommand(
        "lint",
        "Check a parse (the newest complete one by default) against the lint rules and show its "
        "documentation coverage; exit 3 when a finding reaches --fail-on");
    cmd->add_option("PROJECT", o->project, "Project name")->required();
    cmd->add_option("--parse", o->parse, "Parse id (see: vellumark parses PROJECT)")
        ->check(CLI::PositiveNumber);
    cmd->add_option("--rules", o->rules,
                    "A rules file (YAML): rules on and off, severities, "
                    "name patterns, exclusions");
    cmd->add_option("--format", o->format, "text, json or sarif")
        ->check(CLI::IsMember({"text", "json", "sarif"}));
    cmd->add_option("--out", o->out, "File to write (default: standard output)");
    cmd->add_option("--overlay", o->overlay,
                    "An overlay folder (<database>/<schema>.<name>.yml): its descriptions count "
                    "where the server has none");
    cmd->add_option("--fail-on", o->failOn, "The least severity that fails: error, warning, note")
        ->check(CLI::IsMember({"error", "warning", "note"}));
    cmd->callback([&state, o] { RunLint(state, *o); });

    // `overlay` by itself does nothing: exactly one of init or script must follow.
    auto* overlay = app.add_subcommand("overlay", "Descriptions kept in Git (an overlay folder)");
    overlay->require_subcommand(1);
    // Each overlay subcommand has its own options object, so init and script do not share values.
    auto init = std::make_shared<OverlayOptions>();
    auto* initCmd = overlay->add_subcommand(
        "init", "Write an overlay folder's skeleton from a parse (existing files are kept)");
    initCmd->add_option("PROJECT", init->project, "Project name")->required();
    initCmd->add_option("--parse", init->parse, "Parse id")->check(CLI::PositiveNumber);
    initCmd->add_option("--out", init->out, "Folder to write into")->required();
    initCmd->add_flag("--undocumented", init->undocumented,
                      "Only the objects, columns and parameters without a description");
    initCmd->callback([&state, init] { RunOverlayInit(state, *init); });
    auto script = std::make_shared<OverlayOptions>();
    auto* scriptCmd = overlay->add_subcommand(
        "script", "Write the T-SQL that puts the overlay's descriptions on the server");
    scriptCmd->add_option("PROJECT", script->project, "Project name")->required();
    scriptCmd->add_option("--parse", script->parse, "Parse id")->check(CLI::PositiveNumber);
    scriptCmd->add_option("--out", script->out, "The script file to write")->required();
    scriptCmd->add_option("--overlay", script->overlay,
                          "The overlay folder (default: the project's OverlayFolder option)");
    scriptCmd->callback([&state, script] { RunOverlayScript(state, *script); });
}

}  // namespace vellumark
