// Fuzzes the job schedule wordings with any values a server (or a broken one) may return: the
// numbers as they come out of a record set field of any kind, the date and time texts, and the
// job step action wording. Every function must give an answer for every input, and the answers
// must keep their shape: "hh:mm:ss" times, the weekly day list in week order, the sub-day part
// naming the start and end times it was given.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Value.h"
#include "extract/DatabaseSpecificContent.h"
#include "extract/JobSchedule.h"

using namespace vellumark;

namespace {

// Prints which invariant broke together with the input and its result, then aborts so libFuzzer
// keeps the input as a crash.
[[noreturn]] void Fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "INVARIANT BROKEN: %s\n--- detail\n%.*s\n", what,
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// A field value of any kind, as a record set hands it over.
Value AnyValue(FuzzedDataProvider& in) {
    // Selector 4 falls to the default, so five kinds are drawn; text is capped at 24 characters.
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0:
            return Value::Null();
        case 1:
            return Value::Integer(in.ConsumeIntegral<std::int64_t>());
        case 2:
            return Value::Real(in.ConsumeFloatingPoint<double>());
        case 3:
            return Value::YesNo(in.ConsumeBool());
        default:
            return Value::Text(in.ConsumeRandomLengthString(24));
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

void CheckTimeText(const std::string& server) {
    const std::string t = ScheduleTimeText(server);
    if (t.size() != 8 || t[2] != ':' || t[5] != ':')
        Fail("ScheduleTimeText: not hh:mm:ss", server + " -> " + t);
    // Only a text of at most six digits has a known layout. It is left-padded to six, so "93005"
    // becomes "093005" and must read "09:30:05", and an empty text must give "00:00:00".
    bool digits = server.size() <= 6;
    for (char c : server) digits = digits && IsDigit(c);
    if (digits) {
        const std::string padded = std::string(6 - server.size(), '0') + server;
        if (t != padded.substr(0, 2) + ":" + padded.substr(2, 2) + ":" + padded.substr(4, 2))
            Fail("ScheduleTimeText: digits moved", server + " -> " + t);
    }
}

void CheckDateText(const std::string& server) {
    const std::string d = ScheduleDateText(server);
    // The date keeps at most 8 characters and gains two separators: a 5-character text must give 7
    // characters, and an 8-character one must give 10 with '-' at 4 and 7.
    const std::size_t kept = server.size() < 8 ? server.size() : 8;
    if (d.size() != kept + 2) Fail("ScheduleDateText: length", server + " -> " + d);
    if (server.size() == 8 && (d[4] != '-' || d[7] != '-'))
        Fail("ScheduleDateText: not yyyy-mm-dd", server + " -> " + d);
    // ScheduleHasNoEnd must be true for exactly the one text compared here and for no other.
    if (ScheduleHasNoEnd(server) != (server == "99991231")) Fail("ScheduleHasNoEnd", server);
}

void CheckFrequency(const ScheduleFrequencyFields& f) {
    const ScheduleFrequencyTexts t = BuildScheduleFrequency(f);
    const std::string detail = "type " + std::to_string(f.freq_type) + " interval " +
                               std::to_string(f.freq_interval) + " subday " +
                               std::to_string(f.freq_subday_type) + " -> [" + t.type + "] [" +
                               t.interval + "]";
    if (t.type.empty()) Fail("BuildScheduleFrequency: no type wording", detail);
    // Only types 4, 8, 16 and 32 may carry interval wording. For these, a sub-day type other than
    // 1 must name the already formatted start and end times.
    const bool recurring =
        f.freq_type == 4 || f.freq_type == 8 || f.freq_type == 16 || f.freq_type == 32;
    if (recurring && f.freq_subday_type != 1 &&
        t.interval.find(" between " + f.startTime + " and " + f.endTime) == std::string::npos)
        Fail("BuildScheduleFrequency: sub-day part without its times", detail);
    if (!recurring && !t.interval.empty())
        Fail("BuildScheduleFrequency: interval for a schedule that does not recur", detail);
    // Bit 0 is Sunday through bit 6, Saturday, and higher bits are ignored. For example, 34 sets
    // bits 1 and 5 and must give "Weekly on Monday, Friday"; no bits gives "Weekly on ".
    if (f.freq_type == 8) {
        static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
        std::string days;
        for (int bit = 0; bit < 7; ++bit) {
            if (f.freq_interval & (1 << bit)) {
                if (!days.empty()) days += ", ";
                days += kDays[bit];
            }
        }
        if (t.type != "Weekly on " + days) Fail("BuildScheduleFrequency: weekly day list", detail);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    ScheduleFrequencyFields f;
    // Each number is drawn as a field of any kind, converted by AsInt and narrowed to int.
    f.freq_type = static_cast<int>(AnyValue(in).AsInt());
    f.freq_interval = static_cast<int>(AnyValue(in).AsInt());
    f.freq_relative_interval = static_cast<int>(AnyValue(in).AsInt());
    f.freq_subday_type = static_cast<int>(AnyValue(in).AsInt());
    f.freq_subday_interval = static_cast<int>(AnyValue(in).AsInt());
    const std::string startTime = AnyValue(in).AsText();
    const std::string endTime = AnyValue(in).AsText();
    const std::string date = AnyValue(in).AsText();
    (void)AnyValue(in).AsBool();
    const int action = static_cast<int>(AnyValue(in).AsInt());

    CheckTimeText(startTime);
    CheckTimeText(endTime);
    CheckDateText(date);
    // CheckFrequency searches the interval wording for these formatted texts, so it must get them
    // rather than the raw ones.
    f.startTime = ScheduleTimeText(startTime);
    f.endTime = ScheduleTimeText(endTime);
    CheckFrequency(f);
    // The wording must be non-empty exactly for codes 1 to 4: 0 and 5 must give none, and 3 must
    // give some.
    if (JobStepActionWording(action).empty() == (action >= 1 && action <= 4))
        Fail("JobStepActionWording: wording for codes 1 to 4 only", std::to_string(action));
    return 0;
}
