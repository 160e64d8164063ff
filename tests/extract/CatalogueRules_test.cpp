// The rules that decide which catalogue rows are kept and how their values are derived.
#include "extract/CatalogueRules.h"

#include <gtest/gtest.h>

#include "extract/ExtractText.h"

namespace vellumark {
namespace {

// Each ASCII apostrophe becomes two, the way a single-quoted SQL literal writes one. A pair that
// is already present is not treated as escaped, so two apostrophes become four.
TEST(EscapeQuotes, DoublesEveryApostropheAndLeavesOtherTextAlone) {
    EXPECT_EQ(EscapeQuotes("O'Brien"), "O''Brien");
    EXPECT_EQ(EscapeQuotes("''"), "''''");
    EXPECT_EQ(EscapeQuotes("it's 'quoted'"), "it''s ''quoted''");
    EXPECT_EQ(EscapeQuotes("plain [name]"), "plain [name]");
    EXPECT_EQ(EscapeQuotes(""), "");
    // Only the ASCII apostrophe: a typographic one is a different character.
    EXPECT_EQ(EscapeQuotes("O\xE2\x80\x99"
                           "Brien"),
              "O\xE2\x80\x99"
              "Brien");
}

struct NameCase {
    const char* type;
    const char* name;
    const char* owner;
    bool table;
    bool view;
};

TEST(CatalogueFilters, TablesAndViewsKeptOrDropped) {
    // The type must be TABLE or VIEW, case for case. Tables drop the names sysdiagrams and
    // dtproperties in any case and the owners sys and Information_Schema, yet keep
    // system_function_schema. Views drop every owner beginning with sys in any case, so Sy,
    // shorter than that prefix, stays. Views drop names from a list: sysconstraints, syssegments
    // and dtproperties. A view named sysdiagrams is kept, so the view name rule is not a sys
    // prefix.
    const NameCase cases[] = {
        {"TABLE", "Orders", "dbo", true, false},
        {"TABLE", "Orders", "Sales", true, false},
        {"table", "Orders", "dbo", false, false},  // the type must match exactly
        {"SYSTEM TABLE", "sysobjects", "dbo", false, false},
        {"TABLE", "sysdiagrams", "dbo", false, false},
        {"TABLE", "SysDiagrams", "dbo", false, false},
        {"TABLE", "DTPROPERTIES", "dbo", false, false},
        {"TABLE", "Orders", "sys", false, false},
        {"TABLE", "Orders", "Information_Schema", false, false},
        // Tables drop only the owner SYS exactly; views drop every owner starting with SYS.
        {"TABLE", "Orders", "system_function_schema", true, false},
        {"VIEW", "Totals", "system_function_schema", false, false},
        {"VIEW", "Totals", "Sysadmin", false, false},
        {"VIEW", "Totals", "dbo", false, true},
        {"VIEW", "Totals", "Sales", false, true},
        {"VIEW", "sysconstraints", "dbo", false, false},
        {"VIEW", "SYSSEGMENTS", "dbo", false, false},
        {"VIEW", "dtproperties", "dbo", false, false},
        {"VIEW", "sysdiagrams", "dbo", false, true},  // only a table of that name is dropped
        {"VIEW", "TABLES", "INFORMATION_SCHEMA", false, false},
        {"VIEW", "Totals", "Sy", false, true},
    };
    // Both filters see every row, so a TABLE row must also be refused as a view, and the reverse.
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.owner + "." + c.name);
        EXPECT_EQ(IsDocumentedTable(c.type, c.name, c.owner), c.table);
        EXPECT_EQ(IsDocumentedView(c.type, c.name, c.owner), c.view);
    }
}

