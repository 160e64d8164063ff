// Tables, columns, keys, indexes, triggers, views and relationships as stored from the stand-in.
#include <gtest/gtest.h>

#include "ShopExtraction.h"

namespace vellumark::extract_test {
namespace {

// This fixture shares one extraction of shop2005.json, database Shop, server version 3, with
// DocumentDependencies switched on.
class Shop2005 : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        run_ = RunCatalogue("shop2005.json", 3, {"Shop"}, [](ProjectSettings& p) {
                   p.DocumentDependencies = true;
               }).release();
    }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(run_->problem, ""); }
    Harness& H() { return *run_->harness; }
    // Finds a table's ID by name alone, so it relies on table names being unique in this run.
    std::string TableID(const std::string& name) {
        return H().Single("SELECT TableID FROM t_Tables WHERE TableName = '" + name + "'");
    }
    // Nests TableID's result into the query, then matches the column by name within that table.
    std::string ColumnID(const std::string& table, const std::string& column) {
        return H().Single("SELECT ColumnID FROM t_TableColumns WHERE fk_TableID = " +
                          TableID(table) + " AND ColumnName = '" + column + "'");
    }
    static ExtractionRunResult* run_;
};
ExtractionRunResult* Shop2005::run_ = nullptr;

// All six stored tables are checked in TableID order. Regions is the only one owned by Sales, and
// every row carries the parse ID that Extract returned.
TEST_F(Shop2005, StoresTheDocumentedTablesWithOwnersKeysAndDescriptions) {
    auto tables = H().Query(
        "SELECT TableName, TableOwner, PrimaryKeyName, TableDescription, fk_ParseID FROM t_Tables "
        "ORDER BY TableID");
    ASSERT_EQ(tables.size(), 6u);
    const char* expected[][4] = {
        {"Customers", "dbo", "PK_Customers", "Who buys"},
        {"Employees", "dbo", "PK_Employees", ""},
        {"OrderLines", "dbo", "PK_OrderLines", ""},
        {"Orders", "dbo", "PK_Orders", ""},
        {"Shipments", "dbo", "PK_Shipments", ""},
        // No primary key: empty, never the name of the table before it.
        {"Regions", "Sales", "", "Regions of the sales team"},
    };
    for (std::size_t i = 0; i < tables.size(); ++i) {
        EXPECT_EQ(tables[i]["TableName"], expected[i][0]);
        EXPECT_EQ(tables[i]["TableOwner"], expected[i][1]);
        EXPECT_EQ(tables[i]["PrimaryKeyName"], expected[i][2]);
        EXPECT_EQ(tables[i]["TableDescription"], expected[i][3]);
        EXPECT_EQ(tables[i]["fk_ParseID"], std::to_string(run_->parseID));
    }
}

// Four names must have no stored table. Of the views, only vCustomers and vTopCustomers remain, in
// that order.
TEST_F(Shop2005, FiltersSystemAndDiagramTablesAndViews) {
    for (const char* name : {"sysdiagrams", "DTProperties", "Hidden", "Fake"})
        EXPECT_EQ(H().Count(std::string("SELECT count(*) FROM t_Tables WHERE TableName = '") +
                            name + "'"),
                  0)
            << name;
    auto views = H().Query("SELECT ViewName, ViewOwner FROM t_Views ORDER BY ViewID");
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0]["ViewName"], "vCustomers");
    EXPECT_EQ(views[1]["ViewName"], "vTopCustomers");
    // Filtered rows leave no trace in the log either.
    EXPECT_EQ(run_->log.find("Found table 'sysdiagrams'"), std::string::npos);
    EXPECT_EQ(run_->log.find("Found view 'vSystem'"), std::string::npos);
    EXPECT_EQ(run_->log.find("Found view 'sysconstraints'"), std::string::npos);
}

