// Stored procedures and functions: which are kept, the function test on their text, their
// parameters; and objects named with their owner, where two owners use the same name.
#include <gtest/gtest.h>

#include "ShopExtraction.h"

namespace vellumark::extract_test {
namespace {

// Each test in this suite reads one shared extraction of routines.json (database Code, server
// version 3). Tests only query the stored rows and the log, so they can run in any order.
class Routines : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // release() moves ownership of the run into the static pointer. That is why
        // TearDownTestSuite deletes it by hand.
        run_ = RunCatalogue("routines.json", 3, {"Code"}, nullptr).release();
    }
    static void TearDownTestSuite() {
        delete run_;
        // Setting the pointer back to null means nothing later in the process can use a deleted
        // run.
        run_ = nullptr;
    }
    // RunCatalogue returns before creating the harness when the catalogue reports a problem.
    // Stopping here keeps H() from dereferencing a null harness in every test.
    void SetUp() override { ASSERT_EQ(run_->problem, ""); }
    Harness& H() { return *run_->harness; }
    // Returns the stored parameters of one procedure in StoredProcedureColumnID order, which is
    // the order they were stored. Each row has the aliases n (name), t (type), k (kind), l
    // (length) and d (description).
    std::vector<Row> Parameters(const std::string& procedure) {
        return H().Query(
            "SELECT StoredProcedureColumnName AS n, StoredProcedureColumnTypeName AS t, "
            "StoredProcedureColumnColumnType AS k, StoredProcedureColumnLength AS l, "
            "StoredProcedureColumnDescription AS d FROM t_StoredProcedureColumns WHERE "
            "fk_StoredProcedureID = (SELECT StoredProcedureID FROM t_StoredProcedures WHERE "
            "StoredProcedureName = '" +
            procedure + "') ORDER BY StoredProcedureColumnID");
    }
    // This one run is shared by every test of the fixture; it is null outside the suite's
    // lifetime.
    static ExtractionRunResult* run_;
};
ExtractionRunResult* Routines::run_ = nullptr;

// Checks that seven routines are stored, sorted by name, and that every one has owner dbo.
TEST_F(Routines, KeepsUserRoutinesWithoutGroupNumbers) {
    auto rows = H().Query(
        "SELECT StoredProcedureName, StoredProcedureOwner FROM "
        "t_StoredProcedures ORDER BY StoredProcedureName");
    std::vector<std::string> names;
    for (Row& r : rows) {
        names.push_back(r["StoredProcedureName"]);
        EXPECT_EQ(r["StoredProcedureOwner"], "dbo");
    }
    // The sys procedures the server lists, dt_ procedures and diagram support are left out;
    // "usp_Group;2" is stored as usp_Group.
    EXPECT_EQ(names, (std::vector<std::string>{"fnBlanks", "fnLower", "fnTabs", "usp_Comment",
                                               "usp_Group", "usp_LineBreak", "usp_Plain"}));
}

TEST_F(Routines, FunctionsAreRecognisedFromTheirText) {
    // Each routine name is paired with the IsFunction value the store is expected to hold, as the
    // text "1" or "0".
    const std::pair<const char*, const char*> expected[] = {
        {"fnBlanks", "1"},       // several blanks between the words
        {"fnTabs", "1"},         // tabs
        {"fnLower", "1"},        // lower case
        {"usp_Comment", "1"},    // the words in a comment
        {"usp_LineBreak", "0"},  // a line break between them
        {"usp_Plain", "0"},
    };
    // Both the stored flag and the log must agree for each routine. A routine is flagged 1 exactly
    // when the log holds its tab-indented "identified as a Function" line, ended by two CRLFs.
    for (auto [name, flag] : expected) {
        EXPECT_EQ(H().Single(std::string("SELECT StoredProcedureIsFunction FROM "
                                         "t_StoredProcedures WHERE StoredProcedureName = '") +
                             name + "'"),
                  flag)
            << name;
        const std::string line = std::string("\t\tStored procedure '") + name +
                                 "' has been identified as a Function\r\n\r\n";
        // Comparing the presence of the line with the flag also requires that the line be absent
        // for the two routines flagged 0.
        EXPECT_EQ(run_->log.find(line) != std::string::npos, std::string(flag) == "1") << name;
    }
    // The description of a function is looked up as a function.
    EXPECT_NE(run_->log.find("(NULL, 'schema', 'dbo', 'function', 'fnBlanks', default, default);"),
              std::string::npos);
    // "Counts" is the fnBlanks description returned by the function-kind lookup checked just
    // above.
    EXPECT_EQ(H().Single("SELECT StoredProcedureDescription FROM t_StoredProcedures WHERE "
                         "StoredProcedureName = 'fnBlanks'"),
              "Counts");
    // The text of usp_Comment is stored exactly as read, CRLF breaks included. It is flagged 1
    // only because its comment line holds the words.
    EXPECT_EQ(H().Single("SELECT StoredProcedureText FROM t_StoredProcedures WHERE "
                         "StoredProcedureName = 'usp_Comment'"),
              "CREATE PROCEDURE usp_Comment AS\r\n-- one day we may create function f "
              "instead\r\nRETURN");
}

