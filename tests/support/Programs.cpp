/*
 * Runs test programs through the core process runner, with standard input, output and error
 * redirected to files in a fresh temporary folder. RunProgram makes that folder, writes the input
 * and builds the environment in OptionsFor, runs the program, reads the files back in Collect and
 * removes the folder. StartedProgram keeps its folder from construction until destruction, so
 * ErrorSoFar can read standard error while the program is still running. Wait collects the result
 * once and caches it.
 */
#include "support/Programs.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Process.h"

extern char** environ;

namespace vellumark::testing {

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// This process's environment without VELLUMARK_ variables, then `changes` applied in order.
std::vector<std::string> RunEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (std::string_view(*e).rfind("VELLUMARK_", 0) != 0) env.emplace_back(*e);
    for (const std::string& change : changes) {
        const std::size_t eq = change.find('=');
        const std::string name = change.substr(0, eq) + "=";
        std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        if (eq != std::string::npos) env.push_back(change);
    }
    return env;
}

// A folder for the standard input, output and error of one run.
std::string NewRunFolder() {
    std::string pattern = (fs::temp_directory_path() / "vellumark-run-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

ProcessOptions OptionsFor(const RunOptions& options, const std::string& folder) {
    ProcessOptions p;
    p.WorkingDirectory = options.cwd;
    p.InputFile = folder + "/in";
    p.OutputFile = folder + "/out";
    p.ErrorFile = folder + "/err";
    p.Environment = RunEnvironment(options.env);
    p.TimeLimitSeconds = options.limitSeconds;
    // Written before the process starts, so the program reads the whole input from a finished
    // file.
    std::ofstream(p.InputFile, std::ios::binary) << options.input;
    return p;
}

RunResult Collect(const ProcessResult& p, const std::string& folder) {
    RunResult r;
    // A program that never started keeps status -1 and reports the runner's reason in `err`.
    if (!p.Started) {
        r.err = p.Error;
        return r;
    }
    r.timedOut = p.TimedOut;
    r.signal = p.Signal;
    // A signal makes the status -1 even if the runner also reported an exit code.
    r.status = p.Signal ? -1 : p.ExitCode;
    r.out = ReadWhole(folder + "/out");
    r.err = ReadWhole(folder + "/err");
    return r;
}

void RemoveFolder(const std::string& folder) {
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
}

}  // namespace

std::string BuiltProgram(const std::string& name) {
    return std::string(VELLUMARK_BIN_DIR) + "/" + name;
}

std::string VellumarkPath() {
    return BuiltProgram("vellumark");
}

std::string RunResult::Describe() const {
    std::ostringstream s;
    s << "exit status " << status;
    if (signal) s << ", signal " << signal;
    if (timedOut) s << ", stopped at the time limit";
    s << "\n--- stdout:\n" << out.substr(0, 4000) << "\n--- stderr:\n" << err.substr(0, 4000);
    return s.str();
}

RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options) {
    const std::string folder = NewRunFolder();
    const RunResult r = Collect(RunProcess(argv, OptionsFor(options, folder)), folder);
    RemoveFolder(folder);
    return r;
}

RunResult RunVellumark(const std::string& home, std::vector<std::string> args,
                       const RunOptions& options) {
    args.insert(args.begin(), {VellumarkPath(), "--home", home});
    return RunProgram(args, options);
}

StartedProgram::StartedProgram(const std::vector<std::string>& argv, const RunOptions& options)
    : folder_(NewRunFolder()) {
    pid_ = StartProcess(argv, OptionsFor(options, folder_), &startError_);
}

StartedProgram::~StartedProgram() {
    if (pid_ > 0 && !waited_) {
        ::kill(-pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    RemoveFolder(folder_);
}

void StartedProgram::Kill(int signal) {
    // Unlike the destructor, this signals only the program itself and not its process group.
    if (pid_ > 0 && !waited_) ::kill(pid_, signal);
}

std::string StartedProgram::ErrorSoFar() const {
    return ReadWhole(folder_ + "/err");
}

RunResult StartedProgram::Wait(double limitSeconds) {
    // Later calls return the cached result without waiting again.
    if (waited_) return result_;
    waited_ = true;
    if (pid_ <= 0) {
        result_.err = "could not start the program: " + startError_;
        return result_;
    }
    result_ = Collect(WaitForProcess(pid_, limitSeconds), folder_);
    return result_;
}

}  // namespace vellumark::testing