// The nine columns of Customers are compared field by field in stored order. CustomerID is the
// only key column, with sequence 1 and type "int identity".
TEST_F(Shop2005, ColumnsCarryNullabilityIdentityLengthsAndDescriptions) {
    auto columns = H().Query(
        "SELECT ColumnName, IsNullable, IsIdentity, IsPrimaryKey, PrimaryKeySequence, Length, "
        "TypeName, ColumnDescription FROM t_TableColumns WHERE fk_TableID = " +
        TableID("Customers") + " ORDER BY ColumnID");
    struct Expected {
        const char* name;
        const char* nullable;
        const char* identity;
        const char* key;
        const char* sequence;
        const char* length;
        const char* type;
        const char* description;
    };
    const Expected expected[] = {
        {"CustomerID", "0", "1", "1", "1", "0", "int identity", "Key"},
        {"Name", "0", "0", "0", "0", "50", "nvarchar", "Customer's name"},
        {"Code", "1", "0", "0", "0", "10", "nchar", ""},
        {"Notes", "1", "0", "0", "0", "30", "varchar", ""},
        {"Initials", "1", "0", "0", "0", "3", "char", ""},
        {"Badge", "1", "0", "0", "0", "16", "varbinary", ""},
        {"Created", "1", "0", "0", "0", "0", "datetime", ""},
        {"Flags", "1", "0", "0", "0", "0", "binary", ""},
        {"Body", "1", "0", "0", "0", "0", "text", ""},
    };
    // Checking the count first keeps expected[i] within bounds inside the loop.
    ASSERT_EQ(columns.size(), std::size(expected));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(columns[i]["ColumnName"], e.name);
        EXPECT_EQ(columns[i]["IsNullable"], e.nullable);
        EXPECT_EQ(columns[i]["IsIdentity"], e.identity);
        EXPECT_EQ(columns[i]["IsPrimaryKey"], e.key);
        EXPECT_EQ(columns[i]["PrimaryKeySequence"], e.sequence);
        EXPECT_EQ(columns[i]["Length"], e.length);
        EXPECT_EQ(columns[i]["TypeName"], e.type);
        EXPECT_EQ(columns[i]["ColumnDescription"], e.description);
    }
}

// Pairs the key flag with the sequence. "11" and "12" mean the first two columns form the key in
// that order; "00" means the third is not in it.
TEST_F(Shop2005, CompositeKeysNumberTheirColumns) {
    auto lines = H().Query(
        "SELECT ColumnName, IsPrimaryKey, PrimaryKeySequence FROM t_TableColumns WHERE "
        "fk_TableID = " +
        TableID("OrderLines") + " ORDER BY ColumnID");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["IsPrimaryKey"] + lines[0]["PrimaryKeySequence"], "11");
    EXPECT_EQ(lines[1]["IsPrimaryKey"] + lines[1]["PrimaryKeySequence"], "12");
    EXPECT_EQ(lines[2]["IsPrimaryKey"] + lines[2]["PrimaryKeySequence"], "00");
    // A table without key: every column False and 0.
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_TableColumns WHERE fk_TableID = " +
                        TableID("Regions") + " AND (IsPrimaryKey <> 0 OR PrimaryKeySequence <> 0)"),
              0);
}