// The diagram-support routines must each get their own "Ignoring" line. sp_HELPDIAGRAMS is
// expected in upper case, so that line must be written for it too.
TEST_F(Routines, DiagramSupportIsLoggedAsIgnoredAndDtProceduresAreSilent) {
    for (const char* name : {"sp_HELPDIAGRAMS", "sp_renamediagram", "fn_diagramobjects"})
        EXPECT_NE(run_->log.find(std::string("\t\tIgnoring system stored procedure '") + name +
                                 "'\r\n\r\n"),
                  std::string::npos)
            << name;
    // No dt_ procedure, DT_Other included, appears anywhere in the log, not even as ignored.
    EXPECT_EQ(run_->log.find("dt_addtosourcecontrol"), std::string::npos);
    EXPECT_EQ(run_->log.find("DT_Other"), std::string::npos);
    // In the counting pass nothing is logged as ignored.
    const std::size_t extracting = run_->log.find("Extracting data from database 'Code'");
    ASSERT_NE(extracting, std::string::npos);
    // The first "Ignoring system stored procedure" in the whole log must be the first "Ignoring"
    // at or after `extracting`. For example, if the counting pass had logged one at offset 100 and
    // extracting began at 500, the left side would be 100 and the right side 500 or more.
    EXPECT_EQ(run_->log.find("Ignoring system stored procedure"),
              run_->log.find("Ignoring", extracting));
}

TEST_F(Routines, ParametersWithKindsLengthsAndDescriptions) {
    auto plain = Parameters("usp_Plain");
    ASSERT_EQ(plain.size(), 4u);
    // Each expected row gives name, type, kind, length and description; note that kind (k) comes
    // before length (l).
    const char* expected[][5] = {
        {"@RETURN_VALUE", "int", "Return Value", "0", ""},
        {"@id", "int", "Input", "0", "Which one"},
        {"@label", "varchar", "Input", "12", ""},
        {"@wide", "nvarchar", "Output", "30", ""},
    };
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // SCOPED_TRACE labels any failure in the loop with the parameter name.
        SCOPED_TRACE(expected[i][0]);
        EXPECT_EQ(plain[i]["n"], expected[i][0]);
        EXPECT_EQ(plain[i]["t"], expected[i][1]);
        EXPECT_EQ(plain[i]["k"], expected[i][2]);
        EXPECT_EQ(plain[i]["l"], expected[i][3]);
        EXPECT_EQ(plain[i]["d"], expected[i][4]);
    }
    // fnBlanks has two rows: a Return Value row, then @x with its description.
    auto scalar = Parameters("fnBlanks");
    ASSERT_EQ(scalar.size(), 2u);
    EXPECT_EQ(scalar[0]["k"], "Return Value");
    EXPECT_EQ(scalar[1]["d"], "The input");
    // This log line shows the description of @x came from the MS_Description extended property
    // lookup.
    EXPECT_NE(run_->log.find("\t\tFound MS_Description extended property stored procedure column "
                             "description 'The input' for stored procedure column '@x' of stored "
                             "procedure 'fnBlanks'\r\n"),
              std::string::npos);
    // fnLower stores a single row named @TABLE_RETURN_VALUE of kind Result Column, not a Return
    // Value row.
    auto table = Parameters("fnLower");
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0]["n"], "@TABLE_RETURN_VALUE");
    EXPECT_EQ(table[0]["k"], "Result Column");
}

