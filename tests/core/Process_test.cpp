// Starting programs without a shell: arguments, working folder, input, output and error files,
// environment, exit codes and signals, time limits, and starts that are waited for later or never.
#include "core/Process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::ReadFile;
using testing::TempFolder;

TEST(Process, ArgumentsReachTheProgramUntouched) {
    TempFolder folder;
    ProcessOptions options;
    options.OutputFile = folder.Path() + "/out.txt";
    // Characters a shell would act on arrive as they are.
    ProcessResult r =
        RunProcess({"printf", "%s|", "a b", "$HOME", "x;echo y", "\"q\"", "*"}, options);
    ASSERT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_FALSE(r.TimedOut);
    EXPECT_EQ(ReadFile(options.OutputFile), "a b|$HOME|x;echo y|\"q\"|*|");
}

TEST(Process, WorkingFolderAndExitCode) {
    TempFolder folder;
    ProcessOptions options;
    options.WorkingDirectory = folder.Path();
    options.OutputFile = folder.Path() + "/pwd.txt";
    ProcessResult r = RunProcess({"pwd"}, options);
    ASSERT_TRUE(r.Started);
    EXPECT_EQ(ReadFile(options.OutputFile), folder.Path() + "\n");

    // ExitCode is the program's own exit status.
    EXPECT_EQ(RunProcess({"sh", "-c", "exit 7"}).ExitCode, 7);
    EXPECT_EQ(RunProcess({"false"}).ExitCode, 1);
    // Standard error goes to the same file.
    options.OutputFile = folder.Path() + "/err.txt";
    // With no ErrorFile set, standard error goes to the output file, after the standard output
    // written before it.
    RunProcess({"sh", "-c", "echo out; echo err >&2"}, options);
    EXPECT_EQ(ReadFile(options.OutputFile), "out\nerr\n");
}

TEST(Process, InputErrorFileAndEnvironmentAreTheProgramsOwn) {
    TempFolder folder;
    const std::string in = folder.Path() + "/in.txt", out = folder.Path() + "/out.txt",
                      err = folder.Path() + "/err.txt";
    std::ofstream(in) << "line one\nline two\n";
    struct Case {
        const char* what;
        std::string script;
        std::optional<std::vector<std::string>> environment;
        std::string out, err;
    };
    // A variable of this process: the program sees it only when it has the caller's environment.
    ::setenv("PROCESS_TEST_MARK", "inherited", 1);
    // An unset Environment passes on the caller's variables. A vector replaces them entirely, so
    // an empty vector leaves the program no variables at all. "ONLY=a b;c" arrives as one entry,
    // spaces and semicolon included.
    const Case cases[] = {
        {"standard input from the file, the caller's environment",
         "cat; echo \"[$ONLY][$PROCESS_TEST_MARK]\" >&2", std::nullopt, "line one\nline two\n",
         "[][inherited]\n"},
        {"only the given environment", "echo \"[$ONLY][$PROCESS_TEST_MARK]\"",
         std::vector<std::string>{"ONLY=a b;c"}, "[a b;c][]\n", ""},
        {"an empty environment", "echo \"[$ONLY][$PROCESS_TEST_MARK]\"", std::vector<std::string>{},
         "[][]\n", ""},
    };
    for (const Case& c : cases) {
        ProcessOptions options;
        options.InputFile = in;
        options.OutputFile = out;
        options.ErrorFile = err;
        options.Environment = c.environment;
        // The shell is named by its full path, so finding it does not depend on the environment
        // given.
        const ProcessResult r = RunProcess({"/bin/sh", "-c", c.script}, options);
        ASSERT_TRUE(r.Started) << c.what << ": " << r.Error;
        EXPECT_EQ(r.ExitCode, 0) << c.what;
        EXPECT_EQ(ReadFile(out), c.out) << c.what;
        EXPECT_EQ(ReadFile(err), c.err) << c.what;
    }
    ::unsetenv("PROCESS_TEST_MARK");
}

