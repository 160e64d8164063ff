/*
 * Tests the four delete commands on a DataStore seeded with two projects. DeleteParse and
 * DeleteProject remove one parse or one project; PurgeData and PurgeEverything clear more. Each
 * test counts, for every parse, the rows each catalogue table holds, before and after.
 * kRowsOfParse gives a count query per table with ?1 standing for the parse id. Count fills that
 * in, and RowsOf, SeededRows, NoRows and ExpectOnlyRowsOf compare the results. The fixture seeds
 * and counts through a session of its own, while the commands work through the context, and
 * StatusRecorder keeps every status line so the order of steps can be checked. Other tests check
 * the step lists as rendered SQL and run a delete with no store at all.
 */
#include "datastore/DeleteAndPurge.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "datastore/DataStoreSession.h"
#include "datastore/RecordSet.h"
#include "support/Postgres.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::TestContext;

// Every status text shown, in order.
class StatusRecorder : public MemoryJobView {
  public:
    void UpdateStatus(const std::string& s) override {
        // The base call keeps status at the latest text, as other checks read it, before the line
        // is added to the list.
        MemoryJobView::UpdateStatus(s);
        shown.push_back(s);
    }
    std::vector<std::string> shown;
};

// How many rows of each catalogue table (and of those kept beside them) belong to one parse,
// following the references the way the documentation does.
const std::map<std::string, std::string> kRowsOfParse = {
    {"t_Tables", "SELECT count(*) FROM t_Tables WHERE fk_ParseID = ?1"},
    {"t_TableColumns",
     "SELECT count(*) FROM t_TableColumns WHERE fk_TableID IN "
     "(SELECT TableID FROM t_Tables WHERE fk_ParseID = ?1)"},
    {"t_TableIndexes",
     "SELECT count(*) FROM t_TableIndexes WHERE fk_TableID IN "
     "(SELECT TableID FROM t_Tables WHERE fk_ParseID = ?1)"},
    {"t_TableIndexColumns",
     "SELECT count(*) FROM t_TableIndexColumns WHERE fk_IndexID IN (SELECT IndexID FROM "
     "t_TableIndexes WHERE fk_TableID IN (SELECT TableID FROM t_Tables WHERE fk_ParseID = ?1))"},
    {"x_IndexKeyOrder",
     "SELECT count(*) FROM x_IndexKeyOrder WHERE fk_IndexID IN (SELECT IndexID FROM "
     "t_TableIndexes WHERE fk_TableID IN (SELECT TableID FROM t_Tables WHERE fk_ParseID = ?1))"},
    {"t_TableRelationships",
     "SELECT count(*) FROM t_TableRelationships WHERE fk_ForeignKeyColumnID IN (SELECT ColumnID "
     "FROM t_TableColumns WHERE fk_TableID IN (SELECT TableID FROM t_Tables WHERE fk_ParseID = "
     "?1))"},
    {"t_Triggers",
     "SELECT count(*) FROM t_Triggers WHERE fk_TableID IN "
     "(SELECT TableID FROM t_Tables WHERE fk_ParseID = ?1)"},
    {"t_FullTextCatalogs", "SELECT count(*) FROM t_FullTextCatalogs WHERE fk_ParseID = ?1"},
    {"t_FullTextCatalogsTables",
     "SELECT count(*) FROM t_FullTextCatalogsTables WHERE fk_FullTextCatalogID IN "
     "(SELECT FullTextCatalogID FROM t_FullTextCatalogs WHERE fk_ParseID = ?1)"},
    {"t_FullTextCatalogsTableColumns",
     "SELECT count(*) FROM t_FullTextCatalogsTableColumns WHERE fk_TableID IN "
     "(SELECT TableID FROM t_Tables WHERE fk_ParseID = ?1)"},
    {"t_Views", "SELECT count(*) FROM t_Views WHERE fk_ParseID = ?1"},
    {"t_ViewColumns",
     "SELECT count(*) FROM t_ViewColumns WHERE fk_ViewID IN "
     "(SELECT ViewID FROM t_Views WHERE fk_ParseID = ?1)"},
    {"t_StoredProcedures", "SELECT count(*) FROM t_StoredProcedures WHERE fk_ParseID = ?1"},
    {"t_StoredProcedureColumns",
     "SELECT count(*) FROM t_StoredProcedureColumns WHERE fk_StoredProcedureID IN "
     "(SELECT StoredProcedureID FROM t_StoredProcedures WHERE fk_ParseID = ?1)"},
    {"t_Dependencies", "SELECT count(*) FROM t_Dependencies WHERE fk_ParseID = ?1"},
    {"t_Schemas", "SELECT count(*) FROM t_Schemas WHERE fk_ParseID = ?1"},
    {"t_Packages", "SELECT count(*) FROM t_Packages WHERE fk_ParseID = ?1"},
    {"t_Jobs", "SELECT count(*) FROM t_Jobs WHERE fk_ParseID = ?1"},
    {"t_JobSteps",
     "SELECT count(*) FROM t_JobSteps WHERE fk_JobID IN "
     "(SELECT JobID FROM t_Jobs WHERE fk_ParseID = ?1)"},
    {"t_JobSchedules",
     "SELECT count(*) FROM t_JobSchedules WHERE fk_JobID IN "
     "(SELECT JobID FROM t_Jobs WHERE fk_ParseID = ?1)"},
    {"x_ColumnDetails", "SELECT count(*) FROM x_ColumnDetails WHERE fk_ParseID = ?1"},
    {"x_ConstraintDetails", "SELECT count(*) FROM x_ConstraintDetails WHERE fk_ParseID = ?1"},
    {"x_IndexDetails", "SELECT count(*) FROM x_IndexDetails WHERE fk_ParseID = ?1"},
    {"x_TableDetails", "SELECT count(*) FROM x_TableDetails WHERE fk_ParseID = ?1"},
    {"x_CatalogueObjects", "SELECT count(*) FROM x_CatalogueObjects WHERE fk_ParseID = ?1"},
    {"x_ExtendedProperties", "SELECT count(*) FROM x_ExtendedProperties WHERE fk_ParseID = ?1"},
    {"x_CatalogueWarnings", "SELECT count(*) FROM x_CatalogueWarnings WHERE fk_ParseID = ?1"},
    {"x_DatabaseProperties", "SELECT count(*) FROM x_DatabaseProperties WHERE fk_ParseID = ?1"},
    {"x_TableSizes", "SELECT count(*) FROM x_TableSizes WHERE fk_ParseID = ?1"},
    {"x_Principals", "SELECT count(*) FROM x_Principals WHERE fk_ParseID = ?1"},
    {"x_RoleMembers", "SELECT count(*) FROM x_RoleMembers WHERE fk_ParseID = ?1"},
    {"x_Permissions", "SELECT count(*) FROM x_Permissions WHERE fk_ParseID = ?1"},
    {"x_SecurityPolicies", "SELECT count(*) FROM x_SecurityPolicies WHERE fk_ParseID = ?1"},
    {"x_SensitivityClassifications",
     "SELECT count(*) FROM x_SensitivityClassifications WHERE fk_ParseID = ?1"},
};

