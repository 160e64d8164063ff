/*
 * Turns date text in several input forms into one ISO-style form and words counts with a plural.
 * SiteDate tries four forms in a fixed order, and the first form that matches wins. Each form must
 * consume the whole text. The fields it reads are then range-checked, and anything that fails
 * comes back unchanged.
 */
#include "site/SiteWords.h"

#include <strings.h>

#include <cstdio>

namespace vellumark::site {

namespace {

// Only coarse ranges are checked: the day may be 1..31 in any month, and seconds may be 0..61.
bool Valid(int y, int mo, int d, int h, int mi, int s) {
    return y >= 1 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h < 24 &&
           mi >= 0 && mi < 60 && s >= 0 && s < 62;
}

// Matches a full English month name, ignoring case, and returns 1..12, or 0 for any other word.
int MonthNumber(const char* name) {
    static const char* const months[] = {"january",   "february", "march",    "april",
                                         "may",       "june",     "july",     "august",
                                         "september", "october",  "november", "december"};
    for (int i = 0; i < 12; ++i)
        if (strcasecmp(name, months[i]) == 0) return i + 1;
    return 0;
}

}  // namespace

// In each sscanf, the first %n records the length of the date alone, and the second %n overwrites
// it only if the time was read as well. whole() therefore rejects trailing text, so a partly
// matching input falls through to the next form. %n is not counted in n, so n is 3 for a date and
// 6 for a date with time, and a partial time is rejected. The dashed form also reads a separator
// with %c, making n 7, and that separator must be a space or 'T'.
std::string SiteDate(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    int n = 0;
    char sep = 0;
    char month[16] = {};
    auto whole = [&] { return used == static_cast<int>(text.size()); };
    // Each form: the date fields, then an optional time; the whole text must be taken.
    if ((n = std::sscanf(text.c_str(), "%d/%d/%d%n %d:%d:%d%n", &d, &mo, &y, &used, &h, &mi, &s,
                         &used)) >= 3 &&
        whole() && (n == 3 || n == 6)) {
    } else if (h = mi = s = 0, used = 0,
               (n = std::sscanf(text.c_str(), "%4d-%2d-%2d%n%c%d:%d:%d%n", &y, &mo, &d, &used, &sep,
                                &h, &mi, &s, &used)) >= 3 &&
                   whole() && (n == 3 || (n == 7 && (sep == ' ' || sep == 'T')))) {
    } else if (h = mi = s = 0, used = 0,
               (n = std::sscanf(text.c_str(), "%d %15[A-Za-z] %d%n %d:%d:%d%n", &d, month, &y,
                                &used, &h, &mi, &s, &used)) >= 3 &&
                   whole() && (n == 3 || n == 6) && (mo = MonthNumber(month)) > 0) {
    } else if (text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos) {
        // Exactly eight digits are split 4/2/2 into year, month and day, with no time.
        y = std::stoi(text.substr(0, 4));
        mo = std::stoi(text.substr(4, 2));
        d = std::stoi(text.substr(6, 2));
        h = mi = s = 0;
    } else {
        // No form matched, so the text is returned as given.
        return text;
    }
    // A match with out-of-range fields also returns the original text rather than a
    // half-normalised one.
    if (!Valid(y, mo, d, h, mi, s)) return text;
    char buf[32];
    // A time of exactly 00:00:00 is dropped, so a midnight date-time prints the same as a bare
    // date.
    if (h == 0 && mi == 0 && s == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return buf;
}

// Worked examples: Counted(8, "table") gives "8 tables", Counted(0, "view") gives "0 views", and
// Counted(2, "index", "indexes") gives "2 indexes".
std::string Counted(std::size_t n, const std::string& one, const std::string& plural) {
    return std::to_string(n) + " " + (n == 1 ? one : plural.empty() ? one + "s" : plural);
}

}  // namespace vellumark::site
