#pragma once
// The command line: the same jobs as the desktop window, run headless.

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace vellumark {

struct AppContext;
struct ProjectSettings;

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitJobErrors = 1;
constexpr int kExitUsage = 2;
// A job stopped by Ctrl-C or SIGTERM (128 + SIGINT, as shells report it).
constexpr int kExitInterrupted = 130;

// What every command gets: the context (settings fixed for the program folder) and the place
// to put its exit status.
struct CliState {
    AppContext* ctx = nullptr;
    std::string home;       // --home DIR
    std::string datastore;  // --datastore PATH|CONNECTION
    int exitStatus = kExitOk;
    const char* argv0 = nullptr;
    // Prepares ctx for the program folder; called once the options are parsed.
    std::function<void()> prepare;
};

// Runs the command line; returns the exit status. `withWindow`: this build opens the window
// when no command is given (the help says so).
int RunCommandLine(int argc, char** argv, bool withWindow = false);

// Why the window cannot open in this session, "" when it can: no display to show it on
// (DISPLAY, WAYLAND_DISPLAY) and no Qt platform named in QT_QPA_PLATFORM (offscreen, vnc ...).
std::string WindowUnavailableReason();
// Says so in one line, with where the command line's help is; the exit status to end with.
int RefuseWindow(const std::string& reason);

// Command groups; each adds its sub-commands to the app.
void AddInitCommand(CLI::App& app, CliState& state);
void AddDocumentCommand(CLI::App& app, CliState& state);
void AddConnectionCommands(CLI::App& app, CliState& state);
// project add|list|show|set|remove, database add|list|remove.
void AddProjectCommands(CLI::App& app, CliState& state);
void AddExtractCommand(CLI::App& app, CliState& state);
void AddDeleteCommands(CLI::App& app, CliState& state);  // delete-parse, purge
// demo: the stand-in, a sample project, extracted and documented.
void AddDemoCommand(CLI::App& app, CliState& state);
// datastore copy FROM TO.
void AddDataStoreCommand(CLI::App& app, CliState& state);
// parses PROJECT: the parses of a project, newest first.
void AddParsesCommand(CLI::App& app, CliState& state);

// Prints one clear line on standard error.
void PrintError(const std::string& message);

// One line on standard error that is no error (an empty list, and what adds to it): standard
// output keeps only what was asked for.
void PrintNote(const std::string& message);

// The command that adds a database to `project`, for the lines that point to it.
std::string DatabaseAddCommand(const std::string& project);

// The one line for a project name that finds no project.
void PrintNoProject(const std::string& name);

// A project name that would share an output folder or job logs with another project's: "."
// and "..", or a name whose safe file name is another project's. One line says which, and
// the answer is true. `self` is the project being renamed ("" for a new one).
bool NameCollides(AppContext& ctx, const std::string& name, const std::string& self = "");
// For an existing project: true (after one line) when a project made before it has a name
// that maps to the same folder and logs; it has to be renamed before it writes files.
bool SharesFolderWithEarlierProject(AppContext& ctx, const ProjectSettings& project);

// True when `ctx`'s DataStore file exists; otherwise prints which command makes one. A
// DataStore written by a newer build is only read: a command that only reads (`writes`
// false) goes on after one line saying so, a command that writes refuses with that line.
bool RequireDataStore(AppContext& ctx, bool writes = true);

// False, with one line printed, when the chosen DataStore location carries a password (those come
// from PGPASSWORD, ~/.pgpass or a service file, never from the command line).
bool DataStoreLocationAllowed(const AppContext& ctx);

// The start of every command on a project: prepares the context, needs the DataStore and opens
// the project by its stored name (jobs::OpenProject). False, with the reason printed and the
// exit status set, when either is missing. `writes`: as for RequireDataStore.
bool OpenCommandProject(CliState& state, const std::string& name, ProjectSettings& project,
                        bool writes = true);

}  // namespace vellumark