// A DataStore holding two projects: Sales with three parses and Stock with one, each parse with
// a row (two columns) in every catalogue table; plus a connection and each project's database.
class DeleteFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // Attached before anything runs, so every status line of the command is recorded.
        t.ctx.SetView(&view);
        std::string error;
        // TestBackend picks the one store kind this whole suite runs on.
        ASSERT_TRUE(testing::MakeDataStore(t.ctx, testing::TestBackend(), &error)) << error;
        // A session of the fixture's own on the same store, used to seed rows and count them apart
        // from the commands under test.
        db = std::make_shared<DataStoreSession>(
            DataStorePathFromConnectionString(t.ctx.DataStoreConnectionString));
        ASSERT_TRUE(db->Open());
        sales = Insert("INSERT INTO t_Projects (ProjectName) VALUES ('Sales')");
        stock = Insert("INSERT INTO t_Projects (ProjectName) VALUES ('Stock')");
        // One connection serves both projects' databases, so deleting a project cannot need to
        // remove it.
        int connection = Insert("INSERT INTO t_Connections (DatabaseServer) VALUES ('SRV1')");
        Exec(
            "INSERT INTO t_Databases (DatabaseName, fk_ProjectID, fk_ConnectionID) VALUES "
            "('Orders', " +
            std::to_string(sales) + ", " + std::to_string(connection) + ")");
        Exec(
            "INSERT INTO t_Databases (DatabaseName, fk_ProjectID, fk_ConnectionID) VALUES "
            "('Goods', " +
            std::to_string(stock) + ", " + std::to_string(connection) + ")");
        // Three Sales parses and one Stock parse, all seeded alike, give siblings that a parse
        // delete must leave alone.
        for (int i = 0; i < 3; ++i) salesParses.push_back(SeedParse(sales));
        stockParse = SeedParse(stock);
    }
    // Releases the fixture's session at the end of each test.
    void TearDown() override { db.reset(); }

    void Exec(const std::string& sql) {
        std::string message;
        // An ASSERT inside a void helper ends only the helper, not the test; the statement and the
        // store's message are printed on failure.
        ASSERT_TRUE(db->Execute(Sql::Raw(sql), &message)) << sql << ": " << message;
    }
    int Insert(const std::string& sql) {
        std::string message;
        std::int64_t changes = 0, id = 0;
        // EXPECT rather than ASSERT, because ASSERT needs a void function and this one returns the
        // new id; on failure the id stays 0.
        EXPECT_TRUE(db->Execute(Sql::Raw(sql), &message, &changes, &id)) << sql << ": " << message;
        return static_cast<int>(id);
    }
    // Appends the id and closes the VALUES list: the head "... VALUES (" with 5 gives "... VALUES
    // (5)".
    int Insert(const std::string& head, int id) { return Insert(head + std::to_string(id) + ")"); }

    // Adds one parse and, beneath it, one row in every table kRowsOfParse counts, except two table
    // columns. Each row uses the ids returned above, so every count query reaches it through the
    // parse.
    int SeedParse(int project) {
        int p = Insert("INSERT INTO t_Parses (fk_ProjectID) VALUES (", project);
        int table = Insert("INSERT INTO t_Tables (fk_ParseID) VALUES (", p);
        int c1 = Insert("INSERT INTO t_TableColumns (fk_TableID) VALUES (", table);
        // c1 serves the index, the key order and the primary side of the relationship; c2 serves
        // the foreign side and the full-text column.
        int c2 = Insert("INSERT INTO t_TableColumns (fk_TableID) VALUES (", table);
        int index = Insert("INSERT INTO t_TableIndexes (fk_TableID) VALUES (", table);
        Exec("INSERT INTO t_TableIndexColumns (fk_IndexID, fk_ColumnID) VALUES (" +
             std::to_string(index) + ", " + std::to_string(c1) + ")");
        Exec(
            "INSERT INTO x_IndexKeyOrder (fk_IndexID, KeyOrdinal, fk_ColumnID, IsDescending) "
            "VALUES (" +
            std::to_string(index) + ", 1, " + std::to_string(c1) + ", 1)");
        // Both ends are columns of this parse's table, so the relationship is counted through
        // fk_ForeignKeyColumnID and deleted with either end.
        Exec(
            "INSERT INTO t_TableRelationships (fk_PrimaryKeyColumnID, fk_ForeignKeyColumnID) "
            "VALUES (" +
            std::to_string(c1) + ", " + std::to_string(c2) + ")");
        Insert("INSERT INTO t_Triggers (fk_TableID) VALUES (", table);
        int catalog = Insert("INSERT INTO t_FullTextCatalogs (fk_ParseID) VALUES (", p);
        Exec("INSERT INTO t_FullTextCatalogsTables (fk_FullTextCatalogID, fk_TableID) VALUES (" +
             std::to_string(catalog) + ", " + std::to_string(table) + ")");
        Exec("INSERT INTO t_FullTextCatalogsTableColumns (fk_TableID, fk_ColumnID) VALUES (" +
             std::to_string(table) + ", " + std::to_string(c2) + ")");
        int view = Insert("INSERT INTO t_Views (fk_ParseID) VALUES (", p);
        Insert("INSERT INTO t_ViewColumns (fk_ViewID) VALUES (", view);
        int proc = Insert("INSERT INTO t_StoredProcedures (fk_ParseID) VALUES (", p);
        Insert("INSERT INTO t_StoredProcedureColumns (fk_StoredProcedureID) VALUES (", proc);
        Insert("INSERT INTO t_Dependencies (fk_ParseID) VALUES (", p);
        Insert("INSERT INTO t_Schemas (fk_ParseID) VALUES (", p);
        Insert("INSERT INTO t_Packages (fk_ParseID) VALUES (", p);
        int job = Insert("INSERT INTO t_Jobs (fk_ParseID) VALUES (", p);
        Insert("INSERT INTO t_JobSteps (fk_JobID) VALUES (", job);
        Insert("INSERT INTO t_JobSchedules (fk_JobID) VALUES (", job);
        // The catalogue details, one row in each table.
        const std::string key = std::to_string(p) + ", 1, ";
        for (const std::string& row :
             {"x_ColumnDetails (fk_ParseID, fk_DatabaseID, ParentKind, SchemaName, ObjectName, "
              "ColumnName) VALUES (" +
                  key + "'table', 'dbo', 'T', 'C')",
              "x_ConstraintDetails (fk_ParseID, fk_DatabaseID, ParentKind, SchemaName, TableName, "
              "ConstraintName, ConstraintType) VALUES (" +
                  key + "'table', 'dbo', 'T', 'CK', 'CHECK')",
              "x_IndexDetails (fk_ParseID, fk_DatabaseID, ParentKind, SchemaName, TableName, "
              "IndexName) VALUES (" +
                  key + "'table', 'dbo', 'T', 'IX')",
              "x_TableDetails (fk_ParseID, fk_DatabaseID, SchemaName, TableName) VALUES (" + key +
                  "'dbo', 'T')",
              "x_CatalogueObjects (fk_ParseID, fk_DatabaseID, ObjectType, SchemaName, ObjectName) "
              "VALUES (" +
                  key + "'SEQUENCE', 'dbo', 'S')",
              "x_ExtendedProperties (fk_ParseID, fk_DatabaseID, PropertyClass, PropertyName) "
              "VALUES (" +
                  key + "'DATABASE', 'Owner')",
              "x_CatalogueWarnings (fk_ParseID, fk_DatabaseID, Warning) VALUES (" + key + "'w')",
              "x_DatabaseProperties (fk_ParseID, fk_DatabaseID, PropertyClass, PropertyName) "
              "VALUES (" +
                  key + "'DATABASE', 'RecoveryModel')",
              "x_TableSizes (fk_ParseID, fk_DatabaseID, SchemaName, TableName) VALUES (" + key +
                  "'dbo', 'T')",
              "x_Principals (fk_ParseID, fk_DatabaseID, PrincipalName, PrincipalType) VALUES (" +
                  key + "'Readers', 'DATABASE_ROLE')",
              "x_RoleMembers (fk_ParseID, fk_DatabaseID, RoleName, MemberName) VALUES (" + key +
                  "'Readers', 'u1')",
              "x_Permissions (fk_ParseID, fk_DatabaseID, SecurableClass, PermissionName, "
              "PermissionState, Grantee) VALUES (" +
                  key + "'OBJECT', 'SELECT', 'GRANT', 'Readers')",
              "x_SecurityPolicies (fk_ParseID, fk_DatabaseID, SchemaName, PolicyName) VALUES (" +
                  key + "'dbo', 'P')",
              "x_SensitivityClassifications (fk_ParseID, fk_DatabaseID, SchemaName, TableName, "
              "ColumnName) VALUES (" +
                  key + "'dbo', 'T', 'C')"})
            Exec("INSERT INTO " + row);
        return p;
    }

    // `sql` with its one "?1" standing for `bound`.
    int Count(const std::string& sql, int bound = 0) {
        // Only the first ?1 is replaced, through Num; a query without one runs as it is.
        const std::size_t mark = sql.find("?1");
        Sql statement = Sql::Raw(sql.substr(0, mark));
        if (mark != std::string::npos)
            statement = statement + Num(bound) + Sql::Raw(sql.substr(mark + 2));
        std::string message;
        RecordSet rows = db->Query(statement, false, &message);
        EXPECT_TRUE(rows.IsOpen()) << sql << ": " << message;
        // A count query returns one row, so -1 marks a query that returned none.
        return rows.AtEnd() ? -1 : static_cast<int>(rows.StoredValue(0).AsInt());
    }
    // Counts the whole table; there is no ?1 to fill.
    int Rows(const std::string& table) { return Count("SELECT count(*) FROM " + table); }

    // Each catalogue table's rows that belong to the parse.
    std::map<std::string, int> RowsOf(int parse) {
        std::map<std::string, int> counts;
        for (const auto& [table, sql] : kRowsOfParse) counts[table] = Count(sql, parse);
        return counts;
    }
    static std::map<std::string, int> SeededRows() {
        std::map<std::string, int> counts;
        for (const auto& [table, sql] : kRowsOfParse) counts[table] = 1;
        // Each seeded parse has one row in every table, except two in t_TableColumns.
        counts["t_TableColumns"] = 2;
        return counts;
    }
    static std::map<std::string, int> NoRows() {
        std::map<std::string, int> counts;
        for (const auto& [table, sql] : kRowsOfParse) counts[table] = 0;
        return counts;
    }
    // Every catalogue row belongs to one of `parses`: nothing is left behind.
    void ExpectOnlyRowsOf(const std::vector<int>& parses) {
        // Each table's total must equal the rows reached through the listed parses. A row left
        // over from a deleted parse, or one no longer reachable, makes the two differ.
        for (const auto& [table, sql] : kRowsOfParse) {
            int owned = 0;
            for (int p : parses) owned += Count(sql, p);
            EXPECT_EQ(Rows(table), owned) << table << " holds rows of no remaining parse";
        }
    }

    TestContext t;
    StatusRecorder view;
    std::shared_ptr<DataStoreSession> db;
    int sales = 0, stock = 0, stockParse = 0;
    std::vector<int> salesParses;
};

