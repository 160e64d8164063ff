// vellumark delete-parse and vellumark purge, run as the user runs them: the question on the
// terminal, --yes, the exit statuses and the rows left behind.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datastore/DataStoreSession.h"
#include "support/Programs.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::ReadFile;
using testing::RunResult;
using testing::TempFolder;

// Fixture for the delete commands: each test gets its own TempFolder with a fresh DataStore seeded
// through sqlite, then runs the vellumark executable against that folder and checks both its
// output and the rows left behind.
class DeleteCommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CreateDataStore(home.Path() + "/DataStore.db", &error)) << error;
        // The counts below depend on these ids: parses 1 and 2 belong to project 1 (Sales) and
        // parse 3 to project 2 (Stock).
        Exec("INSERT INTO t_Projects (ProjectName) VALUES ('Sales'), ('Stock')");
        Exec("INSERT INTO t_Parses (fk_ProjectID) VALUES (1), (1), (2)");
        // Each parse owns one table (A, B, C), so deleting one parse must leave exactly 2 tables.
        Exec("INSERT INTO t_Tables (fk_ParseID, TableName) VALUES (1, 'A'), (2, 'B'), (3, 'C')");
        Exec("INSERT INTO t_Connections (DatabaseServer) VALUES ('SRV1')");
    }

    // Opens and closes its own connection for every statement, so no handle stays open while the
    // program under test uses the same file.
    void Exec(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((home.Path() + "/DataStore.db").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }
    // Returns the first column of the first row, or -1 when the statement does not prepare or
    // yields no row, so a missing table shows as -1 rather than 0.
    int Count(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open((home.Path() + "/DataStore.db").c_str(), &db);
        sqlite3_stmt* s = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return n;
    }

    // Runs vellumark --home <home> args..., with `input` on standard input.
    RunResult Run(std::vector<std::string> args, const std::string& input = "") {
        // When homePath is set it replaces the fixture's folder, so a test can point the program
        // at a folder that has no DataStore.
        return testing::RunVellumark(homePath.empty() ? home.Path() : homePath, std::move(args),
                                     testing::RunOptions().WithInput(input));
    }

    TempFolder home;
    std::string homePath;  // another program folder than `home`, when set
};

TEST_F(DeleteCommandLine, DeleteParseAsksAndOnlyYesDeletes) {
    // Every answer other than yes, including empty input where standard input just ends, must exit
    // 1 with the question and "nothing was removed", and leave all 3 parses.
    for (const char* answer : {"", "n\n", "no\n", "maybe\n"}) {
        RunResult r = Run({"delete-parse", "2"}, answer);
        EXPECT_EQ(r.status, 1) << answer;
        EXPECT_NE(r.err.find("Are you sure you want to remove the data for this parse from the "
                             "DataStore? [y/N]"),
                  std::string::npos);
        EXPECT_NE(r.err.find("nothing was removed"), std::string::npos);
        EXPECT_EQ(Count("SELECT count(*) FROM t_Parses"), 3);
    }
    // An upper-case "Y" counts as yes.
    RunResult r = Run({"delete-parse", "2"}, "Y\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Selected parse of project was removed from the DataStore"),
              std::string::npos);
    EXPECT_EQ(Count("SELECT count(*) FROM t_Parses WHERE ParseID = 2"), 0);
    // Parse 2's table B goes with it: 3 tables minus 1 leaves 2, and none still points at parse 2.
    EXPECT_EQ(Count("SELECT count(*) FROM t_Tables"), 2);
    EXPECT_EQ(Count("SELECT count(*) FROM t_Tables WHERE fk_ParseID = 2"), 0);
}

TEST_F(DeleteCommandLine, DeleteParseWithYesAsksNothingAndAnUnknownParseFails) {
    // With --yes no "[y/N]" question may appear on stderr; parse 3 goes, leaving 2 of the 3 seeded
    // parses.
    RunResult r = Run({"delete-parse", "3", "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[y/N]"), std::string::npos);
    EXPECT_EQ(Count("SELECT count(*) FROM t_Parses"), 2);

    // An id with no row fails with 1, and the count stays at the 2 left by the first deletion.
    r = Run({"delete-parse", "99", "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("there is no parse 99"), std::string::npos);
    EXPECT_EQ(Count("SELECT count(*) FROM t_Parses"), 2);
}

TEST_F(DeleteCommandLine, PurgeNeedsExactlyOneOfItsTwoFlags) {
    // Status 2 is bad usage: neither --data nor --everything, or both. Nothing is deleted, so all
    // 3 parses remain.
    EXPECT_EQ(Run({"purge", "--yes"}).status, 2);
    EXPECT_EQ(Run({"purge", "--data", "--everything", "--yes"}).status, 2);
    EXPECT_EQ(Count("SELECT count(*) FROM t_Parses"), 3);
}

TEST_F(DeleteCommandLine, PurgeDataKeepsProjectsAndConnections) {
    RunResult r = Run({"purge", "--data"}, "y\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Are you sure you want to purge the data from the DataStore?"),
              std::string::npos);
    EXPECT_NE(r.err.find("DataStore Purged"), std::string::npos);
    EXPECT_EQ(Count("SELECT count(*) FROM t_Parses"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM t_Tables"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM t_Projects"), 2);
    EXPECT_EQ(Count("SELECT count(*) FROM t_Connections"), 1);
}

TEST_F(DeleteCommandLine, PurgeEverythingKeepsOnlyTheConnectionVersions) {
    RunResult r = Run({"purge", "--everything"}, "n\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Are you sure you want to purge the data, projects and connection "
                         "settings from the DataStore?"),
              std::string::npos);
    EXPECT_EQ(Count("SELECT count(*) FROM t_Projects"), 2);

    r = Run({"purge", "--everything", "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count("SELECT count(*) FROM t_Projects"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM t_Connections"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM t_Parses"), 0);
    // The seed inserts nothing into t_ConnectionVersions, so its 5 rows come with the DataStore
    // itself, and --everything leaves them.
    EXPECT_EQ(Count("SELECT count(*) FROM t_ConnectionVersions"), 5);
}

TEST_F(DeleteCommandLine, WithoutADataStoreNothingIsCreated) {
    TempFolder empty;
    homePath = empty.Path();
    // A folder without DataStore.db must fail with 1, not quietly create an empty store; the
    // exists check proves no file was made.
    RunResult r = Run({"purge", "--data", "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no DataStore"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(empty.Path() + "/DataStore.db"));
}

}  // namespace
}  // namespace vellumark
