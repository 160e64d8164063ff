/*
 * Logs in once with 5-second time-outs. It reports either why the open failed, with the driver's
 * messages, or the version index read from SERVERPROPERTY('ProductVersion').
 */
#include "server/LoginCheck.h"

#include <utility>

#include "server/ConnectionTest.h"
#include "server/ServerConnection.h"

namespace vellumark {

LoginCheck CheckLogin(const std::string& connectionString, const ConnectionEncryption& encryption,
                      const OdbcSettings& odbc) {
    ServerConnection connection;
    ServerConnection::Options options;
    options.odbc = odbc;
    options.encryption = encryption;
    options.connectTimeoutSeconds = 5;
    options.commandTimeoutSeconds = 5;
    LoginCheck check;
    if (!connection.Open(connectionString, options)) {
        check.failure = connection.OpenFailure();
        check.errors = connection.Errors();
        // The message that tells the failure best goes first.
        const std::string telling = connection.OpenFailureMessage();
        // Every later entry equal to OpenFailureMessage is swapped to the front. When that message
        // is not among the errors, the order stays as the driver gave it.
        for (std::size_t i = 1; i < check.errors.size(); ++i)
            if (check.errors[i] == telling) std::swap(check.errors[0], check.errors[i]);
        return check;
    }
    ServerRecordSet rows =
        connection.Execute("SELECT SERVERPROPERTY('ProductVersion') AS ProductVersion");
    // An open session that returns no version row keeps failure None and version -1, with the
    // driver's messages as the reason.
    if (!rows.AtEnd())
        check.connectionVersion = ConnectionVersionForProductVersion(rows.Text("ProductVersion"));
    else
        check.errors = connection.Errors();
    connection.Close();
    return check;
}

}  // namespace vellumark