// Index key columns are read in rowid order, which is the order they were stored. The descending
// OrderDate key must still link to its column.
TEST_F(Shop2005, IndexKeyColumnsInKeyOrderAndDescendingKeysLinkTheirColumn) {
    auto keys = H().Query(
        "SELECT fk_ColumnID FROM t_TableIndexColumns WHERE fk_IndexID = (SELECT IndexID FROM "
        "t_TableIndexes WHERE IndexName = 'IX_Orders_Customer_Date') ORDER BY rowid");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0]["fk_ColumnID"], ColumnID("Orders", "CustomerID"));
    EXPECT_EQ(keys[1]["fk_ColumnID"], ColumnID("Orders", "OrderDate"));  // OrderDate(-)
    auto pk = H().Query(
        "SELECT fk_ColumnID FROM t_TableIndexColumns WHERE fk_IndexID = (SELECT IndexID FROM "
        "t_TableIndexes WHERE IndexName = 'PK_OrderLines') ORDER BY rowid");
    ASSERT_EQ(pk.size(), 2u);
    EXPECT_EQ(pk[0]["fk_ColumnID"], ColumnID("OrderLines", "OrderID"));
    EXPECT_EQ(pk[1]["fk_ColumnID"], ColumnID("OrderLines", "LineNo"));
    // This description text is what is stored for the index IX_Customers_Name.
    EXPECT_EQ(H().Single("SELECT IndexDescription FROM t_TableIndexes WHERE IndexName = "
                         "'IX_Customers_Name'"),
              "nonclustered located on PRIMARY");
    // Regions has no index: the statement is logged with the server's message, nothing stored.
    EXPECT_NE(run_->log.find("\t\tExecuting SQL statement: EXEC [Shop]..sp_helpindex "
                             "'[Sales].[Regions]'\r\n\t\tERROR: Problem executing the SQL "
                             "statement: EXEC [Shop]..sp_helpindex '[Sales].[Regions]'\r\n"),
              std::string::npos);
}

// Flags are joined as insert, update, delete. "110" means trOrders fires on insert and update;
// "001" means trRegions fires on delete only.
TEST_F(Shop2005, TriggersTakeTheirSchemaAsOwnerAndKeepTheirText) {
    auto triggers = H().Query(
        "SELECT TriggerName, TriggerOwner, IsInsert, IsUpdate, IsDelete, TriggerDescription, "
        "TriggerText, fk_TableID FROM t_Triggers ORDER BY TriggerID");
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[0]["TriggerName"], "trOrders");
    EXPECT_EQ(triggers[0]["TriggerOwner"], "dbo");
    EXPECT_EQ(triggers[0]["IsInsert"] + triggers[0]["IsUpdate"] + triggers[0]["IsDelete"], "110");
    EXPECT_EQ(triggers[0]["TriggerDescription"], "Checks the customer");
    EXPECT_EQ(triggers[0]["TriggerText"],
              "CREATE TRIGGER trOrders ON dbo.Orders\r\nAFTER INSERT, UPDATE\r\nAS\r\nSELECT Name "
              "FROM Customers");
    // The trigger is linked to the stored Orders table by its ID.
    EXPECT_EQ(triggers[0]["fk_TableID"], TableID("Orders"));
    EXPECT_EQ(triggers[1]["TriggerName"], "trRegions");
    EXPECT_EQ(triggers[1]["TriggerOwner"], "Sales");
    EXPECT_EQ(triggers[1]["IsInsert"] + triggers[1]["IsUpdate"] + triggers[1]["IsDelete"], "001");
    EXPECT_EQ(triggers[1]["TriggerDescription"], "");
    // The text statement names the trigger with its schema: 3 tabs before it.
    EXPECT_NE(run_->log.find("\t\t\tExecuting SQL statement: EXEC [Shop]..sp_helptext "
                             "'[Sales].[trRegions]'\r\n"),
              std::string::npos);
}

// The vCustomers view keeps its owner, its CRLF text and its description.
TEST_F(Shop2005, ViewsWithTextColumnsAndIdentityAsKeyFlag) {
    auto view = H().Query(
        "SELECT ViewID, ViewOwner, ViewText, ViewDescription FROM t_Views "
        "WHERE ViewName = 'vCustomers'");
    ASSERT_EQ(view.size(), 1u);
    EXPECT_EQ(view[0]["ViewOwner"], "dbo");
    EXPECT_EQ(view[0]["ViewText"],
              "CREATE VIEW vCustomers AS\r\nSELECT CustomerID, Name FROM Customers");
    EXPECT_EQ(view[0]["ViewDescription"], "Customers with names");
    auto columns = H().Query(
        "SELECT ColumnName, IsNullable, IsPrimaryKey, Length, TypeName FROM "
        "t_ViewColumns WHERE fk_ViewID = " +
        view[0]["ViewID"] + " ORDER BY ColumnID");
    // Two view columns are stored. Only CustomerID has IsPrimaryKey 1, and Name keeps length 50.
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0]["ColumnName"], "CustomerID");
    EXPECT_EQ(columns[0]["IsPrimaryKey"], "1");  // int identity
    EXPECT_EQ(columns[0]["TypeName"], "int identity");
    EXPECT_EQ(columns[1]["ColumnName"], "Name");
    EXPECT_EQ(columns[1]["IsPrimaryKey"], "0");
    EXPECT_EQ(columns[1]["Length"], "50");
}