TEST_F(Routines, CountedRoutinesSizeTheProgressBar) {
    // Seven routines are stored, and the counting pass found the same seven.
    ASSERT_EQ(H().view.maximumsSet.size(), 1u);
    EXPECT_EQ(H().view.maximumsSet[0], 7);
    EXPECT_EQ(H().view.highest, 7);
    EXPECT_EQ(H().view.value, 0);  // set back at the end
}

// This fixture shares one extraction of owners.json, database Books, with the project defaults.
class Owners : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        run_ = RunCatalogue("owners.json", 3, {"Books"}, nullptr).release();
    }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(run_->problem, ""); }
    Harness& H() { return *run_->harness; }
    static ExtractionRunResult* run_;
};
ExtractionRunResult* Owners::run_ = nullptr;

// Two owners each have a procedure named usp_Same. Each row must keep the text and parameters read
// for its own owner.
TEST_F(Owners, ProceduresWithTheSameNameKeepTheirOwnTextAndParameters) {
    auto procedures = H().Query(
        "SELECT StoredProcedureID AS id, StoredProcedureText AS text, StoredProcedureIsFunction "
        "AS f FROM t_StoredProcedures WHERE StoredProcedureName = 'usp_Same' ORDER BY "
        "StoredProcedureOwner");
    ASSERT_EQ(procedures.size(), 2u);  // dbo, then Reports (the DataStore ignores case)
    EXPECT_EQ(procedures[0]["text"], "CREATE PROCEDURE dbo.usp_Same @a int AS SELECT @a");
    EXPECT_EQ(procedures[1]["text"],
              "CREATE PROCEDURE Reports.usp_Same @b nvarchar(10), @c int "
              "OUTPUT AS SELECT @b");
    // Builds "name(length) " for each parameter of a stored procedure ID, in stored order, so the
    // whole list compares as one string.
    auto params = [&](const std::string& id) {
        std::string out;
        for (Row& r : H().Query("SELECT StoredProcedureColumnName AS n, "
                                "StoredProcedureColumnLength AS l FROM t_StoredProcedureColumns "
                                "WHERE fk_StoredProcedureID = " +
                                id + " ORDER BY StoredProcedureColumnID"))
            out += r["n"] + "(" + r["l"] + ") ";
        return out;
    };
    // @a int has length 0. The Reports procedure has @b with length 10 and @c with length 0, none
    // of them mixed with dbo's.
    EXPECT_EQ(params(procedures[0]["id"]), "@RETURN_VALUE(0) @a(0) ");
    EXPECT_EQ(params(procedures[1]["id"]), "@RETURN_VALUE(0) @b(10) @c(0) ");
    // The text is requested with owner and name as one bracketed two-part name inside a literal.
    EXPECT_NE(run_->log.find("\t\tExecuting SQL statement: EXEC [Books]..sp_helptext "
                             "'[Reports].[usp_Same]'\r\n"),
              std::string::npos);
    // The parameters are requested with owner and name passed as separate arguments.
    EXPECT_NE(run_->log.find("\t\tExecuting SQL statement: EXEC [Books]..sp_sproc_columns "
                             "@procedure_name = 'usp_Same', @procedure_owner = 'Reports'\r\n"),
              std::string::npos);
}

