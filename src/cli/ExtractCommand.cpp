// vellumark extract PROJECT: a new parse of the project, shown with the terminal progress bar;
// prints the new parse id.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>

#include "cli/CommandLine.h"
#include "cli/TerminalJobView.h"
#include "core/AppContext.h"
#include "core/JobStop.h"
#include "datastore/ProjectStatements.h"
#include "jobs/Extraction.h"

namespace vellumark {

void AddExtractCommand(CLI::App& app, CliState& state) {
    auto project = std::make_shared<std::string>();
    auto* cmd = app.add_subcommand(
        "extract",
        "Extract the catalogue of a project's databases into a new parse; prints its id");
    cmd->add_option("PROJECT", *project, "Project name")->required();
    cmd->callback([&state, project] {
        ProjectSettings p;
        if (!OpenCommandProject(state, *project, p)) return;
        AppContext& ctx = *state.ctx;
        if (SharesFolderWithEarlierProject(ctx, p)) {
            state.exitStatus = kExitJobErrors;
            return;
        }

        CatchStopSignals();
        const int parseId = jobs::Extract(ctx, p);

        auto* terminal = dynamic_cast<TerminalJobView*>(ctx.View);
        if (terminal) terminal->Finish();
        if (parseId > 0) std::cout << parseId << "\n" << std::flush;
        if (JobStopRequested()) {
            PrintError(parseId > 0 ? "interrupted; parse " + std::to_string(parseId) +
                                         " is recorded as interrupted and is only documented "
                                         "when named with --parse"
                                   : std::string("interrupted; no parse was made"));
            state.exitStatus = kExitInterrupted;
            return;
        }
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
