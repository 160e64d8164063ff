// Full-text catalogs linked to stored tables, and the dependency links with their type words.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "ShopExtraction.h"

namespace vellumark::extract_test {
namespace {

class ShopDependencies : public ::testing::Test {
  protected:
    // Runs once, before the suite's first test; `release()` hands the run to the raw static
    // pointer, which `TearDownTestSuite` deletes after the last test.
    static void SetUpTestSuite() {
        run_ = RunCatalogue("shop2005.json", 3, {"Shop"}, [](ProjectSettings& p) {
                   p.DocumentDependencies = true;
               }).release();
    }
    // Resetting the pointer matters because `ShopWithoutTables` shares this same static `run_` and
    // fills it in its own suite set-up after this suite has been torn down.
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    // Any non-empty problem text from the shared run stops each test before its body, so a failed
    // extraction is reported once per test rather than as confusing query failures.
    void SetUp() override { ASSERT_EQ(run_->problem, ""); }
    Harness& H() { return *run_->harness; }
    // Looks up an object's key by its name column; a missing name records a failure naming the
    // table and object but still returns what was found, so the caller's own comparison fails as
    // well.
    std::string Id(const std::string& table, const std::string& key, const std::string& nameColumn,
                   const std::string& name) {
        std::string id = H().Single("SELECT " + key + " FROM " + table + " WHERE " + nameColumn +
                                    " = '" + name + "'");
        EXPECT_NE(id, "") << table << " " << name;
        return id;
    }
    std::string Procedure(const std::string& n) {
        return Id("t_StoredProcedures", "StoredProcedureID", "StoredProcedureName", n);
    }
    std::string Table(const std::string& n) { return Id("t_Tables", "TableID", "TableName", n); }
    std::string View(const std::string& n) { return Id("t_Views", "ViewID", "ViewName", n); }
    std::string Trigger(const std::string& n) {
        return Id("t_Triggers", "TriggerID", "TriggerName", n);
    }
    // The table's id is resolved first, so a column name that exists in several tables gives the
    // id of the column in this table only.
    std::string TableColumn(const std::string& t, const std::string& c) {
        return H().Single("SELECT ColumnID FROM t_TableColumns WHERE fk_TableID = " + Table(t) +
                          " AND ColumnName = '" + c + "'");
    }
    std::string ViewColumn(const std::string& v, const std::string& c) {
        return H().Single("SELECT ColumnID FROM t_ViewColumns WHERE fk_ViewID = " + View(v) +
                          " AND ColumnName = '" + c + "'");
    }
    // Owned by the suite between set-up and teardown; the derived suite reuses the same static
    // member.
    static ExtractionRunResult* run_;
};
ExtractionRunResult* ShopDependencies::run_ = nullptr;

using Link = std::tuple<std::string, std::string, std::string, std::string>;

// Each link is compared as a tuple of object id, object type word, depends-on id and dependency
// type word.
TEST_F(ShopDependencies, EveryLinkCarriesItsPairOfTypeWords) {
    // The type words follow the checking stage: the first is the kind of object that stage
    // examines, and the second is the kind of the other object in the pair. The ids keep the
    // dependent object first. So the trigger link found while checking `usp_GetOrders` holds the
    // trigger's id beside the words "stored procedure" and "trigger".
    std::vector<Link> expected = {
        // found while checking procedures
        {Procedure("fnTotal"), "stored procedure", TableColumn("OrderLines", "OrderID"),
         "table column"},
        {Procedure("usp_GetOrders"), "stored procedure", TableColumn("Orders", "OrderID"),
         "table column"},
        {Procedure("usp_GetOrders"), "stored procedure", TableColumn("Orders", "OrderDate"),
         "table column"},
        {Procedure("usp_GetOrders"), "stored procedure", TableColumn("Orders", "CustomerID"),
         "table column"},
        {Procedure("usp_GetOrders"), "stored procedure", ViewColumn("vCustomers", "Name"),
         "view column"},
        {Procedure("usp_Report"), "stored procedure", Procedure("usp_GetOrders"),
         "stored procedure"},
        {Procedure("fnTotal"), "stored procedure", Procedure("usp_GetOrders"), "stored procedure"},
        {Trigger("trOrders"), "stored procedure", Procedure("usp_GetOrders"), "trigger"},
        // tables
        {Procedure("usp_GetOrders"), "table", Table("Orders"), "stored procedure"},
        {View("vCustomers"), "table", Table("Customers"), "view"},
        {Trigger("trOrders"), "table", Table("Customers"), "trigger"},
        // views
        {View("vCustomers"), "view", TableColumn("Customers", "CustomerID"), "table column"},
        {View("vCustomers"), "view", TableColumn("Customers", "Name"), "table column"},
        {View("vTopCustomers"), "view", ViewColumn("vCustomers", "Name"), "view column"},
        {Procedure("usp_GetOrders"), "view", View("vCustomers"), "stored procedure"},
        {View("vTopCustomers"), "view", View("vCustomers"), "view"},
        {Trigger("trOrders"), "view", View("vCustomers"), "trigger"},
        // triggers
        {Trigger("trOrders"), "trigger", TableColumn("Customers", "Name"), "table column"},
        {Trigger("trOrders"), "trigger", ViewColumn("vCustomers", "Name"), "view column"},
    };
    // Every stored row is collected without a filter, so an extra or a missing link fails the
    // comparison, and each row must carry this run's parse id.
    std::vector<Link> stored;
    for (Row& r : H().Query("SELECT ObjectID, ObjectType, DependsOnObjectID, DependencyObjectType, "
                            "fk_ParseID, fk_DatabaseID FROM t_Dependencies")) {
        stored.emplace_back(r["ObjectID"], r["ObjectType"], r["DependsOnObjectID"],
                            r["DependencyObjectType"]);
        EXPECT_EQ(r["fk_ParseID"], std::to_string(run_->parseID));
    }
    // The query has no ORDER BY, so both lists are sorted lexicographically before comparing;
    // duplicates are kept, so a link stored twice fails.
    std::sort(expected.begin(), expected.end());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, expected);
}

// The log texts are matched exactly, including the two leading tabs, the ids in parentheses and
// the CRLF ending.
TEST_F(ShopDependencies, LogLinesShowIdsAndColumnIds) {
    const std::string& log = run_->log;
    const std::string p = Procedure("usp_GetOrders");
    EXPECT_NE(
        log.find("\t\tStored procedure 'usp_GetOrders' (" + p +
                 ") depends on table column 'Orders." + TableColumn("Orders", "OrderID") + "'\r\n"),
        std::string::npos);
    EXPECT_NE(log.find("\t\tFunction 'fnTotal' (" + Procedure("fnTotal") +
                       ") is dependent upon stored procedure or function 'usp_GetOrders' (" + p +
                       ")\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("\t\tTrigger 'trOrders' (" + Trigger("trOrders") +
                       ") is dependent upon table 'Customers' (" + Table("Customers") + ")\r\n"),
              std::string::npos);
    // The exact `sp_depends` call is expected, with the database and the owner-qualified object
    // name in brackets.
    EXPECT_NE(
        log.find(
            "\r\n\t\tExecuting SQL statement: EXEC [Shop]..sp_depends '[Sales].[trRegions]'\r\n"),
        std::string::npos);
    // The stage heading is followed by a blank line and then the first sub-stage heading, all with
    // CRLF endings.
    EXPECT_NE(log.find("\r\n\tChecking dependencies in 'Shop'\r\n\r\n\tChecking stored procedure "
                       "dependencies in 'Shop'\r\n"),
              std::string::npos);
    // usp_Report uses sys.Hidden, which is not stored: no link and no line.
    EXPECT_EQ(log.find("depends on table column 'Hidden"), std::string::npos);
}

// Only tables that were stored get catalog link rows; the catalog's table count is kept as the
// server reports it.
TEST_F(ShopDependencies, FullTextLinksOnlyStoredTables) {
    auto catalogs = H().Query(
        "SELECT FullTextCatalogID, FullTextCatalogName, "
        "FullTextCatalogNumberOfTables FROM t_FullTextCatalogs");
    ASSERT_EQ(catalogs.size(), 1u);
    EXPECT_EQ(catalogs[0]["FullTextCatalogName"], "ShopText");
    // The count says 2 while only one link row follows, because the count is copied from the
    // server rather than derived from the stored links.
    EXPECT_EQ(catalogs[0]["FullTextCatalogNumberOfTables"], "2");  // the server's count
    auto tables = H().Query(
        "SELECT fk_TableID, FullTextCatalogTableIndexName FROM "
        "t_FullTextCatalogsTables WHERE fk_FullTextCatalogID = " +
        catalogs[0]["FullTextCatalogID"]);
    ASSERT_EQ(tables.size(), 1u);  // sys.Hidden is indexed too, but not stored
    EXPECT_EQ(tables[0]["fk_TableID"], Table("Customers"));
    EXPECT_EQ(tables[0]["FullTextCatalogTableIndexName"], "PK_Customers");
    // ORDER BY rowid gives insertion order, which fixes Name before Notes.
    auto columns = H().Query(
        "SELECT fk_TableID, fk_ColumnID FROM t_FullTextCatalogsTableColumns "
        "ORDER BY rowid");
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0]["fk_ColumnID"], TableColumn("Customers", "Name"));
    EXPECT_EQ(columns[1]["fk_ColumnID"], TableColumn("Customers", "Notes"));
    // Hidden's columns are still asked for, owner-qualified, and give nothing.
    EXPECT_NE(run_->log.find("sp_help_fulltext_columns '[sys].[Hidden]'"), std::string::npos);
}

