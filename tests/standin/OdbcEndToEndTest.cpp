// End-to-end tests: the stand-in executable on port 0, reached through unixODBC and FreeTDS as
// the product reaches SQL Server. They check column names and order of every catalogue call,
// several result sets, SQL Server's errors, the time-out, and one-part vs owner-qualified names.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "OdbcClient.h"
#include "support/Standin.h"

using namespace standin_test;
using vellumark::testing::Standin;

namespace {

using Columns = std::vector<std::string>;

class StandinTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = std::make_unique<Standin>(TestCatalog()); }
    static void TearDownTestSuite() {
        if (server_) {
            // A non-zero result from Stop() fails the suite at teardown.
            EXPECT_EQ(server_->Stop(), 0) << "the stand-in should stop cleanly on SIGTERM";
        }
        server_.reset();
    }
    void SetUp() override { ASSERT_EQ(server_->Problem(), ""); }

    // Defaults to database Shop and TDS 7.4. A failed login is recorded with the first
    // diagnostic's text, but the object is still returned, so later Exec calls report their own
    // failures.
    std::unique_ptr<OdbcConnection> Connect(const std::string& db = "Shop",
                                            const std::string& tds = "7.4") {
        auto c = std::make_unique<OdbcConnection>();
        bool ok = c->Connect(ConnectionString(server_->Port(), "tester", "Tide&Time", db, tds));
        EXPECT_TRUE(ok) << (c->Diags().empty() ? "" : c->Diags()[0].text);
        return c;
    }

    // Runs the statement, expects success and one result set, returns it.
    ResultSetData One(OdbcConnection& c, const std::string& sql) {
        ExecResult r = c.Exec(sql);
        EXPECT_TRUE(r.Ok()) << sql << "\n" << r.DiagText();
        EXPECT_EQ(r.sets.size(), 1u) << sql;
        // Returns an empty set when none came, so a caller's row-count ASSERT fails cleanly
        // instead of indexing past the end. Sets after the first are dropped.
        return r.sets.empty() ? ResultSetData{} : r.sets[0];
    }

    static std::unique_ptr<Standin> server_;
};

// The static member needs this definition outside the class.
std::unique_ptr<Standin> StandinTest::server_;

// Looks a value up by column name; the first matching column wins. Marker strings stand in for a
// missing row, a missing column or NULL, so a failing EXPECT_EQ shows the reason instead of
// crashing. For example, Cell(cols, 2, "LENGTH") returns "100".
std::string Cell(const ResultSetData& rs, std::size_t row, const std::string& column) {
    for (std::size_t i = 0; i < rs.columns.size(); ++i)
        if (rs.columns[i] == column) {
            // The row index is checked only after the column is found, so a missing column is
            // reported ahead of a missing row.
            if (row >= rs.rows.size()) return "<no row>";
            return rs.rows[row][i].value_or("<NULL>");
        }
    return "<no column " + column + ">";
}

// The 19-column header that every sp_columns call must return, in this order.
const Columns kColumnsHeader = {
    "TABLE_QUALIFIER",   "TABLE_OWNER",      "TABLE_NAME",  "COLUMN_NAME",   "DATA_TYPE",
    "TYPE_NAME",         "PRECISION",        "LENGTH",      "SCALE",         "RADIX",
    "NULLABLE",          "REMARKS",          "COLUMN_DEF",  "SQL_DATA_TYPE", "SQL_DATETIME_SUB",
    "CHAR_OCTET_LENGTH", "ORDINAL_POSITION", "IS_NULLABLE", "SS_DATA_TYPE"};

}  // namespace

TEST_F(StandinTest, LoginAndLoginErrors) {
    auto c = Connect();
    OdbcConnection bad;
    // A wrong password must be refused with native error 18456 and the standard login message.
    EXPECT_FALSE(bad.Connect(ConnectionString(server_->Port(), "tester", "wrong", "Shop")));
    ASSERT_FALSE(bad.Diags().empty());
    // The checks look only at the first record.
    EXPECT_EQ(bad.Diags()[0].native, 18456);
    // FreeTDS gives 42000 here: no LOGINACK came, so it cannot yet apply its SQL Server table.
    EXPECT_TRUE(bad.Diags()[0].state == "28000" || bad.Diags()[0].state == "42000")
        << bad.Diags()[0].state;
    EXPECT_NE(bad.Diags()[0].text.find("Login failed for user 'tester'."), std::string::npos);

    // For the unknown database, all records are searched, because 4060 need not come first.
    OdbcConnection noDb;
    EXPECT_FALSE(noDb.Connect(ConnectionString(server_->Port(), "tester", "Tide&Time", "Nowhere")));
    bool saw4060 = false;
    for (const auto& d : noDb.Diags())
        if (d.native == 4060 &&
            d.text.find(
                "Cannot open database \"Nowhere\" requested by the login. The login failed.") !=
                std::string::npos)
            saw4060 = true;
    EXPECT_TRUE(saw4060);

    // Closed is listed as OFFLINE later in this file. Here, only the refusal is checked.
    OdbcConnection offline;
    EXPECT_FALSE(
        offline.Connect(ConnectionString(server_->Port(), "tester", "Tide&Time", "Closed")));
}

