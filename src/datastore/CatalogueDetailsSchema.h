#pragma once
// The x_ tables of the catalogue details (what the catalog views of SQL Server 2005 and later
// add to a parse, with who may do what and how big things are): their names, the statements that
// make them, and the removal of a parse's rows.

#include <string>
#include <vector>

#include "datastore/Sql.h"

namespace vellumark {

struct AppContext;
class DataStoreClass;

// The tables, each with fk_ParseID and fk_DatabaseID.
const std::vector<std::string>& CatalogueDetailsTables();

// The columns of one of the tables after fk_ParseID and fk_DatabaseID, in their order, spelt as
// created (a PostgreSQL DataStore gives them back in lower case).
const std::vector<std::string>& CatalogueDetailsColumns(const std::string& table);

// CREATE TABLE and CREATE INDEX statements of the tables one schema addition makes (7: the
// catalogue details; 8: properties, sizes, principals, permissions, security policies and
// sensitivity classifications).
std::vector<std::string> CatalogueDetailsStatements(int addition);
// The same on a PostgreSQL DataStore: bigint and text columns, and the hidden row number that
// keeps each table's rows in the order they were written.
std::vector<std::string> CatalogueDetailsPgStatements(int addition);

// Removes the rows of the parses `parseFilter` selects ("= 7", "in (select ...)"; empty: every
// row), without statement lines in the job log. False when a statement failed (reported).
bool RemoveCatalogueDetails(AppContext& ctx, DataStoreClass& store, const Sql& parseFilter);

}  // namespace vellumark
