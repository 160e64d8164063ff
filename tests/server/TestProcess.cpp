#include "TestProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace vellumark::testing {

namespace {

// Copies the parent's environment into a sorted map, then applies changes: a value sets the
// variable and nullopt removes it, so {LANG: "C", HOME: nullopt} yields the parent's variables
// with LANG=C and no HOME.
std::vector<std::string> MergedEnvironment(
    const std::map<std::string, std::optional<std::string>>& changes) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; e && *e; ++e) {
        std::string pair = *e;
        auto eq = pair.find('=');
        if (eq != std::string::npos) vars[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value)
            vars[name] = *value;
        else
            vars.erase(name);
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
    return out;
}

// The pointers end with nullptr, as exec expects, and stay valid only while texts lives unresized.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (std::string& t : texts) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& args, const std::string& input,
                         const std::map<std::string, std::optional<std::string>>& environment,
                         int timeLimitSeconds) {
    ProcessResult result;
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return result;

    std::vector<std::string> argv = args;
    std::vector<std::string> envp = MergedEnvironment(environment);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(envp);

    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // Closing every original end matters: a leftover write end of in would keep the child's
        // standard input from ever reaching end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        ::execve(argvPointers[0], argvPointers.data(), envPointers.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    // With no input, standard input is closed at once so the child sees end of file.
    if (input.empty()) {
        ::close(in[1]);
        in[1] = -1;
    }
    // Non-blocking writes stop a child that fills its output pipe before reading all input from
    // deadlocking the loop; SIGPIPE is ignored above so writing to an exited child fails instead
    // of killing the tests.
    if (in[1] >= 0) ::fcntl(in[1], F_SETFL, O_NONBLOCK);

    const auto start = std::chrono::steady_clock::now();
    bool outOpen = true, errOpen = true;
    // Ends when both outputs reach end of file or the limit passes; the 200 ms poll timeout means
    // the limit is checked at least that often.
    while (outOpen || errOpen) {
        if (SecondsSince(start) > timeLimitSeconds) {
            ::kill(pid, SIGKILL);
            break;
        }
        std::vector<pollfd> fds;
        if (outOpen) fds.push_back({out[0], POLLIN, 0});
        if (errOpen) fds.push_back({err[0], POLLIN, 0});
        if (in[1] >= 0) fds.push_back({in[1], POLLOUT, 0});
        if (::poll(fds.data(), fds.size(), 200) <= 0) continue;
        for (const pollfd& p : fds) {
            if (!p.revents) continue;
            if (p.fd == in[1]) {
                ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                // Partial writes advance written; after the last byte or a write error, standard
                // input is closed.
                if (n < 0 || written >= input.size()) {
                    ::close(in[1]);
                    in[1] = -1;
                }
                continue;
            }
            char buf[4096];
            ssize_t n = ::read(p.fd, buf, sizeof buf);
            std::string& target = p.fd == out[0] ? result.out : result.err;
            // Hang-up also sets revents, so a read of 0 or an error marks that stream closed.
            if (n > 0) {
                target.append(buf, static_cast<std::size_t>(n));
            } else {
                (p.fd == out[0] ? outOpen : errOpen) = false;
            }
        }
    }
    // Standard input is still open here if the loop stopped on the time limit or the outputs
    // closed first.
    if (in[1] >= 0) ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A killed child did not exit normally, and one exiting after the limit also gets no exit
    // code.
    if (WIFEXITED(status) && SecondsSince(start) <= timeLimitSeconds)
        result.exitCode = WEXITSTATUS(status);
    return result;
}

// Sends SIGTERM, then checks every 100 ms up to 50 times, about 5 seconds, before SIGKILL and a
// blocking wait.
StandinProcess::~StandinProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
            ::usleep(100 * 1000);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
}

bool StandinProcess::Start(const std::string& catalogPath, std::string* error) {
    int out[2];
    if (::pipe(out) != 0) return false;
    std::vector<std::string> argv = {StandinBinary(), "--catalog", catalogPath, "--port", "0"};
    std::vector<char*> pointers = Pointers(argv);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    const auto start = std::chrono::steady_clock::now();
    while (SecondsSince(start) < 15) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[512];
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        auto at = text.find("listening on ");
        auto end = at == std::string::npos ? std::string::npos : text.find('\n', at);
        if (end != std::string::npos) {
            std::string line = text.substr(at, end - at);
            port_ = std::atoi(line.substr(line.rfind(':') + 1).c_str());
            break;
        }
    }
    ::close(out[0]);  // the stand-in writes nothing else that matters on standard output
    // On failure, error receives everything read so far, and it may be null.
    if (port_ <= 0 && error) *error = "the stand-in did not start; it wrote: " + text;
    return port_ > 0;
}

int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

SilentListener::SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
}

SilentListener::~SilentListener() {
    if (fd_ >= 0) ::close(fd_);
}

std::string VellumarkBinary() {
    // Both paths are built from VELLUMARK_BIN_DIR, fixed at build time.
    return std::string(VELLUMARK_BIN_DIR) + "/vellumark";
}
std::string StandinBinary() {
    return std::string(VELLUMARK_BIN_DIR) + "/vellumark-standin";
}

}  // namespace vellumark::testing
