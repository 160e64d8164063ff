// The command line as a user runs it, each case in a fresh home folder: help for every command,
// the errors of bad input, an unreachable server, and the demo from start to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/CliRunner.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::CliResult;
using testing::RunProgram;
using testing::RunVellumark;
using testing::TempFolder;

int LineCount(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

TEST(CommandLine, EveryCommandHasHelp) {
    const std::vector<std::vector<std::string>> commands = {{"init"},
                                                            {"connection", "add"},
                                                            {"connection", "list"},
                                                            {"connection", "test"},
                                                            {"connection", "remove"},
                                                            {"project", "add"},
                                                            {"project", "list"},
                                                            {"project", "show"},
                                                            {"project", "set"},
                                                            {"project", "remove"},
                                                            {"database", "add"},
                                                            {"extract"},
                                                            {"parses"},
                                                            {"document"},
                                                            {"delete-parse"},
                                                            {"purge"},
                                                            {"demo"}};
    TempFolder home;
    for (std::vector<std::string> command : commands) {
        command.push_back("--help");
        CliResult r = RunVellumark(home.Path(), command);
        EXPECT_EQ(r.status, 0) << command[0];
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << command[0] << r.err;
    }
    CliResult top = RunVellumark(home.Path(), {"--help"});
    for (const char* name : {"init", "connection", "project", "database", "extract", "parses",
                             "document", "delete-parse", "purge", "demo"})
        EXPECT_NE(top.out.find(name), std::string::npos) << name;
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/DataStore.db"));
}

TEST(CommandLine, BadUsageExitsWithTwo) {
    TempFolder home;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"no-such-command"},
             {"project", "add"},
             {"document"},
             {"purge", "--data", "--everything", "--yes"},
             {"connection", "add", "--server", "s", "--password", "secret"}}) {
        CliResult r = RunVellumark(home.Path(), args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_FALSE(r.err.empty()) << args[0];
        EXPECT_EQ(r.out.find("secret"), std::string::npos);
    }
}

TEST(CommandLine, WithoutADataStoreEveryCommandSaysWhichCommandMakesOne) {
    TempFolder home;
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"project", "list"},
                                               {"project", "add", "P"},
                                               {"connection", "list"},
                                               {"extract", "P"},
                                               {"parses", "P"},
                                               {"document", "P"},
                                               {"delete-parse", "1", "--yes"},
                                               {"purge", "--data", "--yes"}}) {
        CliResult r = RunVellumark(home.Path(), args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find("init"), std::string::npos) << args[0] << ": " << r.err;
        EXPECT_EQ(LineCount(r.err), 1) << args[0] << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(home.Path() + "/DataStore.db")) << args[0];
    }
}

struct WithDataStore : ::testing::Test {
    void SetUp() override {
        CliResult init = RunVellumark(home.Path(), {"init"});
        ASSERT_EQ(init.status, 0) << init.err;
    }
    CliResult Run(std::vector<std::string> args, const std::string& input = "") {
        return RunVellumark(home.Path(), std::move(args), input);
    }
    TempFolder home;
};

TEST_F(WithDataStore, InitRefusesToReplaceTheDataStore) {
    CliResult again = Run({"init"});
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.err.find("already exists"), std::string::npos);
}

TEST_F(WithDataStore, UnknownProjectsAndParsesAreNamedInOneLine) {
    ASSERT_EQ(Run({"project", "add", "Sales"}).status, 0);
    ASSERT_EQ(Run({"project", "add", "Stock"}).status, 0);
    CliResult first = Run({"extract", "Sales"});  // no databases: an empty parse
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string salesParse = first.out.substr(0, first.out.find('\n'));

    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"extract", "Nowhere"},
                                               {"document", "Nowhere"},
                                               {"parses", "Nowhere"},
                                               {"project", "show", "Nowhere"}}) {
        CliResult r = Run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find("Nowhere"), std::string::npos) << args[0];
        EXPECT_EQ(LineCount(r.err), 1) << args[0] << ": " << r.err;
    }
    CliResult noParse = Run({"document", "Sales", "--parse", "999"});
    EXPECT_EQ(noParse.status, 1);
    EXPECT_NE(noParse.err.find("999"), std::string::npos);

    CliResult otherProject = Run({"document", "Stock", "--parse", salesParse});
    EXPECT_EQ(otherProject.status, 1);
    EXPECT_NE(otherProject.err.find("another project"), std::string::npos) << otherProject.err;

    CliResult none = Run({"document", "Stock"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("extract"), std::string::npos) << none.err;
}

