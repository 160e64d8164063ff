/*
 * Sorts the driver's messages for a failed SQL Server open into failure kinds and keeps the one
 * that explains most. Each message is classified alone by SQLSTATE and native error.
 * ClassifyOpenFailure keeps the highest kind in enum order and the index of its message, and
 * ConnectionFailureReason gives advice for two of the kinds.
 */
#include "server/ConnectionFailure.h"

namespace vellumark {

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool FromTheServer(long nativeError) {
    // E.g. 18456 and 21000 count as the server's; 0 and 20002 do not.
    return nativeError > 0 && (nativeError < 20000 || nativeError >= 21000);
}

}  // namespace

ConnectionFailure ClassifyConnectionMessage(const OpenDiagnostic& m) {
    // Informational messages (class 01: "Changed database context") and success explain nothing.
    if (StartsWith(m.sqlState, "01") || StartsWith(m.sqlState, "00"))
        return ConnectionFailure::None;
    // The exact numbers come first because 4060 and 18456 are server numbers that FromTheServer
    // would otherwise turn into ServerReason.
    switch (m.nativeError) {
        case 4060:  // Cannot open database "x" requested by the login.
        case 4064:  // Cannot open user default database.
            return ConnectionFailure::DatabaseUnavailable;
        case 18452:  // the login is from an untrusted domain
        case 18456:  // Login failed for user 'x'.
            return ConnectionFailure::LoginRefused;
        default:
            break;
    }
    // The other refusals of class 28000 (a disabled login, an expired password).
    if (m.sqlState == "28000") return ConnectionFailure::LoginRefused;
    if (FromTheServer(m.nativeError)) return ConnectionFailure::ServerReason;
    // Link failures count only when the number is the driver's own; a server number on the same
    // message has already returned ServerReason.
    if (StartsWith(m.sqlState, "08") || StartsWith(m.sqlState, "HYT"))
        return ConnectionFailure::Unreachable;
    return ConnectionFailure::Other;
}

OpenFailureFinding ClassifyOpenFailure(const std::vector<OpenDiagnostic>& messages) {
    OpenFailureFinding out;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const ConnectionFailure kind = ClassifyConnectionMessage(messages[i]);
        // Only a strictly higher kind replaces the first message, so [4060, 18456] gives
        // DatabaseUnavailable with telling 0.
        if (out.telling < 0 || static_cast<int>(kind) > static_cast<int>(out.failure)) {
            out.failure = kind;
            out.telling = static_cast<int>(i);
        }
    }
    // Messages that all classify as None still mean a failure, so the finding becomes Other and
    // telling stays 0.
    if (!messages.empty() && out.failure == ConnectionFailure::None)
        out.failure = ConnectionFailure::Other;
    return out;
}

std::string ConnectionFailureReason(ConnectionFailure failure) {
    switch (failure) {
        case ConnectionFailure::LoginRefused:
            return "The server was reached but refused the login: check the user name and "
                   "password (or the account of a trusted connection).";
        case ConnectionFailure::Unreachable:
            return "No server answered: check the server name (server\\instance or "
                   "server,port), that the server is running and that it accepts TCP "
                   "connections from this computer.";
        case ConnectionFailure::None:
        case ConnectionFailure::Other:
        case ConnectionFailure::ServerReason:
        case ConnectionFailure::DatabaseUnavailable:
            break;
    }
    return "";
}

}  // namespace vellumark