TEST_F(StandinTest, UseAndDatabaseErrors) {
    // Connects to master, then switches to Shop with a lowercase USE; db_name() confirms the
    // switch.
    auto c = Connect("master");
    ExecResult r = c->Exec("use [Shop];");
    EXPECT_TRUE(r.Ok()) << r.DiagText();
    r = c->Exec("SELECT db_name()");
    ASSERT_EQ(r.sets.size(), 1u);
    EXPECT_EQ(r.sets[0].rows[0][0].value_or(""), "Shop");
    r = c->Exec("USE [Nowhere];");
    // An unknown database in USE must fail with native error 911 and its full message.
    EXPECT_EQ(r.rc, SQL_ERROR);
    EXPECT_TRUE(r.HasNative(911)) << r.DiagText();
    EXPECT_NE(
        r.DiagText().find(
            "Database 'Nowhere' does not exist. Make sure that the name is entered correctly."),
        std::string::npos);
    // The same native error, 942, must come both from USE and from a three-part EXEC into Closed.
    r = c->Exec("use [Closed]");
    EXPECT_TRUE(r.HasNative(942)) << r.DiagText();
    r = c->Exec("EXEC [Closed]..sp_tables");
    EXPECT_TRUE(r.HasNative(942)) << r.DiagText();
    // An unknown procedure gives 2812. The message names it as Shop..sp_no_such_thing, without the
    // brackets.
    r = c->Exec("EXEC [Shop]..sp_no_such_thing");
    EXPECT_EQ(r.rc, SQL_ERROR);
    EXPECT_TRUE(r.HasNative(2812));
    EXPECT_NE(r.DiagText().find("Could not find stored procedure 'Shop..sp_no_such_thing'."),
              std::string::npos)
        << r.DiagText();
    r = c->Exec("EXEC [Shop]..sp_help_job");  // msdb's procedure outside msdb
    EXPECT_TRUE(r.HasNative(2812));
    // The misspelt keyword is checked only for failure; the bare SELECT FROM must give native
    // error 102.
    r = c->Exec("SELEC 1");
    EXPECT_EQ(r.rc, SQL_ERROR);
    r = c->Exec("SELECT FROM");
    EXPECT_TRUE(r.HasNative(102)) << r.DiagText();
}

