// The labels that let the site's tables stack as cards on a phone.
#include "site/CardTables.h"

#include <gtest/gtest.h>

namespace vellumark::site {
namespace {

// A table with a header row gains class="cards". Each td takes its column's th text as data-label,
// with inner tags dropped, double quotes turned to single quotes and &amp; kept. The shorter
// second row labels only the cells it has, and the last table, having no thead, is left as it was.
TEST(SiteCardTables, EachCellTakesTheHeadingAboveIt) {
    const std::string html =
        "<p>before</p><div class=\"scroll\"><table><thead><tr><th>Name</th><th>Foreign "
        "<em>keys</em></th><th>Say \"hi\" &amp; go</th></tr></thead><tbody>\n"
        "<tr id=\"c-A\"><td><a href=\"#c-A\">A</a></td><td><div>x</div></td><td "
        "class=\"desc\">d</td></tr>\n<tr><td>B</td><td></td></tr>\n</tbody></table></div>"
        "<table><tr><td>no heading row</td></tr></table>";
    EXPECT_EQ(LabelTableCells(html),
              "<p>before</p><div class=\"scroll\"><table class=\"cards\"><thead><tr><th>Name</th>"
              "<th>Foreign <em>keys</em></th><th>Say \"hi\" &amp; go</th></tr></thead><tbody>\n"
              "<tr id=\"c-A\"><td data-label=\"Name\"><a href=\"#c-A\">A</a></td><td "
              "data-label=\"Foreign keys\"><div>x</div></td><td data-label=\"Say 'hi' &amp; go\" "
              "class=\"desc\">d</td></tr>\n<tr><td data-label=\"Name\">B</td><td "
              "data-label=\"Foreign keys\"></td></tr>\n</tbody></table></div>"
              "<table><tr><td>no heading row</td></tr></table>");
}

// Covers an empty page, a page with no table, a table cut off inside its header and tags closed
// out of order; each must come back unchanged.
TEST(SiteCardTables, PagesWithoutTablesOrWithABrokenOneAreUnchanged) {
    for (const char* html :
         {"", "<p>text</p>", "<table><thead><tr><th>A</th>", "<table><thead></table></thead>"})
        EXPECT_EQ(LabelTableCells(html), html);
}

}  // namespace
}  // namespace vellumark::site
