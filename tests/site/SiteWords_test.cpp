// How the modern site words dates and counts.
#include "site/SiteWords.h"

#include <gtest/gtest.h>

namespace vellumark::site {
namespace {

// Each pair is an input and its expected output. An input that is not a whole, valid date comes
// back unchanged, so a trailing phrase, month 13, an unknown month name and hour 25 all fail. A
// time of exactly 00:00:00 is dropped, as 01/01/2006 shows, while 08:30:00 is kept.
TEST(SiteWords, EveryDateFormBecomesIsoWithTheTimeWhereThereIsOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"13/12/2026 21:05:09", "2026-12-13 21:05:09"},
        {"3/1/2006 08:30:00", "2006-01-03 08:30:00"},  // day first, as the DataStore reads back
        {"01/01/2006 00:00:00", "2006-01-01"},
        {"13/12/2026", "2026-12-13"},
        {"2026-12-13", "2026-12-13"},
        {"2026-12-13 21:05:09", "2026-12-13 21:05:09"},
        {"2026-12-13T21:05:09", "2026-12-13 21:05:09"},
        {"13 December 2026", "2026-12-13"},
        {"13 december 2026 21:05:09", "2026-12-13 21:05:09"},
        {"20261213", "2026-12-13"},
        // Not dates: left as they are.
        {"", ""},
        {"yesterday", "yesterday"},
        {"13/13/2026", "13/13/2026"},
        {"2026-12-13 and more", "2026-12-13 and more"},
        {"13 Smarch 2026", "13 Smarch 2026"},
        {"12345678", "12345678"},
        {"2026-12-13 25:00:00", "2026-12-13 25:00:00"},
    };
    // Streaming the input after the check names the failing case in the test output.
    for (const auto& [text, expected] : cases) EXPECT_EQ(SiteDate(text), expected) << text;
}

// Without a third argument the plural is the word plus s. So 0 takes the plural just as 8 does,
// and only 1 keeps the singular.
TEST(SiteWords, CountsTakeTheirPlural) {
    EXPECT_EQ(Counted(1, "view"), "1 view");
    EXPECT_EQ(Counted(0, "view"), "0 views");
    EXPECT_EQ(Counted(8, "table"), "8 tables");
    EXPECT_EQ(Counted(1, "index", "indexes"), "1 index");
    EXPECT_EQ(Counted(2, "index", "indexes"), "2 indexes");
}

}  // namespace
}  // namespace vellumark::site
