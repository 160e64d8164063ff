/*
 * Adds class "cards" to each table that opens with exactly "<table><thead>", and gives each body
 * cell a data-label taken from its column heading's text. The HTML is scanned left to right: text
 * before a table is copied, the headings are collected from the thead, and the body is copied
 * piece by piece with an attribute inserted after each "<td". Scanning stops at the first such
 * table whose "</thead>" or "</table>" is missing or out of order, and the rest is copied
 * unchanged.
 */
#include "site/CardTables.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace vellumark::site {

namespace {

// The text of a piece of HTML without its tags (entities stay as they are: still escaped).
std::string TagsDropped(std::string_view html) {
    std::string text;
    bool inTag = false;
    for (char c : html) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag)
            text += c == '"' ? '\'' : c;
    }
    return text;
}

}  // namespace

std::string LabelTableCells(const std::string& html) {
    static const std::string open = "<table><thead>";
    std::string out;
    // Leaves an eighth of the input's size as extra room for the inserted attributes.
    out.reserve(html.size() + html.size() / 8);
    std::size_t at = 0;
    while (true) {
        const std::size_t table = html.find(open, at);
        if (table == std::string::npos) break;
        const std::size_t headEnd = html.find("</thead>", table);
        const std::size_t tableEnd = html.find("</table>", table);
        if (headEnd == std::string::npos || tableEnd == std::string::npos || headEnd > tableEnd)
            break;
        out.append(html, at, table - at);
        out += "<table class=\"cards\"><thead>";
        std::vector<std::string> labels;
        // Each "<th" found before headEnd is one heading, and its text runs from the next '>' to
        // "</th>".
        for (std::size_t th = html.find("<th", table + open.size()); th < headEnd;
             th = html.find("<th", th + 3)) {
            const std::size_t start = html.find('>', th) + 1;
            const std::size_t end = html.find("</th>", start);
            labels.push_back(TagsDropped(std::string_view(html).substr(start, end - start)));
        }
        out.append(html, table + open.size(), headEnd - table - open.size());
        // The body: the n-th cell of each row takes the n-th heading.
        std::size_t pos = headEnd;
        std::size_t column = 0;
        while (pos < tableEnd) {
            const std::size_t tr = html.find("<tr", pos);
            const std::size_t td = html.find("<td", pos);
            // The earliest of the next row, next cell or table end is handled, with the text
            // before it copied verbatim. For example, "<tr><td>a<td>b" resets column to 0, then
            // labels cell 0 and cell 1.
            const std::size_t next = std::min({tr, td, tableEnd});
            out.append(html, pos, next - pos);
            if (next == tableEnd) break;
            if (next == tr) {
                column = 0;
                out += "<tr";
                pos = tr + 3;
                continue;
            }
            out += "<td";
            // Cells beyond the number of headings get no label but still advance column.
            if (column < labels.size()) out += " data-label=\"" + labels[column] + "\"";
            ++column;
            pos = td + 3;
        }
        // at is the start of "</table>", so the closing tag is copied along with the text after
        // it.
        at = tableEnd;
    }
    out.append(html, at, std::string::npos);
    return out;
}

}  // namespace vellumark::site
