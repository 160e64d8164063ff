#pragma once
// vellumark-standin as a child of the test process, serving one catalogue file: on a free port
// (or a given one, to stand in for a server that was there before), stopped when the object
// goes and also when the test process ends however it ends.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vellumark::testing {

class StandinChild {
  public:
    // With `verboseLog` the stand-in's --verbose lines (logins, batches, faults that apply) go
    // to that file. `extraArgs` follow the stand-in's own (--encryption on, ...).
    explicit StandinChild(const std::string& catalogPath, const std::string& verboseLog = "",
                          int port = 0, const std::vector<std::string>& extraArgs = {}) {
        const std::string portText = std::to_string(port);
        const std::string binary = std::string(VELLUMARK_BIN_DIR) + "/vellumark-standin";
        if (::access(binary.c_str(), X_OK) != 0) {
            problem_ = binary + " is missing: build the vellumark-standin target";
            return;
        }
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) {
            problem_ = "pipe failed";
            return;
        }
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(1);
            ::dup2(out[1], STDOUT_FILENO);
            if (!verboseLog.empty()) {
                const int log = ::open(verboseLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (log >= 0) ::dup2(log, STDERR_FILENO);
            }
            std::vector<const char*> argv = {binary.c_str(), "--catalog", catalogPath.c_str(),
                                             "--port", portText.c_str()};
            for (const std::string& a : extraArgs) argv.push_back(a.c_str());
            if (!verboseLog.empty()) argv.push_back("--verbose");
            argv.push_back(nullptr);
            ::execv(binary.c_str(), const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        ::close(out[1]);
        // The stand-in prints "listening on HOST:PORT" once it accepts connections.
        std::string text;
        char buffer[256];
        while (text.find('\n') == std::string::npos) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 30000) <= 0) break;
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        const std::size_t colon = text.rfind(':');
        if (text.rfind("listening on", 0) != 0 || colon == std::string::npos) {
            problem_ = "the stand-in did not start on " + catalogPath + ": " + text;
            return;
        }
        port_ = std::atoi(text.c_str() + colon + 1);
    }

    ~StandinChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    StandinChild(const StandinChild&) = delete;
    StandinChild& operator=(const StandinChild&) = delete;

    // "" when the stand-in is listening, else why not.
    const std::string& Problem() const { return problem_; }
    int Port() const { return port_; }
    // "127.0.0.1,<port>": a server text the connection strings understand.
    std::string Server(const std::string& host = "127.0.0.1") const {
        return host + "," + std::to_string(port_);
    }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string problem_;
};

}  // namespace vellumark::testing
