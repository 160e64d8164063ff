// The JSON and Markdown exports of the two hand-made parses, byte for byte against their golden
// trees, written through the export use case as `vellumark export` writes them.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "core/FileNames.h"
#include "jobs/Export.h"
#include "support/Golden.h"
#include "support/SampleParses.h"

namespace vellumark::doctest {
namespace {

struct ExportCase {
    const char* golden;
    std::function<void(DocTestBed&)> parse;
    jobs::ExportFormat format;
};

class Exports : public ::testing::TestWithParam<ExportCase> {};

TEST_P(Exports, MatchTheirGoldenTrees) {
    DocTestBed bed;
    GetParam().parse(bed);
    const std::string folder = bed.ctx().ProgramFolder + "/export";
    const jobs::ExportResult result =
        jobs::Export(bed.ctx(), static_cast<int>(bed.parseId), GetParam().format, folder);
    ASSERT_EQ(result.Error, "");
    EXPECT_TRUE(testing::MatchesGoldenTree(folder, GetParam().golden));
}

INSTANTIATE_TEST_SUITE_P(
    SampleParses, Exports,
    ::testing::Values(
        ExportCase{"export_demo_json", [](DocTestBed& b) { DemoParse(b); },
                   jobs::ExportFormat::Json},
        ExportCase{"export_demo_markdown", [](DocTestBed& b) { DemoParse(b); },
                   jobs::ExportFormat::Markdown},
        ExportCase{"export_ledger_json", [](DocTestBed& b) { LedgerParse(b); },
                   jobs::ExportFormat::Json},
        ExportCase{"export_ledger_markdown", [](DocTestBed& b) { LedgerParse(b); },
                   jobs::ExportFormat::Markdown}),
    [](const ::testing::TestParamInfo<ExportCase>& info) {
        return std::string(info.param.golden);
    });

// A Markdown export refuses a folder that holds files of something else, and writes nothing.
TEST(ExportFolder, AForeignFolderIsRefusedUntouched) {
    DocTestBed bed;
    DemoParse(bed);
    const std::string folder = bed.ctx().ProgramFolder + "/mine";
    ASSERT_TRUE(EnsureFolder(folder));
    std::ofstream(folder + "/notes.txt") << "keep";
    const jobs::ExportResult result = jobs::Export(bed.ctx(), static_cast<int>(bed.parseId),
                                                   jobs::ExportFormat::Markdown, folder);
    EXPECT_NE(result.Error.find("is not empty and holds no earlier Markdown export"),
              std::string::npos);
    EXPECT_EQ(testing::ReadFile(folder + "/notes.txt"), "keep");
    EXPECT_FALSE(FileExists(folder + "/README.md"));
}

}  // namespace
}  // namespace vellumark::doctest
