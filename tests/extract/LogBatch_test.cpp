// The extraction writes each database's log lines in a batch: the file must come out exactly
// as if every line had been appended on its own, error records included.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ExtractionHarness.h"
#include "core/ErrorReporter.h"
#include "core/LogFile.h"

namespace vellumark::extract_test {
namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LogBatch, LinesKeepTheirOrderAroundErrorRecordsAndOtherFiles) {
    Harness h;
    h.ctx.CurrentProject.ProjectName = "Batch";
    MakeLogFile(h.ctx, "DataExtraction");
    const std::string path = h.ctx.CurrentLogFile;
    const std::string other = h.Folder() + "/other.txt";
    const std::string header = Read(path);
    {
        LogBatch outer(h.ctx);
        Log(h.ctx, "one\r\n");
        {
            LogBatch inner(h.ctx);
            Log(h.ctx, "two\r\n");
        }
        // The inner batch's end writes nothing: the outer one still holds the lines.
        EXPECT_EQ(Read(path), header);
        ReportError(h.ctx, {7, "broken", "DataStoreClass", "ExecuteSQL", "", "", "Testing"});
        // The held lines went out before the error record.
        const std::string afterError = Read(path);
        EXPECT_EQ(afterError.find(header + "one\r\ntwo\r\n\r\nVELLUMARK APPLICATION ERROR"), 0u)
            << afterError;
        Log(h.ctx, "three\r\n");
        AppendToLogFile(h.ctx, other, "elsewhere\r\n");
        Log(h.ctx, "four\r\n");
        EXPECT_EQ(Read(other), "elsewhere\r\n");
        EXPECT_EQ(Read(path), afterError + "three\r\n");
    }
    const std::string final = Read(path);
    ASSERT_GE(final.size(), 13u);
    EXPECT_EQ(final.substr(final.size() - 13), "three\r\nfour\r\n");
}

TEST(LogBatch, LargeBatchesAreWrittenAsTheyGrowAndANewLogStartsClean) {
    Harness h;
    h.ctx.CurrentProject.ProjectName = "Big";
    MakeLogFile(h.ctx, "DataExtraction");
    const std::string header = Read(h.ctx.CurrentLogFile);
    const std::string line(1000, 'x');
    std::string newHeader;
    {
        LogBatch batch(h.ctx);
        for (int i = 0; i < 400; ++i) Log(h.ctx, line + "\r\n");
        // More than a quarter of a megabyte is never held.
        EXPECT_GT(Read(h.ctx.CurrentLogFile).size(), header.size());
        EXPECT_LT(h.ctx.PendingLogText.size(), 256u * 1024u);
        Log(h.ctx, "last\r\n");
        // Starting a new log writes the held lines to the old one first.
        const std::string old = h.ctx.CurrentLogFile;
        h.ctx.CurrentProject.ProjectName = "Next";
        MakeLogFile(h.ctx, "DataExtraction");
        const std::string oldText = Read(old);
        EXPECT_EQ(oldText.size(), header.size() + 400 * 1002 + 6);
        EXPECT_EQ(oldText.substr(oldText.size() - 6), "last\r\n");
        newHeader = Read(h.ctx.CurrentLogFile);
        Log(h.ctx, "first of the new\r\n");
    }
    EXPECT_EQ(Read(h.ctx.CurrentLogFile), newHeader + "first of the new\r\n");
}

}  // namespace
}  // namespace vellumark::extract_test