TEST_F(WithDataStore, AnUnreachableServerIsReportedAndTheRunGoesOn) {
    CliResult conn = Run({"connection", "add", "--server", "127.0.0.1,1", "--user", "u",
                          "--password-stdin", "--version", "3"},
                         "pw\n");
    ASSERT_EQ(conn.status, 0) << conn.err;
    const std::string connectionId = conn.out.substr(0, conn.out.find('\n'));
    ASSERT_EQ(Run({"project", "add", "Remote"}).status, 0);
    ASSERT_EQ(Run({"database", "add", "Remote", "Orders", "--connection", connectionId}).status, 0);

    CliResult extract = Run({"extract", "Remote"});
    EXPECT_EQ(extract.status, 1);
    EXPECT_EQ(extract.out, "1\n");  // the parse exists all the same
    CliResult parses = Run({"parses", "Remote"});
    EXPECT_EQ(parses.out.substr(0, 2), "1\t");
    CliResult document = Run({"document", "Remote"});
    EXPECT_EQ(document.status, 0) << document.err;
    EXPECT_TRUE(std::filesystem::exists(home.Path() + "/Reports/Remote/Default.htm"));
}

TEST(Standin, AnUnreadableOrMalformedCatalogueIsOneClearLine) {
    TempFolder folder;
    const std::string malformed = folder.Path() + "/bad.json";
    std::ofstream(malformed) << "{\"servers\": [ {\"name\": ";
    const std::string standin = std::string(VELLUMARK_BIN_DIR) + "/vellumark-standin";
    for (const std::string& file : {malformed, folder.Path() + "/missing.json"}) {
        CliResult r = RunProgram(standin, {"--catalog", file, "--port", "0"});
        EXPECT_NE(r.status, 0) << file;
        EXPECT_EQ(r.out, "") << file;
        EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    }
}

TEST(Demo, RunsTwiceAndWritesEveryOutput) {
    TempFolder home;
    std::string firstPage;
    for (int run = 0; run < 2; ++run) {
        CliResult demo = RunVellumark(home.Path(), {"demo"});
        ASSERT_EQ(demo.status, 0) << demo.err;
        const std::string page = demo.out.substr(0, demo.out.find('\n'));
        // Default.htm, then the modern site's index page.
        const std::string site =
            std::filesystem::path(page).parent_path().string() + "/site/index.html";
        EXPECT_EQ(demo.out, page + "\n" + site + "\n");
        EXPECT_TRUE(std::filesystem::exists(site)) << site;
        EXPECT_TRUE(std::filesystem::exists(page)) << page;
        if (run == 0) firstPage = page;
        EXPECT_EQ(page, firstPage);
    }
    const std::filesystem::path out = std::filesystem::path(firstPage).parent_path();
    const std::string project = out.filename().string();
    for (const std::string& file :
         {std::string("Databases.htm"), std::string("Introduction.htm"), project + ".rtf",
          project + "_Sales.txt", project + "_Warehouse.txt", project + ".hhp", project + ".chm"})
        EXPECT_TRUE(std::filesystem::exists(out / file)) << file;
    EXPECT_GT(std::filesystem::file_size(out / (project + ".chm")), 1000u);

    CliResult parses = RunVellumark(home.Path(), {"parses", project});
    EXPECT_EQ(parses.out.substr(0, 2), "2\t") << parses.out;
    EXPECT_EQ(LineCount(parses.out), 2);
}

}  // namespace
}  // namespace vellumark
