/*
 * Reads the local time and builds, names, formats and parses broken-down local times.
 * MakeLocalTime and both parsers fill in the weekday and day of year, so DayName works on their
 * results. Every formatter reads the std::tm fields with the year offset by 1900 and the month
 * counted from 0.
 */
#include "core/Clock.h"

#include <cstdio>

namespace vellumark {

namespace {
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};
}  // namespace

LocalTime Clock::Now() const {
    std::time_t now = std::time(nullptr);
    LocalTime t{};
    // localtime_r is the POSIX reentrant form: it writes into t rather than into a shared static.
    localtime_r(&now, &t);
    return t;
}

LocalTime MakeLocalTime(int year, int month, int day, int hour, int minute, int second) {
    LocalTime t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies.
    t.tm_isdst = -1;
    // mktime normalizes the fields it is given, so it works on a copy and only the weekday and day
    // of year are taken back. The date fields stay as passed.
    std::tm copy = t;
    std::mktime(&copy);  // fills in the day of the week
    t.tm_wday = copy.tm_wday;
    t.tm_yday = copy.tm_yday;
    return t;
}

std::string MonthName(const LocalTime& t) {
    // A field out of range gives an empty name rather than a read past the table.
    return (t.tm_mon >= 0 && t.tm_mon < 12) ? kMonths[t.tm_mon] : "";
}

std::string DayName(const LocalTime& t) {
    return (t.tm_wday >= 0 && t.tm_wday < 7) ? kDays[t.tm_wday] : "";
}

std::string FormatLongDate(const LocalTime& t) {
    return std::to_string(t.tm_mday) + " " + MonthName(t) + " " + std::to_string(t.tm_year + 1900);
}

std::string FormatLongTime(const LocalTime& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::string FormatGeneralDate(const LocalTime& t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::string FormatIsoDateTime(const LocalTime& t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

bool ParseIsoDateTime(const std::string& text, LocalTime& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    // Three fields are a date alone and six are a full date and time. A partial time such as
    // "2026-12-12 21:05" gives five fields and is refused.
    if (n != 3 && n != 6) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    out = MakeLocalTime(y, mo, d, h, mi, s);
    return true;
}

}  // namespace vellumark

namespace vellumark {
bool ParseGeneralDate(const std::string& text, LocalTime& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The fields come in day, month, year order, so "12/06/2026" is 12 June.
    int n = std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &d, &mo, &y, &h, &mi, &s);
    if (n != 3 && n != 6) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    out = MakeLocalTime(y, mo, d, h, mi, s);
    return true;
}
}  // namespace vellumark
