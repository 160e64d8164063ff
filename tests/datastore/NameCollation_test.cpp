// Names compare in the DataStore as they did in Jet: letter case ignored in every script,
// accents kept, and ORDER BY sorts letters with accents among their base letters.
#include "datastore/NameCollation.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datastore/DataStoreClass.h"
#include "datastore/DataStoreSession.h"
#include "support/Postgres.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::TestContext;

// Names from several scripts, with the order the DataStore must give them.
const std::vector<std::string> kOrdered = {
    "apple",
    "\xC3\x84rzte" /* Ärzte */,
    "banana",
    "\xC3\x89mile" /* Émile */,
    "Emilia",
    "Zebra",
    "\xCE\xB1\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1" /* αθήνα */,
    "\xCE\x92\xCE\xAE\xCF\x84\xCE\xB1" /* Βήτα */,
    "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0" /* Москва */,
    "\xD1\x8F\xD0\xB1\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBE" /* яблоко */};

// Pairs the DataStore finds equal, and pairs it keeps apart.
const std::vector<std::pair<std::string, std::string>> kEqual = {
    {"\xC3\x84rzte", "\xC3\xA4RZTE"},                      // Ärzte, äRZTE
    {"\xC3\x89mile", "\xC3\xA9MILE"},                      // Émile, éMILE
    {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",   // Москва
     "\xD0\xBC\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90"},  // мОСКВА
    {"\xCE\xB1\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
     "\xCE\x91\xCE\x98\xCE\x89\xCE\x9D\xCE\x91"},  // αθήνα, ΑΘΉΝΑ
    {"Orders", "ORDERS"},
};
const std::vector<std::pair<std::string, std::string>> kDifferent = {
    {"\xC3\x89mile", "Emile"},  // accents count
    {"\xC3\x84rzte", "Arzte"},
    {"\xCE\xB1\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
     "\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1"},  // ή, η
    {"Order", "Orders"},
};

struct CollationStore : ::testing::Test {
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(testing::MakeDataStore(t.ctx, testing::TestBackend(), &error)) << error;
    }
    TestContext t;
};

TEST_F(CollationStore, OrderByAndEqualityFollowTheNameCollation) {
    DataStoreClass ds(t.ctx);
    std::vector<std::string> shuffled = kOrdered;
    std::reverse(shuffled.begin(), shuffled.end());
    std::rotate(shuffled.begin(), shuffled.begin() + 3, shuffled.end());
    for (const std::string& name : shuffled)
        ASSERT_TRUE(ds.ExecuteSQL(Sql("INSERT INTO t_Tables (fk_ParseID, TableName) VALUES (1, ") +
                                  Str(name) + ")"));
    std::vector<std::string> read;
    for (RecordSet rows = ds.GetRecordSet("SELECT TableName FROM t_Tables ORDER BY TableName");
         !rows.AtEnd(); rows.MoveNext())
        read.push_back(rows.Text("TableName"));
    EXPECT_EQ(read, kOrdered);

    for (const auto& [stored, asked] : kEqual) {
        ASSERT_TRUE(ds.ExecuteSQL(Sql("INSERT INTO t_Views (fk_ParseID, ViewName) VALUES (2, ") +
                                  Str(stored) + ")"));
        EXPECT_EQ(ds.ExecuteSQLReturnSingleValue(
                      Sql("SELECT ViewName FROM t_Views WHERE fk_ParseID = 2 AND ViewName = ") +
                          Str(asked),
                      "ViewName"),
                  stored)
            << asked;
    }
    for (const auto& [stored, asked] : kDifferent) {
        ASSERT_TRUE(ds.ExecuteSQL(Sql("INSERT INTO t_Views (fk_ParseID, ViewName) VALUES (3, ") +
                                  Str(stored) + ")"));
        EXPECT_EQ(ds.ExecuteSQLReturnSingleValue(
                      Sql("SELECT ViewName FROM t_Views WHERE fk_ParseID = 3 AND ViewName = ") +
                          Str(asked),
                      "ViewName"),
                  "")
            << asked;
    }
}

// The in-memory form agrees with the DataStore: equal keys for equal names, and byte order of
// the keys is the DataStore's order.
TEST(NameCollation, KeysAndComparisonAgreeWithTheDataStore) {
    for (std::size_t i = 0; i + 1 < kOrdered.size(); ++i) {
        EXPECT_LT(CompareNames(kOrdered[i], kOrdered[i + 1]), 0) << kOrdered[i];
        EXPECT_LT(NameKey(kOrdered[i]), NameKey(kOrdered[i + 1])) << kOrdered[i];
    }
    for (const auto& [a, b] : kEqual) {
        EXPECT_EQ(CompareNames(a, b), 0) << a;
        EXPECT_EQ(NameKey(a), NameKey(b)) << a;
    }
    for (const auto& [a, b] : kDifferent) {
        EXPECT_NE(CompareNames(a, b), 0) << a;
        EXPECT_NE(NameKey(a), NameKey(b)) << a;
    }
    // Bytes that are not UTF-8 still compare, and alike in both forms.
    EXPECT_EQ(CompareNames("a\xFF", "A\xFF"), 0);
    EXPECT_EQ(NameKey("a\xFF"), NameKey("A\xFF"));
}

// A DataStore written by a program that compared ASCII only (SQLite's own NOCASE) opens and
// is read with the new comparison; no index of the schema depends on the comparison, so no
// index is out of order after the change.
TEST(CollationFile, AnOlderFileOpensAndNoIndexDependsOnTheCollation) {
    TestContext t;  // a SQLite file whatever the run's backend: this is about files
    std::string error;
    ASSERT_TRUE(CreateDataStore(t.ctx.DataStorePath(), &error)) << error;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(t.ctx.DataStorePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO t_Projects (ProjectName) VALUES ('\xC3\x9C"
                           "bersicht'), "
                           "('Zoll'), ('Apfel')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT m.name, c.name FROM sqlite_master m, "
                                 "pragma_index_xinfo(m.name) c WHERE m.type = 'index' AND "
                                 "c.coll <> 'BINARY' AND c.cid >= 0",
                                 -1, &s, nullptr),
              SQLITE_OK);
    while (sqlite3_step(s) == SQLITE_ROW)
        ADD_FAILURE() << "index " << sqlite3_column_text(s, 0) << " orders "
                      << sqlite3_column_text(s, 1) << " by a collation";
    sqlite3_finalize(s);
    sqlite3_close(db);

    DataStoreClass ds(t.ctx);
    std::vector<std::string> read;
    for (RecordSet rows = ds.GetRecordSet("SELECT * FROM t_Projects ORDER BY ProjectName");
         !rows.AtEnd(); rows.MoveNext())
        read.push_back(rows.Text("ProjectName"));
    EXPECT_EQ(read, (std::vector<std::string>{"Apfel",
                                              "\xC3\x9C"
                                              "bersicht",
                                              "Zoll"}));
    EXPECT_EQ(ds.ExecuteSQLReturnSingleValue(
                  Sql("SELECT ProjectID FROM t_Projects WHERE ProjectName = ") + Str("\xC3\xBC"
                                                                                     "BERSICHT"),
                  "ProjectID"),
              "1");
}

}  // namespace
}  // namespace vellumark
