// Job step action wordings stored beside the server's action codes.

#include "extract/DatabaseSpecificContent.h"

#include <gtest/gtest.h>

namespace vellumark {
namespace {

TEST(JobStepActionWording, NamesEachServerCode) {
    struct Case {
        int code;
        const char* wording;
    };
    const Case cases[] = {
        {1, "Quit the job reporting success."},
        {2, "Quit the job reporting failure."},
        {3, "Go to the next step."},
        {4, "Go to step."},
        {0, ""},
        {5, ""},
        {-1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(JobStepActionWording(c.code), c.wording) << c.code;
}

}  // namespace
}  // namespace vellumark
