/*
 * Writes the job logs. WriteTextFile opens, writes and closes a file and reports nothing. WriteLog
 * wraps it, reports a failure once per path and remembers that path in ctx.UnwritableLogPath.
 * While a LogBatch is open (ctx.LogBatchDepth > 0), appends collect in ctx.PendingLogText for one
 * path and are written by FlushLogBatch. MakeLogFile picks the file name under the Logs folder and
 * writes the header that starts each log.
 */
#include "core/LogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/ErrorReporter.h"
#include "core/FileNames.h"
#include "core/Progress.h"
#include "core/Text.h"

namespace vellumark {

bool IsNoRoomError(int systemError) {
    return systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG;
}

bool WriteTextFile(const std::string& path, const std::string& text, bool append, int* errorNumber,
                   std::string* errorDescription, int* systemError) {
    // A symbolic link in the file's place is never followed: it could point anywhere.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC);
    // Mode 0644 applies only when the file is created; without append, O_TRUNC empties an existing
    // file.
    int fd = ::open(path.c_str(), flags, 0644);
    auto fail = [&](int err) {
        if (systemError) *systemError = err;
        if (errorNumber)
            *errorNumber = (err == ENOENT) ? ErrorNumbers::PathNotFound : ErrorNumbers::FileAccess;
        if (errorDescription)
            *errorDescription =
                err == ELOOP ? "Path/File access error: " + path +
                                   " is a symbolic link; links are not followed"
                             : (err == ENOENT ? "Path not found: " : "Path/File access error: ") +
                                   std::string(std::strerror(err));
        return false;
    };
    if (fd < 0) return fail(errno);
    const char* data = text.data();
    std::size_t left = text.size();
    // A write may take fewer bytes than asked, so the loop moves on by what was written; EINTR
    // retries the same bytes.
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return fail(err);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // A close error also counts as a failure, so an error the system reports only at close is not
    // lost.
    if (::close(fd) != 0) return fail(errno);
    return true;
}

namespace {
void WriteLog(AppContext& ctx, const std::string& path, const std::string& text, bool append,
              const char* procedure) {
    if (path.empty()) return;
    // A log that failed once (a full disk) is not tried again line by line: one report.
    if (append && path == ctx.UnwritableLogPath) return;
    int number = 0;
    std::string description;
    if (!WriteTextFile(path, text, append, &number, &description)) {
        ctx.UnwritableLogPath = path;
        ReportError(ctx,
                    {number, description, "ModuleScriptorix", procedure,
                     "LogName As String, FileBody As String", path + ", N/A", "Creating Log File"});
    } else if (!append && path == ctx.UnwritableLogPath) {
        ctx.UnwritableLogPath.clear();
    }
}
}  // namespace

void CreateLogFile(AppContext& ctx, const std::string& path, const std::string& text) {
    // Held text is written first; otherwise it would land after the new header, or in the wrong
    // file.
    FlushLogBatch(ctx);
    WriteLog(ctx, path, text, false, "CreateLogFile");
}

void AppendToLogFile(AppContext& ctx, const std::string& path, const std::string& text) {
    if (ctx.LogBatchDepth > 0 && !path.empty()) {
        // Switching files writes the other file's held text first, so each file gets its appends
        // in order.
        if (path != ctx.PendingLogPath) {
            FlushLogBatch(ctx);
            ctx.PendingLogPath = path;
        }
        ctx.PendingLogText += text;
        constexpr std::size_t kMaxHeld = 256 * 1024;
        // The cap bounds memory: once 262144 bytes or more are held, they are written at once.
        if (ctx.PendingLogText.size() >= kMaxHeld) FlushLogBatch(ctx);
        return;
    }
    WriteLog(ctx, path, text, true, "AppendToLogFile");
}

void FlushLogBatch(AppContext& ctx) {
    if (ctx.PendingLogText.empty()) return;
    std::string text;
    // The swap empties the held text before the write, so the same text is never written twice.
    text.swap(ctx.PendingLogText);
    WriteLog(ctx, ctx.PendingLogPath, text, true, "AppendToLogFile");
}

LogBatch::~LogBatch() {
    // Nested batches only count down; the outermost one writes what is held.
    if (--ctx_.LogBatchDepth == 0) FlushLogBatch(ctx_);
}

std::string BuildLogHeader(const AppContext& ctx) {
    return BuildLogHeader(ctx, ctx.CurrentProject.ProjectName);
}

std::string BuildLogHeader(const AppContext& ctx, const std::string& projectName) {
    LocalTime now = ctx.Now();
    return "Documentation for project " + projectName + " generated " + FormatLongDate(now) + " " +
           "by " + ctx.AppTitle + " " + std::to_string(ctx.AppVersionMajor) + "." +
           std::to_string(ctx.AppVersionMinor) + kCrLf + kCrLf;
}

void MakeLogFile(AppContext& ctx, const std::string& logType) {
    MakeLogFile(ctx, ctx.CurrentProject.ProjectName, logType);
}

void MakeLogFile(AppContext& ctx, const std::string& project, const std::string& logType) {
    EnsureFolder(ctx.LogsFolder());
    // For example, project "A/B" and logType "DataExtraction" give "A_B_DataExtraction_Log.txt",
    // since "/" becomes "_".
    ctx.CurrentLogFile =
        ctx.LogsFolder() + "/" + MakeSafeFileName(project, "_" + logType + "_Log.txt");
    CreateLogFile(ctx, ctx.CurrentLogFile, BuildLogHeader(ctx, project));
    // A project name that cannot name files as it is: say which name the files carry instead.
    const std::string safe = MakeSafeFileName(project);
    if (safe != project) {
        const std::string notice = "The project name \"" + project +
                                   "\" is not usable as a file name; its files are named \"" +
                                   safe + "\" (output folder " + ctx.ReportsFolder() + "/" + safe +
                                   ", log " + ctx.CurrentLogFile + ")";
        UpdateStatus(ctx, notice);
        // The notice goes into the log right after the header that CreateLogFile has just written.
        Log(ctx, notice + kCrLf + kCrLf);
    }
}

}  // namespace vellumark
