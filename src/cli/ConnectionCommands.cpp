// vellumark connection add | list | test | remove: the saved connections to SQL Server.
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cli/CommandLine.h"
#include "core/AppContext.h"
#include "core/Text.h"
#include "datastore/DataStoreClass.h"
#include "server/ConnectionString.h"
#include "server/ConnectionTest.h"
#include "server/PasswordMask.h"

namespace vellumark {

namespace {

constexpr const char* kAddHelp = R"(
Passwords never go on the command line, where other users could read them:
  --password-stdin           read the password from the first line of standard input
                             (at a terminal it is asked for and not echoed)
  VELLUMARK_PASSWORD         otherwise the password comes from this environment variable
  --connection-string STR    a connection string without a password
  --connection-string-stdin  a connection string (which may hold a password) read from
                             standard input
With --trusted the user name and password are not kept. Prints the new connection's id.
Versions: 0 SQL Server 6.5, 1 SQL Server 7.0, 2 SQL Server 2000, 3 SQL Server 2005,
4 SQL Server 2008 or later.)";

struct AddOptions {
    std::string server;
    std::string user;
    bool passwordStdin = false;
    bool trusted = false;
    int version = 2;
    std::string connectionString;
    bool connectionStringStdin = false;
};

// One saved connection, as the list statement returns it.
struct SavedConnection {
    int id = 0;
    std::string server;
    std::string userName;
    std::string password;
    bool trusted = false;
    bool useConnectionString = false;
    std::string connectionString;
    int version = 0;
};

std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The first line of standard input; typed at a terminal, it is asked for and not echoed.
std::string ReadPasswordLine() {
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        std::cerr << "Password: " << std::flush;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << "\n";
    }
    return WithoutLineEnd(line);
}

// The program's CR LF messages as terminal lines.
std::string TerminalText(const std::string& message) {
    std::string out = ReplaceAll(message, "\r\n", "\n");
    if (out.empty() || out.back() != '\n') out += '\n';
    return out;
}

std::vector<SavedConnection> ReadConnections(AppContext& ctx, bool* ok) {
    std::vector<SavedConnection> out;
    DataStoreClass store(ctx);
    RecordSet rows = store.GetRecordSet("SELECT * FROM t_Connections ORDER BY DatabaseServer");
    *ok = rows.IsOpen();
    for (; !rows.AtEnd(); rows.MoveNext()) {
        SavedConnection c;
        c.id = static_cast<int>(rows.Int("ConnectionID"));
        c.server = rows.Text("DatabaseServer");
        c.userName = rows.Text("DatabaseUserName");
        c.password = rows.Text("DatabasePassword");
        c.trusted = rows.Bool("UseTrustedConnection");
        c.useConnectionString = rows.Bool("UseConnectionString");
        c.connectionString = rows.Text("ConnectionString");
        c.version = static_cast<int>(rows.Int("fk_ConnectionVersionID"));
        out.push_back(std::move(c));
    }
    return out;
}

// Reads the connection with `id`; prints why not and sets the exit status when there is none.
std::optional<SavedConnection> FindConnection(CliState& state, int id) {
    bool ok = false;
    auto all = ReadConnections(*state.ctx, &ok);
    if (!ok) {
        state.exitStatus = kExitJobErrors;
        return std::nullopt;
    }
    for (SavedConnection& c : all)
        if (c.id == id) return std::move(c);
    PrintError("there is no connection with id " + std::to_string(id));
    state.exitStatus = kExitJobErrors;
    return std::nullopt;
}

std::string LoginDescription(const SavedConnection& c) {
    if (c.useConnectionString) return "connection string " + MaskPasswords(c.connectionString);
    if (c.trusted) return "trusted connection";
    return "SQL login '" + c.userName + "'";
}

