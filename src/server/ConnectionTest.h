#pragma once
// Test Connection: open a connection string once and say how it went, in the words the
// connection editor shows (the command line prints the same texts).

#include <optional>
#include <string>
#include <vector>

#include "core/ConnectionEncryption.h"
#include "core/OdbcSettings.h"
#include "server/ConnectionFailure.h"

namespace vellumark {

struct ConnectionTestResult {
    enum class Outcome {
        Failed,                 // not open: error icon
        SucceededWithMessages,  // open, but the connection reported messages: warning icon
        Succeeded               // open without a message: no icon
    };
    Outcome outcome = Outcome::Failed;
    std::string message;  // lines end in CR LF; the password shows as "******"
    // Whether the open session was encrypted, as the server reported it ("" when not open).
    std::string encryption;
    // Why it did not open (None when it did).
    ConnectionFailure failure = ConnectionFailure::None;
};

// "Encryption: the session is encrypted." and the like, for a SessionEncrypted() answer.
std::string SessionEncryptionText(std::optional<bool> encrypted);

// The message for an outcome. `connectionString` is shown with its password masked;
// `customString` picks the hint after a failure.
std::string BuildConnectionTestMessage(ConnectionTestResult::Outcome outcome,
                                       const std::string& connectionString,
                                       const std::vector<std::string>& errors, bool customString);

// Opens the string with a 5-second connection time-out, collects what the connection reports
// and lets it go again. Nothing is reported elsewhere: the message says what failed.
// `encryption` is the connection's setting, `odbc` the context's.
ConnectionTestResult TestConnection(const std::string& connectionString, bool customString,
                                    const ConnectionEncryption& encryption = {},
                                    const OdbcSettings& odbc = {});

// The connection version index (0 SQL Server 6.5, 1 7.0, 2 2000, 3 2005, 4 2008 or later) for a
// SERVERPROPERTY('ProductVersion') text such as "9.00.5000.00"; -1 when it names none.
int ConnectionVersionForProductVersion(const std::string& productVersion);

// Opens the string (5-second time-out), asks the server for its product version and returns the
// matching connection version index; -1 when the server could not be reached or did not answer,
// with the reasons (passwords masked) in `errors`.
int AskServerConnectionVersion(const std::string& connectionString,
                               std::vector<std::string>& errors,
                               const ConnectionEncryption& encryption = {},
                               const OdbcSettings& odbc = {});

}  // namespace vellumark
