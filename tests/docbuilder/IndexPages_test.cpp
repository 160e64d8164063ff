// Index pages and the INDEXES section of the text report.
#include <gtest/gtest.h>

#include "support/Golden.h"
#include "support/SampleParses.h"

namespace vellumark::doctest {
namespace {

TEST(IndexPages, GoldenPagesAndTextSectionWithoutProgress) {
    DocTestBed bed;
    LedgerParse(bed);
    LedgerOptions(bed);
    bed.project.RTFOutput = false;
    DocBuilderClass builder(bed.ctx(), bed.request());
    PrepareBuilder(bed, builder);
    builder.CreateIndexesListAndTablesPages();
    EXPECT_TRUE(testing::MatchesGoldenTree(bed.OutputFolder(), "doc_indexes"));
    EXPECT_EQ(bed.view().errors, "");
    EXPECT_EQ(bed.view().value, 0);  // indexes are not counted and do not move the bar
    EXPECT_EQ(builder.HTMLHelpIndexContents,
              (std::vector<std::string>{"IX_Lost|Index|Database_1_Index_3.htm||1|0|0",
                                        "IX_Orders_Customer|Index|Database_1_Index_1.htm||1|0|0",
                                        "PK_Customer|Index|Database_1_Index_2.htm||1|0|0"}));
}

}  // namespace
}  // namespace vellumark::doctest