void RunAdd(CliState& state, const AddOptions& o) {
    if (o.passwordStdin && o.connectionStringStdin) {
        PrintError(
            "--password-stdin and --connection-string-stdin both read standard input; "
            "use one of them");
        state.exitStatus = kExitUsage;
        return;
    }
    if (!o.connectionString.empty() && MaskPasswords(o.connectionString) != o.connectionString) {
        PrintError(
            "the connection string holds a password; pass it on standard input with "
            "--connection-string-stdin");
        state.exitStatus = kExitUsage;
        return;
    }
    state.prepare();
    AppContext& ctx = *state.ctx;
    if (!RequireDataStore(ctx)) {
        state.exitStatus = kExitJobErrors;
        return;
    }

    std::string userName = o.user;
    std::string password;
    if (o.passwordStdin) {
        password = ReadPasswordLine();
    } else if (const char* env = std::getenv("VELLUMARK_PASSWORD")) {
        password = env;
    }
    std::string connectionString = o.connectionString;
    if (o.connectionStringStdin) {
        std::string all((std::istreambuf_iterator<char>(std::cin)),
                        std::istreambuf_iterator<char>());
        connectionString = Trim(all);
    }
    const bool useConnectionString = !connectionString.empty();
    if (o.trusted) {
        userName.clear();
        password.clear();
    }

    DataStoreClass store(ctx);
    const Sql insert =
        Sql("INSERT INTO t_Connections ") + "( " + "DatabaseServer, " + "DatabaseUserName, " +
        "DatabasePassword, " + "fk_ConnectionVersionID, " + "UseTrustedConnection, " +
        "UseConnectionString, " + "ConnectionString " + ") " + "VALUES " + "( " + Str(o.server) +
        ", " + Str(userName) + ", " + Secret(password) + ", " + Num(o.version) + ", " +
        Bool(o.trusted, BoolForm::OneZero) + ", " + Bool(useConnectionString, BoolForm::OneZero) +
        ", " + Secret(connectionString, MaskPasswords(connectionString)) + " " + ") ";
    std::int32_t id = store.ExecuteSQLReturnIdentity(insert);
    if (id == 0) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    std::cout << id << "\n";
}

void RunList(CliState& state) {
    state.prepare();
    AppContext& ctx = *state.ctx;
    if (!RequireDataStore(ctx)) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    std::map<int, std::string> versions;
    {
        DataStoreClass store(ctx);
        RecordSet rows = store.GetRecordSet("SELECT * FROM t_ConnectionVersions");
        for (; !rows.AtEnd(); rows.MoveNext())
            versions[static_cast<int>(rows.Int("ConnectionVersionID"))] =
                rows.Text("ConnectionVersionName") + " " + rows.Text("ConnectionVersionNumber");
    }
    bool ok = false;
    for (const SavedConnection& c : ReadConnections(ctx, &ok)) {
        auto v = versions.find(c.version);
        std::string version =
            v != versions.end() ? v->second : "version " + std::to_string(c.version);
        std::cout << c.id << "\t" << c.server << "\t" << version << "\t" << LoginDescription(c)
                  << "\n";
    }
    if (!ok) state.exitStatus = kExitJobErrors;
}

void RunTest(CliState& state, int id) {
    state.prepare();
    AppContext& ctx = *state.ctx;
    if (!RequireDataStore(ctx)) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    auto c = FindConnection(state, id);
    if (!c) return;
    SetServerVersion(ctx, c->version);
    const std::string connectionString =
        c->useConnectionString
            ? c->connectionString
            : BuildConnectionString(ctx, c->server, "", c->userName, c->password, c->trusted);
    ConnectionTestResult result = TestConnection(connectionString, c->useConnectionString);
    if (result.outcome == ConnectionTestResult::Outcome::Failed) {
        std::cerr << TerminalText(result.message);
        state.exitStatus = kExitJobErrors;
    } else {
        std::cout << TerminalText(result.message);
    }
}

