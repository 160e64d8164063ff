#pragma once
// How the modern site words dates and counts: every date and time in one form (ISO 8601) and
// counts with the right plural.

#include <cstddef>
#include <string>

namespace vellumark::site {

// A date or date-time as the catalogue or the DataStore gives it ("13/12/2026 21:05:09",
// "2026-12-13", "2026-12-13T21:05:09", "13 December 2026 21:05:09", "20261213") as
// "2026-12-13 21:05:09", or "2026-12-13" where it has no time or the time is midnight. Text
// that is no such date comes back as it is.
std::string SiteDate(const std::string& text);

// "1 table", "8 tables", "0 views"; `plural` defaults to `one` + "s".
std::string Counted(std::size_t n, const std::string& one, const std::string& plural = "");

}  // namespace vellumark::site
