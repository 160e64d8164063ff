#pragma once
// Starting outside programs without a shell: the program and its arguments are handed over as a
// list, so no text ever reaches a command interpreter. Used for the HTML Help compiler (started
// and waited for) and for "open with" (started and left to run).

#include <optional>
#include <string>
#include <vector>

namespace vellumark {

struct ProcessOptions {
    // The folder the program starts in; empty keeps the caller's.
    std::string WorkingDirectory;
    // Standard output and standard error go to this file (created or replaced) when set;
    // otherwise they are the caller's.
    std::string OutputFile;
    // Standard error goes to this file of its own (created or replaced) when set.
    std::string ErrorFile;
    // Standard input is read from this file when set; otherwise it is the caller's.
    std::string InputFile;
    // The program's environment (NAME=VALUE each) when set; otherwise the caller's.
    std::optional<std::vector<std::string>> Environment;
    // How long to wait; without one the wait has no limit. A program still running when the
    // limit is reached is killed (with everything it started in its process group).
    std::optional<double> TimeLimitSeconds;
    // The program belongs to the running job: it is stopped (with its process group) within a
    // second of a stop request (JobStop.h), and the system ends it when this program dies.
    bool StopWithJob = false;
};

struct ProcessResult {
    bool Started = false;   // false when the program could not be found or run
    bool TimedOut = false;  // true when the time limit ended it
    bool Stopped = false;   // true when a stop request of the job ended it
    // The exit code; 128 + the signal number when a signal ended it; -1 when it did not start.
    int ExitCode = -1;
    int Signal = 0;  // the signal that ended it; 0 when it exited by itself
    // Why it did not start, or how it ended when it did not exit by itself.
    std::string Error;
};

// Runs `arguments[0]` (looked up on PATH when it has no "/") with the rest as its arguments and
// waits for its end.
ProcessResult RunProcess(const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

// Starts the program in a process group of its own and returns its process id at once; the
// caller waits for it with WaitForProcess. 0, with the reason in `error`, when it did not start.
int StartProcess(const std::vector<std::string>& arguments, const ProcessOptions& options,
                 std::string* error = nullptr);

// Waits for the end of a program StartProcess started, within `timeLimitSeconds` when given
// (past it the program is stopped with everything it started). `Started` is true.
// With `stopWithJob`, a stop request of the job stops it too.
ProcessResult WaitForProcess(int pid, std::optional<double> timeLimitSeconds = std::nullopt,
                             bool stopWithJob = false);

// Starts the program and returns at once, without waiting (its end is reaped by the system).
// False with the reason in `error` when it could not be started.
bool StartDetachedProcess(const std::vector<std::string>& arguments, std::string* error = nullptr);

// The full path of `program` on PATH ("" when absent). A name with "/" is checked as it is.
std::string FindProgramOnPath(const std::string& program);

// Splits a command line into arguments the way a command line is read without a shell:
// blanks separate arguments, double quotes group (and are removed), nothing else is special.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

}  // namespace vellumark
