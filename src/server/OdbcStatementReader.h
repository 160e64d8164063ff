#pragma once
// Runs one statement on an open ODBC connection and reads everything it returns: each result
// set with columns, row by row, every field converted to a Value. Reading it all at once leaves
// the connection free for the next statement while the caller walks these rows (the extraction
// runs sp_columns for each row of sp_tables on the same connection).

#include <sql.h>

#include <memory>
#include <string>
#include <vector>

#include "server/OdbcDiagnostics.h"
#include "server/ServerStatementImpl.h"

namespace vellumark {

struct OdbcStatementResult {
    std::shared_ptr<ServerStatementImpl> rows;
    // What the driver reported when the statement ran (errors and informational messages).
    std::vector<OdbcDiagnostic> executeMessages;
    // Errors met while the rows were read (a time-out, a dropped connection).
    std::vector<OdbcDiagnostic> readErrors;
};

// queryTimeoutSeconds > 0 bounds every wait for the server.
OdbcStatementResult RunOdbcStatement(SQLHDBC dbc, const std::string& sql, int queryTimeoutSeconds);

}  // namespace vellumark