TEST_F(Owners, RoutinesOnlyInAnotherSchemaAreRead) {
    // The inner count gives the number of stored parameters of each Reports routine other than
    // usp_Same.
    auto only = H().Query(
        "SELECT StoredProcedureName AS n, StoredProcedureOwner AS o, "
        "StoredProcedureIsFunction AS f, StoredProcedureText AS t, "
        "(SELECT count(*) FROM t_StoredProcedureColumns WHERE "
        "fk_StoredProcedureID = StoredProcedureID) AS p FROM t_StoredProcedures "
        "WHERE StoredProcedureOwner = 'Reports' AND StoredProcedureName <> "
        "'usp_Same' ORDER BY StoredProcedureName");
    // Two routines exist only under Reports, sorted by name: fnOnly is a function, usp_Only is
    // not, and each has two parameter rows.
    ASSERT_EQ(only.size(), 2u);
    EXPECT_EQ(only[0]["n"], "fnOnly");
    EXPECT_EQ(only[0]["f"], "1");
    EXPECT_EQ(only[0]["t"],
              "CREATE FUNCTION Reports.fnOnly (@n int) RETURNS nvarchar(30) AS "
              "BEGIN RETURN N'x' END");
    EXPECT_EQ(only[0]["p"], "2");
    EXPECT_EQ(only[1]["n"], "usp_Only");
    EXPECT_EQ(only[1]["f"], "0");
    EXPECT_EQ(only[1]["p"], "2");
}

TEST_F(Owners, ViewsWithTheSameNameKeepTheirOwnTextAndColumns) {
    // Sorting by ViewName then ViewOwner gives vOnly first, then vSame for dbo, then vSame for
    // Reports.
    auto views = H().Query(
        "SELECT ViewID AS id, ViewOwner AS o, ViewText AS t FROM t_Views WHERE "
        "ViewName IN ('vSame', 'vOnly') ORDER BY ViewName, ViewOwner");
    ASSERT_EQ(views.size(), 3u);
    // Builds "name(length) " for each stored column of a view, in stored order.
    auto columns = [&](const std::string& id) {
        std::string out;
        for (Row& r : H().Query("SELECT ColumnName AS n, Length AS l FROM t_ViewColumns WHERE "
                                "fk_ViewID = " +
                                id + " ORDER BY ColumnID"))
            out += r["n"] + "(" + r["l"] + ") ";
        return out;
    };
    EXPECT_EQ(views[0]["o"], "Reports");  // vOnly
    EXPECT_EQ(columns(views[0]["id"]), "Title(80) ");
    EXPECT_EQ(views[1]["o"], "dbo");  // vSame, dbo before Reports
    EXPECT_EQ(views[1]["t"], "CREATE VIEW dbo.vSame AS SELECT 1 AS X");
    EXPECT_EQ(columns(views[1]["id"]), "X(0) ");
    EXPECT_EQ(views[2]["o"], "Reports");
    EXPECT_EQ(views[2]["t"], "CREATE VIEW Reports.vSame AS SELECT N'y' AS Y, 2 AS Z");
    // The Reports vSame has two columns with their own lengths. The dbo vSame has only X.
    EXPECT_EQ(columns(views[2]["id"]), "Y(20) Z(0) ");
    // The view's columns are requested with Reports as owner, so the dbo view's columns are not
    // reused.
    EXPECT_NE(run_->log.find("\t\tExecuting SQL statement: EXEC [Books]..sp_columns @table_name = "
                             "'vSame', @table_owner = 'Reports'\r\n"),
              std::string::npos);
}

TEST_F(Owners, FullTextColumnsOfATableInAnotherSchema) {
    // Pages is looked up by name only. Its ID is required to be non-empty because later queries
    // splice it into their text.
    const std::string table = H().Single("SELECT TableID FROM t_Tables WHERE TableName = 'Pages'");
    ASSERT_NE(table, "");
    EXPECT_EQ(
        H().Count("SELECT count(*) FROM t_FullTextCatalogsTables WHERE fk_TableID = " + table), 1);
    auto columns = H().Query(
        "SELECT ColumnName FROM t_FullTextCatalogsTableColumns INNER JOIN t_TableColumns ON "
        "t_TableColumns.ColumnID = t_FullTextCatalogsTableColumns.fk_ColumnID WHERE "
        "t_FullTextCatalogsTableColumns.fk_TableID = " +
        table + " ORDER BY ColumnID");
    // Title and Body, in column order, are the full-text columns joined back to the table's stored
    // columns.
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0]["ColumnName"], "Title");
    EXPECT_EQ(columns[1]["ColumnName"], "Body");
    // The full-text columns are requested with [Docs].[Pages], the owner of the table.
    EXPECT_NE(run_->log.find("\t\tExecuting SQL statement: EXEC [Books]..sp_help_fulltext_columns "
                             "'[Docs].[Pages]'\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace vellumark::extract_test
