#pragma once
// The wording of a job schedule on the job pages (made in render/ServerPages.cpp).

#include <string>

namespace vellumark {

// "One time. On date: <start date> At time: <start time>" for a frequency type of "ONCE" (any
// case); else the frequency type, followed by ": " and the interval when there is one.
std::string GetJobScheduleRunsText(const std::string& FrequencyType,
                                   const std::string& FrequencyInterval,
                                   const std::string& StartDate, const std::string& StartTime);

}  // namespace vellumark
