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

// The one table a SELECT reads at its top level (any sub-queries aside; no join, no list of
// tables), whatever else it has; "" otherwise. PostgreSQL reads an unqualified "rowid" of such a
// statement as that table's key, which is what SQLite's row id is for a table with one.
std::string SingleFromTable(const std::string& sqlText);

// For a SELECT that joins tables and asks for no order (no DISTINCT, grouping, compound or ORDER
// BY of its own): the first table of its FROM, whose stored order SQLite's plan follows for
// these statements (the outer loop of the join). "" otherwise. PostgreSQL orders such a join by
// that table's key to give the same rows in the same order.
// `qualifier`: how the statement names that table (its alias, else the table's name).
std::string JoinOrderTable(const std::string& sqlText, std::string* qualifier = nullptr);

}  // namespace vellumark
