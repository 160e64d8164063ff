// vellumark delete-parse ID and vellumark purge --data | --everything: the DataStore's delete and
// purge commands on the command line. Each asks first on the terminal unless --yes is given.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>

#include "cli/CommandLine.h"
#include "cli/TerminalJobView.h"
#include "core/AppContext.h"
#include "core/Text.h"
#include "datastore/DeleteAndPurge.h"
#include "datastore/ProjectStatements.h"

namespace vellumark {

namespace {

// The question on standard error, the answer from standard input: y or yes goes on.
bool AskOnTerminal(const std::string& question) {
    // The question goes to standard error, so a redirected standard output stays clean.
    std::cerr << question << " [y/N] " << std::flush;
    std::string answer;
    // Standard input that is closed or empty counts as no, so an unattended run without --yes
    // removes nothing.
    if (!std::getline(std::cin, answer)) return false;
    const std::string a = ToLowerAscii(Trim(answer));
    return a == "y" || a == "yes";
}

// Exit status 1 when a statement failed or an error was reported on the way.
void Finish(CliState& state, const DeleteResult& result) {
    // The view may not be a TerminalJobView. Then only the result decides the status, and no
    // reported errors are counted.
    auto* terminal = dynamic_cast<TerminalJobView*>(state.ctx->View);
    if (terminal) terminal->Finish();
    const bool reported = terminal && !terminal->Errors().empty();
    // A run that did not start, any failed statement, or any error the view collected gives status
    // 1.
    if (!result.ran || result.failedStatements > 0 || reported) state.exitStatus = kExitJobErrors;
}

// One object backs both delete-parse and purge. Each callback reads only its own fields and yes.
struct DeleteArgs {
    int parseId = 0;
    bool data = false;
    bool everything = false;
    bool yes = false;
};

}  // namespace

void AddDeleteCommands(CLI::App& app, CliState& state) {
    auto args = std::make_shared<DeleteArgs>();

    auto* deleteParse = app.add_subcommand(
        "delete-parse", "Remove one parse and all its extracted data from the DataStore");
    deleteParse->add_option("ID", args->parseId, "Parse id (see: vellumark parses PROJECT)")
        ->required();
    deleteParse->add_flag("--yes", args->yes, "Do not ask first");
    deleteParse->callback([&state, args] {
        state.prepare();
        AppContext& ctx = *state.ctx;
        if (!RequireDataStore(ctx)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        // A parse id of 0 or below is never looked up. A project id of 0 means the parse does not
        // exist.
        const int projectId = args->parseId > 0 ? ParseProjectID(ctx, args->parseId) : 0;
        if (projectId == 0) {
            PrintError("there is no parse " + std::to_string(args->parseId));
            state.exitStatus = kExitJobErrors;
            return;
        }
        // The question is asked only after the parse is known to exist. A refusal gives status 1
        // with nothing removed.
        if (!args->yes && !AskOnTerminal(kConfirmDeleteParse)) {
            PrintError("nothing was removed");
            state.exitStatus = kExitJobErrors;
            return;
        }
        // The context gets the parse's project and the parse before DeleteParse runs.
        ctx.CurrentProject.ProjectID = projectId;
        ctx.CurrentParseID = args->parseId;
        Finish(state, DeleteParse(ctx, args->parseId));
    });

    auto* purge =
        app.add_subcommand("purge",
                           "Purge the DataStore: --data keeps projects, databases and connections; "
                           "--everything keeps only the connection versions");
    auto* data = purge->add_flag("--data", args->data, "Remove every parse and all extracted data");
    auto* everything = purge->add_flag("--everything", args->everything,
                                       "Remove the data, the projects and the connections");
    // excludes makes giving both flags a parse error. Giving neither is caught in the callback.
    data->excludes(everything);
    purge->add_flag("--yes", args->yes, "Do not ask first");
    purge->callback([&state, args] {
        // Neither flag is a usage error (status 2), caught before the context is prepared.
        if (!args->data && !args->everything) {
            PrintError("purge needs --data or --everything");
            state.exitStatus = kExitUsage;
            return;
        }
        state.prepare();
        AppContext& ctx = *state.ctx;
        if (!RequireDataStore(ctx)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        // --everything picks its own question. Otherwise the data question is asked.
        const char* question = args->everything ? kConfirmPurgeEverything : kConfirmPurgeData;
        if (!args->yes && !AskOnTerminal(question)) {
            PrintError("nothing was removed");
            state.exitStatus = kExitJobErrors;
            return;
        }
        Finish(state, args->everything ? PurgeEverything(ctx) : PurgeData(ctx));
    });
}

}  // namespace vellumark
