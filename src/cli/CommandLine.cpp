#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/HistoryCommands.h"
#include "cli/TerminalJobView.h"
#include "core/AppContext.h"
#include "core/DataStoreLocation.h"
#include "core/FileNames.h"
#include "datastore/DataStoreSession.h"
#include "jobs/Projects.h"

namespace vellumark {

void PrintError(const std::string& message) {
    std::cerr << "vellumark: " << message << "\n";
}

void PrintNoProject(const std::string& name) {
    PrintError("no project named \"" + name + "\" (see: vellumark project list)");
}

bool DataStoreLocationAllowed(const AppContext& ctx) {
    if (!DataStoreLocationHasPassword(ctx.DataStoreLocation)) return true;
    PrintError("the DataStore " + ctx.DataStoreShown() +
               " carries a password; give it through PGPASSWORD, ~/.pgpass or a service file");
    return false;
}

bool OpenCommandProject(CliState& state, const std::string& name, ProjectSettings& project) {
    state.prepare();
    AppContext& ctx = *state.ctx;
    if (!RequireDataStore(ctx)) {
        state.exitStatus = kExitJobErrors;
        return false;
    }
    if (!jobs::OpenProject(ctx, name, project)) {
        PrintNoProject(name);
        state.exitStatus = kExitJobErrors;
        return false;
    }
    return true;
}

bool RequireDataStore(AppContext& ctx) {
    if (!DataStoreLocationAllowed(ctx)) return false;
    if (ctx.DataStoreOnServer()) {
        auto session = std::make_shared<DataStoreSession>(ctx.DataStoreLocation);
        std::vector<std::string> errors;
        if (session->Open(&errors)) {
            ctx.DataStore = session;  // the commands go on with this connection
            return true;
        }
        PrintError("cannot open the DataStore " + ctx.DataStoreShown() + ": " +
                   (errors.empty() ? std::string("unknown error") : errors.front()) +
                   " (an empty database is made one with: vellumark --datastore '" +
                   ctx.DataStoreShown() + "' init)");
        return false;
    }
    if (FileExists(ctx.DataStorePath())) return true;
    PrintError("no DataStore at " + ctx.DataStorePath() + "; create one with: vellumark --home " +
               ctx.ProgramFolder + " init");
    return false;
}

int RunCommandLine(int argc, char** argv) {
    AppContext ctx;
    TerminalJobView view;
    ctx.SetView(&view);

    CliState state;
    state.ctx = &ctx;
    state.argv0 = argc > 0 ? argv[0] : nullptr;
    state.prepare = [&state, &ctx] {
        if (!state.datastore.empty()) ctx.DataStoreLocation = state.datastore;
        InitialiseSettings(ctx, ResolveProgramFolder(state.home, state.argv0));
    };

    CLI::App app{"Vellumark documents Microsoft SQL Server databases.", "vellumark"};
    app.option_defaults()->always_capture_default();
    app.add_option("--home", state.home,
                   "Program folder holding DataStore.db, Logs/ and Reports/ "
                   "(default: $VELLUMARK_HOME, else the executable's folder)");
    app.add_option("--datastore", state.datastore,
                   "The DataStore: a SQLite file (default: DataStore.db in the program folder) or "
                   "a PostgreSQL database (postgresql://user@host:port/database or a libpq "
                   "connection string; the password from PGPASSWORD, ~/.pgpass or a service "
                   "file). Default: $VELLUMARK_DATASTORE");
    app.require_subcommand(0, 1);

    AddInitCommand(app, state);
    AddDocumentCommand(app, state);
    AddConnectionCommands(app, state);
    AddProjectCommands(app, state);
    AddExtractCommand(app, state);
    AddDeleteCommands(app, state);
    AddParsesCommand(app, state);
    AddDemoCommand(app, state);
    AddChangesCommand(app, state);
    AddExportCommand(app, state);
    AddDataStoreCommand(app, state);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and its kin print what was asked for; a mistake is one line like every other
        // error of the program.
        if (e.get_exit_code() == 0) return app.exit(e) == 0 ? kExitOk : kExitUsage;
        PrintError(std::string(e.what()) + " (see: vellumark --help)");
        return kExitUsage;
    }
    if (app.get_subcommands().empty()) {
        std::cout << app.help();
        return kExitOk;
    }
    return state.exitStatus;
}

}  // namespace vellumark
