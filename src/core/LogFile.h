#pragma once
// The job log: one plain-text file per project and job type in the Logs folder, lines ending
// in CR LF, opened and closed for every write.

#include <string>

#include "core/AppContext.h"

namespace vellumark {

// Writes `text` to `path` (replacing it, or appending). Reports nothing; false on failure and
// `errorNumber`/`errorDescription` say why (`systemError`: the errno value).
bool WriteTextFile(const std::string& path, const std::string& text, bool append,
                   int* errorNumber = nullptr, std::string* errorDescription = nullptr,
                   int* systemError = nullptr);

// True for the errno values of a file system that has no room left (full, over quota, or a file
// size limit).
bool IsNoRoomError(int systemError);

// Creates (or replaces) the file at `path` with `text`; nothing when the path is empty.
void CreateLogFile(AppContext& ctx, const std::string& path, const std::string& text);
// Appends `text` unchanged to `path`, creating it when missing; nothing when the path is empty.
void AppendToLogFile(AppContext& ctx, const std::string& path, const std::string& text);
// Appends to the running job's log (dropped while no job has started).
inline void Log(AppContext& ctx, const std::string& text) {
    AppendToLogFile(ctx, ctx.CurrentLogFile, text);
}

// Holds the appends to a log in memory while it lives and writes them in one piece when the
// outermost batch ends, sooner when they grow large, another file is written to, or an error
// record is due: the file ends up byte for byte the same, with far fewer writes.
class LogBatch {
  public:
    explicit LogBatch(AppContext& ctx) : ctx_(ctx) { ++ctx_.LogBatchDepth; }
    ~LogBatch();
    LogBatch(const LogBatch&) = delete;
    LogBatch& operator=(const LogBatch&) = delete;

  private:
    AppContext& ctx_;
};
// Writes what the open batches hold so far.
void FlushLogBatch(AppContext& ctx);

// The header line of a job log for a project, with its two line ends (the first form: the
// project of the running extraction, ctx.CurrentProject).
std::string BuildLogHeader(const AppContext& ctx);
std::string BuildLogHeader(const AppContext& ctx, const std::string& projectName);
// Starts a job log: Logs folder, CurrentLogFile = Logs/<project>_<logType>_Log.txt, header.
// logType is "DataExtraction" or "DocGeneration". The first form takes ctx.CurrentProject.
void MakeLogFile(AppContext& ctx, const std::string& logType);
void MakeLogFile(AppContext& ctx, const std::string& project, const std::string& logType);

}  // namespace vellumark
