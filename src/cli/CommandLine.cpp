#include "cli/CommandLine.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "cli/HistoryCommands.h"
#include "cli/TerminalJobView.h"
#include "cli/TerminalText.h"
#include "core/AppContext.h"
#include "core/DataStoreLocation.h"
#include "core/FileNames.h"
#include "datastore/DataStoreSession.h"
#include "datastore/NameCollation.h"
#include "datastore/ProjectStatements.h"
#include "datastore/SchemaAdditions.h"
#include "jobs/Projects.h"

namespace vellumark {

void PrintError(const std::string& message) {
    std::cerr << "vellumark: " << TerminalSafe(message, /*keepLineBreaks=*/true) << "\n";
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

bool OpenCommandProject(CliState& state, const std::string& name, ProjectSettings& project,
                        bool writes) {
    state.prepare();
    AppContext& ctx = *state.ctx;
    if (!RequireDataStore(ctx, writes)) {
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

namespace {
// A DataStore written by a newer build: one line; only a command that reads goes on.
bool AcceptNewerDataStore(const std::string& shown, int version, bool writes) {
    const std::string newer = "the DataStore " + shown +
                              " was written by a newer Vellumark (schema version " +
                              std::to_string(version) + ", this one knows up to " +
                              std::to_string(KnownDataStoreSchemaVersion()) + ")";
    if (writes) {
        PrintError(newer + "; this command would change it and is refused");
        return false;
    }
    PrintError(newer + "; it is opened read-only");
    return true;
}
}  // namespace

bool RequireDataStore(AppContext& ctx, bool writes) {
    if (!DataStoreLocationAllowed(ctx)) return false;
    if (ctx.DataStoreOnServer()) {
        auto session = std::make_shared<DataStoreSession>(ctx.DataStoreLocation);
        std::vector<std::string> errors;
        if (session->Open(&errors)) {
            ctx.DataStore = session;  // the commands go on with this connection
            if (!session->OpenedReadOnly()) return true;
            return AcceptNewerDataStore(ctx.DataStoreShown(), session->SchemaVersion(), writes);
        }
        PrintError("cannot open the DataStore " + ctx.DataStoreShown() + ": " +
                   (errors.empty() ? std::string("unknown error") : errors.front()) +
                   " (an empty database is made one with: vellumark --datastore '" +
                   ctx.DataStoreShown() + "' init)");
        return false;
    }
    struct stat info;
    if (::stat(ctx.DataStorePath().c_str(), &info) == 0) {
        const int version = DataStoreFileSchemaVersion(ctx.DataStorePath());
        if (version <= KnownDataStoreSchemaVersion()) return true;
        return AcceptNewerDataStore(ctx.DataStorePath(), version, writes);
    }
    if (errno != ENOENT) {
        // There may well be a DataStore: the folder cannot be read, or is not a folder.
        PrintError("cannot reach the DataStore " + ctx.DataStorePath() + ": " +
                   std::strerror(errno));
        return false;
    }
    PrintError("no DataStore at " + ctx.DataStorePath() + "; create one with: vellumark --home " +
               ctx.ProgramFolder + " init");
    return false;
}

bool NameCollides(AppContext& ctx, const std::string& name, const std::string& self) {
    if (name == "." || name == "..") {
        PrintError("'" + name + "' cannot name a project: it is a folder's own name");
        return true;
    }
    const std::string folder = MakeSafeFileName(name);
    for (const std::string& other : ListProjectNames(ctx)) {
        if (!self.empty() && CompareNames(other, self) == 0) continue;
        if (CompareNames(other, name) == 0 || MakeSafeFileName(other) != folder) continue;
        PrintError("the name '" + name + "' would share the output folder and logs '" + folder +
                   "' with project '" + other + "'; choose another name");
        return true;
    }
    return false;
}

bool SharesFolderWithEarlierProject(AppContext& ctx, const ProjectSettings& project) {
    const std::string folder = MakeSafeFileName(project.ProjectName);
    for (const std::string& other : ListProjectNames(ctx)) {
        if (CompareNames(other, project.ProjectName) == 0 || MakeSafeFileName(other) != folder)
            continue;
        ProjectSettings earlier;
        if (LoadProjectByName(ctx, other, earlier) <= 0 || earlier.ProjectID >= project.ProjectID)
            continue;
        PrintError("project '" + project.ProjectName +
                   "' would share the output folder and logs '" + folder + "' with project '" +
                   other + "'; rename it first (vellumark project set \"" + project.ProjectName +
                   "\" --set ProjectName=...)");
        return true;
    }
    return false;
}

int RunCommandLine(int argc, char** argv) {
    AppContext ctx;
    TerminalJobView view;
    ctx.SetView(&view);

    CliState state;
    state.ctx = &ctx;
    state.argv0 = argc > 0 ? argv[0] : nullptr;
    state.prepare = [&state, &ctx, &view] {
        if (!state.datastore.empty()) ctx.DataStoreLocation = state.datastore;
        InitialiseSettings(ctx, ResolveProgramFolder(state.home, state.argv0));
        // A writer waits for another job's hold on the DataStore, saying so, up to a limit
        // (VELLUMARK_LOCK_WAIT seconds).
        int limitMs = DataStoreSession::kBusyTimeoutMs;
        if (const char* seconds = std::getenv("VELLUMARK_LOCK_WAIT"); seconds && *seconds)
            limitMs = static_cast<int>(std::max(0.0, std::atof(seconds)) * 1000);
        DataStoreSession::SetLockWait(limitMs, [&view, limitMs](const std::string& path) {
            view.Finish();
            PrintError("waiting for the DataStore " + path +
                       ", which another process is writing (up to " +
                       std::to_string(limitMs / 1000) + " s)");
        });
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
    AddLintCommand(app, state);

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
    // An error shown during a command is never followed by a status that says all went well.
    if (state.exitStatus == kExitOk && !view.Errors().empty()) return kExitJobErrors;
    return state.exitStatus;
}

}  // namespace vellumark
