// vellumark connection add | list | test | remove: the saved connections to SQL Server.
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "core/AppContext.h"
#include "core/ConnectionEncryption.h"
#include "core/ErrorReporter.h"
#include "core/PasswordMask.h"
#include "core/Text.h"
#include "datastore/ConnectionSettings.h"
#include "datastore/ProjectStatements.h"
#include "jobs/ConnectionCheck.h"
#include "server/ConnectionString.h"
#include "server/ConnectionTest.h"
#include "server/LoginCheck.h"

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
4 SQL Server 2008 or later. The connection logs in once before it is saved: a login the
server refuses is not saved (exit status 1). Without --version the server is also asked which
version it runs; when it cannot be reached the connection is not added and --version must name
it. With --version a server that cannot be reached now is saved all the same, with a warning.
--no-check saves the connection without logging in.
Encryption (--encrypt): "request" (the default) encrypts whenever the server offers it;
"require" encrypts the whole session or does not connect, and checks the server's
certificate unless --trust-server-certificate is given (VELLUMARK_TLS_CA_FILE names the
authorities to trust, the system's otherwise); "off" never encrypts; "strict" is TDS 8.0,
for Microsoft's ODBC Driver 18.)";

constexpr const char* kVersionNames =
    "0 SQL Server 6.5, 1 SQL Server 7.0, 2 SQL Server 2000, 3 SQL Server 2005, "
    "4 SQL Server 2008 or later";

struct AddOptions {
    std::string server;
    std::string user;
    bool passwordStdin = false;
    bool trusted = false;
    int version = -1;  // -1: ask the server
    std::string connectionString;
    bool connectionStringStdin = false;
    std::string encrypt = "request";
    bool trustServerCertificate = false;
    bool noCheck = false;  // save without logging in
};

// Strips every trailing CR and LF, so a password piped from a file with Windows line ends,
// "secret\r" after getline, becomes "secret". Spaces and tabs are kept because they may belong to
// the password.
std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The first line of standard input; typed at a terminal, it is asked for and not echoed.
std::string ReadPasswordLine() {
    // Echo is turned off only when standard input is a terminal. Piped input gets no prompt, so a
    // script's standard error stays quiet.
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    // When tcgetattr fails, no prompt is printed and echo stays on. The prompt goes to standard
    // error, so standard output keeps only the new id.
    if (terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        // Only ECHO is cleared and canonical mode stays on, so getline still returns at Enter.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        std::cerr << "Password: " << std::flush;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // Only the first line is taken. Input that ends at once gives an empty password, which is not
    // refused here.
    std::getline(std::cin, line);
    // Echo is restored before anything else is printed. The newline stands in for the Enter key,
    // which the terminal did not echo.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << "\n";
    }
    return WithoutLineEnd(line);
}

// The program's CR LF messages as terminal lines.
std::string TerminalText(const std::string& message) {
    // CR LF pairs become LF and a final newline is added when missing, so "a\r\nb" prints as
    // "a\nb\n". A lone CR is left as it is.
    std::string out = ReplaceAll(message, "\r\n", "\n");
    if (out.empty() || out.back() != '\n') out += '\n';
    return out;
}

// True when a saved connection has this id; prints why not and sets the exit status otherwise.
bool ConnectionExists(CliState& state, int id) {
    bool opened = false;
    // The flag tells whether the DataStore's list could be read at all. When it could not, the
    // status becomes 1 without a line from this function.
    const std::vector<IdAndName> all = ListConnections(*state.ctx, &opened);
    if (!opened) {
        state.exitStatus = kExitJobErrors;
        return false;
    }
    // A linear scan over every saved connection. The id is compared as given, so 0 or a negative
    // id simply matches nothing and prints the error.
    for (const IdAndName& c : all)
        if (c.id == id) return true;
    PrintError("there is no connection with id " + std::to_string(id));
    state.exitStatus = kExitJobErrors;
    return false;
}

// Neither branch shows a password: a connection string goes through MaskPasswords, and a SQL login
// shows only its name.
std::string LoginDescription(const ConnectionRow& c) {
    if (c.UseConnectionString) return "connection string " + MaskPasswords(c.ConnectionString);
    if (c.UseTrustedConnection) return "trusted connection";
    return "SQL login '" + c.DatabaseUserName + "'";
}

// What a connection to be added lacks before anything is read or written; "" when nothing.
std::string MissingLogin(const AddOptions& o, bool passwordFromEnvironment) {
    if (o.passwordStdin && o.connectionStringStdin)
        return "--password-stdin and --connection-string-stdin both read standard input; use one "
               "of them";
    // A string that MaskPasswords would change holds a password. Such a string is refused, so a
    // password never comes from the command line.
    if (!o.connectionString.empty() && MaskPasswords(o.connectionString) != o.connectionString)
        return "the connection string holds a password; pass it on standard input with "
               "--connection-string-stdin";
    // A connection string (given or read) or --trusted needs no --user. A --user given together
    // with --trusted is allowed here and is cleared later in RunAdd.
    if (!o.connectionString.empty() || o.connectionStringStdin || o.trusted) return "";
    if (o.user.empty())
        return "connection add needs a login: --user NAME with a password, --trusted, or a "
               "connection string (--connection-string or --connection-string-stdin)";
    // Only whether VELLUMARK_PASSWORD is set is passed in, so a set but empty variable counts as a
    // password.
    if (!o.passwordStdin && !passwordFromEnvironment)
        return "no password for --user " + o.user +
               ": give it with --password-stdin or in VELLUMARK_PASSWORD";
    return "";
}

// Logs in once before the connection is saved, and takes the server's version when none was
// named. False, with one line saying why, when nothing is to be saved: the server refused the
// login, or it could not be asked its version and none was named. A server that does not answer
// while the version is named is saved all the same (it may be down for now), with a warning.
bool CheckBeforeSaving(AppContext& ctx, const AddOptions& o, ConnectionRow& row,
                       const ConnectionEncryption& encryption) {
    // With no version named (-1), the login is tried as version 2, "SQL Server 2000" in
    // kVersionNames. The row keeps -1 until the server answers.
    SetServerVersion(ctx, row.fk_ConnectionVersionID < 0 ? 2 : row.fk_ConnectionVersionID);
    // A stored connection string is used as it is. Otherwise the string is built from the row's
    // server, user and password, with an empty second argument.
    const std::string connectionString =
        row.UseConnectionString
            ? row.ConnectionString
            : BuildConnectionString(ctx, row.DatabaseServer, "", row.DatabaseUserName,
                                    row.DatabasePassword, row.UseTrustedConnection);
    const LoginCheck check = CheckLogin(connectionString, encryption, ctx.Odbc);
    // The reason is the first driver error without its prefix, or "no answer" when the check gave
    // no error text.
    const std::string reason =
        check.errors.empty() ? std::string("no answer") : WithoutDriverPrefix(check.errors.front());
    // Both a refused login and an unavailable database end with nothing saved, whether or not
    // --version was given.
    switch (check.failure) {
        case ConnectionFailure::LoginRefused:
        case ConnectionFailure::DatabaseUnavailable:
            PrintError(o.server + " refused the login: " + reason +
                       " Nothing was saved; check the login and password (--no-check saves the "
                       "connection without logging in)");
            return false;
        case ConnectionFailure::None:
            // A named version is kept even when the server reports another. The check does not
            // compare them, while connection test does.
            if (row.fk_ConnectionVersionID >= 0) return true;
            // A version the server gives (0 or above) becomes the row's. A negative value means it
            // gave none, which ends the command.
            if (check.connectionVersion >= 0) {
                row.fk_ConnectionVersionID = check.connectionVersion;
                return true;
            }
            PrintError(o.server + " did not say which SQL Server version it runs (" + reason +
                       "); name it with --version (" + kVersionNames + ")");
            return false;
        // Every other failure kind falls through to the reachability handling below.
        default:
            break;
    }
    // Nothing answered at that address, or the connection failed before the login (the driver,
    // the encryption setting).
    const std::string notConnected =
        (check.failure == ConnectionFailure::Unreachable ? "cannot reach " : "cannot connect to ") +
        o.server;
    // Without a named version, an unreachable server leaves the version unknown, so nothing is
    // saved.
    if (row.fk_ConnectionVersionID < 0) {
        PrintError(notConnected + " to ask which SQL Server version it runs (" + reason +
                   "); name it with --version (" + kVersionNames + ")");
        return false;
    }
    // The warning goes to standard error through PrintNote, and the function returns true. The new
    // id then still prints alone on standard output, with exit status 0.
    PrintNote("warning: " + notConnected + " (" + reason +
              "); the connection is saved without a check of its login");
    return true;
}

void RunAdd(CliState& state, const AddOptions& o) {
    // The variable is read once. Its presence decides MissingLogin, and its value becomes the
    // password below only when --password-stdin is not given.
    const char* environmentPassword = std::getenv("VELLUMARK_PASSWORD");
    if (const std::string missing = MissingLogin(o, environmentPassword != nullptr);
        !missing.empty()) {
        PrintError(missing);
        state.exitStatus = kExitUsage;
        return;
    }
    // The version is otherwise learned by logging in, so --no-check without --version is a usage
    // error (status 2). It is caught before anything is prepared or read.
    if (o.noCheck && o.version < 0) {
        PrintError(std::string("with --no-check the server is not asked its version; name it "
                               "with --version (") +
                   kVersionNames + ")");
        state.exitStatus = kExitUsage;
        return;
    }
    // prepare runs only after the usage checks pass, so a bad command line never touches the
    // program folder or the DataStore.
    state.prepare();
    AppContext& ctx = *state.ctx;
    if (!RequireDataStore(ctx)) {
        state.exitStatus = kExitJobErrors;
        return;
    }

    ConnectionRow row;
    row.DatabaseServer = o.server;
    row.DatabaseUserName = o.user;
    // --password-stdin takes precedence over VELLUMARK_PASSWORD when both are present.
    if (o.passwordStdin)
        row.DatabasePassword = ReadPasswordLine();
    else if (environmentPassword)
        row.DatabasePassword = environmentPassword;
    row.ConnectionString = o.connectionString;
    // All of standard input is read and trimmed, so the string may span lines. MissingLogin has
    // already refused a second reader of standard input.
    if (o.connectionStringStdin) {
        std::string all((std::istreambuf_iterator<char>(std::cin)),
                        std::istreambuf_iterator<char>());
        row.ConnectionString = Trim(all);
        if (row.ConnectionString.empty()) {
            PrintError("--connection-string-stdin read no connection string");
            state.exitStatus = kExitUsage;
            return;
        }
    }
    // The connection string is used only when it is non-empty, so --connection-string "" counts as
    // no string at all.
    row.UseConnectionString = !row.ConnectionString.empty();
    row.UseTrustedConnection = o.trusted;
    // A trusted login keeps no user name or password, even when --user or a password was supplied.
    if (o.trusted) {
        row.DatabaseUserName.clear();
        row.DatabasePassword.clear();
    }

    ConnectionEncryption encryption;
    // An encryption word that ParseEncryptionMode does not accept falls back to Request rather
    // than failing.
    encryption.mode = ParseEncryptionMode(o.encrypt).value_or(EncryptionMode::Request);
    encryption.trustServerCertificate = o.trustServerCertificate;

    // -1 is passed on as is. CheckBeforeSaving may replace it with the server's answer, and with
    // --no-check it cannot be -1 here.
    row.fk_ConnectionVersionID = o.version;
    if (!o.noCheck && !CheckBeforeSaving(ctx, o, row, encryption)) {
        state.exitStatus = kExitJobErrors;
        return;
    }

    const int id = AddConnection(ctx, row);
    // The encryption setting is stored under the new id after the row itself, so it can only be
    // saved once AddConnection has returned an id above 0.
    if (id <= 0 || !SaveConnectionEncryption(ctx, id, encryption)) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    // Only the id goes to standard output, so a script can capture it directly.
    std::cout << id << "\n";
}

// The DataStore is opened for reading only, so a DataStore written by a newer build is still
// listed, after RequireDataStore's note.
void RunList(CliState& state) {
    state.prepare();
    AppContext& ctx = *state.ctx;
    if (!RequireDataStore(ctx, /*writes=*/false)) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    // Maps version ids to names. An id with no name prints as "version N", so the row is still
    // listed.
    std::map<int, std::string> versions;
    for (const IdAndName& v : ListConnectionVersions(ctx)) versions[v.id] = v.name;
    bool opened = false;
    const std::vector<IdAndName> connections = ListConnections(ctx, &opened);
    // The note appears only when the list was read and is empty. A list that could not be read
    // gives no note and exit status 1 at the end.
    if (opened && connections.empty())
        PrintNote(
            "there are no saved connections yet; add one with: vellumark connection add "
            "--server NAME --user LOGIN --password-stdin (or --trusted)");
    for (const IdAndName& listed : connections) {
        // Each listed connection is read again in full for its server, version, login and
        // encryption.
        const ConnectionRow c = ReadConnection(ctx, listed.id);
        auto v = versions.find(c.fk_ConnectionVersionID);
        const std::string version =
            v != versions.end() ? v->second : "version " + std::to_string(c.fk_ConnectionVersionID);
        // One tab-separated line per connection: id, server, version, login description and
        // encryption.
        std::cout << c.ConnectionID << "\t" << c.DatabaseServer << "\t" << version << "\t"
                  << LoginDescription(c) << "\t"
                  << DescribeEncryption(ReadConnectionEncryption(ctx, c.ConnectionID)) << "\n";
    }
    if (!opened) state.exitStatus = kExitJobErrors;
}

void RunTest(CliState& state, int id) {
    state.prepare();
    AppContext& ctx = *state.ctx;
    if (!RequireDataStore(ctx)) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    if (!ConnectionExists(state, id)) return;
    const ConnectionRow c = ReadConnection(ctx, id);
    // The saved version is applied to the context before the string is built and the check runs,
    // since both take the context.
    SetServerVersion(ctx, c.fk_ConnectionVersionID);
    const std::string connectionString =
        c.UseConnectionString ? c.ConnectionString
                              : BuildConnectionString(ctx, c.DatabaseServer, "", c.DatabaseUserName,
                                                      c.DatabasePassword, c.UseTrustedConnection);
    // The flag tells whether the string is the stored one. The encryption used is the one saved
    // for this id, not the default.
    const jobs::ConnectionCheck check = jobs::CheckConnection(
        ctx, connectionString, c.UseConnectionString, ReadConnectionEncryption(ctx, id));
    const ConnectionTestResult& result = check.test;
    // Only a Failed outcome goes to standard error with status 1. Every other outcome prints on
    // standard output with status 0.
    if (result.outcome == ConnectionTestResult::Outcome::Failed) {
        std::cerr << TerminalText(result.message);
        state.exitStatus = kExitJobErrors;
        return;
    }
    std::cout << TerminalText(result.message);
    if (!result.encryption.empty()) std::cout << result.encryption << "\n";
    // The connection still works as saved; the note says what its version costs.
    const std::string note = jobs::VersionMismatchNote(
        check.serverVersion, c.fk_ConnectionVersionID, "the connection is saved as");
    if (!note.empty()) std::cout << note << " Edit Connections in the window changes it.\n";
}

void RunRemove(CliState& state, int id, bool yes) {
    state.prepare();
    AppContext& ctx = *state.ctx;
    if (!RequireDataStore(ctx)) {
        state.exitStatus = kExitJobErrors;
        return;
    }
    if (!ConnectionExists(state, id)) return;

    // A connection that any project database uses is refused before the question, even with --yes.
    // The message lists each database and its project.
    const std::vector<ConnectionUse> users = ConnectionUsers(ctx, id);
    if (!users.empty()) {
        // The message uses CR LF line ends, and TerminalText turns them into terminal lines.
        std::string message = std::string(
                                  "This connection cannot be deleted because it is in use by "
                                  "these project connections: ") +
                              kCrLf + kCrLf;
        for (const ConnectionUse& u : users)
            message +=
                "  Database '" + u.DatabaseName + "' in project '" + u.ProjectName + "'" + kCrLf;
        message += std::string(kCrLf) +
                   "You will need to delete these projects before the connection can be deleted.";
        std::cerr << TerminalText(message);
        state.exitStatus = kExitJobErrors;
        return;
    }

    // Any answer other than y or yes (trimmed, any case) keeps the connection and gives status 1.
    // So does an empty line or no input at all.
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
    if (!DeleteConnection(ctx, id)) state.exitStatus = kExitJobErrors;
}

}  // namespace

