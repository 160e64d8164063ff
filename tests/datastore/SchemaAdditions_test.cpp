/*
 * Checks that a DataStore file ends up at the newest schema addition version. A new file starts at
 * that version. An older file opened through DataStoreClass, DataStoreSession or the parse-outcome
 * calls is raised to it, and its rows are kept. The older file is made by dropping every x_ table,
 * or by dropping only the parse-outcome table and trigger and setting the version to 1. VersionOf
 * reads the version through its own read-only SQLite handle, so taking the measurement does not go
 * through the code that adds missing tables.
 */
#include "datastore/SchemaAdditions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "datastore/DataStoreClass.h"
#include "datastore/DataStoreSession.h"
#include "datastore/ProjectStatements.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::TestContext;

// The last entry of the additions list is taken as the newest version that any file should reach.
int Latest() {
    return DataStoreSchemaAdditions().back().version;
}

// The file is opened read-only, so reading the version can neither create the file nor add tables
// to it.
int VersionOf(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    int version = DataStoreSchemaVersion(db);
    sqlite3_close_v2(db);
    return version;
}

TEST(SchemaAdditions, NewDataStoreHasEveryAddition) {
    TestContext t;
    std::string error;
    ASSERT_TRUE(CreateDataStore(t.ctx.DataStorePath(), &error)) << error;
    EXPECT_EQ(VersionOf(t.ctx.DataStorePath()), Latest());
}

// A DataStore made before the additions existed: opening it adds them and keeps every row.
TEST(SchemaAdditions, OlderDataStoreIsBroughtUpToDateOnOpen) {
    TestContext t;
    std::string error;
    ASSERT_TRUE(CreateDataStore(t.ctx.DataStorePath(), &error)) << error;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(t.ctx.DataStorePath().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        // Table names are collected first and dropped only after the SELECT is finalized. Dropping
        // tables while that statement over sqlite_master is still active can fail.
        std::vector<std::string> drops;
        // The escaped underscore in 'x\_%' makes it a literal character, so only names starting
        // with "x_" match. A table named "xa" would otherwise match the bare '_' wildcard.
        sqlite3_prepare_v2(
            db,
            "SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'x\\_%' ESCAPE '\\'",
            -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            drops.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        for (const auto& name : drops)
            ASSERT_EQ(sqlite3_exec(db, ("DROP TABLE " + name).c_str(), nullptr, nullptr, nullptr),
                      SQLITE_OK);
        // This row is added after the drops. Reading 'Kept' back later shows that the upgrade
        // keeps existing data rather than rebuilding the file.
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO t_Projects (ProjectName) VALUES ('Kept')", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // The version table is one of the dropped x_ tables, so the version now reads as 0.
    ASSERT_EQ(VersionOf(t.ctx.DataStorePath()), 0);

    // Constructing DataStoreClass on the file is what raises it here. The query and the version
    // check both come after it.
    DataStoreClass ds(t.ctx);
    EXPECT_EQ(
        ds.ExecuteSQLReturnSingleValue(Sql("SELECT ProjectName FROM t_Projects"), "ProjectName"),
        "Kept");
    EXPECT_EQ(VersionOf(t.ctx.DataStorePath()), Latest());

    // Opening again changes nothing.
    DataStoreSession again(t.ctx.DataStorePath());
    ASSERT_TRUE(again.Open());
    EXPECT_EQ(DataStoreSchemaVersion(again.Handle()), Latest());
}

}  // namespace
}  // namespace vellumark

namespace vellumark {
namespace {

// A file from before parse outcomes were recorded: it gains the table on open, its parses read
// as not finished, and an outcome leaves with its parse.
TEST(SchemaAdditions, ParseOutcomesOfAnOlderFileAndOfDeletedParses) {
    testing::TestContext t;
    std::string error;
    ASSERT_TRUE(CreateDataStore(t.ctx.DataStorePath(), &error)) << error;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(t.ctx.DataStorePath().c_str(), &db), SQLITE_OK);
        // The trigger is dropped before its table and the version is set to 1, so the file matches
        // one made before parse outcomes. Parse 1 of project 1 exists with no outcome row.
        for (const char* sql : {"DROP TRIGGER x_ParseOutcomes_Delete", "DROP TABLE x_ParseOutcomes",
                                "UPDATE x_SchemaVersion SET Version = 1",
                                "INSERT INTO t_Projects (ProjectID, ProjectName) VALUES (1, 'Old')",
                                "INSERT INTO t_Parses (ParseID, fk_ProjectID) VALUES (1, 1)"})
            ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }
    // Reading an outcome opens the file, which re-adds the table; the version check below confirms
    // at least 2. Parse 1 has no row yet, so it is described as not finished.
    EXPECT_EQ(DescribeParseOutcome(ReadParseOutcome(t.ctx, 1)), "not finished");
    EXPECT_GE(VersionOf(t.ctx.DataStorePath()), 2);

    ASSERT_TRUE(RecordParseOutcome(t.ctx, 1, {ParseOutcome::EndedWithErrors, 3}));
    EXPECT_EQ(DescribeParseOutcome(ReadParseOutcome(t.ctx, 1)), "ended with 3 errors");
    // A second record for the same parse replaces the first, so the map read back holds Complete
    // under key 1.
    ASSERT_TRUE(RecordParseOutcome(t.ctx, 1, {ParseOutcome::Complete, 0}));
    EXPECT_EQ(ReadParseOutcomes(t.ctx, 1).at(1).outcome, ParseOutcome::Complete);

    DataStoreClass ds(t.ctx);
    // The parse is deleted with plain SQL and no outcome call. The empty table afterwards shows
    // that the re-added delete trigger removed the outcome along with the parse.
    ASSERT_TRUE(ds.ExecuteSQL("DELETE FROM t_Parses WHERE ParseID = 1"));
    EXPECT_EQ(ds.ExecuteSQLReturnSingleValue("SELECT count(*) AS N FROM x_ParseOutcomes", "N"),
              "0");
    EXPECT_TRUE(ReadParseOutcomes(t.ctx, 1).empty());
    // No error reached the view at any point in the upgrade, record and delete sequence.
    EXPECT_EQ(t.view.errors, "");
}

}  // namespace
}  // namespace vellumark
