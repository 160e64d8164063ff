/*
 * Runs DataStore operations over the context's shared DataStoreSession. Each call finds or makes
 * the session for its connection string's path, opens it and runs the statement. A failure is
 * reported to the job's errors, shown in the status and logged. With enhanced logging ExecuteSQL
 * runs each statement at once and logs its outcome. Otherwise it hands the statement to
 * ExecuteLater, and a handler installed once per session reports failures that come to light
 * afterwards. Transactions and project holds pass straight through to the session.
 */
#include "datastore/DataStoreClass.h"

#include "core/DataStoreLocation.h"
#include "core/ErrorReporter.h"
#include "core/LogFile.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "datastore/DataStoreSession.h"

namespace vellumark {

// Starts with the context's connection string without logging; SetConnectionString is needed only
// for another string or to log the change.
DataStoreClass::DataStoreClass(AppContext& ctx) : ctx_(ctx) {
    connectionString_ = ctx.DataStoreConnectionString;
}

void DataStoreClass::SetConnectionString(const std::string& ConnectionString) {
    connectionString_ = ConnectionString;
    if (ctx_.EnhancedLogging)
        Log(ctx_, std::string("\tDATASTORE: SetConnectionString(\"") +
                      MaskDataStoreLocation(ConnectionString) + "\") => COMMAND SUCCEEDED" + kCrLf);
}

// Makes a new session when the context has none or its path differs, so every DataStoreClass on
// one path shares a connection. Switching path drops the old session from the context, though
// other shared_ptr holders keep it alive.
std::shared_ptr<DataStoreSession> DataStoreClass::Session() {
    std::string path = DataStorePathFromConnectionString(connectionString_);
    if (!ctx_.DataStore || ctx_.DataStore->Path() != path)
        ctx_.DataStore = std::make_shared<DataStoreSession>(path);
    return ctx_.DataStore;
}

void DataStoreClass::LogCannotOpen(const std::vector<std::string>& errors) {
    UpdateStatus(ctx_, "Cannot open the DataStore");
    std::string lines = std::string("ERROR: Cannot open the DataStore ") + kCrLf;
    for (const std::string& e : errors) lines += "\tERROR: DataStore error: " + e + kCrLf;
    Log(ctx_, lines);
}

// Does nothing unless enhanced logging is on. columnPart goes inside the call's parentheses and
// returnedPart after the outcome.
void DataStoreClass::LogOutcome(const char* operation, const std::string& statement, bool succeeded,
                                const std::string& columnPart, const std::string& returnedPart) {
    if (!ctx_.EnhancedLogging) return;
    Log(ctx_, std::string("\tDATASTORE: ") + operation + "(\"" + statement + "\"" + columnPart +
                  ") => " + (succeeded ? "COMMAND SUCCEEDED" : "COMMAND FAILED") + returnedPart +
                  kCrLf);
}

void DataStoreClass::Report(const char* procedure, const std::string& argumentNames,
                            const std::string& argumentValues, const char* task,
                            const std::string& description) {
    ReportError(ctx_, {ErrorNumbers::DataStore, description, "DataStoreClass", procedure,
                       argumentNames, argumentValues, task});
}

bool DataStoreClass::Run(DataStoreSession& session, const Sql& statement, std::string& error) {
    return session.Execute(statement, &error);
}

void DataStoreClass::ReportFailedStatement(const std::string& rendered, const std::string& error) {
    Report("ExecuteSQL", "SQLStatement As String", rendered, "Executing SQL Statement", error);
    UpdateStatus(ctx_, "Problem with SQL statement (see log) ");
    Log(ctx_, "\tERROR: Problem executing the SQL statement: " + rendered + kCrLf +
                  "\tERROR: SQL Server error: " + error + kCrLf);
}

bool DataStoreClass::ExecuteSQL(const Sql& SQLStatement) {
    // Rendered only when a failure or the enhanced log shows it.
    auto rendered = [&SQLStatement] { return SQLStatement.Render(); };
    auto session = Session();
    std::vector<std::string> errors;
    // When the open fails, each error is reported separately, then one block logs them all, and
    // the statement is not run.
    if (!session->Open(&errors)) {
        for (const std::string& e : errors)
            Report("ExecuteSQL", "SQLStatement As String", rendered(), "Executing SQL Statement",
                   e);
        LogCannotOpen(errors);
        return false;
    }
    std::string error;
    bool ok;
    if (ctx_.EnhancedLogging) {
        // Each statement's outcome is logged as it runs.
        ok = Run(*session, SQLStatement, error);
    } else {
        // The handler captures only the context and builds a fresh DataStoreClass when it fires,
        // so it does not depend on this object outliving the call.
        if (!session->HasLaterFailureHandler())
            session->OnLaterFailure([&ctx = ctx_](const Sql& statement, const std::string& e) {
                DataStoreClass(ctx).ReportFailedStatement(statement.Render(), e);
            });
        // A failure returned here is reported below; failures surfaced after this call go to the
        // handler instead.
        ok = session->ExecuteLater(SQLStatement, &error);
    }
    if (!ok) ReportFailedStatement(rendered(), error);
    // Logged after the run, so the line carries the actual outcome.
    if (ctx_.EnhancedLogging) LogOutcome("ExecuteSQL", rendered(), ok);
    return ok;
}

RecordSet DataStoreClass::GetRecordSet(const Sql& SQLStatement) {
    // Rendered only when a failure or the enhanced log shows it.
    auto rendered = [&SQLStatement] { return SQLStatement.Render(); };
    auto session = Session();
    std::vector<std::string> errors;
    if (!session->Open(&errors)) {
        for (const std::string& e : errors)
            Report("GetRecordSet", "SQLStatement As String", rendered(), "Retrieving RecordSet", e);
        LogCannotOpen(errors);
        if (ctx_.EnhancedLogging) LogOutcome("GetRecordSet", rendered(), false);
        return RecordSet();
    }
    // This outcome reflects only the open; a failing query is reported below.
    if (ctx_.EnhancedLogging) LogOutcome("GetRecordSet", rendered(), true);
    std::string error;
    RecordSet rows = session->Query(SQLStatement, true, &error);
    if (!rows.IsOpen())
        Report("GetRecordSet", "SQLStatement As String", rendered(), "Retrieving RecordSet", error);
    return rows;
}

std::int32_t DataStoreClass::ExecuteSQLReturnIdentity(const Sql& SQLStatement) {
    // Rendered only when a failure or the enhanced log shows it.
    auto rendered = [&SQLStatement] { return SQLStatement.Render(); };
    auto session = Session();
    std::vector<std::string> errors;
    // Every error Open hands back is reported, whether or not the session opened.
    bool opened = session->Open(&errors);
    for (const std::string& e : errors)
        Report("ExecuteSQLReturnIdentity", "SQLStatement As String", rendered(),
               "Executing SQL Statement", e);
    std::int32_t identity = 0;
    if (opened) {
        std::string error;
        std::int64_t changes = 0;
        std::int64_t key = 0;
        if (session->Execute(SQLStatement, &error, &changes, &key)) {
            // Only a successful run sets the result, so 0 stands for any failure, and the enhanced
            // log treats 0 as failed.
            identity = static_cast<std::int32_t>(key);
        } else {
            Report("ExecuteSQLReturnIdentity", "SQLStatement As String", rendered(),
                   "Executing SQL Statement", error);
        }
    }
    if (ctx_.EnhancedLogging) {
        if (identity == 0)
            LogOutcome("ExecuteSQLReturnIdentity", rendered(), false);
        else
            LogOutcome("ExecuteSQLReturnIdentity", rendered(), true, "",
                       " (RETURNED " + std::to_string(identity) + ")");
    }
    return identity;
}

std::string DataStoreClass::ExecuteSQLReturnSingleValue(const Sql& SQLStatement,
                                                        const std::string& ColumnName) {
    const std::string rendered = SQLStatement.Render();
    auto session = Session();
    std::vector<std::string> errors;
    std::string result;
    if (!session->Open(&errors)) {
        for (const std::string& e : errors)
            Report("ExecuteSQLReturnSingleValue", "SQLStatement As String, ColumnName As String",
                   rendered + ", " + ColumnName, "Executing SQL Statement", e);
        return result;
    }
    std::string error;
    RecordSet rows = session->Query(SQLStatement, true, &error);
    bool ok = rows.IsOpen();
    if (ok) {
        const std::string tail = ", \"" + ColumnName + "\"";
        // Walks every row, so the last row wins and a Null clears an earlier value. Rows "a","b"
        // give "b"; rows "a",Null give "". Each row logs its own outcome.
        for (; !rows.AtEnd(); rows.MoveNext()) {
            Value v = rows.Field(ColumnName);
            // A missing column ends the walk with an empty result and a fixed error text for
            // Report.
            if (!rows.FieldExists(ColumnName)) {
                ok = false;
                error =
                    "Item cannot be found in the collection corresponding to the "
                    "requested name or ordinal.";
                result.clear();
                break;
            }
            if (v.IsNull()) {
                result.clear();
                LogOutcome("ExecuteSQLReturnSingleValue", rendered, false, tail);
            } else {
                result = v.AsText();
                LogOutcome("ExecuteSQLReturnSingleValue", rendered, true, tail,
                           " (RETURNED \"" + result + "\")");
            }
        }
        // An error the record set met while moving is reported too, but result keeps what was
        // read.
        if (!rows.Error().empty()) {
            ok = false;
            error = rows.Error();
        }
    }
    if (!ok)
        Report("ExecuteSQLReturnSingleValue", "SQLStatement As String, ColumnName As String",
               rendered + ", " + ColumnName, "Executing SQL Statement", error);
    return result;
}

bool DataStoreClass::HoldProject(int projectID, std::string* error) {
    auto session = Session();
    std::vector<std::string> errors;
    if (!session->Open(&errors)) {
        // Only the first open error is passed back, and only if the caller asked for it.
        if (error && !errors.empty()) *error = errors.front();
        return false;
    }
    return session->TryHoldProject(projectID, error);
}

void DataStoreClass::ReleaseProject(int projectID) {
    Session()->ReleaseProject(projectID);
}

bool DataStoreClass::BeginTransaction() {
    auto session = Session();
    std::vector<std::string> errors;
    // The && stops a transaction from starting when the open fails; open errors are neither
    // reported nor logged here.
    return session->Open(&errors) && session->BeginTransaction();
}

bool DataStoreClass::CommitTransaction() {
    std::string error;
    if (Session()->CommitTransaction(&error)) return true;
    const std::string description =
        "The DataStore could not keep the rows written since the transaction began (" + error +
        "); none of them were kept";
    // Logged whether or not enhanced logging is on, then reported to the job's errors.
    Log(ctx_, "\tERROR: " + description + kCrLf);
    Report("CommitTransaction", "", "", "Committing Transaction", description);
    return false;
}

void DataStoreClass::RollbackTransaction() {
    Session()->RollbackTransaction();
}

}  // namespace vellumark