TEST_F(StandinTest, SpTablesAndColumnsHeadersAndRows) {
    auto c = Connect();
    ResultSetData t = One(*c, "EXEC [Shop]..sp_tables");
    EXPECT_EQ(t.columns,
              (Columns{"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "TABLE_TYPE", "REMARKS"}));
    bool sawOrders = false, sawSalesOrders = false;
    std::string lastType;
    for (const auto& row : t.rows) {
        // The owner and name cells are dereferenced directly, so the test expects them to be
        // non-NULL in every row.
        if (*row[1] == "dbo" && *row[2] == "Orders") sawOrders = (*row[3] == "TABLE");
        if (*row[1] == "Sales" && *row[2] == "Orders") sawSalesOrders = true;
        // lastType starts empty, so the first row always passes. After that, TABLE_TYPE must never
        // decrease in string order.
        EXPECT_LE(lastType, *row[3]) << "sp_tables orders by TABLE_TYPE";
        lastType = *row[3];
        // REMARKS must be NULL in every row.
        EXPECT_FALSE(row[4].has_value());
    }
    EXPECT_TRUE(sawOrders);
    EXPECT_TRUE(sawSalesOrders);

    ResultSetData cols =
        One(*c, "EXEC [Shop]..sp_columns @table_name = 'Orders', @table_owner = 'dbo'");
    EXPECT_EQ(cols.columns, kColumnsHeader);
    // dbo.Orders has three columns, and rows come in ordinal order, as ORDINAL_POSITION "2" in row
    // 1 also shows.
    ASSERT_EQ(cols.rows.size(), 3u);
    EXPECT_EQ(Cell(cols, 0, "TYPE_NAME"), "int identity");
    EXPECT_EQ(Cell(cols, 0, "NULLABLE"), "0");
    EXPECT_EQ(Cell(cols, 2, "TYPE_NAME"), "nvarchar");
    // For this nvarchar column, LENGTH is 100 and PRECISION is 50: the byte length is twice the
    // character count.
    EXPECT_EQ(Cell(cols, 2, "LENGTH"), "100");
    EXPECT_EQ(Cell(cols, 2, "PRECISION"), "50");
    // The default comes back as stored, parentheses and quotes included.
    EXPECT_EQ(Cell(cols, 2, "COLUMN_DEF"), "('N/A')");
    // "YES" here, against the padded "NO " that the older server returns for Items.
    EXPECT_EQ(Cell(cols, 2, "IS_NULLABLE"), "YES");
    EXPECT_EQ(Cell(cols, 1, "ORDINAL_POSITION"), "2");
}

TEST_F(StandinTest, OnePartNamesResolveAsSqlServerDoes) {
    auto c = Connect();
    // A one-part name resolves in dbo: only dbo.Orders, ordered by ordinal.
    ResultSetData r = One(*c, "EXEC [Shop]..sp_columns 'Orders'");
    // Three rows, matching the owner-qualified dbo call in the previous test.
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(Cell(r, 0, "TABLE_OWNER"), "dbo");
    // The owner-qualified form finds the other schema.
    r = One(*c, "EXEC [Shop]..sp_columns @table_name = 'Orders', @table_owner = 'Sales'");
    // Sales.Orders has two columns, and its first is SalesOrderID.
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(Cell(r, 0, "COLUMN_NAME"), "SalesOrderID");
    // "_" makes the name a LIKE pattern over every owner: OrderXItems matches Order_Items.
    r = One(*c, "EXEC [Shop]..sp_columns 'Order_Items'");
    // Rows 0 and 3 show that all of Order_Items' columns come before OrderXItems'.
    ASSERT_EQ(r.rows.size(), 4u);
    EXPECT_EQ(Cell(r, 0, "TABLE_NAME"), "Order_Items");
    EXPECT_EQ(Cell(r, 3, "TABLE_NAME"), "OrderXItems");
    // A view that exists only in schema Sales: the pattern path still finds it by name.
    r = One(*c, "EXEC [Shop]..sp_columns 'vRegion'");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(Cell(r, 0, "TABLE_OWNER"), "Sales");
    r = One(*c, "EXEC [Shop]..sp_columns @table_name = 'vRegion', @table_owner = 'Sales'");
    EXPECT_EQ(r.rows.size(), 1u);
    // An unknown table still returns the full header with no rows, so One sees exactly one set.
    r = One(*c, "EXEC [Shop]..sp_columns 'NoSuchTable'");
    EXPECT_EQ(r.columns, kColumnsHeader);
    EXPECT_TRUE(r.rows.empty());

    // sp_helptext: one-part name not in dbo gives 15009; the owner-qualified name works.
    ExecResult e = c->Exec("EXEC [Shop]..sp_helptext 'usp_Report'");
    // Here the failure is SQL_ERROR with 15009 and a message naming the database.
    EXPECT_EQ(e.rc, SQL_ERROR);
    EXPECT_TRUE(e.HasNative(15009));
    EXPECT_NE(e.DiagText().find("The object 'usp_Report' does not exist in database 'Shop' or is "
                                "invalid for this operation."),
              std::string::npos)
        << e.DiagText();
    // The bracketed two-part name is passed inside the string literal.
    r = One(*c, "EXEC [Shop]..sp_helptext '[Sales].[usp_Report]'");
    EXPECT_EQ(r.columns, (Columns{"Text"}));
    ASSERT_EQ(r.rows.size(), 1u);
    // The whole procedure text fits in a single row.
    EXPECT_EQ(*r.rows[0][0], "CREATE PROCEDURE Sales.usp_Report @Year int AS SELECT 1");

    // sp_sproc_columns: one-part resolves to dbo's procedure; @procedure_owner picks Sales's.
    r = One(*c, "EXEC [Shop]..sp_sproc_columns 'usp_Same'");
    // dbo's usp_Same has two rows, and its parameter is in row 1.
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(Cell(r, 1, "COLUMN_NAME"), "@DboParam");
    r = One(
        *c,
        "EXEC [Shop]..sp_sproc_columns @procedure_name = 'usp_Same', @procedure_owner = 'Sales'");
    // Sales's version has three rows; PROCEDURE_OWNER names the schema.
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(Cell(r, 0, "PROCEDURE_OWNER"), "Sales");
    EXPECT_EQ(Cell(r, 1, "COLUMN_NAME"), "@SalesParam");
    EXPECT_EQ(Cell(r, 2, "COLUMN_TYPE"), "2");  // OUTPUT parameters are input/output
    // usp_Report exists only in Sales. A one-part name here gives an empty set, not the 15009
    // error that sp_helptext gives.
    r = One(*c, "EXEC [Shop]..sp_sproc_columns 'usp_Report'");
    EXPECT_TRUE(r.rows.empty());

    // Full-text columns: one-part name not in dbo gives 15009, the owner-qualified name works.
    e = c->Exec("EXEC [Shop]..sp_help_fulltext_columns 'Docs'");
    EXPECT_TRUE(e.HasNative(15009)) << e.DiagText();
    // The owner-qualified name returns one row with the column's name, its language and its type
    // column.
    r = One(*c, "EXEC [Shop]..sp_help_fulltext_columns '[Sales].[Docs]'");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(Cell(r, 0, "FULLTEXT_COLUMN_NAME"), "Body");
    EXPECT_EQ(Cell(r, 0, "FULLTEXT_LANGUAGE"), "French");
    EXPECT_EQ(Cell(r, 0, "FULLTEXT_BLOBTP_COLNAME"), "Ext");
}

TEST_F(StandinTest, KeysIndexesTriggersText) {
    auto c = Connect();
    // Pair's key spans two columns. KEY_SEQ counts from 1, so column B, second in the key, has 2.
    ResultSetData r = One(*c, "EXEC [Shop]..sp_pkeys @table_name = 'Pair', @table_owner = 'dbo'");
    EXPECT_EQ(r.columns, (Columns{"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME",
                                  "KEY_SEQ", "PK_NAME"}));
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(Cell(r, 1, "COLUMN_NAME"), "B");
    EXPECT_EQ(Cell(r, 1, "KEY_SEQ"), "2");
    EXPECT_EQ(Cell(r, 0, "PK_NAME"), "PK_Pair");

    // Pair references itself across both key columns, so there is one row per column pair.
    r = One(*c, "EXEC [Shop]..sp_fkeys @pktable_name = 'Pair', @pktable_owner = 'dbo'");
    EXPECT_EQ(r.columns, (Columns{"PKTABLE_QUALIFIER", "PKTABLE_OWNER", "PKTABLE_NAME",
                                  "PKCOLUMN_NAME", "FKTABLE_QUALIFIER", "FKTABLE_OWNER",
                                  "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ", "UPDATE_RULE",
                                  "DELETE_RULE", "FK_NAME", "PK_NAME", "DEFERRABILITY"}));
    ASSERT_EQ(r.rows.size(), 2u);  // self-reference over two columns
    EXPECT_EQ(Cell(r, 0, "FKTABLE_NAME"), "Pair");
    EXPECT_EQ(Cell(r, 1, "KEY_SEQ"), "2");
    EXPECT_EQ(Cell(r, 0, "FK_NAME"), "FK_Pair_Child");
    EXPECT_EQ(Cell(r, 0, "DEFERRABILITY"), "7");
    // Orders is referenced only by Order_Items.
    r = One(*c, "EXEC [Shop]..sp_fkeys @pktable_name = 'Orders', @pktable_owner = 'dbo'");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(Cell(r, 0, "FKTABLE_NAME"), "Order_Items");
    // Calling with no arguments must report 15252.
    ExecResult e = c->Exec("EXEC [Shop]..sp_fkeys");
    EXPECT_TRUE(e.HasNative(15252));

    // Two indexes. The "(-)" after OrderID marks a descending key column; the primary key's
    // description names its filegroup.
    r = One(*c, "EXEC [Shop]..sp_helpindex '[dbo].[Orders]'");
    EXPECT_EQ(r.columns, (Columns{"index_name", "index_description", "index_keys"}));
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(Cell(r, 0, "index_name"), "IX_Orders_Customer");
    EXPECT_EQ(Cell(r, 0, "index_keys"), "CustomerID, OrderID(-)");
    EXPECT_EQ(Cell(r, 1, "index_description"), "clustered, unique, primary key located on PRIMARY");
    // A table without indexes is not an error: the call succeeds, returns no set, and carries only
    // the message 15472.
    e = c->Exec("EXEC [Shop]..sp_helpindex '[dbo].[NoIndex]'");
    EXPECT_TRUE(e.Ok());
    EXPECT_TRUE(e.sets.empty());
    EXPECT_TRUE(e.HasNative(15472)) << e.DiagText();

    // The 2005-class header has eight columns, the last of them trigger_schema. The older server
    // omits that column.
    r = One(*c, "EXEC [Shop]..sp_helptrigger '[Sales].[Orders]'");
    EXPECT_EQ(r.columns, (Columns{"trigger_name", "trigger_owner", "isupdate", "isdelete",
                                  "isinsert", "isafter", "isinsteadof", "trigger_schema"}));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(Cell(r, 0, "trigger_schema"), "Sales");
    EXPECT_EQ(Cell(r, 0, "isupdate"), "1");
    EXPECT_EQ(Cell(r, 0, "isinsert"), "0");

    // sp_helptext: rows of at most 255 characters, split after CR LF.
    r = One(*c, "EXEC [Shop]..sp_helptext 'usp_Long'");
    // Seven rows: row 1 is exactly 255 characters long, and row 4 keeps a bare "\n" inside it, so
    // only CR LF ends a line. Row 5 is an empty line. The final "RETURN" has no line end.
    ASSERT_EQ(r.rows.size(), 7u);
    EXPECT_EQ(*r.rows[0][0], "CREATE PROCEDURE dbo.usp_Long AS\r\n");
    EXPECT_EQ(r.rows[1][0]->size(), 255u);
    EXPECT_EQ(*r.rows[4][0], "SELECT 1\nSELECT 2\r\n");
    EXPECT_EQ(*r.rows[5][0], "\r\n");
    EXPECT_EQ(*r.rows[6][0], "RETURN");
    // usp_Secret returns no set, just 15471. Asking for a table's text (NoIndex) gives 15197.
    e = c->Exec("EXEC [Shop]..sp_helptext 'usp_Secret'");
    EXPECT_TRUE(e.sets.empty());
    EXPECT_TRUE(e.HasNative(15471));
    e = c->Exec("EXEC [Shop]..sp_helptext 'NoIndex'");
    EXPECT_TRUE(e.HasNative(15197));
}

TEST_F(StandinTest, ProceduresAndParameters) {
    auto c = Connect();
    ResultSetData r = One(*c, "EXEC [Shop]..sp_stored_procedures");
    EXPECT_EQ(r.columns, (Columns{"PROCEDURE_QUALIFIER", "PROCEDURE_OWNER", "PROCEDURE_NAME",
                                  "NUM_INPUT_PARAMS", "NUM_OUTPUT_PARAMS", "NUM_RESULT_SETS",
                                  "REMARKS", "PROCEDURE_TYPE"}));
    bool sawProc = false, sawFn = false;
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        // Procedure names carry a ";1" suffix and function names ";0". PROCEDURE_TYPE must be "2"
        // in every row.
        if (Cell(r, i, "PROCEDURE_NAME") == "usp_Long;1") sawProc = true;
        if (Cell(r, i, "PROCEDURE_NAME") == "fn_Total;0") sawFn = true;
        EXPECT_EQ(Cell(r, i, "PROCEDURE_TYPE"), "2");
    }
    EXPECT_TRUE(sawProc);
    EXPECT_TRUE(sawFn);

    // The sp_columns layout with PROCEDURE_ names, plus COLUMN_TYPE after COLUMN_NAME, which makes
    // 20 columns.
    const Columns sprocHeader = {"PROCEDURE_QUALIFIER",
                                 "PROCEDURE_OWNER",
                                 "PROCEDURE_NAME",
                                 "COLUMN_NAME",
                                 "COLUMN_TYPE",
                                 "DATA_TYPE",
                                 "TYPE_NAME",
                                 "PRECISION",
                                 "LENGTH",
                                 "SCALE",
                                 "RADIX",
                                 "NULLABLE",
                                 "REMARKS",
                                 "COLUMN_DEF",
                                 "SQL_DATA_TYPE",
                                 "SQL_DATETIME_SUB",
                                 "CHAR_OCTET_LENGTH",
                                 "ORDINAL_POSITION",
                                 "IS_NULLABLE",
                                 "SS_DATA_TYPE"};
    r = One(*c, "EXEC [Shop]..sp_sproc_columns 'usp_Slow'");
    EXPECT_EQ(r.columns, sprocHeader);
    ASSERT_EQ(r.rows.size(), 2u);
    // Row 0 is the return value, with COLUMN_TYPE "5". The input parameter follows in row 1, with
    // type "1".
    EXPECT_EQ(Cell(r, 0, "COLUMN_NAME"), "@RETURN_VALUE");
    EXPECT_EQ(Cell(r, 0, "COLUMN_TYPE"), "5");
    EXPECT_EQ(Cell(r, 0, "PROCEDURE_NAME"), "usp_Slow;1");
    EXPECT_EQ(Cell(r, 1, "TYPE_NAME"), "nchar");
    // LENGTH is "20" for this nchar parameter.
    EXPECT_EQ(Cell(r, 1, "LENGTH"), "20");
    EXPECT_EQ(Cell(r, 1, "COLUMN_TYPE"), "1");

    r = One(*c, "EXEC [Shop]..sp_sproc_columns 'fn_Total'");
    ASSERT_EQ(r.rows.size(), 2u);
    // For a scalar function, row 0 carries the return type, here money.
    EXPECT_EQ(Cell(r, 0, "TYPE_NAME"), "money");
    EXPECT_EQ(Cell(r, 0, "PROCEDURE_NAME"), "fn_Total;0");
    r = One(*c, "EXEC [Shop]..sp_sproc_columns 'fn_List'");
    ASSERT_EQ(r.rows.size(), 2u);
    // The table-valued function's second row is @TABLE_RETURN_VALUE, with COLUMN_TYPE "3".
    EXPECT_EQ(Cell(r, 1, "COLUMN_NAME"), "@TABLE_RETURN_VALUE");
    EXPECT_EQ(Cell(r, 1, "COLUMN_TYPE"), "3");
}

TEST_F(StandinTest, SpDependsSendsTwoResultSetsAndLeavesEmptyOnesOut) {
    auto c = Connect();
    // A view that reads a table and is read by a procedure: both sets, references first.
    ExecResult r = c->Exec("EXEC [Shop]..sp_depends '[dbo].[vOrders]'");
    ASSERT_TRUE(r.Ok()) << r.DiagText();
    // The five-column set comes first, then the two-column set. The Orders case below shows that
    // 15459 goes with the first set and 15460 with the second.
    ASSERT_EQ(r.sets.size(), 2u) << r.DiagText();
    EXPECT_EQ(r.sets[0].columns, (Columns{"name", "type", "updated", "selected", "column"}));
    EXPECT_EQ(Cell(r.sets[0], 0, "name"), "dbo.Orders");
    EXPECT_EQ(Cell(r.sets[0], 0, "type"), "user table");
    EXPECT_EQ(Cell(r.sets[0], 0, "column"), "OrderID");
    EXPECT_EQ(r.sets[1].columns, (Columns{"name", "type"}));
    EXPECT_EQ(Cell(r.sets[1], 0, "name"), "dbo.usp_Long");
    EXPECT_TRUE(r.HasNative(15459));
    EXPECT_TRUE(r.HasNative(15460));

    // usp_Slow references nothing, so only the two-column set comes.
    r = c->Exec("EXEC [Shop]..sp_depends '[dbo].[usp_Slow]'");
    ASSERT_EQ(r.sets.size(), 1u);  // referenced by usp_Long only
    EXPECT_EQ(r.sets[0].columns, (Columns{"name", "type"}));
    EXPECT_EQ(Cell(r.sets[0], 0, "name"), "dbo.usp_Long");
    EXPECT_EQ(Cell(r.sets[0], 0, "type"), "stored procedure");

    r = c->Exec("EXEC [Shop]..sp_depends '[dbo].[Orders]'");
    ASSERT_EQ(r.sets.size(), 1u) << r.DiagText();  // a table references nothing
    EXPECT_EQ(r.sets[0].columns.size(), 2u);
    // No five-column set, so no 15459.
    EXPECT_FALSE(r.HasNative(15459));
    EXPECT_TRUE(r.HasNative(15460));

    // A trigger gives exactly one set; which one is not checked.
    r = c->Exec("EXEC [Shop]..sp_depends '[dbo].[trg_Orders]'");
    ASSERT_EQ(r.sets.size(), 1u) << r.DiagText();

    // Two statements in one batch: each answers in turn.
    r = c->Exec(
        "EXEC [Shop]..sp_depends '[Sales].[vRegion]'; EXEC [Shop]..sp_depends '[dbo].[usp_Slow]'");
    ASSERT_EQ(r.sets.size(), 2u) << r.DiagText();
    EXPECT_EQ(r.sets[0].columns.size(), 5u);
    EXPECT_EQ(r.sets[1].columns.size(), 2u);

    r = c->Exec("EXEC [Shop]..sp_depends '[dbo].[usp_Long]'");
    ASSERT_EQ(r.sets.size(), 1u);
    // usp_Long references four rows. Note is updated, and row 2 has no column (NULL).
    ASSERT_EQ(r.sets[0].rows.size(), 4u);
    EXPECT_EQ(Cell(r.sets[0], 0, "column"), "Note");
    EXPECT_EQ(Cell(r.sets[0], 0, "updated"), "yes");
    EXPECT_EQ(Cell(r.sets[0], 2, "column"), "<NULL>");

    // An object with no dependencies in either direction succeeds with no sets and the message
    // 15461. An unknown name gives 15009.
    r = c->Exec("EXEC [Shop]..sp_depends '[dbo].[NoIndex]'");
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(r.sets.empty());
    EXPECT_TRUE(r.HasNative(15461));
    r = c->Exec("EXEC [Shop]..sp_depends '[dbo].[Nothing]'");
    EXPECT_TRUE(r.HasNative(15009));
}

TEST_F(StandinTest, FullTextCatalogsAndTables) {
    auto c = Connect();
    // One catalogue, holding one table.
    ResultSetData r = One(*c, "EXEC [Shop]..sp_help_fulltext_catalogs");
    EXPECT_EQ(r.columns,
              (Columns{"fulltext_catalog_id", "NAME", "PATH", "STATUS", "NUMBER_FULLTEXT_TABLES"}));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(Cell(r, 0, "NAME"), "DocsCatalog");
    EXPECT_EQ(Cell(r, 0, "NUMBER_FULLTEXT_TABLES"), "1");
    r = One(*c, "EXEC [Shop]..sp_help_fulltext_tables 'DocsCatalog'");
    EXPECT_EQ(r.columns,
              (Columns{"TABLE_OWNER", "TABLE_NAME", "FULLTEXT_KEY_INDEX_NAME", "FULLTEXT_KEY_COLID",
                       "FULLTEXT_INDEX_ACTIVE", "FULLTEXT_CATALOG_NAME"}));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(Cell(r, 0, "TABLE_NAME"), "Docs");
    EXPECT_EQ(Cell(r, 0, "FULLTEXT_KEY_INDEX_NAME"), "PK_Docs");
    // Without arguments, only the header is checked.
    r = One(*c, "EXEC [Shop]..sp_help_fulltext_columns");
    EXPECT_EQ(r.columns, (Columns{"TABLE_OWNER", "TABLE_ID", "TABLE_NAME", "FULLTEXT_COLUMN_NAME",
                                  "FULLTEXT_COLID", "FULLTEXT_BLOBTP_COLNAME",
                                  "FULLTEXT_BLOBTP_COLID", "FULLTEXT_LANGUAGE"}));
}

TEST_F(StandinTest, ExtendedPropertiesAndSchemas) {
    auto c = Connect();
    // The all-default call lists the database-level property, which has no object type (NULL).
    ResultSetData r =
        One(*c,
            "SELECT objtype, objname, name, value FROM fn_listextendedproperty(default, default, "
            "default, default, default, default, default);");
    EXPECT_EQ(r.columns, (Columns{"objtype", "objname", "name", "value"}));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(Cell(r, 0, "objtype"), "<NULL>");
    EXPECT_EQ(Cell(r, 0, "value"), "The shop database.");

    // Table-level, trigger-level, parameter-level and view-level properties, each selected through
    // the level arguments.
    r = One(*c,
            "SELECT * FROM fn_listextendedproperty (NULL, 'schema', 'dbo', 'table', 'Orders', "
            "default, default);");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(Cell(r, 0, "objtype"), "TABLE");
    EXPECT_EQ(Cell(r, 0, "value"), "dbo orders");
    r = One(*c,
            "SELECT * FROM fn_listextendedproperty (NULL, 'schema', 'dbo', 'table', 'Orders', "
            "'trigger', 'trg_Orders');");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(Cell(r, 0, "value"), "trigger text");
    r = One(*c,
            "SELECT * FROM fn_listextendedproperty (NULL, 'schema', 'dbo', 'procedure', "
            "'usp_Slow', 'parameter', '@P');");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(Cell(r, 0, "value"), "param desc");
    r = One(*c,
            "SELECT * FROM fn_listextendedproperty (NULL, 'schema', 'dbo', 'view', 'vOrders', "
            "default, default);");
    EXPECT_EQ(Cell(r, 0, "value"), "view desc");

    ASSERT_TRUE(c->Exec("use [Shop];").Ok());
    // The old "::" prefix with a WHERE clause must filter the column-level rows down to OrderID's
    // MS_Description. It runs right after an explicit USE [Shop].
    r = One(*c,
            "SELECT * FROM ::fn_listextendedproperty (NULL, 'schema', 'dbo', 'table', 'Orders', "
            "'column', default) "
            "where name = 'MS_Description' and objname = 'OrderID'");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(Cell(r, 0, "objtype"), "COLUMN");
    EXPECT_EQ(Cell(r, 0, "value"), "the key");

    const std::string db = "[Shop]";
    // Every name is three-part through [Shop]. sys.schemas.* expands to name, schema_id and
    // principal_id, with the joined value after them.
    r = One(*c, "select " + db + ".sys.schemas.*, " + db + ".sys.extended_properties.value From " +
                    db + ".sys.schemas left outer join " + db + ".sys.extended_properties on " +
                    db + ".sys.schemas.schema_id = " + db +
                    ".sys.extended_properties.major_id where " + db +
                    ".sys.schemas.name not like 'db_%' and " + db +
                    ".sys.schemas.name not in ('INFORMATION_SCHEMA', 'sys', 'guest') ");
    EXPECT_EQ(r.columns, (Columns{"name", "schema_id", "principal_id", "value"}));
    ASSERT_EQ(r.rows.size(), 2u);  // dbo is left out by 'db_%'
    EXPECT_EQ(Cell(r, 0, "name"), "Sales");
    EXPECT_EQ(Cell(r, 0, "principal_id"), "7");
    EXPECT_EQ(Cell(r, 0, "value"), "Sales schema");
    // Empty has no property, so the outer join yields NULL.
    EXPECT_EQ(Cell(r, 1, "name"), "Empty");
    EXPECT_EQ(Cell(r, 1, "value"), "<NULL>");
}

TEST_F(StandinTest, MsdbJobsStepsSchedulesAndPackages) {
    auto c = Connect("msdb");
    ResultSetData jobs = One(*c, "EXEC msdb..sp_help_job");
    // sp_help_job has a 32-column header, from job_id to type.
    ASSERT_EQ(jobs.columns.size(), 32u);
    EXPECT_EQ(jobs.columns[0], "job_id");
    EXPECT_EQ(jobs.columns[31], "type");
    ASSERT_EQ(jobs.rows.size(), 2u);
    EXPECT_EQ(Cell(jobs, 0, "name"), "Job A");  // uniqueidentifier order: the last group first
    EXPECT_EQ(Cell(jobs, 1, "job_id"), "11111111-2222-3333-4444-555555555555");
    // Only the first 19 characters are compared, so any fractional seconds are ignored.
    EXPECT_EQ(Cell(jobs, 1, "date_created").substr(0, 19), "2007-03-04 05:06:07");

    ResultSetData steps =
        One(*c, "EXEC msdb..sp_help_jobstep '11111111-2222-3333-4444-555555555555'");
    ASSERT_EQ(steps.columns.size(), 23u);
    EXPECT_EQ(steps.columns[3], "command");
    EXPECT_EQ(steps.columns[22], "proxy_id");
    // The step text itself contains the doubled quote.
    EXPECT_EQ(Cell(steps, 0, "command"), "SELECT 'it''s'");
    ResultSetData sched =
        One(*c, "EXEC msdb..sp_help_jobschedule '11111111-2222-3333-4444-555555555555'");
    ASSERT_EQ(sched.columns.size(), 19u);
    EXPECT_EQ(Cell(sched, 0, "freq_interval"), "34");
    EXPECT_EQ(Cell(sched, 0, "schedule_description"), "(Description not requested.)");
    // A well-formed but unknown job id gives 14262. A string that is not a GUID gives 8169.
    ExecResult e = c->Exec("EXEC msdb..sp_help_jobstep '11111111-2222-3333-4444-999999999999'");
    EXPECT_TRUE(e.HasNative(14262)) << e.DiagText();
    e = c->Exec("EXEC msdb..sp_help_jobstep 'nonsense'");
    EXPECT_TRUE(e.HasNative(8169)) << e.DiagText();

    ResultSetData pk = One(*c, "EXEC msdb..sp_enum_dtspackages");
    EXPECT_EQ(pk.columns, (Columns{"name", "id", "versionid", "description", "createdate", "owner",
                                   "size", "packagedata", "isowner", "packagetype"}));
    ASSERT_EQ(pk.rows.size(), 1u);  // the latest version only
    EXPECT_EQ(Cell(pk, 0, "description"), "new version");

    // A TDS 7.1 client gets nvarchar(max) as nvarchar(4000).
    auto old = Connect("msdb", "7.1");
    steps = One(*old, "EXEC msdb..sp_help_jobstep @job_name = 'Job B'");
    EXPECT_EQ(Cell(steps, 0, "command"), "SELECT 'it''s'");
}

TEST_F(StandinTest, SlowCallTimesOutAndTheConnectionStaysUsable) {
    auto c = Connect();
    auto start = std::chrono::steady_clock::now();
    // A 2-second query timeout against the slow procedure.
    ExecResult r = c->Exec("EXEC [Shop]..sp_helptext 'usp_Slow'", 2);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The driver must report HYT00 on SQL_ERROR. The 6-second bound shows the call did not wait
    // for the procedure to finish.
    EXPECT_EQ(r.rc, SQL_ERROR);
    bool timeout = false;
    for (const auto& d : r.diags)
        if (d.state == "HYT00") timeout = true;
    EXPECT_TRUE(timeout) << r.DiagText();
    EXPECT_LT(seconds, 6.0);
    // The stand-in acknowledged the ATTENTION: the same connection still answers.
    ResultSetData t = One(*c, "EXEC [Shop]..sp_helptext '[dbo].[usp_Secret]'; SELECT 1");
    (void)t;
    // A third call on the same handle must return its normal single set.
    ExecResult ok = c->Exec("EXEC [Shop]..sp_pkeys @table_name = 'Orders', @table_owner = 'dbo'");
    ASSERT_TRUE(ok.Ok()) << ok.DiagText();
    EXPECT_EQ(ok.sets.size(), 1u);
}

TEST_F(StandinTest, FaultFlagsFailOrDropTheConnection) {
    auto c = Connect();
    // This call must fail with native error 1205.
    ExecResult r = c->Exec("EXEC [Shop]..sp_pkeys @table_name = 'NoIndex', @table_owner = 'dbo'");
    EXPECT_EQ(r.rc, SQL_ERROR);
    EXPECT_TRUE(r.HasNative(1205)) << r.DiagText();

    r = c->Exec("EXEC [Shop]..sp_columns @table_name = 'DropMe', @table_owner = 'dbo'");
    // Only the normal answer, a successful call with three rows, is rejected, so any form of
    // failure or drop passes.
    EXPECT_FALSE(r.Ok() && !r.sets.empty() && r.sets[0].rows.size() == 3u)
        << "the connection should drop";
    // The server is still alive for a new connection.
    auto again = Connect();
    EXPECT_EQ(One(*again, "EXEC [Shop]..sp_columns 'Orders'").rows.size(), 3u);
}

TEST_F(StandinTest, SeveralClientsAtOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 4; ++i) {
        // Each thread owns its own connection and runs ten identical calls. A failed connect, or a
        // bad result, returns early without counting.
        threads.emplace_back([&] {
            OdbcConnection c;
            // No gtest assertions run inside the threads; the result is checked only through the
            // counter.
            if (!c.Connect(ConnectionString(server_->Port(), "tester", "Tide&Time", "Shop")))
                return;
            for (int k = 0; k < 10; ++k) {
                ExecResult r = c.Exec("EXEC [Shop]..sp_tables");
                if (!r.Ok() || r.sets.size() != 1) return;
            }
            // Atomic because the four threads increment it concurrently.
            ++good;
        });
    }
    // All threads are joined before the counter is read.
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 4);
}

