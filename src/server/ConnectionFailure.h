#pragma once
// Why a connection to SQL Server did not open, told from the driver's SQLSTATEs and the server's
// error numbers for the failed open: the login was refused, the database could not be opened,
// the server gave a reason of its own, or nothing answered at that address. The connection
// editor, the connection test and `connection add` word their answers on it.

#include <string>
#include <vector>

namespace vellumark {

// In order: a later kind explains a failure better than an earlier one.
enum class ConnectionFailure {
    None,                 // nothing the driver said explains a failure
    Other,                // a failure of another kind (the driver, the connection string ...)
    Unreachable,          // 08001, 08S01, time-outs: no server answered at that address
    LoginRefused,         // 18456, 18452 (SQLSTATE 28000): login name or password not accepted
    ServerReason,         // the server answered with a reason of its own (too many connections)
    DatabaseUnavailable,  // 4060, 4064: the login is good, but the database cannot be opened
};

// One of the driver's messages for the failed open, as far as the classification needs it.
struct OpenDiagnostic {
    std::string sqlState;
    long nativeError = 0;
};

// What one of the driver's messages says about a failed connection. A number the server sent
// (the driver's own carry 0 or, with FreeTDS, 20000 to 20999) other than a refused login or a
// database is the server's own reason: it answered, whatever the driver adds about the link.
ConnectionFailure ClassifyConnectionMessage(const OpenDiagnostic& message);

// What the messages of a failed open say together: the kind that tells most (SQL Server follows
// 4060 with 18456, so the database tells more than the refused login that comes with it), and
// which message tells it (-1: none does; Other then when there were messages at all).
struct OpenFailureFinding {
    ConnectionFailure failure = ConnectionFailure::None;
    int telling = -1;
};
OpenFailureFinding ClassifyOpenFailure(const std::vector<OpenDiagnostic>& messages);

// One sentence saying what the failure means and what to check; "" where the server's own
// message says it best (None, Other, a database, the server's reason).
std::string ConnectionFailureReason(ConnectionFailure failure);

}  // namespace vellumark