TEST(Process, StartedProgramIsWaitedForAndItsSignalNamed) {
    std::string error;
    // StartProcess returns the process id, or 0 on failure, and then leaves it running until
    // WaitForProcess is called.
    const int running = StartProcess({"sleep", "30"}, {}, &error);
    ASSERT_GT(running, 0) << error;
    ::kill(running, SIGTERM);
    ProcessResult r = WaitForProcess(running, 10.0);
    EXPECT_TRUE(r.Started);
    EXPECT_FALSE(r.TimedOut);
    EXPECT_EQ(r.Signal, SIGTERM);
    // A program ended by a signal reports that signal and an exit code of 128 plus the signal. For
    // SIGTERM (15) this is 143.
    EXPECT_EQ(r.ExitCode, 128 + SIGTERM);

    r = WaitForProcess(StartProcess({"sh", "-c", "sleep 0.1; exit 3"}, {}), 30.0);
    EXPECT_EQ(r.ExitCode, 3);
    // A normal exit reports a signal of 0.
    EXPECT_EQ(r.Signal, 0);

    EXPECT_EQ(StartProcess({"no-such-program-vellumark"}, {}, &error), 0);
    EXPECT_NE(error, "");
}

TEST(Process, MissingProgramDoesNotStart) {
    // A name not found on PATH, a missing absolute path and an empty argument list must all fail
    // to start, with exit code −1 and an error text.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"no-such-program-vellumark"},
          std::vector<std::string>{"/no/such/program"}, std::vector<std::string>{}}) {
        ProcessResult r = RunProcess(args);
        EXPECT_FALSE(r.Started);
        EXPECT_EQ(r.ExitCode, -1);
        EXPECT_FALSE(r.Error.empty());
    }
}

// The shell's background child would outlive the shell if only the shell were stopped. The wait of
// 1.5 seconds goes past the child's one-second sleep, so a missing marker shows the child was
// stopped as well.
TEST(Process, TimeLimitStopsTheProgramAndWhatItStarted) {
    TempFolder folder;
    ProcessOptions options;
    options.TimeLimitSeconds = 0.3;
    const std::string marker = folder.Path() + "/child-still-running";
    const auto start = std::chrono::steady_clock::now();
    // The shell starts a child that would write a file after a second.
    ProcessResult r =
        RunProcess({"sh", "-c", "(sleep 1; touch '" + marker + "') & sleep 30"}, options);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(r.Started);
    EXPECT_TRUE(r.TimedOut);
    EXPECT_NE(r.ExitCode, 0);
    // The limit is 0.3 s, so returning well before the 30-second sleep shows the limit cut the
    // program short.
    EXPECT_LT(took, std::chrono::seconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(std::filesystem::exists(marker));

    // A program that ends in time is not affected by the limit.
    options.TimeLimitSeconds = 30;
    r = RunProcess({"true"}, options);
    EXPECT_FALSE(r.TimedOut);
    EXPECT_EQ(r.ExitCode, 0);
}

TEST(Process, DetachedStartReturnsAtOnce) {
    TempFolder folder;
    const std::string marker = folder.Path() + "/done";
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartDetachedProcess({"sh", "-c", "sleep 0.2; touch '" + marker + "'"}, &error))
        << error;
    // The program sleeps 200 ms before touching the marker, so returning within 150 ms shows the
    // call did not wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    // This polls for up to 100 × 50 ms, about five seconds, for the detached program to finish.
    for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_FALSE(StartDetachedProcess({"no-such-program-vellumark"}, &error));
    EXPECT_FALSE(error.empty());
}

TEST(Process, CommandLineSplitting) {
    struct Case {
        std::string line;
        std::vector<std::string> args;
    };
    // Spaces and tabs separate arguments. Double quotes group text and are removed, even in the
    // middle of a word. An empty pair "" gives one empty argument. Semicolons and $ are left as
    // they are, and an empty line gives no arguments.
    const std::vector<Case> cases = {
        {"/opt/p/hhc.exe \"/out/My Project.hhp\"", {"/opt/p/hhc.exe", "/out/My Project.hhp"}},
        {"  a   b\tc ", {"a", "b", "c"}},
        {"\"\" x", {"", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"semi;colon $VAR", {"semi;colon", "$VAR"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(Process, FindProgramOnPath) {
    // A name containing a slash is returned unchanged without searching PATH. An empty name gives
    // an empty result.
    EXPECT_FALSE(FindProgramOnPath("sh").empty());
    EXPECT_EQ(FindProgramOnPath("no-such-program-vellumark"), "");
    EXPECT_EQ(FindProgramOnPath("/bin/sh"), "/bin/sh");
    EXPECT_EQ(FindProgramOnPath(""), "");
}

}  // namespace
}  // namespace vellumark
