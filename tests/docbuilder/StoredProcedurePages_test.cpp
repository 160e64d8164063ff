// Stored procedure and function pages, their RTF and text sections.
#include <gtest/gtest.h>

#include "support/Golden.h"
#include "support/SampleParses.h"

namespace vellumark::doctest {
namespace {

TEST(StoredProcedurePages, GoldenPagesRtfAndTextSections) {
    DocTestBed bed;
    LedgerParse(bed);
    LedgerOptions(bed);
    DocBuilderClass builder(bed.ctx(), bed.request());
    // PrepareBuilder from the support headers sets up the builder the way the run does, without
    // running it.
    PrepareBuilder(bed, builder);
    builder.CreateStoredProceduresListAndTablesPages();
    // GetRTFDocumentEnd's "}\r\n" is appended so the RTF file compared with the golden tree is a
    // whole document.
    builder.AppendFile(builder.DocFolderPath, builder.ProjectFileName(".rtf"),
                       builder.GetRTFDocumentEnd());
    EXPECT_TRUE(testing::MatchesGoldenTree(bed.OutputFolder(), "doc_procedures_and_functions"));
    // An empty errors box means no page step reported an error.
    EXPECT_EQ(bed.view().errors, "");
    // One step per procedure or function page: four in Sales, one in Stock.
    EXPECT_EQ(bed.view().value, 5);
}

TEST(StoredProcedurePages, DescriptionColumnOnlyOn2005ClassConnections) {
    for (int version : {2, 3}) {
        DocTestBed bed;
        LedgerIds id = LedgerParse(bed);
        LedgerOptions(bed);
        // The connection's version is rewritten in the store after the parse, before the builder
        // reads it; only version 3 shows the Description column.
        bed.ds.ExecuteSQL(Sql("UPDATE t_Connections SET fk_ConnectionVersionID = ") + Num(version) +
                          " WHERE ConnectionID = " + Num(id.srva));
        DocBuilderClass builder(bed.ctx(), bed.request());
        PrepareBuilder(bed, builder);
        builder.CreateStoredProceduresListAndTablesPages();
        const std::string page =
            bed.Read("Database_" + std::to_string(id.sales) + "_StoredProcedure_" +
                     std::to_string(id.getOrders) + ".htm");
        const bool shown = page.find(">Description</font>") != std::string::npos;
        EXPECT_EQ(shown, version == 3) << version;
        // On the page the description is HTML-escaped, "<orders>" becoming "&lt;orders&gt;".
        EXPECT_EQ(page.find("Whose &lt;orders&gt;") != std::string::npos, version == 3) << version;
    }
}

TEST(StoredProcedurePages, RtfHeadingsWithDescriptions) {
    DocTestBed bed;
    LedgerIds id = LedgerParse(bed);
    LedgerOptions(bed);
    bed.project.RTFShowDescriptions = true;
    bed.project.ColourCodeSource = false;
    DocBuilderClass builder(bed.ctx(), bed.request());
    PrepareBuilder(bed, builder);
    builder.CreateStoredProceduresListAndTablesPages();
    const std::string rtf = bed.Read("Ledger.rtf");
    // A described procedure carries its description under its name ...
    EXPECT_NE(rtf.find("usp_GetOrders\\par\\b0 Gets the <orders> of a customer & counts "
                       "them\\b0\\cell\\row\r\n"),
              std::string::npos);
    // ... one without a description gets the same heading as with descriptions off.
    EXPECT_NE(rtf.find("\\intbl\\b usp_Calls\\b0\\cell\\row\r\n"), std::string::npos);
    // Without colour coding the source has no colour words.
    EXPECT_EQ(rtf.find("\\cf3 "), std::string::npos);
    // The source cell escapes braces and the backslash as the column rows do, and no colour word
    // comes before it.
    EXPECT_NE(rtf.find("\\cellx8452\\pard\\intbl SELECT '\\{x\\}\\\\y' \\par\r\n\\cell\\row"),
              std::string::npos);
    // Functions are held back and follow the database's stored procedures.
    const auto functions = rtf.find("Sales Functions \\par");
    // usp_Odd, a procedure, comes before the functions heading and fn_Total after it.
    EXPECT_LT(rtf.find("usp_Odd"), functions);
    EXPECT_GT(rtf.find("\\intbl\\b fn_Total"), functions);
    // Stock, the second database, starts both its sections on a new page.
    EXPECT_NE(
        rtf.find("\\page \r\n\\pard\\keepn\\s2\\b\\kerning0\\fs28 \r\nStock Stored Procedures"),
        std::string::npos);
    EXPECT_NE(rtf.find("\\page \r\n\\pard\\keepn\\s2\\b\\kerning0\\fs28 \r\nStock Functions"),
              std::string::npos);
    // Sales is the first database, so none of its section headings is preceded by "\page".
    EXPECT_EQ(rtf.find("\\page \r\n\\pard\\keepn\\s2\\b\\kerning0\\fs28 \r\nSales"),
              std::string::npos);
    (void)id;
}

TEST(StoredProcedurePages, DependenciesFollowTheOptions) {
    DocTestBed bed;
    LedgerIds id = LedgerParse(bed);
    LedgerOptions(bed);
    ProjectSettings& p = bed.project;
    // Triggers and views are off while tables stay on.
    p.DocumentTriggers = p.DocumentViews = false;
    DocBuilderClass builder(bed.ctx(), bed.request());
    PrepareBuilder(bed, builder);
    builder.CreateStoredProceduresListAndTablesPages();
    const std::string sales = "Database_" + std::to_string(id.sales);
    const std::string getOrders =
        bed.Read(sales + "_StoredProcedure_" + std::to_string(id.getOrders) + ".htm");
    // The table column stays, the view column and the trigger go with their options.
    EXPECT_NE(getOrders.find("<h3>usp_GetOrders depends on these objects:</h3>\r\n<a href=\"" +
                             sales + "_Table_" + std::to_string(id.customer) + ".htm#" +
                             std::to_string(id.customerName) + "\">Customer.Name</a><br>\r\n<h2>"),
              std::string::npos);
    // With views and triggers off, no reverse-dependency list is written for usp_GetOrders.
    EXPECT_EQ(getOrders.find("These objects depend on"), std::string::npos);
    // A procedure that calls a function links to the function's page.
    const std::string calls =
        bed.Read(sales + "_StoredProcedure_" + std::to_string(id.calls) + ".htm");
    EXPECT_NE(calls.find("<a href=\"" + sales + "_Function_" + std::to_string(id.total) +
                         ".htm\">fn_Total</a><br>\r\n"),
              std::string::npos);
    const std::string total = bed.Read(sales + "_Function_" + std::to_string(id.total) + ".htm");
    EXPECT_NE(total.find("<h3>These objects depend on fn_Total:</h3>\r\n<a href=\"" + sales +
                         "_StoredProcedure_" + std::to_string(id.calls) + ".htm\">usp_Calls</a>"),
              std::string::npos);
    const std::string odd = bed.Read(sales + "_StoredProcedure_" + std::to_string(id.odd) + ".htm");
    // The name is written into the HTML as it is; its braces, backslash and non-ASCII letter are
    // not escaped.
    EXPECT_NE(odd.find("<p>No objects depend on stored procedure usp_Odd{1}\\Caf\xC3\xA9, and it "
                       "is not dependent on any objects.</p>\r\n"),
              std::string::npos);

    p.DocumentDependencies = false;
    // A new builder is needed because Prepare copies the settings at setup; it rewrites the same
    // page file, which is read again below.
    DocBuilderClass again(bed.ctx(), bed.request());
    PrepareBuilder(bed, again);
    again.CreateStoredProceduresListAndTablesPages();
    EXPECT_EQ(bed.Read(sales + "_StoredProcedure_" + std::to_string(id.getOrders) + ".htm")
                  .find("<h2>Dependencies</h2>"),
              std::string::npos);
}

}  // namespace
}  // namespace vellumark::doctest