TEST_F(DeleteFixture, DeleteParseRemovesOnlyThatParse) {
    t.ctx.CurrentProject.ProjectID = sales;
    // The deleted parse is also the current one, so the command has to reset CurrentParseID.
    t.ctx.CurrentParseID = salesParses[1];
    DeleteResult result = DeleteParse(t.ctx, salesParses[1]);

    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.failedStatements, 0);
    // Every catalogue table holds nothing more for the deleted parse.
    EXPECT_EQ(RowsOf(salesParses[1]), NoRows());
    // Both projects' other parses keep every seeded row.
    for (int p : {salesParses[0], salesParses[2], stockParse}) EXPECT_EQ(RowsOf(p), SeededRows());
    ExpectOnlyRowsOf({salesParses[0], salesParses[2], stockParse});
    EXPECT_EQ(Rows("t_Parses"), 3);
    EXPECT_EQ(Count("SELECT count(*) FROM t_Parses WHERE ParseID = ?1", salesParses[1]), 0);
    EXPECT_EQ(Rows("t_Projects"), 2);
    EXPECT_EQ(t.ctx.CurrentParseID, 0);
    // Only the parse is cleared; the project stays selected.
    EXPECT_EQ(t.ctx.CurrentProject.ProjectID, sales);
    // The status lines appear in the order the steps run, ending with the done message.
    EXPECT_EQ(view.shown, (std::vector<std::string>{
                              "Deleting Jobs in selected parse from DataStore",
                              "Deleting Dependencies in selected parse from DataStore",
                              "Deleting Schemas in selected parse from DataStore",
                              "Deleting DTS Packages in selected parse from DataStore",
                              "Deleting Tables in selected parse from DataStore",
                              "Deleting Triggers from DataStore",
                              "Deleting Views in selected parse from DataStore",
                              "Deleting Stored Procedures in selected parse from DataStore",
                              "Deleting selected parse from DataStore",
                              "Selected parse of project was removed from the DataStore",
                          }));
}

