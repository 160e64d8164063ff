// Trigger pages and the TRIGGERS section of the text report.
#include <gtest/gtest.h>

#include "support/Golden.h"
#include "support/SampleParses.h"

namespace vellumark::doctest {
namespace {

TEST(TriggerPages, GoldenPagesAndTextSection) {
    DocTestBed bed;
    LedgerParse(bed);
    LedgerOptions(bed);
    // RTF output is off, so the compared folder holds no RTF file.
    bed.project.RTFOutput = false;
    DocBuilderClass builder(bed.ctx(), bed.request());
    PrepareBuilder(bed, builder);
    builder.CreateTriggersListAndTablesPages();
    EXPECT_TRUE(testing::MatchesGoldenTree(bed.OutputFolder(), "doc_triggers"));
    EXPECT_EQ(bed.view().errors, "");
    EXPECT_EQ(bed.view().value, 2);  // one step per trigger page
}

TEST(TriggerPages, ProcedureLinkNeedsStoredProceduresDocumented) {
    DocTestBed bed;
    LedgerIds id = LedgerParse(bed);
    LedgerOptions(bed);
    ProjectSettings& p = bed.project;
    // With procedures, tables and views all off, the trigger's page lists no dependency and no
    // link to the procedure's page.
    p.DocumentStoredProcedures = p.DocumentTables = p.DocumentViews = false;
    DocBuilderClass builder(bed.ctx(), bed.request());
    PrepareBuilder(bed, builder);
    builder.CreateTriggersListAndTablesPages();
    const std::string page = bed.Read("Database_" + std::to_string(id.sales) + "_Trigger_" +
                                      std::to_string(id.insertTrigger) + ".htm");
    EXPECT_NE(page.find("<h2>Dependencies</h2>\r\n<p>Trigger trg_Orders_All is not dependent on "
                        "any objects.</p>\r\n<h2>Trigger SQL</h2>"),
              std::string::npos);
    EXPECT_EQ(page.find("usp_GetOrders.htm"), std::string::npos);
}

}  // namespace
}  // namespace vellumark::doctest
