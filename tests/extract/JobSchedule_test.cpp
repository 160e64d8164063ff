// The schedule texts stored in t_JobSchedules: frequency wordings, date and time texts.

#include "extract/JobSchedule.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vellumark {
namespace {

// Frequency type codes and subday type codes; other type values (0, 2, 12, 64, 128) are written
// inline in the cases.
constexpr int kOnce = 1, kDaily = 4, kWeekly = 8, kMonthly = 16, kRelative = 32;
constexpr int kAtTime = 1, kSeconds = 2, kMinutes = 4, kHours = 8;

// One wording case: the input fields and the exact type and interval texts expected.
struct WordingCase {
    const char* name;
    ScheduleFrequencyFields fields;
    const char* type;
    const char* interval;
};

// Lets gtest print a failing parameter by its case name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const WordingCase& c) {
    return os << c.name;
}

// The arguments follow the member order of `ScheduleFrequencyFields`; the default start and end
// span the whole day.
ScheduleFrequencyFields Fields(int type, int interval, int relative, int subdayType,
                               int subdayInterval, const char* start = "00:00:00",
                               const char* end = "23:59:59") {
    return ScheduleFrequencyFields{type,           interval, relative, subdayType,
                                   subdayInterval, start,    end};
}

// The interval means different things by type. For daily it is a day count, and for weekly it is a
// day bitmask (1 = Sunday … 64 = Saturday; 34 = 2 + 32 gives "Monday, Friday"; bit 128 is
// ignored). For monthly it is the day of the month, and for relative it is a day code 1–10, with
// the relative word taken from 1, 2, 4, 8, 16. The texts are pinned exactly, including the double
// space before "between" and trailing blanks.
const WordingCase kWordings[] = {
    {"OnceIgnoresEverythingElse", Fields(kOnce, 0, 0, kHours, 2, "10:00:00"), "Once", ""},
    {"DailyAtTime", Fields(kDaily, 1, 0, kAtTime, 0, "02:00:00"), "Daily",
     "Every 1 day(s) at 02:00:00"},
    {"DailyEveryThreeDays", Fields(kDaily, 3, 0, kAtTime, 0, "23:15:00"), "Daily",
     "Every 3 day(s) at 23:15:00"},
    {"DailyWithoutStartTimeKeepsTrailingBlank", Fields(kDaily, 1, 0, kAtTime, 0, ""), "Daily",
     "Every 1 day(s) "},
    {"DailyEveryFifteenMinutesDropsDayCount",
     Fields(kDaily, 2, 0, kMinutes, 15, "08:00:00", "18:00:00"), "Daily",
     "Every 15 minute(s)  between 08:00:00 and 18:00:00"},
    {"DailyEveryTwoHours", Fields(kDaily, 1, 0, kHours, 2, "00:00:00", "23:59:59"), "Daily",
     "Every 2 hour(s)  between 00:00:00 and 23:59:59"},
    {"DailyEverySecondsNamesNoUnit", Fields(kDaily, 1, 0, kSeconds, 30, "01:00:00", "02:00:00"),
     "Daily", "Every 30 between 01:00:00 and 02:00:00"},
    {"DailySubdayTypeZeroStillCountsAsSubday", Fields(kDaily, 1, 0, 0, 0, "01:00:00", "02:00:00"),
     "Daily", "Every 0 between 01:00:00 and 02:00:00"},
    {"WeeklyMondayAndFriday", Fields(kWeekly, 34, 0, kAtTime, 0, "06:00:00"),
     "Weekly on Monday, Friday", " At 06:00:00"},
    {"WeeklyEveryDayInOrder", Fields(kWeekly, 127, 0, kAtTime, 0, "00:00:00"),
     "Weekly on Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday", " At 00:00:00"},
    {"WeeklySingleDayHasNoSeparator", Fields(kWeekly, 64, 0, kAtTime, 0, "07:30:00"),
     "Weekly on Saturday", " At 07:30:00"},
    {"WeeklyUnusedBitsIgnored", Fields(kWeekly, 128 + 8, 0, kAtTime, 0, "07:30:00"),
     "Weekly on Wednesday", " At 07:30:00"},
    {"WeeklyNoDayKeepsTrailingBlank", Fields(kWeekly, 0, 0, kAtTime, 0, "06:00:00"), "Weekly on ",
     " At 06:00:00"},
    {"WeeklyWithoutStartTimeIsEmpty", Fields(kWeekly, 2, 0, kAtTime, 0, ""), "Weekly on Monday",
     ""},
    {"WeeklyEveryTenMinutesReplacesTime",
     Fields(kWeekly, 20, 0, kMinutes, 10, "09:00:00", "10:00:00"), "Weekly on Tuesday, Thursday",
     "Every 10 minute(s)  between 09:00:00 and 10:00:00"},
    {"MonthlyOnDay15", Fields(kMonthly, 15, 0, kAtTime, 0, "05:00:00"), "Monthly",
     "On the 15 day of the month. "},
    {"MonthlyEveryFourHoursAppends", Fields(kMonthly, 1, 0, kHours, 4, "00:00:00", "12:00:00"),
     "Monthly", "On the 1 day of the month. Every 4 hour(s)  between 00:00:00 and 12:00:00"},
    {"RelativeLastWeekdayEveryTwoHours",
     Fields(kRelative, 9, 16, kHours, 2, "09:00:00", "17:00:00"), "Monthly relative",
     "Every Last Weekday. Every 2 hour(s)  between 09:00:00 and 17:00:00"},
    {"RelativeFirstSunday", Fields(kRelative, 1, 1, kAtTime, 0), "Monthly relative",
     "Every First Sunday"},
    {"RelativeSecondMonday", Fields(kRelative, 2, 2, kAtTime, 0), "Monthly relative",
     "Every Second Monday"},
    {"RelativeThirdTuesday", Fields(kRelative, 3, 4, kAtTime, 0), "Monthly relative",
     "Every Third Tuesday"},
    {"RelativeFourthWednesday", Fields(kRelative, 4, 8, kAtTime, 0), "Monthly relative",
     "Every Fourth Wednesday"},
    {"RelativeLastThursday", Fields(kRelative, 5, 16, kAtTime, 0), "Monthly relative",
     "Every Last Thursday"},
    {"RelativeNoWordForZero", Fields(kRelative, 6, 0, kAtTime, 0), "Monthly relative",
     "Every Friday"},
    {"RelativeNoWordForUnusedValue", Fields(kRelative, 7, 3, kAtTime, 0), "Monthly relative",
     "Every Saturday"},
    {"RelativeDay", Fields(kRelative, 8, 1, kAtTime, 0), "Monthly relative", "Every First Day"},
    {"RelativeWeekday", Fields(kRelative, 9, 2, kAtTime, 0), "Monthly relative",
     "Every Second Weekday"},
    {"RelativeWeekendDay", Fields(kRelative, 10, 16, kAtTime, 0), "Monthly relative",
     "Every Last Saturday and Sunday"},
    {"RelativeUnknownDay", Fields(kRelative, 11, 1, kAtTime, 0), "Monthly relative", "Unknown"},
    {"RelativeUnknownDayZero", Fields(kRelative, 0, 1, kAtTime, 0), "Monthly relative", "Unknown"},
    {"RelativeUnknownDayStillGetsSubday",
     Fields(kRelative, 12, 1, kMinutes, 5, "01:00:00", "03:00:00"), "Monthly relative",
     "Unknown. Every 5 minute(s)  between 01:00:00 and 03:00:00"},
    {"AgentStart", Fields(64, 0, 0, 0, 0), "Runs when the SQLServerAgent service starts", ""},
    {"ComputerIdle", Fields(128, 0, 0, 0, 0), "Runs when the computer is idle", ""},
    {"UnknownTypeZero", Fields(0, 5, 1, kHours, 1), "Unknown", ""},
    {"UnknownTypeTwo", Fields(2, 5, 1, kAtTime, 0), "Unknown", ""},
    {"UnknownTypeBetweenCodes", Fields(12, 1, 0, kAtTime, 0), "Unknown", ""},
};

