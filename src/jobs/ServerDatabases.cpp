/*
 * Lists a saved connection's user databases. It reads the connection's row from the DataStore,
 * builds a connection string for that connection's own server version and queries
 * master.dbo.sysdatabases with short timeouts. A failure comes back as a one-line Error in the
 * result instead of being thrown.
 */
#include "jobs/ServerDatabases.h"

#include "datastore/ConnectionSettings.h"
#include "datastore/ProjectStatements.h"
#include "server/ConnectionString.h"
#include "server/ServerConnection.h"

namespace vellumark::jobs {

namespace {

// sysdatabases answers from SQL Server 7.0 to today's releases in the same words; the system
// databases have the ids 1 to 4.
constexpr const char* kUserDatabases =
    "SELECT name FROM master.dbo.sysdatabases WHERE dbid > 4 ORDER BY name";

}  // namespace

ServerDatabases ListServerDatabases(AppContext& ctx, int connectionId) {
    ServerDatabases answer;
    const ConnectionRow row = ReadConnection(ctx, connectionId);
    // An id of 0 or less on the row means no saved connection has that id.
    if (row.ConnectionID <= 0) {
        answer.Error = "there is no connection with id " + std::to_string(connectionId);
        return answer;
    }
    ServerLoginRequest login;
    login.server = row.DatabaseServer;
    login.userName = row.DatabaseUserName;
    login.password = row.DatabasePassword;
    login.trusted = row.UseTrustedConnection;
    login.useConnectionString = row.UseConnectionString;
    login.connectionString = row.ConnectionString;
    // The string follows the connection's own version; the window's flags stay as they are.
    const auto flags = ctx.ServerVersionFlags;
    // SetServerVersion changes the context's flags only long enough to choose the string; the
    // saved flags are restored right after, so the caller's version setting is untouched.
    SetServerVersion(ctx, row.fk_ConnectionVersionID);
    const std::string connectionString = ChooseConnectionString(ctx, login);
    ctx.ServerVersionFlags = flags;

    ServerConnection connection;
    ServerConnection::Options options;
    options.odbc = ctx.Odbc;
    options.encryption = ReadConnectionEncryption(ctx, connectionId);
    options.connectTimeoutSeconds = 5;
    options.commandTimeoutSeconds = 10;
    // Reached becomes true only when both the connection and the query succeed; Reached with no
    // names means a server without user databases.
    if (connection.Open(connectionString, options)) {
        ServerConnection::Answer rows = connection.Ask(kUserDatabases);
        if (rows.fault == ServerConnection::Fault::None) {
            answer.Reached = true;
            for (; !rows.rows.AtEnd(); rows.rows.MoveNext())
                answer.Names.push_back(rows.rows.Text("name"));
        }
    }
    // When the connection recorded no error, a generic line is used, so Error is never empty while
    // Reached is false.
    if (!answer.Reached)
        answer.Error = connection.Errors().empty() ? std::string("the server did not answer")
                                                   : connection.Errors().front();
    // Closed on every path, whether the server was reached or not.
    connection.Close();
    return answer;
}

}  // namespace vellumark::jobs