// Exactly one maximum is set, and it is reached exactly.
TEST_F(ShopDependencies, ProgressCountsObjectsTwiceWithDependencies) {
    // 6 tables, 2 views, 3 routines (each twice: stored, then examined) and 1 catalog; the
    // server-level content adds its package.
    ASSERT_EQ(H().view.maximumsSet.size(), 1u);
    // 2 × (6 + 2 + 3) + 1 + 1 = 24 steps: each table, view and routine counted twice, plus the
    // catalog and the server-level package.
    EXPECT_EQ(H().view.maximumsSet[0], 2 * (6 + 2 + 3) + 1 + 1);
    // The highest progress value equals the maximum, so the count neither falls short nor
    // overruns.
    EXPECT_EQ(H().view.highest, H().view.maximumsSet[0]);
}

// Both passes are checked, the counting pass first and then the extracting pass; "Extracting table
// relationships" appears in each.
TEST_F(ShopDependencies, ActivityTextsOfBothPassesInOrder) {
    const std::vector<std::string> expected = {
        "Counting tables and views from database Shop",
        "Extracting table relationships from database Shop",
        "Counting stored procedures and functions in database Shop",
        "Counting full-text catalogs in database Shop",
        "Extracting tables and views from database Shop",
        "Extracting database description from database Shop",
        "Extracting schemas from database Shop",
        "Extracting table relationships from database Shop",
        "Extracting stored procedures and functions from database Shop",
        "Extracting full-text catalogs from database Shop",
        "Checking dependencies in Shop",
        "Checking dependencies for stored procedures in database Shop",
        "Checking dependencies for tables in database Shop",
        "Checking dependencies for views in database Shop",
        "Checking dependencies for triggers in database Shop",
    };
    // The stages' own texts, in order, among the others (connections, server-level content).
    const auto& statuses = H().view.statuses;
    // Each search resumes at the previous match, so the expected texts must occur in this order,
    // with any other texts allowed between them.
    auto at = statuses.begin();
    for (const std::string& text : expected) {
        at = std::find(at, statuses.end(), text);
        ASSERT_NE(at, statuses.end()) << text;
    }
    // The last status is empty, so the status text is cleared when the run ends.
    EXPECT_EQ(statuses.back(), "");
}

