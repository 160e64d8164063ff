#pragma once
// Why a connection to SQL Server did not open, told from the driver's SQLSTATEs and the server's
// error numbers: the login was refused, the database could not be opened, or nothing answered at
// that address. The connection editor and `connection add` word their answers on it.

#include <string>

namespace vellumark {

enum class ConnectionFailure {
    None,                 // nothing the driver said explains a failure
    Other,                // a failure of another kind (the driver, the connection string ...)
    Unreachable,          // 08001, 08S01, time-outs: no server answered at that address
    LoginRefused,         // 18456, 18452 (SQLSTATE 28000): login name or password not accepted
    DatabaseUnavailable,  // 4060, 4064: the login is good, but the database cannot be opened
};

// What one of the driver's messages says about a failed connection.
ConnectionFailure ClassifyConnectionMessage(const std::string& sqlState, long nativeError);

// Of two findings, the one that explains a failure best. SQL Server follows 4060 with 18456, so
// a database that cannot be opened tells more than the refused login that comes with it; both
// tell more than a server that did not answer, which tells more than anything else.
ConnectionFailure MoreTelling(ConnectionFailure a, ConnectionFailure b);

}  // namespace vellumark
