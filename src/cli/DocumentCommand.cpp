// vellumark document PROJECT [--parse ID]: Create Documentation from the command line.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "cli/CommandLine.h"
#include "cli/TerminalJobView.h"
#include "core/AppContext.h"
#include "core/JobStop.h"
#include "jobs/Documentation.h"
#include "parse/ParseChoice.h"

namespace vellumark {

void AddDocumentCommand(CLI::App& app, CliState& state) {
    auto* cmd =
        app.add_subcommand("document",
                           "Create Documentation for a parse of a project (by default the newest "
                           "whose extraction was complete); prints the path of Default.htm (and "
                           "of the modern site's index.html)");
    auto projectName = std::make_shared<std::string>();
    auto parse = std::make_shared<int>(0);
    // 0 means the option was not given. The validator rejects any value that is not above 0, so
    // only a given value passes the check at the assignment below.
    auto compileLimit = std::make_shared<double>(0);
    cmd->add_option("PROJECT", *projectName, "Project name")->required();
    cmd->add_option("--parse", *parse, "Parse id (see: vellumark parses PROJECT)");
    cmd->add_option("--help-compile-limit", *compileLimit,
                    "Seconds the HTML Help compiler may run before it is stopped (default 1800)")
        ->check(CLI::Validator(
            [](std::string& text) {
                // The whole text must be a number above 0 and at most 1e9. "12s", "0", "-5", "nan"
                // and "1e10" are all refused.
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
        DocumentationRequest request;
        // The DataStore is opened for reading only, so a DataStore written by a newer build can
        // still be documented.
        if (!OpenCommandProject(state, *projectName, request.Project, /*writes=*/false)) return;
        AppContext& ctx = *state.ctx;
        // A project whose name maps to an earlier project's output folder is refused before any
        // parse is chosen.
        if (SharesFolderWithEarlierProject(ctx, request.Project)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        if (*compileLimit > 0) request.HelpCompileLimitSeconds = *compileLimit;
        request.WaitForOtherRun = *wait;

        // A --parse of 0, the default, lets ChooseParse pick the newest parse whose extraction was
        // complete.
        const ParseChoice choice =
            ChooseParse(ctx, request.Project.ProjectID, *projectName, *parse);
        if (!choice.Error.empty()) {
            PrintError(choice.Error);
            state.exitStatus = kExitJobErrors;
            return;
        }
        // A warning prints as an error line but the run goes on. A notice goes to standard error
        // with no prefix.
        if (!choice.Warning.empty()) PrintError(choice.Warning);
        if (!choice.Notice.empty()) std::cerr << choice.Notice << "\n";
        request.ParseID = choice.ParseID;

        // Stop signals are caught before the job starts, so Ctrl-C or SIGTERM ends it with an
        // Interrupted outcome and status 130.
        CatchStopSignals();
        // The running project, as the window has it selected: failure lines name it.
        ctx.CurrentProject = request.Project;
        const jobs::DocumentationOutcome outcome = jobs::Document(ctx, request);
        // The terminal view is finished before any other line is printed, and errors it collected
        // give status 1.
        if (auto* terminal = dynamic_cast<TerminalJobView*>(ctx.View)) {
            terminal->Finish();
            if (!terminal->Errors().empty()) state.exitStatus = kExitJobErrors;
        }
        if (!outcome.Refused.empty()) {
            PrintError(outcome.Refused);
            state.exitStatus = kExitJobErrors;
            return;
        }
        // The project's own output folder, or the one derived for it when that is empty. It is
        // used only to name the folder in the lines below.
        const std::string folder = request.Project.OutputFolder.empty()
                                       ? OutputFolderOf(ctx, request.Project)
                                       : request.Project.OutputFolder;
        // An interrupted run names whether the earlier documentation survived or the folder was
        // left incomplete.
        if (outcome.Interrupted) {
            PrintError("interrupted; " +
                       (outcome.EarlierKept ? "the earlier documentation in " + folder + " was kept"
                                            : "the documentation in " + folder + " is incomplete"));
            state.exitStatus = kExitInterrupted;
            return;
        }
        // This line does not end the run. The check below still decides the status from the page
        // path and earlier errors.
        if (outcome.EarlierKept)
            PrintError("the documentation was not replaced: the earlier one in " + folder +
                       " was kept");
        // The page's path only when the run wrote it whole (an output folder that cannot be
        // written to gives none, a failed run keeps the earlier pages), then the modern site's
        // index page, when the project writes one.
        if (outcome.DefaultPage.empty() || state.exitStatus != kExitOk) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        std::cout << outcome.DefaultPage << "\n";
        if (!outcome.SiteIndex.empty()) std::cout << outcome.SiteIndex << "\n";
    });
}

}  // namespace vellumark
