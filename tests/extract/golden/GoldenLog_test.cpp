// The whole job log of a small run, compared byte for byte with tests/data/golden/extract_log/.
// This executable holds only this test: the stand-in's port reaches the ODBC layer through
// VELLUMARK_ODBC_OPTIONS, which is read once per process, so that the server text of the log
// can be the plain "localhost" and the log is the same on every machine.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ExtractionHarness.h"
#include "core/Text.h"
#include "support/Golden.h"
#include "support/Postgres.h"

namespace vellumark::extract_test {
namespace {

TEST(GoldenLog, ASmallRunLogsExactlyTheGoldenFile) {
    Standin standin(CatalogPath("golden.json"));
    ASSERT_EQ(standin.Problem(), "");
    const std::string options = "Port=" + std::to_string(standin.Port()) + ";";
    ::setenv("VELLUMARK_ODBC_OPTIONS", options.c_str(), 1);

    // A program folder relative to the working folder: the DataStore path in the log is the
    // same wherever the build lives.
    Harness h("golden-extract-home");
    const int connection = h.AddConnection("localhost", 3);
    h.AddProject("Harbour's documentation", [](ProjectSettings& p) {
        p.DocumentDependencies = true;
        p.DocumentJobs = false;
        p.DocumentDTSPackages = false;
    });
    h.AddDatabase("Harbour", connection);
    h.AddDatabase("Archive", connection);
    ASSERT_EQ(h.Extract(), 1);
    EXPECT_EQ(h.view.errors, "");

    // On PostgreSQL every line is the same but the one naming the DataStore, which names the
    // database instead of the file (LogText shows it as "<DataStore>").
    std::string log = h.LogText();
    if (testing::TestBackend() == testing::Backend::PostgreSQL)
        log = ReplaceAll(log, "<DataStore>", "Data Source=golden-extract-home/DataStore.db;");
    EXPECT_TRUE(testing::MatchesGoldenFile("extract_log",
                                           "Harbour's documentation_DataExtraction_Log.txt", log));
}

}  // namespace
}  // namespace vellumark::extract_test
