// Full-text catalog pages and the FULL-TEXT CATALOGS section of the text report.
#include <gtest/gtest.h>

#include "Doc2Fixture.h"
#include "GoldenTree.h"

namespace vellumark::doctest {
namespace {

TEST(FullTextPages, GoldenPagesAndTextSection) {
    DocTestBed bed;
    Doc2Parse(bed);
    Doc2Options(bed);
    bed.ctx().CurrentProject.RTFOutput = false;
    DocBuilderClass builder(bed.ctx());
    PrepareBuilder(bed, builder);
    builder.CreateFullTextCatalogsListAndTablesPages();
    EXPECT_TRUE(MatchesGoldenTree(bed.OutputFolder(), "doc2_fulltext"));
    EXPECT_EQ(bed.view().errors, "");
    EXPECT_EQ(bed.view().value, 2);
}

}  // namespace
}  // namespace vellumark::doctest
