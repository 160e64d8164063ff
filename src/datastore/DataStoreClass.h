#pragma once
// The only way the program talks to the DataStore: five operations that each run one statement,
// log what happened and report failures. Underneath, the context's one DataStore connection
// stays open for the job and prepared statements are reused.

#include <cstdint>
#include <memory>
#include <string>

#include "core/AppContext.h"
#include "datastore/RecordSet.h"
#include "datastore/Sql.h"

namespace vellumark {

class DataStoreClass {
  public:
    explicit DataStoreClass(AppContext& ctx);

    // Stores the connection string ("Data Source=<path>;") and picks the context's session.
    void SetConnectionString(const std::string& ConnectionString);
    const std::string& DatabaseConnectionString() const { return connectionString_; }
    // The context whose session and logs the statements use.
    AppContext& Context() const { return ctx_; }

    // INSERT, UPDATE, DELETE: True when the DataStore opened and the statement raised no error.
    bool ExecuteSQL(const Sql& SQLStatement);
    // A query's rows; a record set that is not open when the DataStore or the query fails.
    RecordSet GetRecordSet(const Sql& SQLStatement);
    // An INSERT into a table with an autonumber key: the new row's key, 0 when none was read.
    std::int32_t ExecuteSQLReturnIdentity(const Sql& SQLStatement);
    // The named column of the last row, as text: "" for no row, Null or failure.
    std::string ExecuteSQLReturnSingleValue(const Sql& SQLStatement, const std::string& ColumnName);

    // Holds the project for this context's extraction against other processes using the same
    // DataStore (on any machine); false when one holds it already. Let go when the context's
    // DataStore connection closes, or by ReleaseProject.
    bool HoldProject(int projectID, std::string* error = nullptr);
    void ReleaseProject(int projectID);

    // One transaction around many statements (a database's extraction pass). A failed commit
    // is reported (the job's errors) and logged; none of the transaction's rows are kept.
    bool BeginTransaction();
    bool CommitTransaction();
    void RollbackTransaction();

  private:
    std::shared_ptr<DataStoreSession> Session();
    bool OpenOrLog(std::vector<std::string>& errors);
    void LogCannotOpen(const std::vector<std::string>& errors);
    void LogOutcome(const char* operation, const std::string& statement, bool succeeded,
                    const std::string& columnPart = "", const std::string& returnedPart = "");
    // What a statement that failed leaves: the job's errors, the status, two log lines.
    void ReportFailedStatement(const std::string& rendered, const std::string& error);
    // Runs a statement that returns no rows; false with `error` on failure.
    bool Run(DataStoreSession& session, const Sql& statement, std::string& error);
    void Report(const char* procedure, const std::string& argumentNames,
                const std::string& argumentValues, const char* task,
                const std::string& description);

    AppContext& ctx_;
    std::string connectionString_;
};

}  // namespace vellumark
