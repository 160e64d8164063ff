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
    return "Error " + std::to_string(e.number) + ": " + e.description + " in " + e.module + "." +
           e.procedure + "()";
}

std::string BuildErrorScreenMessage(const AppContext& ctx, const ErrorInfo& e) {
    std::string headline = BuildErrorHeadline(e);
    if (!ctx.CurrentLogFile.empty())
        return headline + kCrLf + "See log file for full details of this error.";
    return headline + "\tError Number: " + std::to_string(e.number) + kCrLf +
           "\tError Description: " + e.description + kCrLf + "\tError Module: " + e.module + kCrLf +
           "\tError Method: " + e.procedure + kCrLf + "\tError Argument Names: " + e.argumentNames +
           kCrLf + "\tError Argument Values: " + e.argumentValues + kCrLf +
           "\tError Task: " + TaskOf(e);
}

std::string BuildErrorRecord(const AppContext& ctx, const ErrorInfo& e) {
    LocalTime now = ctx.Now();
    return kCrLf + ToUpperAscii(ctx.AppTitle) + " APPLICATION ERROR:" + kCrLf +
           "\tError Date: " + FormatLongDate(now) + kCrLf + "\tError Time: " + FormatLongTime(now) +
           kCrLf + "\tError Number: " + std::to_string(e.number) + kCrLf +
           "\tError Description: " + e.description + kCrLf + "\tError Module: " + e.module + kCrLf +
           "\tError Method: " + e.procedure + kCrLf + "\tError Argument Names: " + e.argumentNames +
           kCrLf + "\tError Argument Values: " + e.argumentValues + kCrLf +
           "\tError Task: " + TaskOf(e) + kCrLf + kCrLf;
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
        ctx.View->AppendErrorText(message + kCrLf + kCrLf);
    } catch (...) {
    }
    std::string record;
    try {
        record = BuildErrorRecord(ctx, error);
    } catch (...) {
    }
    if (ctx.CurrentLogFile.empty()) {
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
