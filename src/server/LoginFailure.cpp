#include "server/LoginFailure.h"

namespace vellumark {

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A number the server itself sent. The driver's own messages carry 0 or, with FreeTDS, its
// client numbers (20000 and up, "Adaptive Server is unavailable or does not exist").
bool FromTheServer(const LoginDiagnostic& d) {
    return d.nativeError > 0 && (d.nativeError < 20000 || d.nativeError >= 21000);
}

}  // namespace

LoginFailure ClassifyLoginFailure(const std::vector<LoginDiagnostic>& diagnostics) {
    bool refused = false;
    bool otherAnswer = false;
    bool noAnswer = false;
    for (const LoginDiagnostic& d : diagnostics) {
        // 18456 "Login failed for user", and the other refusals of class 28000 (an untrusted
        // domain, a disabled login, an expired password).
        if (d.nativeError == 18456 || d.sqlState == "28000")
            refused = true;
        else if (FromTheServer(d))
            otherAnswer = true;
        if (StartsWith(d.sqlState, "08") || d.sqlState == "HYT00" || d.sqlState == "HYT01")
            noAnswer = true;
    }
    // The server adds 18456 to a reason of its own (4060, a database the login cannot open):
    // then that reason is the failure, and whatever the driver adds about the connection
    // afterwards does not make the server unreachable.
    if (otherAnswer) return LoginFailure::Other;
    if (refused) return LoginFailure::Refused;
    return noAnswer ? LoginFailure::Unreachable : LoginFailure::Other;
}

std::string LoginFailureReason(LoginFailure failure) {
    switch (failure) {
        case LoginFailure::Refused:
            return "The server was reached but refused the login: check the user name and "
                   "password (or the account of a trusted connection).";
        case LoginFailure::Unreachable:
            return "No server answered: check the server name (server\\instance or "
                   "server,port), that the server is running and that it accepts TCP "
                   "connections from this computer.";
        case LoginFailure::None:
        case LoginFailure::Other:
            break;
    }
    return "";
}

}  // namespace vellumark