TEST_F(DeleteFixture, DeleteProjectRemovesItsParsesAndNoOtherProjectsRows) {
    t.ctx.CurrentProject.ProjectID = sales;
    t.ctx.CurrentParseID = salesParses[0];
    DeleteResult result = DeleteProject(t.ctx, sales);

    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.failedStatements, 0);
    // All three Sales parses are gone from every table.
    for (int p : salesParses) EXPECT_EQ(RowsOf(p), NoRows());
    EXPECT_EQ(RowsOf(stockParse), SeededRows());
    ExpectOnlyRowsOf({stockParse});
    EXPECT_EQ(Rows("t_Parses"), 1);
    // The Stock project is the only one left.
    EXPECT_EQ(Count("SELECT count(*) FROM t_Projects WHERE ProjectID = ?1", stock), 1);
    EXPECT_EQ(Rows("t_Projects"), 1);
    // The project's databases stay (no reader reaches them without the project); so do the
    // connections.
    EXPECT_EQ(Rows("t_Databases"), 2);
    EXPECT_EQ(Rows("t_Connections"), 1);
    EXPECT_EQ(t.ctx.CurrentParseID, 0);
    // Deleting the current project clears both the project and the parse selection.
    EXPECT_EQ(t.ctx.CurrentProject.ProjectID, 0);
    // The order differs from a parse delete: DTS Packages come before Schemas, there is no
    // Dependencies line, and Full-Text Catalogs gets a line of its own.
    EXPECT_EQ(view.shown, (std::vector<std::string>{
                              "Deleting Jobs in selected project from DataStore",
                              "Deleting DTS Packages in selected project from DataStore",
                              "Deleting Schemas in selected project from DataStore",
                              "Deleting Tables in selected project from DataStore",
                              "Deleting Triggers from DataStore",
                              "Deleting Full-Text Catalogs from DataStore",
                              "Deleting Views in selected project from DataStore",
                              "Deleting Stored Procedures in selected project from DataStore",
                              "Deleting selected project from DataStore",
                              "Selected project was removed from the DataStore",
                          }));
}