// This fixture reuses the helpers and the static `run_`; its `SetUpTestSuite` hides the base one,
// so gtest runs this extraction for this suite instead.
class ShopWithoutTables : public ShopDependencies {
  protected:
    static void SetUpTestSuite() {
        run_ = RunCatalogue("shop2005.json", 3, {"Shop"}, [](ProjectSettings& p) {
                   p.DocumentTables = false;
                   p.DocumentIndexes = true;
                   p.DocumentDependencies = true;
               }).release();
    }
};

// With tables off, no table, index, trigger or relationship rows are stored, and the catalog keeps
// only its server count.
TEST_F(ShopWithoutTables, CatalogsWithoutLinksViewsStillExamined) {
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_Tables"), 0);
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_TableIndexes"), 0);
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_Triggers"), 0);
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_TableRelationships"), 0);
    EXPECT_EQ(H().Single("SELECT FullTextCatalogNumberOfTables FROM t_FullTextCatalogs"), "2");
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_FullTextCatalogsTables"), 0);
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_FullTextCatalogsTableColumns"), 0);
    EXPECT_EQ(H().view.errors, "");
    // Views and their view-to-view links remain; the table stages do not run.
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_Views"), 2);
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_Dependencies WHERE ObjectType = 'view' AND "
                        "DependencyObjectType = 'view'"),
              1);
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_Dependencies WHERE DependencyObjectType = "
                        "'table column'"),
              0);
    // Neither table stage writes its heading, yet the database is still opened for the remaining
    // stages.
    EXPECT_EQ(run_->log.find("Checking table dependencies"), std::string::npos);
    EXPECT_EQ(run_->log.find("Extracting table relationships"), std::string::npos);
    EXPECT_NE(run_->log.find("\tOpening database 'Shop'\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vellumark::extract_test
