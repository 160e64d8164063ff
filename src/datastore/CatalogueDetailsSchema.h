#pragma once
// The x_ tables of the catalogue details (what the catalog views of SQL Server 2005 and later
// add to a parse): their names, the statements that make them, and the removal of a parse's
// rows. The statements are plain SQL (TEXT and INTEGER columns) that every DataStore accepts.

#include <string>
#include <vector>

#include "datastore/Sql.h"

namespace vellumark {

struct AppContext;
class DataStoreClass;

// The tables, each with fk_ParseID and fk_DatabaseID.
const std::vector<std::string>& CatalogueDetailsTables();

// CREATE TABLE and CREATE INDEX statements of the tables.
std::vector<std::string> CatalogueDetailsStatements();

// Removes the rows of the parses `parseFilter` selects ("= 7", "in (select ...)"; empty: every
// row), without statement lines in the job log. False when a statement failed (reported).
bool RemoveCatalogueDetails(AppContext& ctx, DataStoreClass& store, const Sql& parseFilter);

}  // namespace vellumark
