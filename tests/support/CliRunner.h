#pragma once
// Runs the built vellumark executable as a user would: arguments, standard input, and the exit
// status, standard output and standard error it leaves.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/TestHome.h"

extern char** environ;

namespace vellumark::testing {

struct CliResult {
    int status = -1;  // the exit status; -1 when it did not exit by itself
    std::string out;
    std::string err;
};

// Runs `program` with `args` and `input` on standard input; output is collected in files of a
// temporary folder so that nothing blocks on a full pipe.
inline CliResult RunProgram(const std::string& program, std::vector<std::string> args,
                            const std::string& input = "") {
    TempFolder io;
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string in = io.Path() + "/in", out = io.Path() + "/out", err = io.Path() + "/err";
    std::ofstream(in) << input;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    CliResult r;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

inline std::string VellumarkPath() { return std::string(VELLUMARK_BIN_DIR) + "/vellumark"; }

// vellumark --home <home> args...
inline CliResult RunVellumark(const std::string& home, std::vector<std::string> args,
                              const std::string& input = "") {
    args.insert(args.begin(), {"--home", home});
    return RunProgram(VellumarkPath(), std::move(args), input);
}

}  // namespace vellumark::testing
