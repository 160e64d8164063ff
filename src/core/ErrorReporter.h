#pragma once
// The central error reporter: every failing step hands its error and where it happened here,
// then carries on with its next step.

#include <string>

#include "core/AppContext.h"

namespace vellumark {

struct ErrorInfo {
    int number = 0;
    std::string description;
    std::string module;          // "DataStoreClass", "FormMain", "ModuleScriptorix", ...
    std::string procedure;       // "GetRecordSet", "CommandOK_Click", ...
    std::string argumentNames;   // "SQLStatement As String"
    std::string argumentValues;  // the statement
    std::string task;            // "Executing SQL Statement"; empty reads "Unspecified"
};

// Shows the error (errors box, and a message box while no job log is open) and records it in
// the job log, or in Error.log while no job has started.
void ReportError(AppContext& ctx, const ErrorInfo& error);

// The two texts ReportError builds, exposed for the windows and for tests.
std::string BuildErrorHeadline(const ErrorInfo& error);
std::string BuildErrorScreenMessage(const AppContext& ctx, const ErrorInfo& error);
std::string BuildErrorRecord(const AppContext& ctx, const ErrorInfo& error);

// The error as one line for a terminal: what failed (the object, database, server or file, told
// from where the error was reported and the running job), the reason as the server or system
// gave it, and the file that holds the full record.
std::string BuildFailureLine(const AppContext& ctx, const ErrorInfo& error);
// A failure that is logged in the job's own words rather than reported as an error (a database
// that cannot be opened), shown the same way: through the view's ShowFailure.
void ShowFailureLine(AppContext& ctx, const std::string& what, const std::string& reason);

// A driver's message without the bracketed names of the driver and the server in front
// ("[FreeTDS][SQL Server]Login failed for user 'x'." reads "Login failed for user 'x'.").
std::string WithoutDriverPrefix(const std::string& message);

// Error numbers for failures that come from this program rather than from a library.
namespace ErrorNumbers {
constexpr int FileAccess = 75;          // path/file access error
constexpr int FileNotFound = 53;        // file not found
constexpr int PathNotFound = 76;        // path not found
constexpr int DataStore = -2147467259;  // the database layer's generic failure
constexpr int ServerAccess = -2147217843;
}  // namespace ErrorNumbers

}  // namespace vellumark
