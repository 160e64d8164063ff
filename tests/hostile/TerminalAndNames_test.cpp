// What the command line shows and which files it is allowed to touch, through the vellumark
// executable: catalogue names with terminal control characters, project names that would
// share a folder, a program folder that cannot be reached, files an export or a report would
// overwrite, a log file replaced by a link, the password kept from the programs it starts, and
// an error never followed by a status that says all went well.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "HostileSupport.h"

namespace vellumark::hostile {
namespace {

namespace fs = std::filesystem;

const std::string kControlName = "ctl\x01\x1b[31mred";

class TerminalAndNames : public ::testing::Test {
  protected:
    Scratch scratch;
    Program vellumark{scratch};
};

// A table whose name holds C0 controls and a colour sequence: on a terminal the progress line
// shows them escaped; the job log keeps the name's bytes.
TEST_F(TerminalAndNames, ControlCharactersFromTheCatalogueReachTheTerminalEscaped) {
    nlohmann::json catalog = nlohmann::json::parse(ReadFile(CatalogPath("depot.json")));
    catalog["servers"][0]["databases"][0]["tables"].push_back(
        {{"name", kControlName}, {"columns", {{{"name", "ID"}, {"type", "int"}}}}});
    const std::string path = scratch.Io() + "/control.json";
    WriteFile(path, catalog.dump());
    Standin standin(path);
    ASSERT_EQ(standin.Problem(), "");
    ASSERT_EQ(vellumark.SetUp(standin.Server(), "P", {"Depot"}), "");

    // `script` gives the run a terminal and copies what it shows to standard output.
    const std::string command =
        testing::VellumarkPath() + " --home " + scratch.Home() + " extract P";
    const RunResult shown = testing::RunProgram({"script", "-qec", command, "/dev/null"});
    EXPECT_EQ(shown.status, 0) << shown.Describe();
    EXPECT_NE(shown.out.find("Depot..ctl\\x01"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find("\x1b[31m"), std::string::npos);
    EXPECT_EQ(shown.out.find('\x01'), std::string::npos);
    const std::string log = ReadFile(scratch.Home() + "/Logs/P_DataExtraction_Log.txt");
    EXPECT_NE(
        log.find("Extracting table columns from database 'Depot' table '" + kControlName + "'"),
        std::string::npos);
}

TEST_F(TerminalAndNames, NamesThatWouldShareAFolderAreRefused) {
    ASSERT_EQ(vellumark.Run({"init"}).status, 0);
    ASSERT_EQ(vellumark.Run({"project", "add", "a_b"}).status, 0);
    for (const std::string& name :
         {std::string("a/b"), std::string("a:b"), std::string("."), std::string("..")}) {
        SCOPED_TRACE(name);
        const RunResult added = vellumark.Run({"project", "add", name});
        EXPECT_EQ(added.status, 1) << added.Describe();
        const bool dots = name == "." || name == "..";
        EXPECT_NE(added.err.find(dots ? "cannot name a project"
                                      : "would share the output folder and logs 'a_b' with "
                                        "project 'a_b'"),
                  std::string::npos)
            << added.err;
    }
    // A rename onto a colliding name is refused too; to a free one it is not.
    ASSERT_EQ(vellumark.Run({"project", "add", "c"}).status, 0);
    EXPECT_EQ(vellumark.Run({"project", "set", "c", "--set", "ProjectName=a/b"}).status, 1);
    EXPECT_EQ(vellumark.Run({"project", "set", "c", "--set", "ProjectName=d"}).status, 0);

    // A pair made before names were checked: the later one documents nothing until renamed.
    Write(vellumark.DataStore(),
          "UPDATE t_Projects SET ProjectName = 'a/b' WHERE ProjectName = 'd'");
    const RunResult second = vellumark.Run({"document", "a/b"});
    EXPECT_EQ(second.status, 1) << second.Describe();
    EXPECT_NE(second.err.find("project 'a/b' would share the output folder and logs 'a_b' with "
                              "project 'a_b'; rename it first"),
              std::string::npos)
        << second.err;
    const RunResult first = vellumark.Run({"document", "a_b"});
    EXPECT_EQ(first.err.find("would share"), std::string::npos) << first.err;
    const RunResult extract = vellumark.Run({"extract", "a/b"});
    EXPECT_EQ(extract.status, 1);
    EXPECT_FALSE(fs::exists(scratch.Home() + "/Logs/a_b_DataExtraction_Log.txt"));
}

TEST_F(TerminalAndNames, SmallerFailuresAreNeverShownAsSuccess) {
    // A program folder that cannot be reached is not a missing DataStore.
    WriteFile(scratch.Io() + "/file", "not a folder");
    const RunResult unreachable =
        testing::RunVellumark(scratch.Io() + "/file/home", {"parses", "P"});
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_NE(unreachable.err.find("cannot reach the DataStore"), std::string::npos)
        << unreachable.err;
    EXPECT_EQ(unreachable.err.find("create one with"), std::string::npos) << unreachable.err;

    Standin standin(CatalogPath("depot.json"));
    ASSERT_EQ(standin.Problem(), "");
    ASSERT_EQ(vellumark.SetUp(standin.Server(), "P", {"Depot"}), "");
    ASSERT_EQ(vellumark.Run({"extract", "P"}).status, 0);

    // The JSON export and the changes report do not replace a file they did not write.
    const std::string out = scratch.Sandbox() + "/out";
    fs::create_directories(out);
    WriteFile(out + "/P.json", "precious");
    const RunResult json = vellumark.Run({"export", "P", "--format", "json", "--out", out});
    EXPECT_EQ(json.status, 1) << json.Describe();
    EXPECT_NE(json.err.find("is not an earlier JSON export"), std::string::npos) << json.err;
    EXPECT_EQ(ReadFile(out + "/P.json"), "precious");
    fs::remove(out + "/P.json");
    EXPECT_EQ(vellumark.Run({"export", "P", "--format", "json", "--out", out}).status, 0);
    EXPECT_EQ(vellumark.Run({"export", "P", "--format", "json", "--out", out}).status, 0);

    WriteFile(out + "/report.txt", "precious");
    const RunResult report = vellumark.Run({"changes", "P", "--out", out + "/report.txt"});
    EXPECT_EQ(report.status, 1) << report.Describe();
    EXPECT_NE(report.err.find("already exists"), std::string::npos) << report.err;
    EXPECT_EQ(ReadFile(out + "/report.txt"), "precious");

    // A link where the documentation log goes: not followed, and named in the error.
    const std::string target = scratch.Sandbox() + "/elsewhere.txt";
    WriteFile(target, "untouched");
    fs::create_symlink(target, scratch.Home() + "/Logs/P_DocGeneration_Log.txt");
    const RunResult linked = vellumark.Run({"document", "P"});
    EXPECT_EQ(linked.status, 1) << linked.Describe();
    EXPECT_NE(linked.err.find("P_DocGeneration_Log.txt is a symbolic link"), std::string::npos)
        << linked.err;
    EXPECT_EQ(ReadFile(target), "untouched");
    fs::remove(scratch.Home() + "/Logs/P_DocGeneration_Log.txt");

    // The password given in the environment is not handed to the help compiler.
    const std::string environment = scratch.Io() + "/compiler-environment.txt";
    const std::string compiler = scratch.Io() + "/env-hhc";
    WriteFile(compiler, "#!/bin/sh\nenv > '" + environment + "'\n", true);
    vellumark.Run({"document", "P"},
                  testing::RunOptions().WithEnv(
                      {"VELLUMARK_HHC=" + compiler, "VELLUMARK_PASSWORD=Sekret#2026"}));
    const std::string seen = ReadFile(environment);
    EXPECT_NE(seen.find("VELLUMARK_HHC="), std::string::npos) << seen;
    EXPECT_EQ(seen.find("Sekret#2026"), std::string::npos) << seen;

    // `parses` on a DataStore that cannot list them prints the error and says so in its status.
    Write(vellumark.DataStore(), "DROP TABLE t_Parses");
    const RunResult parses = vellumark.Run({"parses", "P"});
    EXPECT_NE(parses.err, "");
    EXPECT_EQ(parses.status, 1) << parses.Describe();
}

}  // namespace
}  // namespace vellumark::hostile
