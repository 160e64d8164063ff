// The statements sent to SQL Server: owner-qualified names, "]" doubled inside brackets and
// "'" doubled inside literals.
#include "extract/ServerStatements.h"

#include <gtest/gtest.h>

namespace vellumark {
namespace {

namespace S = ServerStatements;

// Each statement puts the database name in brackets followed by "..", so the system procedure runs
// in that database. Owner and name are passed either as separate quoted arguments or as one
// bracketed two-part name inside a literal.
TEST(ServerStatements, CatalogueProcedures) {
    EXPECT_EQ(S::Tables("Sales"), "EXEC [Sales]..sp_tables");
    EXPECT_EQ(S::StoredProcedures("Sales"), "EXEC [Sales]..sp_stored_procedures");
    EXPECT_EQ(S::FullTextCatalogs("Sales"), "EXEC [Sales]..sp_help_fulltext_catalogs");
    EXPECT_EQ(S::PrimaryKeys("Sales", "dbo", "Orders"),
              "EXEC [Sales]..sp_pkeys @table_name = 'Orders', @table_owner = 'dbo'");
    EXPECT_EQ(S::Columns("Sales", "dbo", "Orders"),
              "EXEC [Sales]..sp_columns @table_name = 'Orders', @table_owner = 'dbo'");
    EXPECT_EQ(S::ForeignKeys("Sales", "dbo", "Orders"),
              "EXEC [Sales]..sp_fkeys @pktable_name = 'Orders', @pktable_owner = 'dbo'");
    EXPECT_EQ(S::Indexes("Sales", "dbo", "Orders"), "EXEC [Sales]..sp_helpindex '[dbo].[Orders]'");
    EXPECT_EQ(S::Triggers("Sales", "dbo", "Orders"),
              "EXEC [Sales]..sp_helptrigger '[dbo].[Orders]'");
    EXPECT_EQ(S::Dependencies("Sales", "dbo", "Orders"),
              "EXEC [Sales]..sp_depends '[dbo].[Orders]'");
    // The full-text catalogue name is passed as a plain literal, with no owner.
    EXPECT_EQ(S::FullTextTables("Sales", "Cat"), "EXEC [Sales]..sp_help_fulltext_tables 'Cat'");
    EXPECT_EQ(S::UseDatabase("Sales"), "use [Sales];");
}

// Owner-qualified forms for other owners: sp_helptext and sp_help_fulltext_columns get
// '[owner].[name]', while sp_sproc_columns and sp_columns get separate name and owner arguments.
TEST(ServerStatements, ObjectsAreNamedWithTheirOwner) {
    EXPECT_EQ(S::Text("Sales", "Reports", "usp_Totals"),
              "EXEC [Sales]..sp_helptext '[Reports].[usp_Totals]'");
    EXPECT_EQ(S::ProcedureColumns("Sales", "Reports", "usp_Totals"),
              "EXEC [Sales]..sp_sproc_columns @procedure_name = 'usp_Totals', "
              "@procedure_owner = 'Reports'");
    EXPECT_EQ(S::Columns("Sales", "Reports", "vTotals"),
              "EXEC [Sales]..sp_columns @table_name = 'vTotals', @table_owner = 'Reports'");
    EXPECT_EQ(S::FullTextColumns("Sales", "Docs", "Pages"),
              "EXEC [Sales]..sp_help_fulltext_columns '[Docs].[Pages]'");
}

TEST(ServerStatements, PatternParametersMatchANameWithABracketAsItself) {
    // sp_columns and sp_sproc_columns read these as LIKE patterns: "[b]" would be a set.
    EXPECT_EQ(S::Columns("D", "s[1]", "a[b]'"),
              "EXEC [D]..sp_columns @table_name = 'a[[]b]''', @table_owner = 's[[]1]'");
    EXPECT_EQ(S::ProcedureColumns("D", "dbo", "p[x]"),
              "EXEC [D]..sp_sproc_columns @procedure_name = 'p[[]x]', @procedure_owner = 'dbo'");
    EXPECT_EQ(S::PatternLiteral("x_y%"), "'x_y%'");  // their other matches are left out later
}

// The bracket is built first and the literal second. Worked example: "we]ird'name" becomes
// [we]]ird'name], and its apostrophe is then doubled inside the quotes.
TEST(ServerStatements, BracketsAndApostrophesAreDoubled) {
    EXPECT_EQ(S::Tables("Odd]Db"), "EXEC [Odd]]Db]..sp_tables");
    EXPECT_EQ(S::UseDatabase("a]b"), "use [a]]b];");
    EXPECT_EQ(S::Text("D", "O'Neil", "we]ird'name"),
              "EXEC [D]..sp_helptext '[O''Neil].[we]]ird''name]'");
    EXPECT_EQ(S::PrimaryKeys("D", "o'w", "t]'"),
              "EXEC [D]..sp_pkeys @table_name = 't]''', @table_owner = 'o''w'");
    EXPECT_EQ(S::FullTextTables("D", "it's"), "EXEC [D]..sp_help_fulltext_tables 'it''s'");
    // "]]" has each "]" doubled to "]]]]" and is then wrapped, giving []]]]].
    EXPECT_EQ(S::Bracketed("]]"), "[]]]]]");
    // "'" is doubled to "''" and then wrapped in quotes, giving four apostrophes.
    EXPECT_EQ(S::Literal("'"), "''''");
}

TEST(ServerStatements, Descriptions) {
    EXPECT_EQ(S::DatabaseDescription(),
              "SELECT objtype, objname, name, value FROM fn_listextendedproperty(default, default, "
              "default, default, default, default, default);");
    // Only the object name here has an apostrophe; it is doubled as in a literal.
    EXPECT_EQ(S::ObjectDescription("dbo", "table", "O'Hare"),
              "SELECT * FROM fn_listextendedproperty (NULL, 'schema', 'dbo', 'table', 'O''Hare', "
              "default, default);");
    EXPECT_EQ(S::PartDescription("Sales", "table", "Orders", "trigger", "trOrders"),
              "SELECT * FROM fn_listextendedproperty (NULL, 'schema', 'Sales', 'table', 'Orders', "
              "'trigger', 'trOrders');");
    EXPECT_EQ(S::PartDescription("dbo", "function", "f", "parameter", "@p"),
              "SELECT * FROM fn_listextendedproperty (NULL, 'schema', 'dbo', 'function', 'f', "
              "'parameter', '@p');");
    // The bool picks the form. With true, the level-0 type is 'schema' and the given owner is
    // used. Column names are filtered after the call through the objname condition, not passed as
    // an argument.
    EXPECT_EQ(S::ColumnDescription(true, "Sales", "Orders", "Total"),
              "SELECT * FROM ::fn_listextendedproperty (NULL, 'schema', 'Sales', 'table', "
              "'Orders', 'column', default) where name = 'MS_Description' and objname = 'Total'");
    // Older servers: the owner is always dbo.
    EXPECT_EQ(S::ColumnDescription(false, "Sales", "Orders", "Total"),
              "SELECT * FROM ::fn_listextendedproperty (NULL, 'user', 'dbo', 'table', 'Orders', "
              "'column', default) where name = 'MS_Description' and objname = 'Total'");
}

// The database name is bracketed in every qualified reference: "S]" becomes [S]]] each time.
// Schemas named db_%, INFORMATION_SCHEMA, sys and guest are excluded.
TEST(ServerStatements, SchemasNameTheDatabaseInEveryPlace) {
    EXPECT_EQ(S::Schemas("S]"),
              "select [S]]].sys.schemas.*, [S]]].sys.extended_properties.value From "
              "[S]]].sys.schemas left outer join [S]]].sys.extended_properties on "
              "[S]]].sys.schemas.schema_id = [S]]].sys.extended_properties.major_id where "
              "[S]]].sys.schemas.name not like 'db_%' and [S]]].sys.schemas.name not in "
              "('INFORMATION_SCHEMA', 'sys', 'guest') ");
}

}  // namespace
}  // namespace vellumark