// The arguments are the row's owner and name, then the object's. A lookup by name treats "_" as
// any one character, so asking for x_y can bring back xzy. Only an exact match, case included, is
// kept, and so is a row with an empty owner and name.
TEST(CatalogueFilters, PatternResultRowsOfOtherObjectsAreLeftOut) {
    EXPECT_TRUE(RowIsOfObject("dbo", "x_y", "dbo", "x_y"));
    EXPECT_FALSE(RowIsOfObject("dbo", "xzy", "dbo", "x_y"));    // "_" matched one character
    EXPECT_FALSE(RowIsOfObject("other", "x_y", "dbo", "x_y"));  // the same name elsewhere
    EXPECT_FALSE(RowIsOfObject("dbo", "X_Y", "dbo", "x_y"));    // only the object itself
    EXPECT_TRUE(RowIsOfObject("", "", "dbo", "x_y"));           // a row that names no object
}

TEST(CatalogueFilters, ProceduresCutAndFiltered) {
    // Only a last ";" followed by digits is cut: "odd;name;2" loses just ";2", "a;b" stays whole
    // because "b" is not a number, and ";1" leaves the empty string.
    EXPECT_EQ(CutGroupNumber("usp_GetOrders;1"), "usp_GetOrders");
    EXPECT_EQ(CutGroupNumber("ufnGetStock;0"), "ufnGetStock");
    EXPECT_EQ(CutGroupNumber("odd;name;2"), "odd;name");  // a name may hold ";" itself
    EXPECT_EQ(CutGroupNumber("a;b"), "a;b");
    EXPECT_EQ(CutGroupNumber("NoGroup"), "NoGroup");
    EXPECT_EQ(CutGroupNumber(";1"), "");

    // The names are matched whole and in any case, so SP_HELPDIAGRAMS counts and sp_helpdiagrams2
    // does not.
    for (const char* name :
         {"sp_alterdiagram", "sp_creatediagram", "sp_dropdiagram", "sp_helpdiagramdefinition",
          "SP_HELPDIAGRAMS", "sp_renamediagram", "sp_upgraddiagrams", "fn_diagramobjects"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsDiagramSupportProcedure(name));
        EXPECT_FALSE(IsDocumentedProcedure(name, "dbo"));
    }
    EXPECT_FALSE(IsDiagramSupportProcedure("sp_helpdiagrams2"));
    // The owner sys is refused in any case, but unlike the view filter an owner that only begins
    // with sys, such as system, is kept. Names beginning with dt_ are refused in any case, while
    // dtx_proc is kept because the underscore is part of the prefix.
    EXPECT_TRUE(IsDocumentedProcedure("usp_GetOrders", "dbo"));
    EXPECT_TRUE(IsDocumentedProcedure("usp_GetOrders", "Sales"));
    EXPECT_FALSE(IsDocumentedProcedure("sp_help", "sys"));
    EXPECT_FALSE(IsDocumentedProcedure("sp_help", "SYS"));
    EXPECT_TRUE(IsDocumentedProcedure("sp_help", "system"));
    EXPECT_FALSE(IsDocumentedProcedure("dt_addtosourcecontrol", "dbo"));
    EXPECT_FALSE(IsDocumentedProcedure("DT_Verstamp006", "dbo"));
    EXPECT_TRUE(IsDocumentedProcedure("dtx_proc", "dbo"));
}

// Type names match in any case. For nvarchar and nchar the given length is halved, "100" giving
// 50. For varchar, char and varbinary it is kept as given. Every other type, binary and sysname
// included, gives 0, and so does an empty length.
TEST(ColumnLength, CharactersForCharacterTypesAndZeroForOthers) {
    struct Case {
        const char* type;
        const char* length;
        long long expected;
    };
    const Case cases[] = {
        {"nvarchar", "100", 50}, {"NCHAR", "20", 10},       {"nchar", "0", 0},
        {"varchar", "30", 30},   {"char", "10", 10},        {"varbinary", "16", 16},
        {"VarChar", "0", 0},     {"int", "4", 0},           {"datetime", "16", 0},
        {"binary", "8", 0},      {"text", "2147483647", 0}, {"int identity", "4", 0},
        {"nvarchar", "", 0},     {"sysname", "256", 0},     {"ntext", "2147483646", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.length);
        EXPECT_EQ(ColumnLength(c.type, c.length), c.expected);
    }
}

