/*
 * Turns an ErrorInfo into the texts shown and logged for it, and delivers them. These are a screen
 * message for the errors box, a one-line failure for ShowFailure, and a dated record appended to
 * the job log or the error log. ReportError builds and shows them in that order. Each build and
 * view call is guarded, so a throwing step leaves an empty text or is skipped.
 */
#include "core/ErrorReporter.h"

#include "core/LogFile.h"
#include "core/Text.h"

namespace vellumark {

namespace {
std::string TaskOf(const ErrorInfo& e) {
    return e.task.empty() ? "Unspecified" : e.task;
}
}  // namespace

std::string BuildErrorHeadline(const ErrorInfo& e) {
    // For example: "Error 5: Bad call in DataStoreClass.GetRecordSet()".
    return "Error " + std::to_string(e.number) + ": " + e.description + " in " + e.module + "." +
           e.procedure + "()";
}

std::string BuildErrorScreenMessage(const AppContext& ctx, const ErrorInfo& e) {
    std::string headline = BuildErrorHeadline(e);
    // With a job log open the details go to the log, so the screen gets only the headline and a
    // pointer to the log.
    if (!ctx.CurrentLogFile.empty())
        return headline + kCrLf + "See log file for full details of this error.";
    // Otherwise the fields follow the headline directly, each starting with a tab, and the first
    // is not on a new line.
    return headline + "\tError Number: " + std::to_string(e.number) + kCrLf +
           "\tError Description: " + e.description + kCrLf + "\tError Module: " + e.module + kCrLf +
           "\tError Method: " + e.procedure + kCrLf + "\tError Argument Names: " + e.argumentNames +
           kCrLf + "\tError Argument Values: " + e.argumentValues + kCrLf +
           "\tError Task: " + TaskOf(e);
}

std::string BuildErrorRecord(const AppContext& ctx, const ErrorInfo& e) {
    LocalTime now = ctx.Now();
    // The record opens with a line break and ends with a blank line, so successive records stay
    // apart in the appended file.
    return kCrLf + ToUpperAscii(ctx.AppTitle) + " APPLICATION ERROR:" + kCrLf +
           "\tError Date: " + FormatLongDate(now) + kCrLf + "\tError Time: " + FormatLongTime(now) +
           kCrLf + "\tError Number: " + std::to_string(e.number) + kCrLf +
           "\tError Description: " + e.description + kCrLf + "\tError Module: " + e.module + kCrLf +
           "\tError Method: " + e.procedure + kCrLf + "\tError Argument Names: " + e.argumentNames +
           kCrLf + "\tError Argument Values: " + e.argumentValues + kCrLf +
           "\tError Task: " + TaskOf(e) + kCrLf + kCrLf;
}

std::string WithoutDriverPrefix(const std::string& message) {
    std::size_t start = 0;
    // Only brackets at the very start are stripped, one group after another. An unclosed "[" keeps
    // the rest, so "[A][B" gives "[B".
    while (start < message.size() && message[start] == '[') {
        const std::size_t end = message.find(']', start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return message.substr(start);
}

namespace {

// What failed, told from where the error was reported and what the job was working on.
std::string FailureSubject(const AppContext& ctx, const ErrorInfo& e) {
    const DatabaseSettings& d = ctx.CurrentDatabase;
    const std::string project = "project '" + ctx.CurrentProject.ProjectName + "'";
    // Module names are checked before words in the procedure name, so a DataExtractClass procedure
    // never gets the generic extraction wording.
    if (e.module == "DataStoreClass") return "the DataStore " + ctx.DataStoreShown();
    if (e.module == "DataExtractClass") {
        if (e.procedure == "ExtractDatabaseSpecificContent")
            return "the jobs and DTS packages (msdb) of server " + d.DatabaseServer;
        return "database " + d.DatabaseName + " on server " + d.DatabaseServer;
    }
    if (e.module == "ModuleScriptorix")
        return "the log file " + e.argumentValues.substr(0, e.argumentValues.rfind(", "));
    if (e.module == "DocBuilderClass") return "the documentation of " + project;
    if (e.procedure.find("Extract") != std::string::npos) return "the extraction of " + project;
    if (e.procedure.find("Document") != std::string::npos) return "the documentation of " + project;
    // With no project open, the module and procedure of the error name the subject.
    return ctx.CurrentProject.ProjectName.empty() ? e.module + "." + e.procedure : project;
}

// "<what>: <reason> (see <log>)", on one line.
std::string FailureLine(const AppContext& ctx, const std::string& what, const std::string& reason) {
    std::string line = what + ": " + WithoutDriverPrefix(reason);
    for (char& c : line)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    const std::string log = ctx.CurrentLogFile.empty() ? ctx.ErrorLogPath() : ctx.CurrentLogFile;
    return line + " (see " + log + ")";
}

}  // namespace

std::string BuildFailureLine(const AppContext& ctx, const ErrorInfo& error) {
    return FailureLine(ctx, FailureSubject(ctx, error), error.description);
}

void ShowFailureLine(AppContext& ctx, const std::string& what, const std::string& reason) {
    try {
        ctx.View->ShowFailure(FailureLine(ctx, what, reason));
    } catch (...) {
    }
}

void ReportError(AppContext& ctx, const ErrorInfo& error) {
    // Every step is guarded: a failure while reporting is dropped and the next step runs (the
    // reporter is the last place a failure can go; the count above has already been made).
    ++ctx.JobErrorCount;
    std::string message;
    try {
        message = BuildErrorScreenMessage(ctx, error);
    } catch (...) {
    }
    try {
        // If building the message failed, the blank lines are still appended.
        ctx.View->AppendErrorText(message + kCrLf + kCrLf);
    } catch (...) {
    }
    try {
        ctx.View->ShowFailure(BuildFailureLine(ctx, error));
    } catch (...) {
    }
    std::string record;
    try {
        record = BuildErrorRecord(ctx, error);
    } catch (...) {
    }
    if (ctx.CurrentLogFile.empty()) {
        // No job log is open, so the record goes to the error log and the message box is the
        // user's only full view.
        WriteTextFile(ctx.ErrorLogPath(), record, /*append=*/true);
        try {
            ctx.View->ShowErrorMessage(ctx.AppTitle, message);
        } catch (...) {
        }
    } else {
        FlushLogBatch(ctx);  // the lines logged before the error come first
        WriteTextFile(ctx.CurrentLogFile, record, /*append=*/true);
    }
}

}  // namespace vellumark
