#include "server/ConnectionTest.h"

#include "core/Text.h"
#include "server/PasswordMask.h"
#include "server/ServerConnection.h"

namespace vellumark {

std::string BuildConnectionTestMessage(ConnectionTestResult::Outcome outcome,
                                       const std::string& connectionString,
                                       const std::vector<std::string>& errors, bool customString) {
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
                                    const ConnectionEncryption& encryption) {
    ServerConnection connection;
    ServerConnection::Options options;
    options.connectTimeoutSeconds = 5;
    options.encryption = encryption;
    connection.Open(connectionString, options);

    ConnectionTestResult result;
    if (!connection.IsOpen())
        result.outcome = ConnectionTestResult::Outcome::Failed;
    else if (!connection.Errors().empty())
        result.outcome = ConnectionTestResult::Outcome::SucceededWithMessages;
    else
        result.outcome = ConnectionTestResult::Outcome::Succeeded;
    result.message = BuildConnectionTestMessage(result.outcome, connectionString,
                                                connection.Errors(), customString);
    if (connection.IsOpen())
        result.encryption = SessionEncryptionText(connection.SessionEncrypted());
    connection.Close();
    return result;
}

}  // namespace vellumark