void RunRemove(CliState& state, int id, bool yes) {
    state.prepare();
    AppContext& ctx = *state.ctx;
    if (!RequireDataStore(ctx)) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    if (!FindConnection(state, id)) return;

    DataStoreClass store(ctx);
    RecordSet users = store.GetRecordSet(
        Sql("SELECT t_Databases.DatabaseName, ") + "t_Projects.ProjectName " + "FROM t_Databases " +
        "INNER JOIN t_Projects ON t_Databases.fk_ProjectID = t_Projects.ProjectID " +
        "WHERE t_Databases.fk_ConnectionID = " + Num(id));
    if (!users.IsOpen()) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    if (!users.AtEnd()) {
        std::string message = std::string(
                                  "This connection cannot be deleted because it is in use by "
                                  "these project connections: ") +
                              kCrLf + kCrLf;
        for (; !users.AtEnd(); users.MoveNext())
            message += "  Database '" + users.Text("DatabaseName") + "' in project " + "'" +
                       users.Text("ProjectName") + "'" + kCrLf;
        message += std::string(kCrLf) +
                   "You will need to delete these projects before the connection can be deleted.";
        std::cerr << TerminalText(message);
        state.exitStatus = kExitJobErrors;
        return;
    }
    users.Close();

    if (!yes) {
        std::cerr << "Are you sure you want to remove this database connection? [y/N] "
                  << std::flush;
        std::string answer;
        std::getline(std::cin, answer);
        answer = ToLowerAscii(Trim(answer));
        if (answer != "y" && answer != "yes") {
            std::cerr << "The connection was not removed.\n";
            state.exitStatus = kExitJobErrors;
            return;
        }
    }
    if (!store.ExecuteSQL(Sql("DELETE FROM t_Connections WHERE ConnectionID = ") + Num(id)))
        state.exitStatus = kExitJobErrors;
}

}  // namespace

void AddConnectionCommands(CLI::App& app, CliState& state) {
    auto* group = app.add_subcommand("connection", "Saved connections to SQL Server");
    group->require_subcommand(1);

    auto add = std::make_shared<AddOptions>();
    auto* addCmd = group->add_subcommand("add", "Save a new connection");
    addCmd
        ->add_option("--server", add->server,
                     "Server name or address (server\\instance, server,port)")
        ->required();
    addCmd->add_option("--user", add->user, "SQL Server login name");
    addCmd->add_flag("--password-stdin", add->passwordStdin,
                     "Read the login's password from the first line of standard input");
    addCmd->add_flag("--trusted", add->trusted, "Log in with the current account");
    addCmd->add_option("--version", add->version, "Server version id, 0 to 4 (default 2)")
        ->check(CLI::Range(0, 4));
    auto* cs = addCmd->add_option("--connection-string", add->connectionString,
                                  "Use this connection string instead (no password in it)");
    addCmd
        ->add_flag("--connection-string-stdin", add->connectionStringStdin,
                   "Read the connection string to use from standard input")
        ->excludes(cs);
    addCmd->footer(kAddHelp);
    addCmd->callback([&state, add] { RunAdd(state, *add); });

    group->add_subcommand("list", "List the saved connections (id, server, version, login)")
        ->callback([&state] { RunList(state); });

    auto testId = std::make_shared<int>(0);
    auto* testCmd = group->add_subcommand(
        "test", "Open the connection once and print the outcome; exit status 1 when it fails");
    testCmd->add_option("ID", *testId, "Connection id")->required();
    testCmd->callback([&state, testId] { RunTest(state, *testId); });

    auto removeId = std::make_shared<int>(0);
    auto removeYes = std::make_shared<bool>(false);
    auto* removeCmd =
        group->add_subcommand("remove", "Delete a connection that no database of a project uses");
    removeCmd->add_option("ID", *removeId, "Connection id")->required();
    removeCmd->add_flag("--yes", *removeYes, "Do not ask for confirmation");
    removeCmd->callback([&state, removeId, removeYes] { RunRemove(state, *removeId, *removeYes); });
}

}  // namespace vellumark
