// vellumark document PROJECT [--parse ID]: Create Documentation from the command line.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>

#include "cli/CommandLine.h"
#include "cli/TerminalJobView.h"
#include "core/AppContext.h"
#include "core/FileNames.h"
#include "core/JobStop.h"
#include "core/Text.h"
#include "datastore/NameCollation.h"
#include "datastore/ProjectStatements.h"
#include "docbuilder/DocumentationRun.h"
#include "docbuilder/site/ModernSiteRun.h"

namespace vellumark {

namespace {

// The newest parse whose extraction was complete; says which one it takes and which newer
// ones it skips. 0, with the reason printed, when there is none: a parse left empty by a
// failure must not replace documentation made from a good one.
int ChooseCompleteParse(AppContext& ctx, const ProjectSettings& project,
                        const std::string& projectName) {
    const std::vector<ParseRow> parses = ListParses(ctx, project.ProjectID);
    if (parses.empty()) {
        PrintError("project \"" + projectName + "\" has no parse yet (run: vellumark extract \"" +
                   projectName + "\")");
        return 0;
    }
    const std::map<int, ParseOutcomeRecord> outcomes = ReadParseOutcomes(ctx, project.ProjectID);
    auto outcomeOf = [&](int parseId) {
        auto found = outcomes.find(parseId);
        return found == outcomes.end() ? ParseOutcomeRecord{} : found->second;
    };
    std::string skipped;
    for (const ParseRow& row : parses) {
        const ParseOutcomeRecord outcome = outcomeOf(row.ParseID);
        if (outcome.outcome == ParseOutcome::Complete) {
            std::string line = "documenting parse " + std::to_string(row.ParseID) + " of " +
                               FormatParseEntry(row) + ", the newest complete one";
            if (!skipped.empty()) line += "; skipped newer " + skipped;
            std::cerr << line << "\n";
            return row.ParseID;
        }
        skipped += std::string(skipped.empty() ? "" : ", ") + "parse " +
                   std::to_string(row.ParseID) + " (" + DescribeParseOutcome(outcome) + ")";
    }
    PrintError("project \"" + projectName + "\" has no complete parse (" + skipped +
               "); extract again, or name one with --parse");
    return 0;
}

}  // namespace

void AddDocumentCommand(CLI::App& app, CliState& state) {
    auto* cmd =
        app.add_subcommand("document",
                           "Create Documentation for a parse of a project (by default the newest "
                           "whose extraction was complete); prints the path of Default.htm (and "
                           "of the modern site's index.html)");
    auto projectName = std::make_shared<std::string>();
    auto parse = std::make_shared<int>(0);
    auto compileLimit = std::make_shared<double>(0);
    cmd->add_option("PROJECT", *projectName, "Project name")->required();
    cmd->add_option("--parse", *parse, "Parse id (see: vellumark parses PROJECT)");
    cmd->add_option("--help-compile-limit", *compileLimit,
                    "Seconds the HTML Help compiler may run before it is stopped (default 1800)")
        ->check(CLI::Validator(
            [](std::string& text) {
                char* end = nullptr;
                const double seconds = std::strtod(text.c_str(), &end);
                if (end == text.c_str() || *end != '\0' || !(seconds > 0) || seconds > 1e9)
                    return "takes a number of seconds above 0, not '" + text + "'";
                return std::string();
            },
            "SECONDS"))
        ->default_str("");
    auto wait = std::make_shared<bool>(false);
    cmd->add_flag("--wait", *wait,
                  "Wait for another documentation run of the same output folder to end, "
                  "instead of refusing");
    cmd->callback([&state, projectName, parse, compileLimit, wait] {
        state.prepare();
        AppContext& ctx = *state.ctx;
        if (!RequireDataStore(ctx, /*writes=*/false)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        ProjectSettings project{};
        project.ProjectName = *projectName;
        if (LoadProjectByName(ctx, *projectName, project) <= 0) {
            PrintNoProject(*projectName);
            state.exitStatus = kExitJobErrors;
            return;
        }
        // The name as stored (the look-up ignores letter case): it names the output folder.
        for (const std::string& stored : ListProjectNames(ctx))
            if (CompareNames(stored, *projectName) == 0) project.ProjectName = stored;
        if (SharesFolderWithEarlierProject(ctx, project)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        ctx.CurrentProject = project;
        SetOutputFolder(ctx);
        if (*compileLimit > 0) ctx.HTMLHelpCompileTimeLimitSeconds = *compileLimit;

        int parseId = *parse;
        if (parseId != 0) {
            const int owner = ParseProjectID(ctx, parseId);
            if (owner == 0) {
                PrintError("no parse " + std::to_string(parseId) + " (see: vellumark parses \"" +
                           *projectName + "\")");
                state.exitStatus = kExitJobErrors;
                return;
            }
            if (owner != project.ProjectID) {
                PrintError("parse " + std::to_string(parseId) +
                           " belongs to another project than \"" + *projectName + "\"");
                state.exitStatus = kExitJobErrors;
                return;
            }
            const ParseOutcomeRecord outcome = ReadParseOutcome(ctx, parseId);
            if (outcome.outcome != ParseOutcome::Complete)
                PrintError("warning: parse " + std::to_string(parseId) + " " +
                           DescribeParseOutcome(outcome) +
                           "; its documentation may leave out what its extraction missed");
        } else {
            parseId = ChooseCompleteParse(ctx, project, *projectName);
            if (parseId == 0) {
                state.exitStatus = kExitJobErrors;
                return;
            }
        }
        ctx.CurrentParseID = parseId;

        CatchStopSignals();
        DocumentationRunOptions options;
        options.waitForOtherRun = *wait;
        DocumentationRunResult outcome;
        const bool built = RunDocumentation(ctx, options, &outcome);
        if (auto* terminal = dynamic_cast<TerminalJobView*>(ctx.View)) {
            terminal->Finish();
            if (!terminal->Errors().empty()) state.exitStatus = kExitJobErrors;
        }
        if (!outcome.refused.empty()) {
            PrintError(outcome.refused);
            state.exitStatus = kExitJobErrors;
            return;
        }
        if (JobStopRequested()) {
            PrintError("interrupted; " +
                       (outcome.earlierKept
                            ? "the earlier documentation in " + ctx.CurrentProject.OutputFolder +
                                  " was kept"
                            : "the documentation in " + ctx.CurrentProject.OutputFolder +
                                  " is incomplete"));
            state.exitStatus = kExitInterrupted;
            return;
        }
        if (outcome.earlierKept)
            PrintError("the documentation was not replaced: the earlier one in " +
                       ctx.CurrentProject.OutputFolder + " was kept");
        // The page's path only when the run wrote it whole (an output folder that cannot be
        // written to gives none, a failed run keeps the earlier pages).
        const std::string page = ctx.CurrentProject.OutputFolder + "/Default.htm";
        if (built && state.exitStatus == kExitOk && FileExists(page)) {
            std::cout << page << "\n";
            // Then the modern site's index page, when the project writes one.
            const std::string site = ModernSiteIndexPath(ctx.CurrentProject.OutputFolder);
            if (ctx.CurrentProject.ModernSite && FileExists(site)) std::cout << site << "\n";
        } else {
            state.exitStatus = kExitJobErrors;
        }
    });
}

}  // namespace vellumark
