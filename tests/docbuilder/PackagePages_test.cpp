// DTS package pages, one list per server.
#include <gtest/gtest.h>

#include "Doc2Fixture.h"
#include "GoldenTree.h"

namespace vellumark::doctest {
namespace {

TEST(PackagePages, GoldenPagesPerServer) {
    DocTestBed bed;
    Doc2Ids id = Doc2Parse(bed);
    Doc2Options(bed);
    bed.ctx().CurrentProject.RTFOutput = bed.ctx().CurrentProject.TextOutput = false;
    // A second connection to SRVA: its packages belong to no server group's first database.
    const auto srvaAgain = bed.AddConnection("SRVA");
    bed.AddPackage(srvaAgain, "Hidden");
    bed.ds.ExecuteSQL(Sql("UPDATE t_Databases SET fk_ConnectionID = ") + Num(srvaAgain) +
                      " WHERE DatabaseID = " + Num(id.stock));
    DocBuilderClass builder(bed.ctx());
    PrepareBuilder(bed, builder);
    EXPECT_TRUE(builder.CreateDTSPackagePages());
    EXPECT_TRUE(MatchesGoldenTree(bed.OutputFolder(), "doc2_packages"));
    EXPECT_EQ(bed.view().errors, "");
    EXPECT_EQ(bed.view().value, 1);
    EXPECT_EQ(builder.HTMLHelpIndexContents,
              std::vector<std::string>{"Load & Go|DTS Package|Connection_1_Package_1.htm||1|0|0"});
}

}  // namespace
}  // namespace vellumark::doctest
