// vellumark parses PROJECT: the project's parses, newest first, as
// "id<TAB>date and time<TAB>how the extraction ended".
#include <CLI/CLI.hpp>
#include <iostream>
#include <map>
#include <memory>

#include "cli/CommandLine.h"
#include "core/AppContext.h"
#include "datastore/ProjectStatements.h"

namespace vellumark {

void AddParsesCommand(CLI::App& app, CliState& state) {
    auto projectName = std::make_shared<std::string>();
    auto* cmd = app.add_subcommand(
        "parses",
        "List the parses of a project, newest first: id, date and how the extraction ended "
        "(complete, ended with N errors, interrupted, not finished)");
    cmd->add_option("PROJECT", *projectName, "Project name")->required();
    cmd->callback([&state, projectName] {
        ProjectSettings project;
        if (!OpenCommandProject(state, *projectName, project, /*writes=*/false)) return;
        AppContext& ctx = *state.ctx;
        const std::vector<ParseRow> parses = ListParses(ctx, project.ProjectID);
        const std::map<int, ParseOutcomeRecord> outcomes =
            ReadParseOutcomes(ctx, project.ProjectID);
        if (parses.empty())
            PrintNote("project '" + project.ProjectName +
                      "' has no parses yet; make one with: vellumark extract \"" +
                      project.ProjectName + "\"");
        for (const ParseRow& row : parses) {
            auto outcome = outcomes.find(row.ParseID);
            std::cout << row.ParseID << "\t" << FormatParseEntry(row) << "\t"
                      << DescribeParseOutcome(outcome == outcomes.end() ? ParseOutcomeRecord{}
                                                                        : outcome->second)
                      << "\n";
        }
    });
}

}  // namespace vellumark
