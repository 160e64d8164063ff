// vellumark project add | list | show | set | remove, and vellumark database add | list | remove:
// the projects, their documentation options and their databases.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "core/AppContext.h"
#include "core/ProjectOptions.h"
#include "core/Text.h"
#include "datastore/DeleteAndPurge.h"
#include "datastore/NameCollation.h"
#include "datastore/ProjectStatements.h"

namespace vellumark {

namespace {

constexpr const char* kSetHelp =
    "OPTION=VALUE: ProjectName or one of the project options below, with on or off or a text";

// The options below the help of project add and project set: name, values, what it does and a
// new project's value.
std::string OptionsHelp() {
    // On/off options show "on" or "off". Text options show their new-project text, or the word
    // "empty" when that text starts with the terminating character. Each option gives one line
    // such as "  NAME=on|off: help [off]".
    std::string help = "Project options (a new project's value in brackets):\n";
    for (const ProjectOption& o : ProjectOptions()) {
        const bool onOff = o.kind == OptionKind::OnOff;
        const std::string fresh = onOff        ? (o.newOn ? "on" : "off")
                                  : *o.newText ? o.newText
                                               : "empty";
        help += "  " + std::string(o.name) + (onOff ? "=on|off: " : "=TEXT: ") + o.help + " [" +
                fresh + "]\n";
    }
    return help;
}

// Letter case is ignored, so "YES" and "1" both give true. On unrecognised text, `value` is left
// unchanged and the result is false.
bool ParseOnOff(const std::string& text, bool& value) {
    const std::string t = ToLowerAscii(text);
    if (t == "on" || t == "true" || t == "yes" || t == "1")
        value = true;
    else if (t == "off" || t == "false" || t == "no" || t == "0")
        value = false;
    else
        return false;
    return true;
}

// Applies "OPTION=VALUE" settings; on a bad one prints why and returns false.
bool ApplySettings(const std::vector<std::string>& settings, ProjectSettings& p) {
    for (const std::string& setting : settings) {
        // The split is at the first '=', so a value may itself contain '=': "Title=a=b" sets Title
        // to "a=b". Only the option name is trimmed; the value is kept exactly as typed.
        const std::size_t eq = setting.find('=');
        if (eq == std::string::npos) {
            PrintError("--set needs OPTION=VALUE, not '" + setting + "'");
            return false;
        }
        const std::string option = Trim(setting.substr(0, eq));
        const std::string value = setting.substr(eq + 1);
        // ProjectName is matched, ignoring case, before the option table is consulted, so it needs
        // no table entry.
        if (EqualsIgnoreCase(option, "ProjectName")) {
            p.ProjectName = value;
            continue;
        }
        const ProjectOption* o = FindProjectOption(option);
        if (!o) {
            PrintError("unknown project option '" + option + "'");
            return false;
        }
        // Colour options are checked by IsPageColour. The length limit counts bytes, because it
        // uses value.size().
        if (o->colour && !IsPageColour(value)) {
            PrintError(std::string(o->name) +
                       " takes an HTML colour: a name such as navy or a value such as #8888DD, "
                       "not '" +
                       value + "'");
            return false;
        }
        if (o->maxLength > 0 && value.size() > static_cast<std::size_t>(o->maxLength)) {
            PrintError(std::string(o->name) + " takes at most " + std::to_string(o->maxLength) +
                       " characters");
            return false;
        }
        // The option's member pointer selects the field: `text` for text options and `flag` for
        // on/off ones.
        if (o->kind != OptionKind::OnOff) {
            p.*o->text = value;
        } else if (!ParseOnOff(value, p.*o->flag)) {
            PrintError(std::string(o->name) + " takes on or off, not '" + value + "'");
            return false;
        }
    }
    // Checked after every setting has been applied, so "ProjectName=" is refused even when it
    // comes last. A bad setting returns at once, leaving the earlier ones applied to `p` in memory
    // only.
    if (p.ProjectName.empty()) {
        PrintError("a project needs a name");
        return false;
    }
    return true;
}

// Loads the project named `name` into `p`; prints why not and sets the exit status.
bool FindProject(CliState& state, const std::string& name, ProjectSettings& p) {
    // The name as given replaces the one that was loaded. ProjectSet later compares the edited
    // name against this one.
    if (LoadProjectByName(*state.ctx, name, p) > 0) {
        p.ProjectName = name;
        return true;
    }
    PrintNoProject(name);
    state.exitStatus = kExitJobErrors;
    return false;
}

bool ProjectExists(AppContext& ctx, const std::string& name) {
    ProjectSettings ignored;
    return LoadProjectByName(ctx, name, ignored) > 0;
}

// Prints the id and name first, then every text option, then every on/off option, each as
// NAME=value.
void ShowProject(const ProjectSettings& p) {
    std::cout << "ProjectID=" << p.ProjectID << "\n";
    std::cout << "ProjectName=" << p.ProjectName << "\n";
    for (const ProjectOption& o : ProjectOptions())
        if (o.kind != OptionKind::OnOff) std::cout << o.name << "=" << p.*o.text << "\n";
    for (const ProjectOption& o : ProjectOptions())
        if (o.kind == OptionKind::OnOff)
            std::cout << o.name << "=" << (p.*o.flag ? "on" : "off") << "\n";
}

// The project's databases in name order, one a line: `prefix`NAME, the connection id and its
// server.
// With `sayEmpty`, a project without databases gets a line (on standard error) saying what
// adds one.
void ShowDatabases(AppContext& ctx, const ProjectSettings& project, const char* prefix,
                   bool sayEmpty) {
    // Maps connection ids to server names. A database whose connection id is not in the map shows
    // "(no such connection)".
    std::map<int, std::string> servers;
    for (const IdAndName& c : ListConnectionServers(ctx)) servers[c.id] = c.name;
    const std::vector<IdAndName> databases = ListProjectDatabases(ctx, project.ProjectID);
    if (databases.empty() && sayEmpty)
        PrintNote("project '" + project.ProjectName + "' has no databases yet; add one with: " +
                  DatabaseAddCommand(project.ProjectName));
    for (const IdAndName& d : databases) {
        // Each database's connection is read with its own call.
        const int connection = ReadDatabaseConnectionID(ctx, d.id);
        auto server = servers.find(connection);
        std::cout << prefix << d.name << "\tconnection " << connection << "\t"
                  << (server == servers.end() ? std::string("(no such connection)")
                                              : server->second)
                  << "\n";
    }
}

// The ids of the project's databases named `name` (letter case ignored, as SQL Server does),
// on connection `connectionId` when it is not 0.
std::vector<int> FindDatabases(AppContext& ctx, int projectId, const std::string& name,
                               int connectionId) {
    // A `connectionId` of 0 matches a database on any connection, so several ids may come back.
    std::vector<int> found;
    for (const IdAndName& d : ListProjectDatabases(ctx, projectId))
        if (EqualsIgnoreCase(d.name, name) &&
            (connectionId == 0 || ReadDatabaseConnectionID(ctx, d.id) == connectionId))
            found.push_back(d.id);
    return found;
}

// The default answer is no: end of input, an empty line or any other text gives false. Only "y" or
// "yes" (case and surrounding blanks ignored) confirms.
bool Confirm(const std::string& question) {
    std::cerr << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    const std::string a = ToLowerAscii(Trim(answer));
    return a == "y" || a == "yes";
}

// A single instance is bound by every project subcommand. Each callback reads the fields its own
// options fill.
struct ProjectArgs {
    std::string name;
    std::vector<std::string> settings;
    bool yes = false;
};

// The settings are applied twice. The first pass, on a scratch object, validates them before
// anything is written. The project is then created under `args.name`, reloaded, and the settings
// applied again to the stored record and saved. With a ProjectName setting, the rename happens in
// that second step.
void ProjectAdd(CliState& state, const ProjectArgs& args) {
    state.prepare();
    AppContext& ctx = *state.ctx;
    if (!RequireDataStore(ctx)) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    // Every setting is checked before anything is written: a bad one leaves no project.
    ProjectSettings checked;
    checked.ProjectName = args.name;
    if (!ApplySettings(args.settings, checked)) {
        state.exitStatus = kExitUsage;
        return;
    }
    // Both the name given and the name after the settings are checked. "project add A --set
    // ProjectName=B" fails if either A or B exists.
    for (const std::string& name : {args.name, checked.ProjectName}) {
        if (!ProjectExists(ctx, name)) continue;
        PrintError("a project named '" + name + "' already exists");
        state.exitStatus = kExitJobErrors;
        return;
    }
    for (const std::string& name : {args.name, checked.ProjectName}) {
        // NameCollides gives its own verdict; nothing is printed here, and only the exit status is
        // set.
        if (!NameCollides(ctx, name)) continue;
        state.exitStatus = kExitJobErrors;
        return;
    }
    const int id = CreateProjectWithDefaults(ctx, args.name);
    if (id <= 0) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    if (!args.settings.empty()) {
        ProjectSettings p;
        if (LoadProjectByName(ctx, args.name, p) <= 0) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        // The name as given replaces the loaded one, so a ProjectName setting in the reapplied
        // list is the one that renames.
        p.ProjectName = args.name;
        if (!ApplySettings(args.settings, p) || !SaveProjectSettings(ctx, p)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
    }
    // Prints the new project's id.
    std::cout << id << "\n";
}

void ProjectList(CliState& state) {
    state.prepare();
    if (!RequireDataStore(*state.ctx, /*writes=*/false)) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    bool opened = false;
    // `opened` separates a DataStore that could not be read (an error status) from one with no
    // projects (a note and success).
    const std::vector<std::string> names = ListProjectNames(*state.ctx, &opened);
    for (const std::string& name : names) std::cout << name << "\n";
    if (!opened) state.exitStatus = kExitJobErrors;
    if (opened && names.empty())
        PrintNote("there are no projects yet; add one with: vellumark project add NAME");
}

void ProjectShow(CliState& state, const ProjectArgs& args) {
    state.prepare();
    if (!RequireDataStore(*state.ctx, /*writes=*/false)) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    ProjectSettings p;
    if (!FindProject(state, args.name, p)) return;
    ShowProject(p);
    // The show output lists databases with a "Database=" prefix and adds no note when there are
    // none.
    ShowDatabases(*state.ctx, p, "Database=", /*sayEmpty=*/false);
}

void ProjectSet(CliState& state, const ProjectArgs& args) {
    state.prepare();
    AppContext& ctx = *state.ctx;
    if (!RequireDataStore(ctx)) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    ProjectSettings p;
    if (!FindProject(state, args.name, p)) return;
    if (!ApplySettings(args.settings, p)) {
        state.exitStatus = kExitUsage;
        return;
    }
    // When the new name compares equal to the current one under CompareNames, the existence check
    // is skipped, so the project does not find itself.
    if (CompareNames(p.ProjectName, args.name) != 0 && ProjectExists(ctx, p.ProjectName)) {
        PrintError("a project named '" + p.ProjectName + "' already exists");
        state.exitStatus = kExitJobErrors;
        return;
    }
    // Uses exact byte comparison, and passes the current name along with the new one to
    // NameCollides.
    if (p.ProjectName != args.name && NameCollides(ctx, p.ProjectName, args.name)) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    if (!SaveProjectSettings(ctx, p)) state.exitStatus = kExitJobErrors;
}

void ProjectRemove(CliState& state, const ProjectArgs& args) {
    state.prepare();
    AppContext& ctx = *state.ctx;
    if (!RequireDataStore(ctx)) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    ProjectSettings p;
    if (!FindProject(state, args.name, p)) return;
    // --yes skips the question. A refusal or end of input removes nothing and ends with
    // kExitJobErrors.
    if (!args.yes && !Confirm(kConfirmDeleteProject)) {
        PrintError("nothing was removed");
        state.exitStatus = kExitJobErrors;
        return;
    }
    // DeleteProject runs with this project set as ctx.CurrentProject.
    ctx.CurrentProject = p;
    DeleteResult result = DeleteProject(ctx, p.ProjectID);
    // The command fails when the delete did not run or when any of its statements failed.
    if (!result.ran || result.failedStatements > 0) state.exitStatus = kExitJobErrors;
}

void AddProjectGroup(CLI::App& app, CliState& state) {
    auto* project = app.add_subcommand("project", "Projects and their documentation options");
    project->require_subcommand(1);
    auto args = std::make_shared<ProjectArgs>();

    auto* add = project->add_subcommand("add", "Add a project with the default options");
    add->add_option("NAME", args->name, "Project name")->required();
    // Each --set takes a single OPTION=VALUE; to give several, repeat --set.
    add->add_option("--set", args->settings, kSetHelp)->allow_extra_args(false);
    // The help of add and set ends with the option list from OptionsHelp.
    add->footer(OptionsHelp());
    add->callback([&state, args] { ProjectAdd(state, *args); });

    auto* list = project->add_subcommand("list", "List the projects by name");
    list->callback([&state] { ProjectList(state); });

    auto* show = project->add_subcommand("show", "Show a project's options");
    show->add_option("NAME", args->name, "Project name")->required();
    show->callback([&state, args] { ProjectShow(state, *args); });

    auto* set = project->add_subcommand("set", "Change a project's options");
    set->add_option("NAME", args->name, "Project name")->required();
    // set needs at least one --set.
    set->add_option("--set", args->settings, kSetHelp)->required()->allow_extra_args(false);
    set->footer(OptionsHelp());
    set->callback([&state, args] { ProjectSet(state, *args); });

    auto* remove = project->add_subcommand(
        "remove", "Remove a project with all its parses and their extracted data");
    remove->add_option("NAME", args->name, "Project name")->required();
    remove->add_flag("--yes", args->yes, "Do not ask first");
    remove->callback([&state, args] { ProjectRemove(state, *args); });
}

// A `connection` of 0 means --connection was not given, which only database remove allows.
struct DatabaseArgs {
    std::string project;
    std::string database;
    int connection = 0;
};

void AddDatabaseGroup(CLI::App& app, CliState& state) {
    auto* database = app.add_subcommand("database", "The databases of a project");
    database->require_subcommand(1);
    auto args = std::make_shared<DatabaseArgs>();
    auto* add = database->add_subcommand("add", "Add a database to a project");
    add->add_option("PROJECT", args->project, "Project name")->required();
    add->add_option("DATABASE", args->database, "Database name on the server")->required();
    add->add_option("--connection", args->connection, "Id of the saved connection that reaches it")
        ->required();
    add->callback([&state, args] {
        // An empty name would reach the server as no database at all: the login's default
        // database would be documented under an empty name.
        if (Trim(args->database).empty()) {
            PrintError("a database needs a name");
            state.exitStatus = kExitUsage;
            return;
        }
        // The name check above runs before prepare, so an empty name fails with kExitUsage without
        // opening the DataStore.
        state.prepare();
        AppContext& ctx = *state.ctx;
        if (!RequireDataStore(ctx)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        ProjectSettings p;
        if (!FindProject(state, args->project, p)) return;
        bool known = false;
        // Scans every saved connection for the given id.
        for (const IdAndName& c : ListConnectionServers(ctx))
            known = known || c.id == args->connection;
        if (!known) {
            PrintError("there is no connection with id " + std::to_string(args->connection));
            state.exitStatus = kExitJobErrors;
            return;
        }
        // Only the same name (case ignored) on the same connection counts as a duplicate. The same
        // name on another connection is allowed.
        if (!FindDatabases(ctx, p.ProjectID, args->database, args->connection).empty()) {
            PrintError("project '" + p.ProjectName + "' already has database '" + args->database +
                       "' on connection " + std::to_string(args->connection) +
                       " (see: vellumark database list \"" + p.ProjectName + "\")");
            state.exitStatus = kExitJobErrors;
            return;
        }
        if (!AddDatabase(ctx, args->database, p.ProjectID, args->connection))
            state.exitStatus = kExitJobErrors;
    });

    auto* list = database->add_subcommand(
        "list", "List a project's databases: name, connection id and server, in name order");
    list->add_option("PROJECT", args->project, "Project name")->required();
    list->callback([&state, args] {
        state.prepare();
        if (!RequireDataStore(*state.ctx, /*writes=*/false)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        ProjectSettings p;
        if (FindProject(state, args->project, p))
            ShowDatabases(*state.ctx, p, "", /*sayEmpty=*/true);
    });

    auto* remove = database->add_subcommand(
        "remove", "Remove a database from a project (the parses already made keep their data)");
    remove->add_option("PROJECT", args->project, "Project name")->required();
    remove->add_option("DATABASE", args->database, "Database name")->required();
    remove->add_option("--connection", args->connection,
                       "Id of its connection, when the project has the name on several");
    remove->callback([&state, args] {
        state.prepare();
        AppContext& ctx = *state.ctx;
        if (!RequireDataStore(ctx)) {
            state.exitStatus = kExitJobErrors;
            return;
        }
        ProjectSettings p;
        if (!FindProject(state, args->project, p)) return;
        const std::vector<int> found =
            FindDatabases(ctx, p.ProjectID, args->database, args->connection);
        // Exactly one match is required. "Sales" on connections 1 and 2, removed without
        // --connection, finds two ids and asks for --connection; no match names the connection
        // only when one was given.
        if (found.size() != 1) {
            PrintError(found.empty()
                           ? "project '" + p.ProjectName + "' has no database named '" +
                                 args->database + "'" +
                                 (args->connection == 0
                                      ? std::string()
                                      : " on connection " + std::to_string(args->connection)) +
                                 " (see: vellumark database list \"" + p.ProjectName + "\")"
                           : "project '" + p.ProjectName + "' has database '" + args->database +
                                 "' on several connections; name one with --connection");
            state.exitStatus = kExitJobErrors;
            return;
        }
        const int id = found.front();
        // Removes by the single matching id, within this project.
        if (!RemoveDatabase(ctx, id, p.ProjectID)) state.exitStatus = kExitJobErrors;
    });
}

}  // namespace

void AddProjectCommands(CLI::App& app, CliState& state) {
    // Registers the project group before the database group.
    AddProjectGroup(app, state);
    AddDatabaseGroup(app, state);
}

}  // namespace vellumark
