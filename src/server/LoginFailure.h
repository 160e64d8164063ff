#pragma once
// Why a connection to SQL Server did not open, in the two cases a user acts on differently: the
// server answered and refused the login, or no server answered at all. Read from the SQLSTATEs
// and native error numbers the driver gives for the failed open.

#include <string>
#include <vector>

namespace vellumark {

enum class LoginFailure {
    None,         // the connection opened
    Refused,      // the server refused the login (18456, SQLSTATE 28000)
    Unreachable,  // no server answered (SQLSTATE 08001, 08S01, a login time-out)
    Other         // anything else: a database the login cannot open, a driver problem ...
};

// One of the driver's messages for the failed open, as far as the classification needs it.
struct LoginDiagnostic {
    std::string sqlState;
    int nativeError = 0;
};

LoginFailure ClassifyLoginFailure(const std::vector<LoginDiagnostic>& diagnostics);

// One sentence saying what the failure means and what to check; "" for None and Other.
std::string LoginFailureReason(LoginFailure failure);

}  // namespace vellumark
