/*
 * Opens a connection string once, either to report how the open went or to ask the server which
 * version it runs. TestConnection and AskServerConnectionVersion each build their own
 * ServerConnection with 5-second time-outs. Each reads IsOpen, Errors and the server's answer,
 * then calls Close before returning. BuildConnectionTestMessage and SessionEncryptionText turn
 * what TestConnection collected into the result's texts. ConnectionVersionForProductVersion maps
 * the SERVERPROPERTY answer to the version index.
 */
#include "server/ConnectionTest.h"

#include "core/PasswordMask.h"
#include "core/Text.h"
#include "server/ServerConnection.h"

namespace vellumark {

std::string BuildConnectionTestMessage(ConnectionTestResult::Outcome outcome,
                                       const std::string& connectionString,
                                       const std::vector<std::string>& errors, bool customString) {
    // Each reported message becomes one line, indented by two spaces. With no messages this stays
    // empty, and a failure message then shows only the blank lines around it.
    std::string errorTexts;
    for (const std::string& e : errors) errorTexts += "  " + e + kCrLf;

    std::string m =
        std::string("Connection string: ") + kCrLf + MaskPasswords(connectionString) + kCrLf;
    switch (outcome) {
        case ConnectionTestResult::Outcome::Failed:
            m += std::string("Cannot open the SQL Server database due to the following: ") + kCrLf +
                 kCrLf + errorTexts + kCrLf + kCrLf +
                 (customString ? "Please check that the connection string is correct."
                               : "Please check that the database server name, username and "
                                 "password are correct.");
            break;
        case ConnectionTestResult::Outcome::SucceededWithMessages:
            m += std::string(kCrLf) +
                 "Connection test was successful, but these messages were reported:" + kCrLf +
                 kCrLf + errorTexts;
            break;
        case ConnectionTestResult::Outcome::Succeeded:
            m += std::string(kCrLf) + "Connection test totally successful!";
            break;
    }
    return m;
}

std::string SessionEncryptionText(std::optional<bool> encrypted) {
    if (!encrypted) return "Encryption: the server does not say whether the session is encrypted.";
    return *encrypted ? "Encryption: the session is encrypted."
                      : "Encryption: the session is not encrypted.";
}

ConnectionTestResult TestConnection(const std::string& connectionString, bool customString,
                                    const ConnectionEncryption& encryption,
                                    const OdbcSettings& odbc) {
    ServerConnection connection;
    ServerConnection::Options options;
    options.odbc = odbc;
    options.connectTimeoutSeconds = 5;
    options.encryption = encryption;
    connection.Open(connectionString, options);

    ConnectionTestResult result;
    // A connection that opened but reported anything at all counts as a success with messages.
    // Only an open without a single message is a full success.
    if (!connection.IsOpen())
        result.outcome = ConnectionTestResult::Outcome::Failed;
    else if (!connection.Errors().empty())
        result.outcome = ConnectionTestResult::Outcome::SucceededWithMessages;
    else
        result.outcome = ConnectionTestResult::Outcome::Succeeded;
    result.message = BuildConnectionTestMessage(result.outcome, connectionString,
                                                connection.Errors(), customString);
    result.failure = connection.OpenFailure();
    // Encryption is asked only of an open session, so a failed test leaves the encryption field
    // empty.
    if (connection.IsOpen())
        result.encryption = SessionEncryptionText(connection.SessionEncrypted());
    connection.Close();
    return result;
}

int ConnectionVersionForProductVersion(const std::string& productVersion) {
    const std::string text = Trim(productVersion);
    std::size_t digits = 0;
    // At most four leading digits are read, which keeps std::stoi within int range, and the run
    // must end the text or be followed by a dot. For example "9.00.5000.00" gives 9 and index 3,
    // and "10.50.1600.1" gives 10 and index 4. "12345" stops after four digits at a '5' and gives
    // -1, and "v9" has no leading digit and gives -1.
    while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0 || (digits < text.size() && text[digits] != '.')) return -1;
    const int major = std::stoi(text.substr(0, digits));
    if (major >= 10) return 4;  // 2008 and every later release
    switch (major) {
        case 9:
            return 3;
        case 8:
            return 2;
        case 7:
            return 1;
        case 6:
            return 0;
        default:
            return -1;
    }
}

int AskServerConnectionVersion(const std::string& connectionString,
                               std::vector<std::string>& errors,
                               const ConnectionEncryption& encryption, const OdbcSettings& odbc) {
    ServerConnection connection;
    ServerConnection::Options options;
    options.odbc = odbc;
    options.encryption = encryption;
    options.connectTimeoutSeconds = 5;
    options.commandTimeoutSeconds = 5;
    int version = -1;
    if (connection.Open(connectionString, options)) {
        ServerRecordSet rows =
            connection.Execute("SELECT SERVERPROPERTY('ProductVersion') AS ProductVersion");
        if (!rows.AtEnd()) {
            const std::string product = rows.Text("ProductVersion");
            version = ConnectionVersionForProductVersion(product);
            if (version < 0)
                errors.push_back("The server answered product version '" + product +
                                 "', which names no known SQL Server version.");
        }
    }
    // The connection's messages are passed on only when no version was found or the connection is
    // not open. A successful answer therefore returns with `errors` untouched by the connection.
    if (version < 0 || !connection.IsOpen())
        for (const std::string& e : connection.Errors()) errors.push_back(e);
    // A -1 result never comes back with an empty `errors`.
    if (version < 0 && errors.empty())
        errors.push_back("The server did not say which version it is.");
    connection.Close();
    return version;
}

}  // namespace vellumark
