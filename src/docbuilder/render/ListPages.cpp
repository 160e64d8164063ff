/*
 * Formats single entries of the list pages as anchor lines, escaping the object name but inserting
 * page names and none-found text as given.
 */
#include "docbuilder/render/ListPages.h"

#include "core/Text.h"

namespace vellumark::render {

std::string ObjectListEntry(const std::string& pageName, const std::string& name) {
    return "<a href=\"" + pageName + "\">\r\n" + HtmlEscape(name) + "</a><br>\r\n";
}

std::string EmptyObjectList(const std::string& noneFound) {
    return "<p>" + noneFound + "</p>";
}

std::string ServerListEntry(const std::string& pageName, const std::string& name) {
    return "<a href=\"" + pageName + "\">" + HtmlEscape(name) + "</a><br>";
}

}  // namespace vellumark::render
