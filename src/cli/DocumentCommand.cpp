// vellumark document PROJECT [--parse ID]: Create Documentation from the command line.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "cli/CommandLine.h"
#include "cli/TerminalJobView.h"
#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"
#include "docbuilder/DocumentationRun.h"

namespace vellumark {

namespace {

// Loads the named project's t_Projects row into CurrentProject; false when there is none.
bool LoadProject(AppContext& ctx, DataStoreClass& ds, const std::string& name) {
    RecordSet row = ds.GetRecordSet(Sql("SELECT t_Projects.* FROM t_Projects ") +
                                    "WHERE ProjectName = " + Str(name));
    if (row.AtEnd()) return false;
    ProjectSettings& p = ctx.CurrentProject;
    p = ProjectSettings{};
    p.ProjectID = static_cast<int>(row.Int("ProjectID"));
    p.ProjectName = row.Text("ProjectName");
    p.HTMLOutput = row.Bool("HTMLOutput");
    p.HTMLHelpOutput = row.Bool("HTMLHelpOutput");
    p.TextOutput = row.Bool("TextOutput");
    p.RTFOutput = row.Bool("RTFOutput");
    p.RTFShowDescriptions = row.Bool("RTFShowDescriptions");
    p.ColourCodeSource = row.Bool("ColourCodeSource");
    p.DocumentTableColumnDescriptions = row.Bool("DocumentTableColumnDescriptions");
    p.DocumentJobs = row.Bool("DocumentJobs");
    p.DocumentDTSPackages = row.Bool("DocumentDTSPackages");
    p.DocumentStoredProcedures = row.Bool("DocumentStoredProcedures");
    p.DocumentFullTextCatalogs = row.Bool("DocumentFullTextCatalogs");
    p.DocumentTriggers = row.Bool("DocumentTriggers");
    p.DocumentIndexes = row.Bool("DocumentIndexes");
    p.DocumentTables = row.Bool("DocumentTables");
    p.DocumentViews = row.Bool("DocumentViews");
    p.DocumentDependencies = row.Bool("DocumentDependencies");
    p.ReportTableHeaderFGColour = row.Text("ReportTableHeaderFGColour");
    p.ReportTableHeaderBGColour = row.Text("ReportTableHeaderBGColour");
    p.ReportTableBodyFGColour = row.Text("ReportTableBodyFGColour");
    p.ReportTableBodyBGColour = row.Text("ReportTableBodyBGColour");
    p.ReportHeaderHTML = row.Text("ReportHeaderHTML");
    p.ReportFooterHTML = row.Text("ReportFooterHTML");
    SetOutputFolder(ctx);
    return true;
}

}  // namespace

void AddDocumentCommand(CLI::App& app, CliState& state) {
    auto* cmd =
        app.add_subcommand("document",
                           "Create Documentation for a parse of a project (the newest by default); "
                           "prints the path of Default.htm");
    auto project = std::make_shared<std::string>();
    auto parse = std::make_shared<int>(0);
    cmd->add_option("PROJECT", *project, "Project name")->required();
    cmd->add_option("--parse", *parse, "Parse id (see: vellumark parses PROJECT)");
    cmd->callback([&state, project, parse] {
        state.prepare();
        AppContext& ctx = *state.ctx;
        if (!RequireDataStore(ctx)) {
            state.exitStatus = kExitUsage;
            return;
        }
        DataStoreClass ds(ctx);
        if (!LoadProject(ctx, ds, *project)) {
            PrintError("no project named \"" + *project + "\" (see: vellumark project list)");
            state.exitStatus = kExitUsage;
            return;
        }
        int parseId = 0;
        if (*parse != 0) {
            const std::string owner = ds.ExecuteSQLReturnSingleValue(
                Sql("SELECT t_Parses.* ") + "FROM t_Parses " + "WHERE ParseID = " + Num(*parse),
                "fk_ProjectID");
            if (owner.empty()) {
                PrintError("no parse " + std::to_string(*parse) + " (see: vellumark parses \"" +
                           *project + "\")");
                state.exitStatus = kExitUsage;
                return;
            }
            if (owner != std::to_string(ctx.CurrentProject.ProjectID)) {
                PrintError("parse " + std::to_string(*parse) +
                           " belongs to another project than \"" + *project + "\"");
                state.exitStatus = kExitUsage;
                return;
            }
            parseId = *parse;
        } else {
            RecordSet newest =
                ds.GetRecordSet(Sql("SELECT t_Parses.* FROM ") + "t_Parses " +
                                "WHERE fk_ProjectID = " + Num(ctx.CurrentProject.ProjectID) + " " +
                                "ORDER BY ParseID DESC");
            if (newest.AtEnd()) {
                PrintError("project \"" + *project +
                           "\" has no parse yet (run: vellumark extract \"" + *project + "\")");
                state.exitStatus = kExitUsage;
                return;
            }
            parseId = static_cast<int>(newest.Int("ParseID"));
        }
        ctx.CurrentParseID = parseId;

        RunDocumentation(ctx);
        if (auto* terminal = dynamic_cast<TerminalJobView*>(ctx.View)) {
            terminal->Finish();
            if (!terminal->Errors().empty()) state.exitStatus = kExitJobErrors;
        }
        std::cout << ctx.CurrentProject.OutputFolder << "/Default.htm\n";
    });
}

}  // namespace vellumark
