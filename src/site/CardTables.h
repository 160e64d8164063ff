#pragma once
// Tables that become stacked cards on a narrow screen: every data cell of a page's tables is
// given its column's heading (data-label), so the stylesheet can show each row as a card of
// "heading: value" lines where the table would be wider than a phone.

#include <string>

namespace vellumark::site {

// `html` with each `<table><thead>` table marked class="cards" and each of its body cells
// labelled with the text of the heading above it (tags dropped, already escaped). Tables
// without a heading row and everything else are left as they are.
std::string LabelTableCells(const std::string& html);

}  // namespace vellumark::site
