/*
 * Turns the digit strings and numeric codes that a job schedule arrives with into the texts the
 * job pages show. ScheduleDateText and ScheduleTimeText cut the server's digit text into pieces
 * through Piece, which tolerates input that is too short. BuildScheduleFrequency chooses a type
 * wording by freq_type and builds an interval wording from freq_interval. Unless freq_subday_type
 * is 1, it then replaces or extends that interval with SubdayPart. For that reason, callers must
 * fill startTime and endTime with times that ScheduleTimeText has already formatted. WeeklyDays,
 * RelativeWord and RelativeDayWord turn bit sets and codes into day and ordinal words.
 */
#include "extract/JobSchedule.h"

#include <array>
#include <utility>

namespace vellumark {

namespace {

// Up to `count` characters of `text` from `start` (0-based); nothing past its end.
std::string_view Piece(std::string_view text, std::size_t start, std::size_t count) {
    // std::string_view::substr throws std::out_of_range when start is past the end, so this guard
    // makes a short text give empty pieces instead of an exception; a count that runs past the end
    // is simply cut short.
    if (start >= text.size()) return {};
    return text.substr(start, count);
}

// "Every 15 minute(s)  between 08:00:00 and 18:00:00": how often within the day a schedule runs.
// The unit is named only for minutes and hours; the blank after it and the one before "between"
// both stay, as the job pages have always shown them.
std::string SubdayPart(const ScheduleFrequencyFields& f) {
    std::string part = "Every " + std::to_string(f.freq_subday_interval);
    // Any other freq_subday_type names no unit and adds no blank, so an interval of 30 with type 2
    // gives "Every 30 between 08:00:00 and 18:00:00".
    if (f.freq_subday_type == 4)
        part += " minute(s) ";
    else if (f.freq_subday_type == 8)
        part += " hour(s) ";
    part += " between " + f.startTime + " and " + f.endTime;
    return part;
}

// freq_subday_type 1 means once, at the start time.
bool SubdayApplies(const ScheduleFrequencyFields& f) {
    return f.freq_subday_type != 1;
}

// Each set bit adds its day in Sunday-to-Saturday order, whatever order the bits are given in, and
// the last ", " is then cut: 34 (2 + 32) gives "Monday, Friday", and 0 gives an empty text.
std::string WeeklyDays(int dayBits) {
    static constexpr std::array<std::pair<int, const char*>, 7> kDays{{{1, "Sunday, "},
                                                                       {2, "Monday, "},
                                                                       {4, "Tuesday, "},
                                                                       {8, "Wednesday, "},
                                                                       {16, "Thursday, "},
                                                                       {32, "Friday, "},
                                                                       {64, "Saturday, "}}};
    std::string days;
    for (const auto& [bit, name] : kDays)
        if (dayBits & bit) days += name;
    // The size check keeps compare in range when no bit matched and days is still empty.
    if (days.size() >= 2 && days.compare(days.size() - 2, 2, ", ") == 0)
        days.erase(days.size() - 2);
    return days;
}

// Each word ends in a blank so the day word can follow it directly; an unknown code gives an empty
// word and the day stands alone, as in "Every Monday".
const char* RelativeWord(int relativeInterval) {
    switch (relativeInterval) {
        case 1:
            return "First ";
        case 2:
            return "Second ";
        case 4:
            return "Third ";
        case 8:
            return "Fourth ";
        case 16:
            return "Last ";
        default:
            return "";
    }
}

// The day of a monthly-relative schedule; null for a value the server does not use.
const char* RelativeDayWord(int interval) {
    static constexpr std::array<const char*, 10> kWords{
        "Sunday", "Monday",   "Tuesday", "Wednesday", "Thursday",
        "Friday", "Saturday", "Day",     "Weekday",   "Saturday and Sunday"};
    // Codes 1 to 10 index the table from zero, so 8 gives "Day" and 10 gives "Saturday and
    // Sunday"; 0, negatives and anything above 10 give null, and the caller writes "Unknown".
    if (interval < 1 || interval > static_cast<int>(kWords.size())) return nullptr;
    return kWords[static_cast<std::size_t>(interval - 1)];
}

}  // namespace

// Characters 0–3, 4–5 and 6–7 are joined with dashes; anything past the eighth character is
// dropped.
std::string ScheduleDateText(std::string_view serverDate) {
    std::string text(Piece(serverDate, 0, 4));
    text += "-";
    text += Piece(serverDate, 4, 2);
    text += "-";
    text += Piece(serverDate, 6, 2);
    return text;
}

// The raw text is compared exactly, so the same date written any other way, with separators for
// instance, does not count as endless.
bool ScheduleHasNoEnd(std::string_view serverEndDate) {
    return serverEndDate == kScheduleNoEndDate;
}

// Left-padding to six digits puts the hour in the first two characters; an empty text becomes
// "00:00:00", and a text longer than six keeps only its first six characters.
std::string ScheduleTimeText(std::string_view serverTime) {
    std::string digits(serverTime);
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    std::string_view d(digits);
    std::string text(Piece(d, 0, 2));
    text += ":";
    text += Piece(d, 2, 2);
    text += ":";
    text += Piece(d, 4, 2);
    return text;
}

// freq_interval is read differently depending on the type: as a day count for daily schedules, as
// day bits for weekly ones, as a day of the month for monthly ones, and as a day code for
// monthly-relative ones.
ScheduleFrequencyTexts BuildScheduleFrequency(const ScheduleFrequencyFields& f) {
    ScheduleFrequencyTexts out;
    switch (f.freq_type) {
        case 1:
            out.type = "Once";
            break;
        case 4:
            out.type = "Daily";
            out.interval = "Every " + std::to_string(f.freq_interval) + " day(s) ";
            if (!f.startTime.empty()) out.interval += "at " + f.startTime;
            // For daily and weekly schedules, a recurring subday part replaces the "at" wording
            // completely, and the start time then shows up in the between range instead.
            if (SubdayApplies(f)) out.interval = SubdayPart(f);
            break;
        case 8:
            out.type = "Weekly on " + WeeklyDays(f.freq_interval);
            // With an empty start time and a subday type of 1, a weekly schedule keeps an empty
            // interval.
            if (!f.startTime.empty()) out.interval = " At " + f.startTime;
            if (SubdayApplies(f)) out.interval = SubdayPart(f);
            break;
        case 16:
            out.type = "Monthly";
            // Monthly keeps the day and appends the subday part: a day of 15 with every 2 hours
            // gives "On the 15 day of the month. Every 2 hour(s)  between 08:00:00 and 18:00:00".
            out.interval = "On the " + std::to_string(f.freq_interval) + " day of the month. ";
            if (SubdayApplies(f)) out.interval += SubdayPart(f);
            break;
        case 32:
            out.type = "Monthly relative";
            // A day code of 2 with a relative code of 16 gives "Every Last Monday"; an unknown day
            // code still gets ". " and the subday part after "Unknown".
            if (const char* day = RelativeDayWord(f.freq_interval))
                out.interval = std::string("Every ") + RelativeWord(f.freq_relative_interval) + day;
            else
                out.interval = "Unknown";
            if (SubdayApplies(f)) out.interval += ". " + SubdayPart(f);
            break;
        case 64:
            out.type = "Runs when the SQLServerAgent service starts";
            break;
        case 128:
            out.type = "Runs when the computer is idle";
            break;
        default:
            out.type = "Unknown";
            break;
    }
    return out;
}

}  // namespace vellumark
