#pragma once
// The readable texts of a SQL Agent job schedule, built from the numeric columns that
// msdb..sp_help_jobschedule returns: date and time texts, and the frequency type and interval
// wordings that the job pages show as stored.

#include <string>
#include <string_view>

namespace vellumark {

// The server's value for a schedule without end date (active_end_date).
inline constexpr std::string_view kScheduleNoEndDate = "99991231";

// A server date number given as its text, yyyymmdd, as "yyyy-mm-dd" (20080523 -> "2008-05-23").
// A shorter text gives what its characters allow ("0" -> "0--").
std::string ScheduleDateText(std::string_view serverDate);

// True when the end date's text says the schedule never ends.
bool ScheduleHasNoEnd(std::string_view serverEndDate);

// A server time number given as its text, hhmmss without leading zeros, as "hh:mm:ss"
// (93000 -> "09:30:00", 0 -> "00:00:00").
std::string ScheduleTimeText(std::string_view serverTime);

// The sp_help_jobschedule columns that decide the frequency wording, with the start and end
// texts already made by ScheduleTimeText.
struct ScheduleFrequencyFields {
    int freq_type = 0;
    int freq_interval = 0;
    int freq_relative_interval = 0;
    int freq_subday_type = 0;
    int freq_subday_interval = 0;
    std::string startTime;  // "hh:mm:ss"
    std::string endTime;    // "hh:mm:ss"
};

struct ScheduleFrequencyTexts {
    std::string type;      // JobScheduleFrequencyType, e.g. "Weekly on Monday, Friday"
    std::string interval;  // JobScheduleFrequencyInterval, e.g. " At 06:00:00"
};

// The frequency type and interval wordings of one schedule.
ScheduleFrequencyTexts BuildScheduleFrequency(const ScheduleFrequencyFields& fields);

}  // namespace vellumark
