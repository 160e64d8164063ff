#pragma once
// The list pages of the site: per database one page per kind of object, per server one page of
// DTS packages and one of jobs. Each entry links to the object's page.

#include <string>

namespace vellumark::render {

// One entry of a database's list page ("<a href=...>", line end, the name, "</a><br>", line end).
// The name is catalogue text and is HTML-escaped here.
std::string ObjectListEntry(const std::string& pageName, const std::string& name);
// The body of a database's list page that has no entry: the none-found sentence as a paragraph.
std::string EmptyObjectList(const std::string& noneFound);

// One entry of a server's list page of packages or jobs (no line ends); the name is escaped here.
std::string ServerListEntry(const std::string& pageName, const std::string& name);

}  // namespace vellumark::render
