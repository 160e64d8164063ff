// The command line of the extraction: projects and their options, databases, and extract
// with its parse id on standard output and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "ExtractionHarness.h"

extern char** environ;

namespace vellumark::extract_test {
namespace {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the vellumark executable with `args` (no shell), `extraEnv` added to the environment,
// `input` on standard input.
CliResult RunCli(const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnv = {}, const std::string& input = "") {
    const std::string binary = std::string(VELLUMARK_BIN_DIR) + "/vellumark";
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText(extraEnv);
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    std::vector<char*> env;
    for (std::string& e : envText) env.push_back(e.data());
    env.push_back(nullptr);

    int in[2], out[2], err[2];
    CliResult r;
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) return r;
    if (!input.empty()) [[maybe_unused]]
        auto n = ::write(in[1], input.data(), input.size());
    ::close(in[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0 && ::poll(fds, 2, 60000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? r.out : r.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vellumark-cli-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home_ = pattern;
        ASSERT_EQ(Cli({"init"}).status, 0);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    CliResult Cli(std::vector<std::string> args, const std::vector<std::string>& env = {},
                  const std::string& input = "") {
        args.insert(args.begin(), {"--home", home_});
        return RunCli(args, env, input);
    }
    std::string home_;
};

TEST_F(CommandLine, ProjectsWithTheirOptions) {
    CliResult add = Cli({"project", "add", "Sales's docs", "--set", "DocumentDependencies=on",
                         "--set", "ReportHeaderHTML=<b>Sales</b>", "--set", "documentviews=off"});
    EXPECT_EQ(add.status, 0) << add.err;
    EXPECT_EQ(add.out, "1\n");
    CliResult show = Cli({"project", "show", "Sales's docs"});
    EXPECT_EQ(show.status, 0);
    for (const char* line :
         {"ProjectName=Sales's docs\n", "DocumentDependencies=on\n", "DocumentViews=off\n",
          "DocumentTables=on\n", "HTMLHelpOutput=off\n", "ReportHeaderHTML=<b>Sales</b>\n",
          "ReportTableHeaderBGColour=#8888DD\n"})
        EXPECT_NE(show.out.find(line), std::string::npos) << line << show.out;

    EXPECT_EQ(Cli({"project", "add", "Sales's docs"}).status, 1);  // the name is taken
    EXPECT_EQ(Cli({"project", "set", "Sales's docs", "--set", "DocumentViews=maybe"}).status, 2);
    EXPECT_EQ(Cli({"project", "set", "Sales's docs", "--set", "NoSuchOption=on"}).status, 2);
    EXPECT_EQ(Cli({"project", "show", "Nobody"}).status, 1);

    EXPECT_EQ(Cli({"project", "set", "Sales's docs", "--set", "DocumentViews=on", "--set",
                   "ProjectName=Renamed"})
                  .status,
              0);
    EXPECT_EQ(Cli({"project", "list"}).out, "Renamed\n");
    EXPECT_NE(Cli({"project", "show", "Renamed"}).out.find("DocumentViews=on\n"),
              std::string::npos);

    // Removing asks first; --yes does not.
    EXPECT_EQ(Cli({"project", "remove", "Renamed"}, {}, "n\n").status, 1);
    EXPECT_EQ(Cli({"project", "list"}).out, "Renamed\n");
    EXPECT_EQ(Cli({"project", "remove", "Renamed", "--yes"}).status, 0);
    EXPECT_EQ(Cli({"project", "list"}).out, "");
}

TEST_F(CommandLine, ExtractPrintsTheParseAndFailsWhenTheRunReportedErrors) {
    Standin standin(CatalogPath("shop2005.json"));
    ASSERT_EQ(standin.Problem(), "");
    const std::vector<std::string> password = {"VELLUMARK_PASSWORD=Secret#1"};
    ASSERT_EQ(Cli({"connection", "add", "--server", standin.Server(), "--user", "reader",
                   "--version", "3"},
                  password)
                  .status,
              0);
    ASSERT_EQ(Cli({"project", "add", "Shop"}).status, 0);
    EXPECT_EQ(Cli({"database", "add", "Shop", "Archive", "--connection", "7"}).status, 1);
    EXPECT_EQ(Cli({"database", "add", "Nobody", "Archive", "--connection", "1"}).status, 1);
    ASSERT_EQ(Cli({"database", "add", "Shop", "Archive", "--connection", "1"}).status, 0);

    CliResult extract = Cli({"extract", "Shop"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(extract.out, "1\n");
    EXPECT_NE(extract.err.find("Extracting tables and views from database Archive"),
              std::string::npos);

    // A server that does not answer: its msdb cannot be opened, which is reported.
    ASSERT_EQ(
        Cli({"connection", "add", "--server", "127.0.0.1,1", "--user", "reader", "--version", "3"},
            password)
            .status,
        0);
    ASSERT_EQ(Cli({"project", "add", "Unreachable"}).status, 0);
    ASSERT_EQ(Cli({"database", "add", "Unreachable", "Gone", "--connection", "2"}).status, 0);
    CliResult failed = Cli({"extract", "Unreachable"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "2\n");
    EXPECT_EQ(Cli({"extract", "Nobody"}).status, 1);
}

}  // namespace
}  // namespace vellumark::extract_test
