#include "core/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/JobStop.h"

extern char** environ;

namespace vellumark {

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The program to start: found on PATH, or made absolute so a change of folder does not move it.
std::string ResolveProgram(const std::string& program) {
    if (program.find('/') == std::string::npos) return FindProgramOnPath(program);
    if (program.front() == '/') return program;
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return program;
    std::string full = std::string(cwd) + "/" + program;
    std::free(cwd);
    return full;
}

struct SpawnResources {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    bool haveActions = false;
    bool haveAttributes = false;
    ~SpawnResources() {
        if (haveActions) posix_spawn_file_actions_destroy(&actions);
        if (haveAttributes) posix_spawnattr_destroy(&attributes);
    }
};

// Starts the program as Spawn does (its own process group, the same redirections), and asks the
// system to end it when this program dies (the parent-death signal): a job's program never
// runs on orphaned. Between fork and exec only async-signal-safe calls.
pid_t SpawnTiedToParent(const std::string& program, char* const argv[], char* const envp[],
                        const ProcessOptions& o, std::string& error) {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("Cannot start ") + program + ": " + std::strerror(errno);
        return 0;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);  // the parent died before the request
        auto redirect = [](const std::string& path, int flags, int target) {
            const int fd = ::open(path.c_str(), flags, 0644);
            if (fd < 0) return false;
            if (fd != target) {
                ::dup2(fd, target);
                ::close(fd);
            }
            return true;
        };
        if (!o.WorkingDirectory.empty() && ::chdir(o.WorkingDirectory.c_str()) != 0) ::_exit(127);
        if (!o.InputFile.empty() && !redirect(o.InputFile, O_RDONLY, STDIN_FILENO)) ::_exit(127);
        const int writeFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
        if (!o.OutputFile.empty()) {
            if (!redirect(o.OutputFile, writeFlags, STDOUT_FILENO)) ::_exit(127);
            if (o.ErrorFile.empty()) ::dup2(STDOUT_FILENO, STDERR_FILENO);
        }
        if (!o.ErrorFile.empty() && !redirect(o.ErrorFile, writeFlags, STDERR_FILENO)) ::_exit(127);
        ::execve(program.c_str(), argv, envp);
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // here too: the group exists before the parent may signal it
    return pid;
}

