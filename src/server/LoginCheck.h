#pragma once
// The check of a connection before it is saved: does the server accept the login, and which
// version does it run. A refused login is told apart from a server that did not answer.

#include <string>
#include <vector>

#include "core/ConnectionEncryption.h"
#include "core/OdbcSettings.h"
#include "server/ConnectionFailure.h"

namespace vellumark {

struct LoginCheck {
    ConnectionFailure failure = ConnectionFailure::None;  // None: the login was accepted
    // The connection version index the server's product version names (0 SQL Server 6.5 ...
    // 4 2008 or later); -1 when the login failed or the server did not say.
    int connectionVersion = -1;
    // What the driver reported (passwords masked), for the reason shown.
    std::vector<std::string> errors;
};

// Logs in with `connectionString` (5-second time-outs), asks the product version and lets the
// connection go.
LoginCheck CheckLogin(const std::string& connectionString, const ConnectionEncryption& encryption,
                      const OdbcSettings& odbc);

}  // namespace vellumark
