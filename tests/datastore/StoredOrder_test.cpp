// Queries of one table that ask for no order give the rows in the order they were stored,
// whatever index the DataStore picks; the logged statement stays as written.
#include "datastore/StoredOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogFile.h"
#include "datastore/DataStoreClass.h"
#include "datastore/DataStoreSession.h"
#include "support/Postgres.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::ReadFile;
using testing::TestContext;

TEST(InStoredOrder, AddsRowOrderToUnorderedReadsOfOneTableOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SELECT t_Dependencies.* FROM t_Dependencies WHERE fk_ParseID = ? AND fk_DatabaseID = ?",
         "SELECT t_Dependencies.* FROM t_Dependencies WHERE fk_ParseID = ? AND fk_DatabaseID = ? "
         "ORDER BY rowid"},
        {"SELECT * FROM t_ConnectionVersions", "SELECT * FROM t_ConnectionVersions ORDER BY rowid"},
        {"select count(*) from t_Tables where TableName = ?  ",
         "select count(*) from t_Tables where TableName = ? ORDER BY rowid"},
        {"SELECT ViewID FROM t_Views WHERE fk_ParseID IN (SELECT ParseID FROM t_Parses ORDER BY "
         "ParseID)",
         "SELECT ViewID FROM t_Views WHERE fk_ParseID IN (SELECT ParseID FROM t_Parses ORDER BY "
         "ParseID) ORDER BY rowid"},
        // Left as they are: an order of their own, joins, several tables, sub-queries in FROM,
        // DISTINCT, grouping, compounds, text that is not a query.
        {"SELECT * FROM t_Projects ORDER BY ProjectName", ""},
        {"SELECT t_Databases.* FROM t_Parses INNER JOIN t_Databases on t_Parses.fk_ProjectID = "
         "t_Databases.fk_ProjectID WHERE t_Parses.ParseID = ?",
         ""},
        {"SELECT * FROM t_Parses, t_Databases", ""},
        {"SELECT * FROM (SELECT * FROM t_Tables)", ""},
        {"SELECT DISTINCT TableName FROM t_Tables", ""},
        {"SELECT fk_ParseID, count(*) FROM t_Tables GROUP BY fk_ParseID", ""},
        {"SELECT TableName FROM t_Tables UNION SELECT ViewName FROM t_Views", ""},
        {"SELECT * FROM t_Tables WHERE TableName = 'a ORDER BY' ",
         "SELECT * FROM t_Tables WHERE "
         "TableName = 'a ORDER BY' ORDER "
         "BY rowid"},
        {"INSERT INTO t_Parses (fk_ProjectID) VALUES (?)", ""},
        {"DELETE FROM t_Parses WHERE ParseID = ?", ""},
        {"SELECT 1", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(InStoredOrder(in), out.empty() ? in : out) << in;
}

// Dependency rows stored in the order sp_depends named them come back in that order, although
// the DataStore's index on DependsOnObjectID would hand them out sorted.
TEST(InStoredOrder, DependencyRowsComeBackInStoredOrder) {
    TestContext t;
    std::string error;
    ASSERT_TRUE(testing::MakeDataStore(t.ctx, testing::TestBackend(), &error)) << error;
    t.ctx.CurrentProject.ProjectName = "Sales";
    t.ctx.EnhancedLogging = true;
    MakeLogFile(t.ctx, "DocGeneration");
    DataStoreClass ds(t.ctx);
    // Another database's rows before and between, so the read has to choose.
    const std::vector<std::pair<int, int>> stored = {{1, 40}, {2, 30}, {2, 10}, {1, 5},
                                                     {2, 20}, {2, 10}, {1, 1}};
    for (const auto& [database, dependsOn] : stored)
        ASSERT_TRUE(ds.ExecuteSQL(
            Sql("INSERT INTO t_Dependencies (fk_ParseID, fk_DatabaseID, ObjectID, ObjectType, "
                "DependsOnObjectID, DependencyObjectType) VALUES (7, ") +
            Num(database) + ", 900, 'function', " + Num(dependsOn) + ", 'table')"));
    const Sql query = Sql("SELECT t_Dependencies.* ") + "FROM t_Dependencies " + "WHERE " +
                      "fk_ParseID = " + Num(7) + " AND fk_DatabaseID = " + Num(2);
    std::vector<std::int64_t> read;
    for (RecordSet rows = ds.GetRecordSet(query); !rows.AtEnd(); rows.MoveNext())
        read.push_back(rows.Int("DependsOnObjectID"));
    EXPECT_EQ(read, (std::vector<std::int64_t>{30, 10, 20, 10}));
    // The last row stored, for the single-value read too.
    EXPECT_EQ(ds.ExecuteSQLReturnSingleValue(query, "DependsOnObjectID"), "10");
    const std::string log = ReadFile(t.ctx.CurrentLogFile);
    EXPECT_NE(log.find("GetRecordSet(\"SELECT t_Dependencies.* FROM t_Dependencies WHERE "
                       "fk_ParseID = 7 AND fk_DatabaseID = 2\") => COMMAND SUCCEEDED"),
              std::string::npos);
    EXPECT_EQ(log.find("rowid"), std::string::npos);
}

}  // namespace
}  // namespace vellumark
