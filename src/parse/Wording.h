#pragma once
// Wording that every output shares: how a job schedule runs, and whether an index description
// says the index is unique.

#include <string>

#include "parse/Model.h"

namespace vellumark {

// "One time. On date: <start date> At time: <start time>" for a frequency type of "ONCE" (any
// case); else the frequency type, followed by ": " and the interval when there is one.
std::string GetJobScheduleRunsText(const std::string& FrequencyType,
                                   const std::string& FrequencyInterval,
                                   const std::string& StartDate, const std::string& StartTime);

}  // namespace vellumark

namespace vellumark::model {

// The schedule in the words of the job page: how it runs and, for a repeating schedule, its
// duration ("Weekly: Monday At 06:00:00. Start date: 2008-05-23. No end date.").
std::string ScheduleWording(const JobSchedule& schedule);

// True when the index description the server gave says the index is unique.
bool IsUniqueIndex(const Index& index);

}  // namespace vellumark::model