TEST_F(DeleteFixture, PurgeDataKeepsProjectsDatabasesAndConnections) {
    t.ctx.CurrentProject.ProjectID = sales;
    t.ctx.CurrentParseID = salesParses[2];
    DeleteResult result = PurgeData(t.ctx);

    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.failedStatements, 0);
    // Every catalogue table ends empty, across both projects.
    for (const auto& [table, sql] : kRowsOfParse) EXPECT_EQ(Rows(table), 0) << table;
    EXPECT_EQ(Rows("t_Parses"), 0);
    EXPECT_EQ(Rows("t_Projects"), 2);
    EXPECT_EQ(Rows("t_Databases"), 2);
    EXPECT_EQ(Rows("t_Connections"), 1);
    // The five connection versions stay.
    EXPECT_EQ(Rows("t_ConnectionVersions"), 5);
    EXPECT_EQ(t.ctx.CurrentParseID, 0);
    // The parse selection is cleared, but the project, which still exists, stays selected.
    EXPECT_EQ(t.ctx.CurrentProject.ProjectID, sales);
    EXPECT_EQ(view.shown, (std::vector<std::string>{
                              "Deleting Jobs from DataStore",
                              "Deleting DTS Packages from DataStore",
                              "Deleting Dependencies from DataStore",
                              "Deleting Schemas from DataStore",
                              "Deleting Tables from DataStore",
                              "Deleting Views from DataStore",
                              "Deleting Triggers from DataStore",
                              "Deleting Stored Procedures from DataStore",
                              "Deleting Full-Text Catalogs from DataStore",
                              "Deleting Project Parses from DataStore",
                              "DataStore Purged",
                          }));
}

