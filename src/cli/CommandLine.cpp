/*
 * Builds the vellumark command line with CLI11 and holds the checks the commands share before they
 * touch the DataStore. RunCommandLine registers every subcommand on one CliState, whose prepare
 * callback a command runs, for instance through OpenCommandProject, to apply --home, --datastore
 * and the lock wait before RequireDataStore opens or checks the store. DescribeMistake turns a
 * parse mistake into one line: it finds the subcommand the arguments reached and suggests the
 * nearest command or option by edit distance. The exit status is whatever the command left in the
 * state, raised to kExitJobErrors when the job view recorded errors.
 */
#include "cli/CommandLine.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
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

// Every message goes to standard error with the program's prefix, passed through TerminalSafe.
// Errors keep their line breaks, while notes take TerminalSafe's default.
void PrintError(const std::string& message) {
    std::cerr << "vellumark: " << TerminalSafe(message, /*keepLineBreaks=*/true) << "\n";
}

void PrintNote(const std::string& message) {
    std::cerr << "vellumark: " << TerminalSafe(message) << "\n";
}

std::string DatabaseAddCommand(const std::string& project) {
    return "vellumark database add \"" + project + "\" DATABASE --connection ID";
}

void PrintNoProject(const std::string& name) {
    PrintError("no project named \"" + name + "\" (see: vellumark project list)");
}

// A location that carries a password is refused before any connection is tried, and the message
// names the ways libpq can supply one.
bool DataStoreLocationAllowed(const AppContext& ctx) {
    if (!DataStoreLocationHasPassword(ctx.DataStoreLocation)) return true;
    PrintError("the DataStore " + ctx.DataStoreShown() +
               " carries a password; give it through PGPASSWORD, ~/.pgpass or a service file");
    return false;
}

// prepare runs first, so the DataStore location and settings that RequireDataStore reads are in
// place. Each failure prints its own message and leaves kExitJobErrors in the state.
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
    // A command that writes is refused. One that reads goes on after the notice, which is printed
    // through PrintError but does not stop it.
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
    // For a server location the session is opened here and kept in the context, even when it
    // opened read-only. Only a read-only session goes through AcceptNewerDataStore, with the
    // schema version the session reports.
    if (ctx.DataStoreOnServer()) {
        auto session = std::make_shared<DataStoreSession>(ctx.DataStoreLocation);
        std::vector<std::string> errors;
        if (session->Open(&errors)) {
            ctx.DataStore = session;  // the commands go on with this connection
            if (!session->OpenedReadOnly()) return true;
            return AcceptNewerDataStore(ctx.DataStoreShown(), session->SchemaVersion(), writes);
        }
        // Only the first of the collected errors is shown, and a fixed text stands in when there
        // are none.
        PrintError("cannot open the DataStore " + ctx.DataStoreShown() + ": " +
                   (errors.empty() ? std::string("unknown error") : errors.front()) +
                   " (an empty database is made one with: vellumark --datastore '" +
                   ctx.DataStoreShown() + "' init)");
        return false;
    }
    struct stat info;
    // For a file location, stat decides whether a DataStore is there. Its schema version must not
    // exceed the one this build knows, or the newer-store rule applies.
    if (::stat(ctx.DataStorePath().c_str(), &info) == 0) {
        const int version = DataStoreFileSchemaVersion(ctx.DataStorePath());
        if (version <= KnownDataStoreSchemaVersion()) return true;
        return AcceptNewerDataStore(ctx.DataStorePath(), version, writes);
    }
    // Here errno still holds stat's failure. Anything but ENOENT means the path may exist but
    // cannot be examined, so it is not reported as missing.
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

// Returns true when `name` cannot be used, after printing why. `self` is the project's current
// name during a rename, so the project is not compared with itself. A name equal to an existing
// one under CompareNames is skipped, because it is the same name rather than a folder clash. Only
// a different name whose safe folder name matches counts as a collision.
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

// Only a clashing project with a lower id blocks this one. Of two projects sharing a folder, the
// earlier one keeps working and the later one is asked to rename. A name that cannot be loaded is
// skipped.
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