// Each sub-command's values live in shared_ptr storage that its callback captures, so they outlive
// this function. The state is captured by reference and must outlive the parse.
void AddConnectionCommands(CLI::App& app, CliState& state) {
    auto* group = app.add_subcommand("connection", "Saved connections to SQL Server");
    // Exactly one sub-command is required, so a bare "connection" is a usage error.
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
    // default_str("") keeps -1 out of the help text. Range(0, 4) rejects any other id given on the
    // command line.
    addCmd
        ->add_option("--version", add->version,
                     "Server version id, 0 to 4 (default: asked of the server)")
        ->default_str("")
        ->check(CLI::Range(0, 4));
    auto* cs = addCmd->add_option("--connection-string", add->connectionString,
                                  "Use this connection string instead (no password in it)");
    // excludes makes giving both --connection-string and --connection-string-stdin a parse error.
    addCmd
        ->add_flag("--connection-string-stdin", add->connectionStringStdin,
                   "Read the connection string to use from standard input")
        ->excludes(cs);
    addCmd
        ->add_option("--encrypt", add->encrypt,
                     "Encryption: off, request (default), require or strict")
        ->check(CLI::IsMember({"off", "request", "require", "strict"}, CLI::ignore_case));
    addCmd->add_flag("--trust-server-certificate", add->trustServerCertificate,
                     "Accept the server's certificate without checking it");
    addCmd->add_flag("--no-check", add->noCheck,
                     "Save the connection without logging in first (needs --version)");
    addCmd->footer(kAddHelp);
    addCmd->callback([&state, add] { RunAdd(state, *add); });

    group
        ->add_subcommand("list",
                         "List the saved connections (id, server, version, login, encryption)")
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
