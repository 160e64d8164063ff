#pragma once
// The messages an ODBC handle holds after a call: errors and the server's informational
// messages, in the driver's own words ("[FreeTDS][SQL Server]Login failed for user 'x'.").

#include <sql.h>

#include <string>
#include <vector>

namespace vellumark {

struct OdbcDiagnostic {
    std::string sqlState;  // "28000", "HYT00", "01000" (informational) ...
    SQLINTEGER nativeError = 0;
    std::string message;
};

std::vector<OdbcDiagnostic> ReadOdbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

}  // namespace vellumark