// The list of databases as SQL Server keeps it: the system databases with the ids 1 to 4, the
// others after them; sysdatabases everywhere on 2005-class servers, in master only before.
TEST_F(StandinTest, SysdatabasesAndSysDatabasesListEveryDatabase) {
    auto c = Connect("Shop");
    ResultSetData r =
        One(*c, "SELECT name, dbid, status FROM master.dbo.sysdatabases ORDER BY dbid");
    std::vector<std::string> names;
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        names.push_back(Cell(r, i, "name") + "=" + Cell(r, i, "dbid") + "/" + Cell(r, i, "status"));
    // Each entry reads "name=dbid/status". The four system databases come first, then Shop, then
    // Closed with status 512.
    EXPECT_EQ(names, (std::vector<std::string>{"master=1/0", "tempdb=2/0", "model=3/0", "msdb=4/0",
                                               "Shop=5/0", "Closed=6/512"}));
    // The unqualified table also works from Shop on this server. Ordered by name, the two user
    // databases give Closed first.
    r = One(*c, "SELECT name FROM sysdatabases WHERE dbid > 4 ORDER BY name");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(Cell(r, 0, "name"), "Closed");
    r = One(*c, "SELECT name, state_desc FROM sys.databases WHERE database_id = 6");
    EXPECT_EQ(Cell(r, 0, "name") + " " + Cell(r, 0, "state_desc"), "Closed OFFLINE");

    Standin old(TestCatalog(), "", 0, {"--server", "OLD"});
    ASSERT_EQ(old.Problem(), "");
    OdbcConnection legacy;
    ASSERT_TRUE(legacy.Connect(ConnectionString(old.Port(), "sa", "old", "Legacy", "7.1")));
    ExecResult inLegacy = legacy.Exec("SELECT name FROM sysdatabases");
    // In Legacy, the unqualified sysdatabases and sys.databases both fail with 208; only the
    // master-qualified name works, and it lists one user database.
    EXPECT_TRUE(inLegacy.HasNative(208)) << inLegacy.DiagText();
    EXPECT_TRUE(legacy.Exec("SELECT name FROM sys.databases").HasNative(208));
    inLegacy = legacy.Exec("SELECT name FROM master..sysdatabases WHERE dbid > 4");
    ASSERT_EQ(inLegacy.sets.size(), 1u) << inLegacy.DiagText();
    ASSERT_EQ(inLegacy.sets[0].rows.size(), 1u);
    EXPECT_EQ(Cell(inLegacy.sets[0], 0, "name"), "Legacy");
    // Stopped explicitly so that its exit status is checked.
    EXPECT_EQ(old.Stop(), 0);
}

