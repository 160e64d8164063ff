#pragma once
// The file names of the site's pages, made in this one place: every page a builder writes and
// every link to it use these. An id is given as a number or as the stored id text (a link to
// the owner of a column that matched nothing keeps the empty text).

#include <cstdint>
#include <string>

namespace vellumark::PageNames {

// The kinds of database object that have a page of their own and a list page per database.
enum class Kind { Table, View, StoredProcedure, Function, Trigger, Index, FullTextCatalog };

inline constexpr const char* kDefault = "Default.htm";
inline constexpr const char* kDatabases = "Databases.htm";
inline constexpr const char* kIntroduction = "Introduction.htm";

// "Database_<database>.htm"
std::string Database(std::int64_t databaseId);
// "Database_<database>_Table_<id>.htm" and the like.
std::string Object(std::int64_t databaseId, Kind kind, std::int64_t id);
std::string Object(std::int64_t databaseId, Kind kind, const std::string& idText);
// A column's place on its table page: "Database_<database>_Table_<table>.htm#<column>".
std::string Column(std::int64_t databaseId, std::int64_t tableId, std::int64_t columnId);
// The page of a stored procedure or of a function.
std::string Routine(std::int64_t databaseId, std::int64_t id, bool isFunction);
// "Database_<database>_Tables.htm" and the like.
std::string List(std::int64_t databaseId, Kind kind);

// A file name of the output folder as it goes into an href: "%" and "#" percent-encoded, then
// HTML-escaped.
std::string FileHref(const std::string& fileName);

// Server-level pages, named after the connection of the server group.
std::string Package(std::int64_t connectionId, std::int64_t packageId);
std::string PackageList(std::int64_t connectionId);
std::string Job(std::int64_t connectionId, std::int64_t jobId);
std::string JobList(std::int64_t connectionId);

}  // namespace vellumark::PageNames
