// Job pages: properties, steps in step order, one table per schedule; and the runs text.
#include <gtest/gtest.h>

#include "parse/Wording.h"
#include "support/Golden.h"
#include "support/SampleParses.h"

namespace vellumark::doctest {
namespace {

// Builds only the job pages, with the RTF and text outputs both cleared by the chained assignment,
// and checks them against the stored golden tree; the test expects the progress value to end at 2
// with no error text.
TEST(JobPages, GoldenPagesPerServer) {
    DocTestBed bed;
    LedgerParse(bed);
    LedgerOptions(bed);
    bed.project.RTFOutput = bed.project.TextOutput = false;
    DocBuilderClass builder(bed.ctx(), bed.request());
    PrepareBuilder(bed, builder);
    EXPECT_TRUE(builder.CreateJobsPages());
    EXPECT_TRUE(testing::MatchesGoldenTree(bed.OutputFolder(), "doc_jobs"));
    EXPECT_EQ(bed.view().errors, "");
    EXPECT_EQ(bed.view().value, 2);
}

// The cases show that the type "Once" matches in any letter case, and then the interval is dropped
// in favour of the date and time. "Onceish" gets no such match. Any other type is followed by ": "
// and the interval as given. So " At 06:00:00" gives two spaces, and an empty interval leaves the
// type alone.
TEST(JobPages, RunsText) {
    struct Case {
        const char* type;
        const char* interval;
        const char* expected;
    };
    const Case cases[] = {
        {"Once", "", "One time. On date: 2008-05-23 At time: 09:30:00"},
        {"ONCE", "ignored", "One time. On date: 2008-05-23 At time: 09:30:00"},
        {"once", "", "One time. On date: 2008-05-23 At time: 09:30:00"},
        {"Weekly on Monday, Friday", " At 06:00:00", "Weekly on Monday, Friday:  At 06:00:00"},
        {"Daily", "Every 1 day(s) at 02:00:00", "Daily: Every 1 day(s) at 02:00:00"},
        {"When SQL Server Agent starts", "", "When SQL Server Agent starts"},
        {"Onceish", "x", "Onceish: x"},
    };
    // Streaming the type names the case that failed.
    for (const Case& c : cases)
        EXPECT_EQ(GetJobScheduleRunsText(c.type, c.interval, "2008-05-23", "09:30:00"), c.expected)
            << c.type;
}

}  // namespace
}  // namespace vellumark::doctest
