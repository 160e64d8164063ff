// The command line of the extraction: projects and their options, databases, and extract
// with its parse id on standard output and its exit status.
#include <gtest/gtest.h>

#include <filesystem>

#include "ExtractionHarness.h"
#include "support/Programs.h"

namespace vellumark::extract_test {
namespace {

using testing::RunResult;

// Each test runs in its own mkdtemp directory, set up with init, so project, connection and parse
// ids start from 1. TearDown removes the directory and ignores any error.
class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather
        // than a literal.
        char pattern[] = "/tmp/vellumark-cli-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home_ = pattern;
        ASSERT_EQ(Cli({"init"}).status, 0);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    // The env entries are passed to the run, and input is fed to standard input so a prompt can be
    // answered.
    RunResult Cli(std::vector<std::string> args, const std::vector<std::string>& env = {},
                  const std::string& input = "") {
        return testing::RunVellumark(home_, std::move(args),
                                     testing::RunOptions().WithEnv(env).WithInput(input));
    }
    std::string home_;
};

// project add prints the new project's id. Option keys match in any case, so documentviews shows
// as DocumentViews. show lists unset options with their defaults. A bad value or an unknown option
// exits 2, while a taken or unknown project name exits 1.
TEST_F(CommandLine, ProjectsWithTheirOptions) {
    RunResult add = Cli({"project", "add", "Sales's docs", "--set", "DocumentDependencies=on",
                         "--set", "ReportHeaderHTML=<b>Sales</b>", "--set", "documentviews=off"});
    EXPECT_EQ(add.status, 0) << add.err;
    EXPECT_EQ(add.out, "1\n");
    RunResult show = Cli({"project", "show", "Sales's docs"});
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

    // ProjectName is set like any other option, so setting it renames the project.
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
    // With --yes the project is removed without anything being read from standard input.
    EXPECT_EQ(Cli({"project", "remove", "Renamed", "--yes"}).status, 0);
    EXPECT_EQ(Cli({"project", "list"}).out, "");
}

// The password reaches connection add only through the environment. Adding a database to a missing
// connection or project exits 1. extract prints the parse id on standard output and its progress
// on standard error. A run that reports errors still receives the next parse id, 2, and exits 1.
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

    RunResult extract = Cli({"extract", "Shop"});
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
    RunResult failed = Cli({"extract", "Unreachable"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "2\n");
    EXPECT_EQ(Cli({"extract", "Nobody"}).status, 1);
}

}  // namespace
}  // namespace vellumark::extract_test
