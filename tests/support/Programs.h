#pragma once
// Programs run from the tests: the built executables (vellumark, its catalogue generator) and
// tools (diff, tsql, chromium), started without a shell through the program's own process
// runner; standard input, output and error go through files so that nothing blocks on a pipe.

#include <string>
#include <vector>

namespace vellumark::testing {

// bin/<name> of this build.
std::string BuiltProgram(const std::string& name);
std::string VellumarkPath();

struct RunOptions {
    // NAME=VALUE set for the run, or NAME alone to remove one. A run starts from this process's
    // environment without the program's own VELLUMARK_ variables, so none comes in from outside.
    std::vector<std::string> env;
    std::string input;          // standard input
    std::string cwd;            // the working folder ("" keeps this process's)
    double limitSeconds = 300;  // past it the program is stopped with everything it started

    // RunOptions().WithInput("y\n").WithEnv({"NAME=value"}) ...
    RunOptions WithEnv(std::vector<std::string> variables) const {
        RunOptions o = *this;
        o.env = std::move(variables);
        return o;
    }
    RunOptions WithInput(std::string text) const {
        RunOptions o = *this;
        o.input = std::move(text);
        return o;
    }
    RunOptions WithLimit(double seconds) const {
        RunOptions o = *this;
        o.limitSeconds = seconds;
        return o;
    }
};

struct RunResult {
    int status = -1;  // the exit status; -1 when it did not start or a signal ended it
    int signal = 0;   // the signal that ended it
    bool timedOut = false;
    std::string out, err;
    // Status, signal, time-out and the output, for a failure message.
    std::string Describe() const;
};

// Runs `argv` (argv[0]: a path, or a name looked up on PATH) and waits for its end.
RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// bin/vellumark --home <home> args...
RunResult RunVellumark(const std::string& home, std::vector<std::string> args,
                       const RunOptions& options = {});

// A program started and left running; killed (with what it started) when the object goes.
class StartedProgram {
  public:
    StartedProgram(const std::vector<std::string>& argv, const RunOptions& options = {});
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    int Pid() const { return pid_; }
    bool Started() const { return pid_ > 0; }
    void Kill(int signal);
    // What it wrote to standard error so far.
    std::string ErrorSoFar() const;
    // Waits for its end, stopping it past `limitSeconds`; the same result when asked again.
    RunResult Wait(double limitSeconds);

  private:
    std::string folder_;
    int pid_ = 0;
    std::string startError_;
    bool waited_ = false;
    RunResult result_;
};

}  // namespace vellumark::testing