namespace {

// How many single-character edits turn `a` into `b`, letter case ignored.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    // Uses one row of the edit table. row[j] holds the distance from the first i letters of `a` to
    // the first j of `b`, and `diagonal` carries the previous row's value at j-1. For example,
    // "lst" against "list" gives 1, one insertion.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The one of `names` that `typed` most likely meant: the nearest by edits, when a slip of a
// few keys explains the difference; "" when none is that near.
std::string NearestName(const std::string& typed, const std::vector<std::string>& names) {
    std::string best;
    // A name is accepted only within max(2, length/3) edits. "--frm" (5 letters) allows 2, so
    // "--from" at distance 1 is suggested. The strict `<` keeps the first name on a tie.
    std::size_t bestDistance = std::max<std::size_t>(2, typed.size() / 3) + 1;
    for (const std::string& name : names) {
        const std::size_t d = EditDistance(typed, name);
        if (d < bestDistance) {
            best = name;
            bestDistance = d;
        }
    }
    return best;
}

// The command the arguments reached ("vellumark connection"), and its app.
CLI::App* ReachedCommand(CLI::App& app, std::string& path) {
    // At each level it follows the first subcommand the arguments chose, and stops at the deepest
    // one reached.
    CLI::App* at = &app;
    path = "vellumark";
    for (;;) {
        const std::vector<CLI::App*> chosen = at->get_subcommands();
        if (chosen.empty()) return at;
        at = chosen.front();
        path += " " + at->get_name();
    }
}

std::vector<std::string> CommandNames(CLI::App& command) {
    std::vector<std::string> names;
    // The predicate overload lists every subcommand, not only the ones the arguments chose.
    for (const CLI::App* sub : command.get_subcommands([](CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

std::vector<std::string> OptionNames(CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
        for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    }
    return names;
}

std::string Joined(const std::vector<std::string>& words, const std::string& last) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i)
        out += (i == 0 ? "" : i + 1 == words.size() ? last : ", ") + words[i];
    return out;
}

// The one line for a mistake in the arguments: what was not understood, in the order it was
// typed, with the name it most likely meant.
std::string DescribeMistake(CLI::App& app, const CLI::ParseError& error) {
    std::string path;
    CLI::App* at = ReachedCommand(app, path);
    const std::string help = " (see: " + path + " --help)";
    // The command as typed after the program's name: "connection list", "" at the top.
    const std::string command = path.size() > 9 ? path.substr(10) : "";
    const std::string in = command.empty() ? "" : command + " ";
    // These are the words no option or command took, including those left at the subcommands.
    const std::vector<std::string> left = app.remaining(true);
    const std::vector<std::string> commands = CommandNames(*at);
    if (!left.empty()) {
        const std::string& first = left.front();
        // A word starting with "-", other than "-" alone, is taken as an option. Text from "=" on
        // is dropped before matching, so "--fromm=3" is matched as "--fromm".
        if (first.rfind("-", 0) == 0 && first.size() > 1) {
            const std::string typed = first.substr(0, first.find('='));
            const std::string near = NearestName(typed, OptionNames(*at));
            return "unknown option " + typed + (command.empty() ? "" : " of " + command) +
                   (near.empty() ? "" : "; did you mean " + near + "?") + help;
        }
        // Where the reached command has subcommands, the stray word is read as a mistyped command
        // name.
        if (!commands.empty()) {
            const std::string near = NearestName(first, commands);
            return "unknown command '" + in + first + "'" +
                   (!near.empty()     ? "; did you mean " + in + near + "?"
                    : command.empty() ? std::string()
                                      : "; " + command + " takes " + Joined(commands, " or ")) +
                   help;
        }
        // Shown in the order they were typed.
        std::string typed;
        // A command without subcommands was given positional words it does not take; they are
        // listed as typed.
        for (const std::string& word : left) typed += (typed.empty() ? "" : " ") + word;
        return command + " does not take " +
               (left.size() > 1 ? "these arguments: " : "the argument ") + typed + help;
    }
    const std::string what = error.what();
    // This relies on CLI11's exact message text; other wording falls through to the generic line
    // at the end.
    if (!commands.empty() && what == "A subcommand is required")
        return command + " needs a command: " + Joined(commands, " or ") + help;
    // "Could not convert: --jobs = many"
    const std::string convert = "Could not convert: ";
    // For example, "Could not convert: --jobs = many" becomes "--jobs takes a whole number, not
    // 'many'".
    if (what.rfind(convert, 0) == 0 && what.find(" = ") != std::string::npos) {
        const std::size_t eq = what.find(" = ");
        return what.substr(convert.size(), eq - convert.size()) + " takes a whole number, not '" +
               what.substr(eq + 3) + "'" + help;
    }
    return what + help;
}

}  // namespace

// One non-empty variable among the three is enough. An empty return means there is no reason to
// refuse the window.
std::string WindowUnavailableReason() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return "";
    }
    return "no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)";
}

int RefuseWindow(const std::string& reason) {
    PrintError(reason + "; the commands work without one: vellumark --help");
    return kExitUsage;
}

int RunCommandLine(int argc, char** argv, bool withWindow) {
    AppContext ctx;
    TerminalJobView view;
    ctx.SetView(&view);

    CliState state;
    state.ctx = &ctx;
    // With argc 0 there is no program name, and a null argv0 reaches ResolveProgramFolder.
    state.argv0 = argc > 0 ? argv[0] : nullptr;
    // prepare is deferred until a command runs, so it sees --home and --datastore as parsed into
    // `state`. It captures locals by reference and is only valid while RunCommandLine is running.
    state.prepare = [&state, &ctx, &view] {
        if (!state.datastore.empty()) ctx.DataStoreLocation = state.datastore;
        InitialiseSettings(ctx, ResolveProgramFolder(state.home, state.argv0));
        // A writer waits for another job's hold on the DataStore, saying so, up to a limit
        // (VELLUMARK_LOCK_WAIT seconds).
        int limitMs = DataStoreSession::kBusyTimeoutMs;
        // The value is in seconds, and fractions are allowed: "2.5" gives 2500 ms. A negative
        // value gives 0, and so does text atof cannot read. The message truncates, so 2500 ms
        // shows as "2 s".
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
    // At most one top-level command, and none is allowed; with none, the help text is printed
    // below.
    app.require_subcommand(0, 1);
    if (withWindow)
        app.footer(
            "Without a command, vellumark opens its window (on the program folder given with "
            "--home); that needs a display (DISPLAY or WAYLAND_DISPLAY), or a Qt platform named "
            "in QT_QPA_PLATFORM.");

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
        PrintError(DescribeMistake(app, e));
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
