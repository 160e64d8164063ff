// vellumark parses PROJECT: the project's parses, newest first, as "id<TAB>date and time".
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "cli/CommandLine.h"
#include "core/AppContext.h"
#include "datastore/ProjectStatements.h"

namespace vellumark {

void AddParsesCommand(CLI::App& app, CliState& state) {
    auto projectName = std::make_shared<std::string>();
    auto* cmd = app.add_subcommand("parses", "List the parses of a project, newest first");
    cmd->add_option("PROJECT", *projectName, "Project name")->required();
    cmd->callback([&state, projectName] {
        state.prepare();
        AppContext& ctx = *state.ctx;
        if (!RequireDataStore(ctx)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        ProjectSettings project;
        if (LoadProjectByName(ctx, *projectName, project) <= 0) {
            PrintNoProject(*projectName);
            state.exitStatus = kExitJobErrors;
            return;
        }
        for (const ParseRow& row : ListParses(ctx, project.ProjectID))
            std::cout << row.ParseID << "\t" << FormatParseEntry(row) << "\n";
    });
}

}  // namespace vellumark
