#pragma once
// Runs one statement on an open ODBC connection and reads everything it returns: each result
// set with columns, row by row, every field converted to a Value. Reading it all at once leaves
// the connection free for the next statement while the caller walks these rows (the extraction
// runs sp_columns for each row of sp_tables on the same connection).

#include <sql.h>

#include <memory>
#include <optional>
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

// The name of the one-column result that follows each statement of a batch.
inline constexpr const char* kBatchStatementEnd = "statement_end";

// The text of a batch: each statement followed by a one-row marker SELECT numbered from 1.
std::string OdbcBatchText(const std::vector<std::string>& statements);

struct OdbcBatchResult {
    // One entry per statement: what RunOdbcStatement would have given for it alone, or nothing
    // when the batch cannot tell that exactly (it stopped before the statement ended, or the
    // statement's messages came where a statement of its own would not show them the same way).
    std::vector<std::optional<OdbcStatementResult>> answers;
    bool connectionLost = false;  // the batch ended because the connection is gone
    bool timedOut = false;        // the batch ended because the time-out ran out
    // The statement in which reading broke off (rows that could not be read, a lost
    // connection): its answer is there, nothing after it was read.
    std::optional<std::size_t> brokeAt;
};

// Runs the statements as one request and reads every answer back, statement by statement.
OdbcBatchResult RunOdbcBatch(SQLHDBC dbc, const std::vector<std::string>& statements,
                             int queryTimeoutSeconds);

}  // namespace vellumark