TEST_F(DeleteFixture, PurgeEverythingKeepsOnlyTheConnectionVersions) {
    t.ctx.CurrentProject.ProjectID = sales;
    t.ctx.CurrentParseID = salesParses[2];
    DeleteResult result = PurgeEverything(t.ctx);

    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.failedStatements, 0);
    for (const auto& [table, sql] : kRowsOfParse) EXPECT_EQ(Rows(table), 0) << table;
    // Parses, projects, databases and connections all go as well.
    for (const char* table : {"t_Parses", "t_Projects", "t_Databases", "t_Connections"})
        EXPECT_EQ(Rows(table), 0) << table;
    EXPECT_EQ(Rows("t_ConnectionVersions"), 5);
    EXPECT_EQ(t.ctx.CurrentParseID, 0);
    EXPECT_EQ(t.ctx.CurrentProject.ProjectID, 0);
    // Only the last three lines are pinned: connections, then projects, then the done message.
    ASSERT_GE(view.shown.size(), 3u);
    EXPECT_EQ(view.shown[view.shown.size() - 3], "Deleting Database Connections from DataStore");
    EXPECT_EQ(view.shown[view.shown.size() - 2], "Deleting Projects from DataStore");
    EXPECT_EQ(view.shown.back(), "DataStore Purged");
}

