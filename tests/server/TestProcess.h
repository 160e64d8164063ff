#pragma once
// Test helpers: running the built programs as separate processes, and the SQL Server stand-in
// serving a catalogue for the length of a test suite.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellumark::testing {

struct ProcessResult {
    int exitCode = -1;  // -1 when it did not end by itself within the time limit
    std::string out;
    std::string err;
};

// Runs `args` (args[0] is the program's path) with `input` on standard input. `environment`
// sets variables (a nullopt value removes one) on top of this process's environment.
ProcessResult RunProcess(const std::vector<std::string>& args, const std::string& input = "",
                         const std::map<std::string, std::optional<std::string>>& environment = {},
                         int timeLimitSeconds = 60);

// vellumark-standin on a free port of 127.0.0.1, stopped when the object goes.
class StandinProcess {
public:
    StandinProcess() = default;
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    // Starts the stand-in on `catalogPath` and waits for its "listening on" line. False, with the
    // reason in `error`, when it did not come up.
    bool Start(const std::string& catalogPath, std::string* error);
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// A TCP port on 127.0.0.1 that nothing listens on (it was bound a moment ago and let go).
int ClosedPort();

// A socket on 127.0.0.1 that accepts connections into its backlog and never answers.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

std::string VellumarkBinary();
std::string StandinBinary();

}  // namespace vellumark::testing
