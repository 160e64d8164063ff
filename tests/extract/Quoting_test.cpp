// Apostrophes and closing brackets in every name and text: the statements reach the server
// correctly and every stored text keeps its characters.
#include <gtest/gtest.h>

#include "ShopExtraction.h"

namespace vellumark::extract_test {
namespace {

// One extraction of quotes.json runs for the whole suite, with dependencies on and apostrophes and
// closing brackets in every name.
class Quoting : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The database name itself holds both an apostrophe and a closing bracket, so every
        // statement naming it must quote it.
        run_ = RunCatalogue("quotes.json", 3, {"O'Neil]s"}, [](ProjectSettings& p) {
                   p.DocumentDependencies = true;
               }).release();
    }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    // A non-empty problem text from the shared run fails each test before its body.
    void SetUp() override { ASSERT_EQ(run_->problem, ""); }
    Harness& H() { return *run_->harness; }
    static ExtractionRunResult* run_;
};
ExtractionRunResult* Quoting::run_ = nullptr;

TEST_F(Quoting, EveryStoredTextKeepsItsApostrophesAndBrackets) {
    struct Case {
        const char* query;
        const char* expected;
        // When set, every row's value is joined with "|" in stored order; otherwise a single value
        // is compared.
        bool everyRow = false;  // every row's value, in stored order, joined by "|"
    };
    const Case cases[] = {
        {"SELECT TableName FROM t_Tables", "Bob's ]Table"},
        {"SELECT TableOwner FROM t_Tables", "Bob's"},
        {"SELECT PrimaryKeyName FROM t_Tables", "PK_Bob's"},
        {"SELECT TableDescription FROM t_Tables", "Bob's table"},
        {"SELECT ColumnName FROM t_TableColumns ORDER BY rowid", "It's|Ref]", true},
        {"SELECT ColumnDescription FROM t_TableColumns ORDER BY rowid", "It's a key|Don't ]", true},
        {"SELECT IndexName FROM t_TableIndexes WHERE substr(IndexName, 1, 2) = 'IX'",
         "IX_Bob's ]ref"},
        {"SELECT TriggerName FROM t_Triggers", "tr'Q]"},
        {"SELECT TriggerDescription FROM t_Triggers", "Trigger's ]note"},
        {"SELECT TriggerText FROM t_Triggers",
         "CREATE TRIGGER [Bob's].[tr'Q]]] ON [Bob's].[Bob's ]]Table] FOR INSERT AS PRINT 'it''s'"},
        {"SELECT ViewName FROM t_Views", "v'W]"},
        {"SELECT ViewDescription FROM t_Views", "View's ]words"},
        {"SELECT ViewText FROM t_Views",
         "CREATE VIEW [Bob's].[v'W]]] AS SELECT [It's], [Ref]]] FROM [Bob's].[Bob's ]]Table] "
         "WHERE [Ref]]] <> 'x'"},
        {"SELECT ColumnName FROM t_ViewColumns ORDER BY rowid", "It's|Ref]", true},
        {"SELECT StoredProcedureName FROM t_StoredProcedures", "usp_O'Brien]"},
        {"SELECT StoredProcedureDescription FROM t_StoredProcedures", "O'Brien's ]procedure"},
        {"SELECT StoredProcedureColumnDescription FROM t_StoredProcedureColumns WHERE "
         "StoredProcedureColumnName = '@who'",
         "Who's ]asking"},
        {"SELECT FullTextCatalogName FROM t_FullTextCatalogs", "Cat's ]text"},
        {"SELECT FullTextCatalogTableIndexName FROM t_FullTextCatalogsTables", "PK_Bob's"},
        {"SELECT count(*) FROM t_FullTextCatalogsTableColumns", "1"},
        {"SELECT ForeignKeyName FROM t_TableRelationships", "FK_Bob's_self"},
        {"SELECT SchemaName FROM t_Schemas", "Bob's"},
        {"SELECT SchemaDescription FROM t_Schemas", "Bob's schema"},
        {"SELECT DatabaseDescription FROM t_Databases", "Neil's ]database"},
        {"SELECT count(*) FROM t_Dependencies", "7"},
    };
    // Each query selects one column, so a row's first entry is that column's value.
    for (const Case& c : cases) {
        std::string found;
        if (c.everyRow) {
            for (const Row& row : H().Query(c.query))
                found += (found.empty() ? "" : "|") + row.begin()->second;
        } else {
            found = H().Single(c.query);
        }
        EXPECT_EQ(found, c.expected) << c.query;
    }
}

// Inside brackets a closing bracket is doubled, and inside string literals an apostrophe is
// doubled; names in brackets inside a literal get both. For example, table Bob's ]Table owned by
// Bob's becomes '[Bob''s].[Bob''s ]]Table]'. The bracketed database name keeps its apostrophe
// single.
TEST_F(Quoting, StatementsDoubleBracketsInNamesAndApostrophesInLiterals) {
    const std::string& log = run_->log;
    for (const char* statement : {
             "EXEC [O'Neil]]s]..sp_tables",
             "EXEC [O'Neil]]s]..sp_pkeys @table_name = 'Bob''s ]Table', @table_owner = 'Bob''s'",
             "EXEC [O'Neil]]s]..sp_helpindex '[Bob''s].[Bob''s ]]Table]'",
             "EXEC [O'Neil]]s]..sp_helptext '[Bob''s].[tr''Q]]]'",
             "EXEC [O'Neil]]s]..sp_sproc_columns @procedure_name = 'usp_O''Brien]', "
             "@procedure_owner = 'Bob''s'",
             "EXEC [O'Neil]]s]..sp_help_fulltext_tables 'Cat''s ]text'",
             "EXEC [O'Neil]]s]..sp_depends '[Bob''s].[v''W]]]'",
             "select [O'Neil]]s].sys.schemas.*",
         })
        EXPECT_NE(log.find(std::string("Executing SQL statement: ") + statement), std::string::npos)
            << statement;
    // Nothing the server was sent failed.
    EXPECT_EQ(log.find("ERROR"), std::string::npos);
    // The DataStore statements show the texts quoted, apostrophes doubled.
    EXPECT_NE(log.find("'Bob''s ]Table', 'Bob''s', 'PK_Bob''s', 'Bob''s table')"),
              std::string::npos);
}

}  // namespace
}  // namespace vellumark::extract_test
