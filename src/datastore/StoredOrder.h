#pragma once
// Rows of one table come back in the order they were stored. SQLite returns the rows of a query
// without ORDER BY in whatever order the index it picks gives (a dependency list read by parse
// and database comes back sorted by DependsOnObjectID), so a query of one table that asks for no
// order is run with "ORDER BY rowid" added. The statement's text in the logs stays as written.

#include <string>

namespace vellumark {

// `sqlText` with " ORDER BY rowid" appended when it is a SELECT of one table (no join, no
// sub-query in its FROM, no DISTINCT, no grouping, no compound, no ORDER BY of its own);
// otherwise `sqlText` unchanged.
std::string InStoredOrder(const std::string& sqlText);

// The one table such a statement reads ("" when InStoredOrder leaves the statement as it is).
std::string StoredOrderTable(const std::string& sqlText);

}  // namespace vellumark
