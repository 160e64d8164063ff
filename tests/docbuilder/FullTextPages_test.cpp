// Full-text catalog pages and the FULL-TEXT CATALOGS section of the text report.
#include <gtest/gtest.h>

#include "support/Golden.h"
#include "support/SampleParses.h"

namespace vellumark::doctest {
namespace {

TEST(FullTextPages, GoldenPagesAndTextSection) {
    DocTestBed bed;
    LedgerParse(bed);
    LedgerOptions(bed);
    bed.project.RTFOutput = false;
    DocBuilderClass builder(bed.ctx(), bed.request());
    PrepareBuilder(bed, builder);
    builder.CreateFullTextCatalogsListAndTablesPages();
    EXPECT_TRUE(testing::MatchesGoldenTree(bed.OutputFolder(), "doc_fulltext_catalogs"));
    EXPECT_EQ(bed.view().errors, "");
    EXPECT_EQ(bed.view().value, 2);
}

}  // namespace
}  // namespace vellumark::doctest