// Starts the program in its own process group; 0 and `error` on failure.
pid_t Spawn(const std::vector<std::string>& arguments, const ProcessOptions& options,
            std::string& error) {
    if (arguments.empty() || arguments.front().empty()) {
        error = "No program given";
        return 0;
    }
    std::string program = ResolveProgram(arguments.front());
    if (program.empty() || !IsExecutableFile(program)) {
        error = "Program not found: " + arguments.front();
        return 0;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    SpawnResources r;
    if (posix_spawn_file_actions_init(&r.actions) != 0 ||
        posix_spawnattr_init(&r.attributes) != 0) {
        error = "Out of memory";
        return 0;
    }
    r.haveActions = r.haveAttributes = true;
    posix_spawnattr_setpgroup(&r.attributes, 0);
    posix_spawnattr_setflags(&r.attributes, POSIX_SPAWN_SETPGROUP);
    if (!options.WorkingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&r.actions, options.WorkingDirectory.c_str());
    if (!options.InputFile.empty())
        posix_spawn_file_actions_addopen(&r.actions, STDIN_FILENO, options.InputFile.c_str(),
                                         O_RDONLY, 0);
    if (!options.OutputFile.empty()) {
        posix_spawn_file_actions_addopen(&r.actions, STDOUT_FILENO, options.OutputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
        if (options.ErrorFile.empty())
            posix_spawn_file_actions_adddup2(&r.actions, STDOUT_FILENO, STDERR_FILENO);
    }
    if (!options.ErrorFile.empty())
        posix_spawn_file_actions_addopen(&r.actions, STDERR_FILENO, options.ErrorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
    std::vector<char*> envp;
    if (options.Environment) {
        envp.reserve(options.Environment->size() + 1);
        for (const std::string& e : *options.Environment)
            envp.push_back(const_cast<char*>(e.c_str()));
    } else {
        // The caller's environment, without the secrets it was handed: a password given in the
        // environment is for this program, not for the programs it starts.
        for (char** e = environ; e && *e; ++e)
            if (std::strncmp(*e, "VELLUMARK_PASSWORD=", 19) != 0) envp.push_back(*e);
    }
    envp.push_back(nullptr);
    if (options.StopWithJob)
        return SpawnTiedToParent(program, argv.data(), envp.data(), options, error);
    pid_t pid = 0;
    int rc =
        posix_spawn(&pid, program.c_str(), &r.actions, &r.attributes, argv.data(), envp.data());
    if (rc != 0) {
        error = std::string("Cannot start ") + program + ": " + std::strerror(rc);
        return 0;
    }
    return pid;
}

// A descriptor that becomes readable when the process ends; -1 where the system has none.
int ProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

std::string FindProgramOnPath(const std::string& program) {
    if (program.empty()) return "";
    if (program.find('/') != std::string::npos) return IsExecutableFile(program) ? program : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t pos = 0;
    while (pos <= dirs.size()) {
        std::size_t colon = dirs.find(':', pos);
        std::string dir =
            dirs.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + program;
        if (IsExecutableFile(candidate)) return candidate;
        if (colon == std::string::npos) break;
        pos = colon + 1;
    }
    return "";
}

int StartProcess(const std::vector<std::string>& arguments, const ProcessOptions& options,
                 std::string* error) {
    std::string why;
    const pid_t pid = Spawn(arguments, options, why);
    if (pid == 0 && error) *error = why;
    return pid;
}

ProcessResult RunProcess(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    ProcessResult result;
    const pid_t pid = Spawn(arguments, options, result.Error);
    if (pid == 0) return result;
    return WaitForProcess(pid, options.TimeLimitSeconds, options.StopWithJob);
}

ProcessResult WaitForProcess(int pid, std::optional<double> timeLimitSeconds, bool stopWithJob) {
    ProcessResult result;
    result.Started = true;
    auto ended = [&result](int status) {
        result.ExitCode = ExitCodeOf(status);
        if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
    };

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // Where the system offers it, a descriptor that becomes readable when the program ends
    // lets the wait return at that moment; otherwise the wait looks in growing steps.
    // A job's program is looked at least every tenth of a second for a stop request.
    const bool looking = timeLimitSeconds || stopWithJob;
    const int endSignal = looking ? ProcessDescriptor(pid) : -1;
    auto pause = std::chrono::milliseconds(1);
    int status = 0;
    while (true) {
        pid_t done = ::waitpid(pid, &status, looking ? WNOHANG : 0);
        if (done == pid) {
            if (endSignal >= 0) ::close(endSignal);
            ended(status);
            if (WIFSIGNALED(status))
                result.Error = std::string("Ended by signal ") + std::to_string(WTERMSIG(status));
            return result;
        }
        if (done < 0 && errno != EINTR) {
            if (endSignal >= 0) ::close(endSignal);
            result.Error = std::string("Lost the process: ") + std::strerror(errno);
            return result;
        }
        if (!looking) continue;  // interrupted wait: wait again
        if (stopWithJob && JobStopRequested()) {
            result.Stopped = true;
            break;
        }
        std::chrono::duration<double> elapsed = Clock::now() - start;
        if (timeLimitSeconds && elapsed.count() >= *timeLimitSeconds) break;
        if (endSignal >= 0) {
            double wait = stopWithJob ? 100.0 : 60000.0;
            if (timeLimitSeconds)
                wait = std::min(wait, (*timeLimitSeconds - elapsed.count()) * 1000.0 + 1.0);
            pollfd p{endSignal, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(wait));
            continue;
        }
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(50)) pause *= 2;
    }
    if (endSignal >= 0) ::close(endSignal);

    // Over time, or the job stops: ask the whole group to stop, then make sure (a stopped
    // job's program gets a short grace, so that the job ends within a second).
    result.TimedOut = !result.Stopped;
    const char* why = result.Stopped ? "The job was stopped" : "Time limit reached";
    ::kill(-pid, SIGTERM);
    const auto grace = Clock::now() + (result.Stopped ? std::chrono::milliseconds(500)
                                                      : std::chrono::milliseconds(2000));
    while (Clock::now() < grace) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ::kill(-pid, SIGKILL);  // anything the program left behind in its group
            ended(status);
            result.Error = std::string(why) + "; the program was stopped";
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ended(status);
    result.Error = std::string(why) + "; the program was killed";
    return result;
}

bool StartDetachedProcess(const std::vector<std::string>& arguments, std::string* error) {
    std::string why;
    pid_t pid = Spawn(arguments, ProcessOptions{}, why);
    if (pid == 0) {
        if (error) *error = why;
        return false;
    }
    // Someone must collect its exit status so it does not linger as a zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> out;
    std::string current;
    bool inQuotes = false;
    bool have = false;
    for (char c : commandLine) {
        if (c == '"') {
            inQuotes = !inQuotes;
            have = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (have) out.push_back(current);
            current.clear();
            have = false;
        } else {
            current += c;
            have = true;
        }
    }
    if (have) out.push_back(current);
    return out;
}

}  // namespace vellumark