TEST(StandinOldServer, Sql2000ClassAnswers) {
    Standin old(TestCatalog(), "", 0, {"--server", "OLD"});
    ASSERT_EQ(old.Problem(), "");
    OdbcConnection c;
    ASSERT_TRUE(c.Connect(ConnectionString(old.Port(), "sa", "old", "Legacy", "7.1")))
        << (c.Diags().empty() ? "" : c.Diags()[0].text);
    ExecResult r = c.Exec("EXEC [Legacy]..sp_helptrigger '[dbo].[Items]'");
    ASSERT_EQ(r.sets.size(), 1u) << r.DiagText();
    EXPECT_EQ(r.sets[0].columns.size(), 7u);  // no trigger_schema before 2005
    r = c.Exec("EXEC [Legacy]..sp_columns 'Items'");
    ASSERT_EQ(r.sets.size(), 1u);
    EXPECT_EQ(Cell(r.sets[0], 1, "IS_NULLABLE"), "NO ");  // SQL Server 2000's fast-path quirk
    r = c.Exec(
        "SELECT * FROM ::fn_listextendedproperty (NULL, 'user', 'dbo', 'table', 'Items', 'column', "
        "default) "
        "where name = 'MS_Description' and objname = 'Name'");
    // The older 'user' level name must be accepted; only success is checked.
    EXPECT_TRUE(r.Ok()) << r.DiagText();
    r = c.Exec("select [Legacy].sys.schemas.* From [Legacy].sys.schemas");
    // sys.schemas must be unknown here (208).
    EXPECT_TRUE(r.HasNative(208)) << r.DiagText();
    EXPECT_EQ(old.Stop(), 0);
}

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <random>

TEST_F(StandinTest, GarbageOnTheSocketClosesOnlyThatConnection) {
    // The fixed seed gives the same junk on every run.
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(server_->Port()));
        ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // 0 to 599 random bytes per round.
        std::vector<unsigned char> junk(static_cast<std::size_t>(rng() % 600));
        for (auto& b : junk) b = static_cast<unsigned char>(rng());
        if (round % 3 == 0 && junk.size() > 8) {  // a plausible header with a lying length
            junk[0] = 0x12, junk[1] = 0x01, junk[2] = 0x00, junk[3] = 0x20;
        }
        ::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char buf[512];
        while (::recv(fd, buf, sizeof buf, 0) > 0) {
        }
        ::close(fd);
    }
    auto c = Connect();
    // After 50 rounds, a normal connection must still get Orders' single key column.
    EXPECT_EQ(One(*c, "EXEC [Shop]..sp_pkeys 'Orders'").rows.size(), 1u);
}
