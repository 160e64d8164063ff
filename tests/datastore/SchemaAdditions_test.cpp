#include "datastore/SchemaAdditions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "datastore/DataStoreClass.h"
#include "datastore/DataStoreSession.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::TestContext;

int Latest() {
    return DataStoreSchemaAdditions().back().version;
}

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
        std::vector<std::string> drops;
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
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO t_Projects (ProjectName) VALUES ('Kept')", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_EQ(VersionOf(t.ctx.DataStorePath()), 0);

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