TEST(ColumnFlags, IdentityAndParameterKinds) {
    EXPECT_TRUE(IsIdentityType("int identity"));
    EXPECT_TRUE(IsIdentityType("bigint IDENTITY"));
    EXPECT_TRUE(IsIdentityType("numeric() identity"));
    EXPECT_FALSE(IsIdentityType("int"));
    EXPECT_FALSE(IsIdentityType("identit"));

    // Only the exact texts "1" to "5" have names, so "01" is not read as 1.
    const std::pair<const char*, const char*> kinds[] = {
        {"0", "Unknown"},          {"1", "Input"},        {"2", "Output"},  {"3", "Result Column"},
        {"4", "Parameter Output"}, {"5", "Return Value"}, {"6", "Unknown"}, {"", "Unknown"},
        {"01", "Unknown"}};
    for (auto [code, text] : kinds) EXPECT_EQ(ParameterKindText(code), text) << code;
}

TEST(DependencyNames, OwnerIsCutAtTheFirstDot) {
    EXPECT_EQ(DependencyObjectName("dbo.Orders"), "Orders");
    EXPECT_EQ(DependencyObjectName("Sales.Order.Lines"), "Order.Lines");
    EXPECT_EQ(DependencyObjectName("Orders"), "Orders");
}

TEST(FunctionDetection, WholeTexts) {
    struct Case {
        const char* text;
        bool function;
    };
    const Case cases[] = {
        {"CREATE FUNCTION dbo.f() RETURNS int", true},
        {"create function dbo.f() returns int", true},
        {"CREATE   \t  FUNCTION f", true},
        {"Create\tFunction f", true},
        {"CREATEFUNCTION", true},
        {"CREATE\r\nFUNCTION f", false},  // a line break between the words
        {"CREATE\nFUNCTION f", false},
        {"CREATE PROCEDURE p AS SELECT 1", false},
        {"-- does not create function x\r\nCREATE PROCEDURE p AS SELECT 1", true},
        {"CREATE PROCEDURE p AS /* create function later */ SELECT 1", true},
        {"CREATE FUNC TION f", true},  // blanks inside a word vanish too
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextDefinesFunction(c.text), c.function);
    }
}

TEST(FunctionDetection, RowsArrivingOneByOneMatchTheTextSoFar) {
    // The words may be split across sp_helptext rows anywhere; the rows join with nothing.
    const std::string text = "/* header */ CREATE  FUNCTION dbo.f() RETURNS int";
    // cut1 steps by 3 and cut2 by 5 from cut1, so the text is fed as three pieces cut at many
    // places, some of them empty. With both cuts at 0, the first two calls get nothing and the
    // third gets the whole text, which must still answer true.
    for (std::size_t cut1 = 0; cut1 <= text.size(); cut1 += 3) {
        for (std::size_t cut2 = cut1; cut2 <= text.size(); cut2 += 5) {
            FunctionTextDetector d;
            d.Append(text.substr(0, cut1));
            d.Append(text.substr(cut1, cut2 - cut1));
            EXPECT_EQ(d.Append(text.substr(cut2)), true) << cut1 << "," << cut2;
        }
    }
    FunctionTextDetector split;
    EXPECT_FALSE(split.Append("CREATE"));
    EXPECT_FALSE(split.Append("\r\n"));
    EXPECT_FALSE(split.Append("FUNCTION f"));
    FunctionTextDetector spaced;
    // Blanks split over two rows still let CREATE meet function. Once the answer is true, later
    // Append calls and IsFunction stay true whatever arrives.
    EXPECT_FALSE(spaced.Append("CREATE \t"));
    EXPECT_TRUE(spaced.Append(" function f"));
    EXPECT_TRUE(spaced.Append("anything after"));
    EXPECT_TRUE(spaced.IsFunction());
}

}  // namespace
}  // namespace vellumark
