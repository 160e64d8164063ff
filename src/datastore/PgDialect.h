#pragma once
// The DataStore's statements as PostgreSQL runs them. The program writes one SQL text for both
// servers (the one its logs show); on PostgreSQL the text is adjusted where the two differ:
// "$n" for each value, 1 and 0 for the literals True and False (Yes/No columns are integers, as
// on SQLite), an upsert for INSERT OR REPLACE, the key (or the hidden rowid) for stored order.
// Also the schema as PostgreSQL creates it.

#include <string>
#include <vector>

namespace vellumark {

// The SQLite template (values as "?") as PostgreSQL's text; `appendStoredOrder` adds the order
// the rows were stored in when the statement is a query of one table that asks for none.
std::string PgStatementText(const std::string& sqliteTemplate, bool appendStoredOrder);

// The column the new row's id of an INSERT into `table` is read from: its key, else its hidden
// row number ("" when there is no table).
std::string PgIdentityColumn(const std::string& table);

// The table an "INSERT INTO <table>" statement writes to ("" for other statements).
std::string InsertTarget(const std::string& sqlText);

// The statements that make the described tables in an empty PostgreSQL database, in order.
const std::vector<std::string>& PgSchemaStatements();

// Every DataStore table (described and x_), in the order a copy fills them.
std::vector<std::string> DataStoreTableNames();

// The column a table's rows are kept in order by: its key, else "rowid".
std::string PgOrderColumn(const std::string& table);

}  // namespace vellumark
