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
    // How long to wait; without one the wait has no limit. A program still running when the
    // limit is reached is killed (with everything it started in its process group).
    std::optional<double> TimeLimitSeconds;
};

struct ProcessResult {
    bool Started = false;   // false when the program could not be found or run
    bool TimedOut = false;  // true when the time limit ended it
    // The exit code; 128 + the signal number when a signal ended it; -1 when it did not start.
    int ExitCode = -1;
    // Why it did not start, or how it ended when it did not exit by itself.
    std::string Error;
};

// Runs `arguments[0]` (looked up on PATH when it has no "/") with the rest as its arguments and
// waits for its end.
ProcessResult RunProcess(const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

// Starts the program and returns at once, without waiting (its end is reaped by the system).
// False with the reason in `error` when it could not be started.
bool StartDetachedProcess(const std::vector<std::string>& arguments, std::string* error = nullptr);

// The full path of `program` on PATH ("" when absent). A name with "/" is checked as it is.
std::string FindProgramOnPath(const std::string& program);

// Splits a command line into arguments the way a command line is read without a shell:
// blanks separate arguments, double quotes group (and are removed), nothing else is special.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

}  // namespace vellumark
