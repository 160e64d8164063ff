// DTS package pages, one list per server.
#include <gtest/gtest.h>

#include "support/Golden.h"
#include "support/SampleParses.h"

namespace vellumark::doctest {
namespace {

TEST(PackagePages, GoldenPagesPerServer) {
    DocTestBed bed;
    LedgerIds id = LedgerParse(bed);
    LedgerOptions(bed);
    bed.project.RTFOutput = bed.project.TextOutput = false;
    // A second connection to SRVA: its packages belong to no server group's first database.
    const auto srvaAgain = bed.AddConnection("SRVA");
    bed.AddPackage(srvaAgain, "Hidden");
    bed.ds.ExecuteSQL(Sql("UPDATE t_Databases SET fk_ConnectionID = ") + Num(srvaAgain) +
                      " WHERE DatabaseID = " + Num(id.stock));
    DocBuilderClass builder(bed.ctx(), bed.request());
    PrepareBuilder(bed, builder);
    EXPECT_TRUE(builder.CreateDTSPackagePages());
    EXPECT_TRUE(testing::MatchesGoldenTree(bed.OutputFolder(), "doc_dts_packages"));
    EXPECT_EQ(bed.view().errors, "");
    EXPECT_EQ(bed.view().value, 1);
    EXPECT_EQ(builder.HTMLHelpIndexContents,
              std::vector<std::string>{"Load & Go|DTS Package|Connection_1_Package_1.htm||1|0|0"});
}

}  // namespace
}  // namespace vellumark::doctest
