// vellumark document PROJECT [--parse ID]: Create Documentation from the command line.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "cli/CommandLine.h"
#include "cli/TerminalJobView.h"
#include "core/AppContext.h"
#include "core/FileNames.h"
#include "core/Text.h"
#include "datastore/NameCollation.h"
#include "datastore/ProjectStatements.h"
#include "docbuilder/DocumentationRun.h"
#include "docbuilder/site/ModernSiteRun.h"

namespace vellumark {

void AddDocumentCommand(CLI::App& app, CliState& state) {
    auto* cmd =
        app.add_subcommand("document",
                           "Create Documentation for a parse of a project (the newest by default); "
                           "prints the path of Default.htm (and of the modern site's index.html)");
    auto projectName = std::make_shared<std::string>();
    auto parse = std::make_shared<int>(0);
    auto compileLimit = std::make_shared<double>(0);
    cmd->add_option("PROJECT", *projectName, "Project name")->required();
    cmd->add_option("--parse", *parse, "Parse id (see: vellumark parses PROJECT)");
    cmd->add_option("--help-compile-limit", *compileLimit,
                    "Seconds the HTML Help compiler may run before it is stopped (default 1800)")
        ->check(CLI::PositiveNumber);
    cmd->callback([&state, projectName, parse, compileLimit] {
        state.prepare();
        AppContext& ctx = *state.ctx;
        if (!RequireDataStore(ctx)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        ProjectSettings project{};
        project.ProjectName = *projectName;
        if (LoadProjectByName(ctx, *projectName, project) <= 0) {
            PrintError("no project named \"" + *projectName + "\" (see: vellumark project list)");
            state.exitStatus = kExitJobErrors;
            return;
        }
        // The name as stored (the look-up ignores letter case): it names the output folder.
        for (const std::string& stored : ListProjectNames(ctx))
            if (CompareNames(stored, *projectName) == 0) project.ProjectName = stored;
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
        } else {
            const std::vector<ParseRow> parses = ListParses(ctx, project.ProjectID);
            if (parses.empty()) {
                PrintError("project \"" + *projectName +
                           "\" has no parse yet (run: vellumark extract \"" + *projectName + "\")");
                state.exitStatus = kExitJobErrors;
                return;
            }
            parseId = parses.front().ParseID;
        }
        ctx.CurrentParseID = parseId;

        const bool built = RunDocumentation(ctx);
        if (auto* terminal = dynamic_cast<TerminalJobView*>(ctx.View)) {
            terminal->Finish();
            if (!terminal->Errors().empty()) state.exitStatus = kExitJobErrors;
        }
        // The page's path only when there is a page (an output folder that cannot be written
        // to gives none).
        const std::string page = ctx.CurrentProject.OutputFolder + "/Default.htm";
        if (built && FileExists(page)) {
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
