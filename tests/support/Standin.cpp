/*
 * Starts the vellumark-standin binary on a catalogue as a child process. It learns the port from
 * the single "listening on HOST:PORT" line the child prints on a pipe, and stops the child with
 * SIGTERM. When something goes wrong, the constructor records the reason in problem_. Server and
 * Stop use pid_ and port_, and the destructor calls Stop.
 */
#include "support/Standin.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>

#include "core/Process.h"

namespace vellumark::testing {

std::string StandinPath() {
    return std::string(VELLUMARK_BIN_DIR) + "/vellumark-standin";
}

std::string SampleCatalogue() {
    return std::string(VELLUMARK_SOURCE_DIR) + "/testing/standin/catalogs/sample.json";
}

Standin::Standin(const std::string& catalogPath, const std::string& verboseLog, int port,
                 const std::vector<std::string>& extraArgs) {
    const std::string binary = StandinPath();
    // Checked before forking so a missing binary gives a readable message instead of exit code 127
    // from the child.
    if (::access(binary.c_str(), X_OK) != 0) {
        problem_ = binary + " is missing: build the vellumark-standin target";
        return;
    }
    // Everything the child needs is made before the fork: after it, only system calls.
    const std::string portText = std::to_string(port);
    std::vector<const char*> argv = {binary.c_str(), "--catalog", catalogPath.c_str(), "--port",
                                     portText.c_str()};
    for (const std::string& a : extraArgs) argv.push_back(a.c_str());
    if (!verboseLog.empty()) argv.push_back("--verbose");
    argv.push_back(nullptr);
    int out[2];
    // With O_CLOEXEC the pipe does not leak into other processes. dup2 clears that flag on the
    // child's new standard output.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        problem_ = "pipe failed";
        return;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Its own process group, so that a stop takes whatever it started; and it ends with
        // the test process, even when that one is killed.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the test process died before prctl ran, the death signal would never come, so the
        // child gives up here.
        if (::getppid() != parent) ::_exit(1);
        ::dup2(out[1], STDOUT_FILENO);
        if (!verboseLog.empty()) {
            const int log = ::open(verboseLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (log >= 0) ::dup2(log, STDERR_FILENO);
        }
        ::execv(binary.c_str(), const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        problem_ = "fork failed";
        return;
    }
    pid_ = pid;
    // The stand-in prints "listening on HOST:PORT" once it accepts connections, and nothing
    // else on standard output.
    std::string text;
    char buffer[256];
    while (text.find('\n') == std::string::npos) {
        pollfd p{out[0], POLLIN, 0};
        // Waits at most 30 seconds for each chunk of output. A timeout or end of file leaves the
        // text without a newline, and that fails the check below.
        if (::poll(&p, 1, 30000) <= 0) break;
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const std::size_t colon = text.rfind(':');
    if (text.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
        problem_ = "the stand-in did not start on " + catalogPath + "; it wrote: " + text;
        Stop();
        return;
    }
    port_ = std::atoi(text.c_str() + colon + 1);
}

Standin::~Standin() {
    Stop();
}

std::string Standin::Server(const std::string& host) const {
    return host + "," + std::to_string(port_);
}

int Standin::Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    const ProcessResult r = WaitForProcess(pid_, 10.0);
    // Cleared so that a second Stop, such as the one in the destructor, returns -1 without
    // signalling again.
    pid_ = 0;
    return r.Signal || r.TimedOut ? -1 : r.ExitCode;
}

}  // namespace vellumark::testing