TEST_F(Shop2005, RelationshipsLinkStoredColumnPairs) {
    // Finds relationship rows by the stored IDs of the key column and of the referencing column.
    auto link = [&](const char* pkTable, const char* pkColumn, const char* fkTable,
                    const char* fkColumn) {
        return H().Query(
            "SELECT PrimaryKeyName, ForeignKeyName FROM t_TableRelationships WHERE "
            "fk_PrimaryKeyColumnID = " +
            ColumnID(pkTable, pkColumn) +
            " AND fk_ForeignKeyColumnID = " + ColumnID(fkTable, fkColumn));
    };
    auto orders = link("Customers", "CustomerID", "Orders", "CustomerID");
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]["PrimaryKeyName"], "PK_Customers");
    EXPECT_EQ(orders[0]["ForeignKeyName"], "FK_Orders_Customers");
    // Self reference: two columns of the same table.
    auto manager = link("Employees", "EmployeeID", "Employees", "ManagerID");
    ASSERT_EQ(manager.size(), 1u);
    EXPECT_EQ(manager[0]["ForeignKeyName"], "FK_Employees_Manager");
    // A two-column key: two rows with the same names.
    auto first = link("OrderLines", "OrderID", "Shipments", "OrderID");
    auto second = link("OrderLines", "LineNo", "Shipments", "LineNo");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0]["ForeignKeyName"], "FK_Shipments_OrderLines");
    EXPECT_EQ(second[0]["ForeignKeyName"], "FK_Shipments_OrderLines");
    // The key from sys.Hidden references Customers, but Hidden is not stored: no row, and no
    // row with a 0 column either.
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_TableRelationships"), 5);
    // No relationship may point at column 0, as it would if an unstored table's column were used.
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_TableRelationships WHERE "
                        "fk_PrimaryKeyColumnID = 0 OR fk_ForeignKeyColumnID = 0"),
              0);
}

TEST_F(Shop2005, SchemasAndTheDatabaseDescription) {
    // Schema rows are read in stored order. Sales comes first, with principal 5 and its
    // description.
    auto schemas = H().Query(
        "SELECT SchemaName, SchemaDatabaseID, SchemaPrincipalID, "
        "SchemaDescription FROM t_Schemas ORDER BY rowid");
    ASSERT_FALSE(schemas.empty());
    EXPECT_EQ(schemas[0]["SchemaName"], "Sales");
    EXPECT_EQ(schemas[0]["SchemaPrincipalID"], "5");
    EXPECT_EQ(schemas[0]["SchemaDescription"], "Sales's schema");
    for (const Row& s : schemas) {
        EXPECT_NE(s.at("SchemaName"), "dbo");  // 'db_%' leaves out dbo
        if (s.at("SchemaName") != "Sales") {
            EXPECT_EQ(s.at("SchemaDescription"), "");
        }
    }
    // The database description is stored on the t_Databases row for Shop.
    EXPECT_EQ(H().Single("SELECT DatabaseDescription FROM t_Databases WHERE DatabaseName = 'Shop'"),
              "The shop's own database");
}

