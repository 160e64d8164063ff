/*
 * Words a job schedule from its stored fields, and decides from the server's free-text index
 * description whether an index is unique by finding "unique" as a whole word.
 */
#include "parse/Wording.h"

#include <cctype>

#include "core/Text.h"

namespace vellumark {

std::string GetJobScheduleRunsText(const std::string& FrequencyType,
                                   const std::string& FrequencyInterval,
                                   const std::string& StartDate, const std::string& StartTime) {
    if (EqualsIgnoreCase(FrequencyType, "ONCE"))
        return "One time. On date: " + StartDate + " At time: " + StartTime;
    if (FrequencyInterval.empty()) return FrequencyType;
    return FrequencyType + ": " + FrequencyInterval;
}

}  // namespace vellumark

namespace vellumark::model {

std::string ScheduleWording(const JobSchedule& schedule) {
    std::string words = GetJobScheduleRunsText(schedule.FrequencyType, schedule.FrequencyInterval,
                                               schedule.StartDate, schedule.StartTime);
    // A one-time schedule already names its date and time, so only a repeating one gets its start
    // date and then its end date or "No end date.".
    if (!EqualsIgnoreCase(schedule.FrequencyType, "ONCE"))
        words += schedule.EndDate.empty()
                     ? ". Start date: " + schedule.StartDate + ". No end date."
                     : ". Start date: " + schedule.StartDate + " End date: " + schedule.EndDate;
    return words;
}

bool IsUniqueIndex(const Index& index) {
    const std::string description = ToLowerAscii(index.IndexDescription);
    // Each occurrence is tried in turn, so "nonunique, unique" fails at 3, where the letter before
    // is 'n', and succeeds at 11.
    for (std::size_t at = description.find("unique"); at != std::string::npos;
         at = description.find("unique", at + 1)) {
        // "unique" as a word, not part of "nonunique" or a longer word
        const bool startsWord =
            at == 0 || !std::isalpha(static_cast<unsigned char>(description[at - 1]));
        // 6 is the length of "unique"; reaching the end of the text also counts as the end of a
        // word.
        const std::size_t end = at + 6;
        const bool endsWord = end >= description.size() ||
                              !std::isalpha(static_cast<unsigned char>(description[end]));
        if (startsWord && endsWord) return true;
    }
    return false;
}

}  // namespace vellumark::model
