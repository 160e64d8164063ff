/*
 * Builds the pieces of an HTML table as strings ending in CR LF; callers join them in order. Each
 * cell takes its colours from TableColours: HeaderCell uses the header pair and BodyCell the body
 * pair.
 */
#include "docbuilder/render/HtmlTable.h"

namespace vellumark::render {

std::string TableOpener() {
    return "<p align=\"left\"><table border=\"0\" cellpadding=\"2\" cellspacing=\"2\" "
           "width=\"100%\">\r\n";
}

// The width is a percentage; for example 60 gives width="60%".
std::string TableOpener(std::int32_t percentageWidth) {
    return "<p align=\"left\"><table border=\"0\" cellpadding=\"2\" cellspacing=\"2\" width=\"" +
           std::to_string(percentageWidth) + "%\">\r\n";
}

std::string TableCloser() {
    return "</table></p>\r\n";
}

std::string RowOpener() {
    return "\t<tr>\r\n";
}

std::string RowCloser() {
    return "\t</tr>\r\n";
}

namespace {
// The html goes in as given and is not escaped here, so callers escape catalogue text first.
std::string Cell(const std::string& background, const std::string& foreground,
                 const std::string& html, bool noWrap) {
    std::string cell;
    cell.reserve(html.size() + background.size() + foreground.size() + 80);
    cell += "\t\t<td bgcolor=\"";
    cell += background;
    cell += "\" align=\"left\" valign=\"top\"";
    if (noWrap) cell += "NoWrap";
    cell += "><font color=\"";
    cell += foreground;
    cell += "\">";
    cell += html;
    cell += "</font></td>\r\n";
    return cell;
}
}  // namespace

std::string HeaderCell(const TableColours& colours, const std::string& html, bool noWrap) {
    return Cell(colours.HeaderBG, colours.HeaderFG, html, noWrap);
}

std::string BodyCell(const TableColours& colours, const std::string& html, bool noWrap) {
    return Cell(colours.BodyBG, colours.BodyFG, html, noWrap);
}

}  // namespace vellumark::render