// Item texts name the object being worked on: database..object, or database..object.column for a
// column. The last item is empty, so the text is cleared at the end.
TEST_F(Shop2005, ItemTextsNameTheObjectBeingWorkedOn) {
    const auto& items = H().view.items;
    for (const char* item :
         {"Shop..Customers", "Shop..Customers.CustomerID", "Shop..trOrders", "Shop..vCustomers",
          "Shop..vCustomers.Name", "Shop..usp_GetOrders", "Shop..ShopText"})
        EXPECT_NE(std::find(items.begin(), items.end(), item), items.end()) << item;
    EXPECT_EQ(items.back(), "");
}

// This fixture shares one extraction of shop2000.json, database Ledger, server version 2, with the
// project defaults.
class Shop2000 : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        run_ = RunCatalogue("shop2000.json", 2, {"Ledger"}, nullptr).release();
    }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(run_->problem, ""); }
    Harness& H() { return *run_->harness; }
    static ExtractionRunResult* run_;
};
ExtractionRunResult* Shop2000::run_ = nullptr;

// The three stored columns are read in column order. The first two have descriptions; the Budgets
// column has none.
TEST_F(Shop2000, OlderServersGiveColumnDescriptionsOfDboTablesOnly) {
    auto columns = H().Query(
        "SELECT TableName, ColumnName, ColumnDescription FROM t_TableColumns INNER JOIN t_Tables "
        "ON t_Tables.TableID = t_TableColumns.fk_TableID ORDER BY ColumnID");
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0]["ColumnDescription"], "Account number");
    EXPECT_EQ(columns[1]["ColumnDescription"], "What the account is for");
    EXPECT_EQ(columns[2]["TableName"], "Budgets");
    EXPECT_EQ(columns[2]["ColumnDescription"], "");
    // On this server version, the column lookup names 'user' and 'dbo' for every table, as
    // ColumnDescription(false, ...) builds it. For Budgets, the query is logged but no description
    // is stored.
    EXPECT_NE(run_->log.find("(NULL, 'user', 'dbo', 'table', 'Budgets', 'column', default)"),
              std::string::npos);
}

// On this version, no table, view, trigger, routine or parameter description is stored, and no
// schema rows are stored.
TEST_F(Shop2000, OlderServersReadNoOtherDescriptionsNorSchemas) {
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_Tables WHERE TableDescription <> ''"), 0);
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_Views WHERE ViewDescription <> ''"), 0);
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_Triggers WHERE TriggerDescription <> ''"), 0);
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_StoredProcedures WHERE "
                        "StoredProcedureDescription <> ''"),
              0);
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_StoredProcedureColumns WHERE "
                        "StoredProcedureColumnDescription <> ''"),
              0);
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_Schemas"), 0);
    // The database description is expected as the text "<null>", which is distinct from the empty
    // string checked elsewhere.
    EXPECT_EQ(H().Single("SELECT DatabaseDescription FROM t_Databases"), "<null>");
    EXPECT_EQ(run_->log.find("Extracting schemas"), std::string::npos);
    EXPECT_EQ(run_->log.find("Extracting database description"), std::string::npos);
    EXPECT_EQ(run_->log.find("fn_listextendedproperty (NULL, 'schema'"), std::string::npos);
}

TEST_F(Shop2000, CompatibilityViewsAndDtpropertiesAreNotStored) {
    // The 2000 stand-in lists sysconstraints and syssegments as views owned by dbo.
    EXPECT_NE(run_->log.find("Found table 'Accounts'"), std::string::npos);
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_Tables"), 2);
    auto views = H().Query("SELECT ViewName FROM t_Views");
    // vAccounts is the only view left once the compatibility views are excluded.
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]["ViewName"], "vAccounts");
    // Without trigger_schema the owner is sp_helptrigger's trigger_owner.
    EXPECT_EQ(H().Single("SELECT TriggerOwner FROM t_Triggers"), "dbo");
}

}  // namespace
}  // namespace vellumark::extract_test