// Holds no state; each parameter is checked independently.
class ScheduleWording : public testing::TestWithParam<WordingCase> {};

TEST_P(ScheduleWording, GivesTypeAndInterval) {
    const WordingCase& c = GetParam();
    // The type and interval texts come from one call, so both are checked on the same result.
    ScheduleFrequencyTexts texts = BuildScheduleFrequency(c.fields);
    EXPECT_EQ(texts.type, c.type);
    EXPECT_EQ(texts.interval, c.interval);
}

// Test names come from the case names, which gtest requires to be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryFrequency, ScheduleWording, testing::ValuesIn(kWordings),
                         [](const testing::TestParamInfo<WordingCase>& info) {
                             return std::string(info.param.name);
                         });

struct TextCase {
    const char* server;
    const char* text;
};

// The server value is padded to six digits and cut 2-2-2; for example "93000" becomes "093000",
// which gives 09:30:00, and an empty value gives 00:00:00.
TEST(ScheduleTimeText, PadsToSixDigitsAndSplitsIntoHoursMinutesSeconds) {
    const TextCase cases[] = {
        {"0", "00:00:00"},      {"3000", "00:30:00"}, {"93000", "09:30:00"}, {"120000", "12:00:00"},
        {"235959", "23:59:59"}, {"5", "00:00:05"},    {"10101", "01:01:01"}, {"", "00:00:00"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(ScheduleTimeText(c.server), c.text) << c.server;
}

// The text is cut as 4-2-2 with hyphens from whatever characters are present, so short input
// leaves empty pieces: "200805" gives "2008-05-".
TEST(ScheduleDateText, SplitsYearMonthDayWithHyphens) {
    const TextCase cases[] = {
        {"20080523", "2008-05-23"},
        {"20231231", "2023-12-31"},
        {"19900101", "1990-01-01"},
        {"99991231", "9999-12-31"},
        // A date the server never set comes through as 0; its pieces are what is there.
        {"0", "0--"},
        {"200805", "2008-05-"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(ScheduleDateText(c.server), c.text) << c.server;
}

// Only the exact text "99991231" counts as no end; one more digit, one less day, or an empty value
// do not.
TEST(ScheduleHasNoEnd, OnlyTheServersNoEndValue) {
    EXPECT_TRUE(ScheduleHasNoEnd("99991231"));
    EXPECT_FALSE(ScheduleHasNoEnd("20231231"));
    EXPECT_FALSE(ScheduleHasNoEnd("99991230"));
    EXPECT_FALSE(ScheduleHasNoEnd("999912310"));
    EXPECT_FALSE(ScheduleHasNoEnd(""));
}

}  // namespace
}  // namespace vellumark
