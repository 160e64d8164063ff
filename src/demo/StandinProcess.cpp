#include "demo/StandinProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

extern char** environ;

namespace vellumark {

StandinProcess::~StandinProcess() {
    Stop();
}

bool StandinProcess::Start(const std::string& program, const std::string& catalog,
                           std::string* error, int timeoutSeconds,
                           const std::vector<std::string>& extraArgs) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Stop();
        return false;
    };
    int out[2];
    // With O_CLOEXEC, the child keeps only the copy that dup2 places on its standard output.
    if (::pipe2(out, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> args = {program, "--catalog", catalog, "--port", "0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent closes its write end, so read returns 0 once the child exits instead of waiting
    // for the deadline.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        pid_ = -1;
        ::close(out[0]);
        return fail("cannot start " + program + ": " + std::strerror(rc));
    }

    // Read until the "listening on HOST:PORT" line arrives.
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (text.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        // The whole wait is bounded by timeoutSeconds, and each poll gets only the milliseconds
        // that remain.
        if (left <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[256];
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const std::string prefix = "listening on ";
    auto lineEnd = text.find('\n');
    // The first line must begin with "listening on ". Anything else, or no newline before the
    // deadline, fails and Stop ends the child.
    if (text.rfind(prefix, 0) != 0 || lineEnd == std::string::npos)
        return fail("the stand-in did not report its port (it said: \"" + text + "\")");
    std::string line = text.substr(0, lineEnd);
    port_ = std::atoi(line.substr(line.rfind(':') + 1).c_str());
    if (port_ <= 0) return fail("the stand-in reported no usable port: " + line);
    return true;
}

void StandinProcess::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // After SIGTERM, the child is checked up to 100 times 50 ms apart, about 5 seconds, before
    // SIGKILL and a blocking wait.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        ::usleep(50 * 1000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace vellumark
