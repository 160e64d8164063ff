#pragma once
// Where the program reads the local date and time. Tests fix it so output is deterministic.

#include <ctime>
#include <functional>
#include <string>

namespace vellumark {

// A broken-down local time (fields as in std::tm: years since 1900, month 0-11, ...).
using LocalTime = std::tm;

class Clock {
  public:
    virtual ~Clock() = default;
    virtual LocalTime Now() const;
};

// A clock that always reads the same time.
class FixedClock : public Clock {
  public:
    explicit FixedClock(LocalTime t) : time_(t) {}
    LocalTime Now() const override { return time_; }

  private:
    LocalTime time_;
};

LocalTime MakeLocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// "December"
std::string MonthName(const LocalTime& t);
// "Saturday"
std::string DayName(const LocalTime& t);
// The long date format: "12 December 2026" (day without leading zero, full month, year).
std::string FormatLongDate(const LocalTime& t);
// The long time format: "21:05:09".
std::string FormatLongTime(const LocalTime& t);
// The general date and time format used when a date value is read back as text:
// "12/12/2026 21:05:09" (day/month/year, 24-hour clock).
std::string FormatGeneralDate(const LocalTime& t);
// "2026-12-12 21:05:09": how date-time values are kept in the DataStore.
std::string FormatIsoDateTime(const LocalTime& t);
// Parses "YYYY-MM-DD HH:MM:SS" (the time part optional); false when the text is not such a date.
bool ParseIsoDateTime(const std::string& text, LocalTime& out);

}  // namespace vellumark

namespace vellumark {
// Parses the general date format "DD/MM/YYYY HH:MM:SS" (the time part optional).
bool ParseGeneralDate(const std::string& text, LocalTime& out);
}  // namespace vellumark
