// The job lock: the window is locked for exactly the scope of a job, however the job ends.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/JobView.h"

namespace vellumark {
namespace {

TEST(JobLock, UnlocksAndResetsTheProgressWhenTheJobReturnsOrThrows) {
    for (bool throws : {false, true}) {
        MemoryJobView view;
        try {
            const JobLock lock(view);
            EXPECT_TRUE(view.locked);
            view.SetProgressValue(7);
            if (throws) throw std::runtime_error("a builder failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_FALSE(view.locked) << throws;
        EXPECT_EQ(view.value, 0) << throws;
    }
}

}  // namespace
}  // namespace vellumark