TEST_F(DeleteFixture, ZeroIdsDeleteNothing) {
    view.shown.clear();
    // An id of 0 returns at once: ran is false and no status is shown.
    EXPECT_FALSE(DeleteParse(t.ctx, 0).ran);
    EXPECT_FALSE(DeleteProject(t.ctx, 0).ran);
    EXPECT_TRUE(view.shown.empty());
    // All four parses and both projects remain.
    EXPECT_EQ(Rows("t_Parses"), 4);
    EXPECT_EQ(Rows("t_Projects"), 2);
}

TEST_F(DeleteFixture, TheStatementsReadAsTheLogShowsThem) {
    // The rendered statements are what the enhanced log lines show.
    std::vector<DeleteStep> parse = DeleteParseSteps(42);
    // A parse delete runs 20 statements.
    ASSERT_EQ(parse.size(), 20u);
    // Relationships are removed by either end column, primary or foreign key, each reached through
    // the parse's tables.
    EXPECT_EQ(parse[6].statement.Render(),
              "delete from t_TableRelationships where fk_PrimaryKeyColumnID in (select ColumnID "
              "from t_TableColumns where fk_TableID in (select TableID from t_Tables where "
              "fk_ParseID = 42)) or fk_ForeignKeyColumnID in (select ColumnID from t_TableColumns "
              "where fk_TableID in (select TableID from t_Tables where fk_ParseID = 42)) ");
    EXPECT_EQ(parse.back().statement.Render(), "delete from t_Parses where ParseID = 42");

    std::vector<DeleteStep> project = DeleteProjectSteps(7);
    // A project delete runs 21 statements.
    ASSERT_EQ(project.size(), 21u);
    // Project steps reach one level further, through t_Parses by fk_ProjectID.
    EXPECT_EQ(project[7].statement.Render(),
              "delete from t_TableIndexColumns where fk_ColumnID in (select ColumnID from "
              "t_TableColumns where fk_TableID in (select TableID from t_Tables where fk_ParseID "
              "in (select ParseID from t_Parses where fk_ProjectID = 7)))");
    EXPECT_EQ(project[16].statement.Render(),
              "delete from t_Views where fk_ParseID in (select ParseID from t_Parses where "
              "fk_ProjectID = 7) ");

    // Purge Everything takes index columns before indexes; Purge Data the other way round.
    auto position = [](const std::vector<DeleteStep>& steps, const std::string& text) {
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (steps[i].statement.Render() == text) return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(position(PurgeDataSteps(), "delete from t_TableIndexes"),
              position(PurgeDataSteps(), "delete from t_TableIndexColumns"));
    EXPECT_GT(position(PurgeEverythingSteps(), "delete from t_TableIndexes"),
              position(PurgeEverythingSteps(), "delete from t_TableIndexColumns"));
    EXPECT_EQ(PurgeDataSteps().size(), 20u);
    // Purge Everything runs three more statements than Purge Data, 23 against 20.
    EXPECT_EQ(PurgeEverythingSteps().size(), 23u);
}

TEST(DeleteWithoutDataStore, EveryStatementFailsAndTheCommandStillFinishes) {
    TestContext t;  // no DataStore file in the program folder
    t.ctx.CurrentParseID = 3;
    // The command runs even though the store cannot be opened.
    DeleteResult result = DeleteParse(t.ctx, 3);
    EXPECT_TRUE(result.ran);
    // All 20 parse statements fail; each failure is counted and none stops the command.
    EXPECT_EQ(result.failedStatements, 20);
    // The done message is still shown, and the current parse is still cleared.
    EXPECT_EQ(t.view.status, "Selected parse of project was removed from the DataStore");
    EXPECT_EQ(t.ctx.CurrentParseID, 0);
    // Each failure also reaches the view, naming ExecuteSQL.
    EXPECT_NE(t.view.errors.find("DataStoreClass.ExecuteSQL()"), std::string::npos);
}

}  // namespace
}  // namespace vellumark
