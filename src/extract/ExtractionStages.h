#pragma once
// The stages of one database's extraction, in the order ExtractData runs them. Each is a free
// function over the call's session; the conditions that switch a stage on are ExtractData's.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "extract/ExtractionSession.h"

namespace vellumark {

// Stage 1: the database's own MS_Description, kept on its t_Databases row.
void ExtractDatabaseDescription(ExtractionSession& s);
// Stage 2: the database's schemas with their extended property values.
void ExtractSchemas(ExtractionSession& s);
// Stages 3 and 4: one walk over sp_tables, tables first then views per row, and the walk's
// contribution to the progress maximum.
void ExtractTablesAndViews(ExtractionSession& s);

// A stored table as the index and trigger handling need it.
struct StoredTable {
    int TableID = 0;
    std::string TableName;
    std::string TableOwner;
    // Column name -> ColumnID of the table's stored columns (exact names).
    std::unordered_map<std::string, int> Columns;
};

// The handling of one sp_tables row as a table, and as a view.
void ExtractTable(ExtractionSession& s, const std::string& tableName, const std::string& owner);
void ExtractView(ExtractionSession& s, const std::string& viewName, const std::string& owner);
void ExtractTableIndexes(ExtractionSession& s, const StoredTable& table);
// The triggers of an sp_helptrigger answer with the owner their text is asked under (the
// trigger_schema on 2005-class servers) and their event flags.
struct TriggerToRead {
    std::string name;
    std::string owner;
    long long isUpdate = 0, isDelete = 0, isInsert = 0;
};
std::vector<TriggerToRead> TriggersToRead(const ServerRows& triggers);
void ExtractTableTriggers(ExtractionSession& s, const StoredTable& table);

// Stage 5: foreign keys between the stored tables.
void ExtractTableRelationships(ExtractionSession& s);
// Stage 6: stored procedures and functions with their parameters.
void ExtractStoredProcedures(ExtractionSession& s);
// Stage 7: full-text catalogs and their links to stored tables and columns.
void ExtractFullTextCatalogs(ExtractionSession& s);

// Stages 8 to 12: the announcement, then the dependencies of stored procedures, tables, views
// and triggers.
void AnnounceDependencies(ExtractionSession& s);
void ExtractProcedureDependencies(ExtractionSession& s);
void ExtractTableDependencies(ExtractionSession& s);
void ExtractViewDependencies(ExtractionSession& s);
void ExtractTriggerDependencies(ExtractionSession& s);

// After the described stages: what the catalog views of SQL Server 2005 and later add (column,
// constraint, index and table details, other objects, every extended property), or what SQL
// Server 2000's system tables hold of it, kept in the x_ tables without a log line.
// Uses the answers read ahead by StartCatalogueDetails when the session has them.
void ExtractCatalogueDetails(ExtractionSession& s);

// Starts reading what ExtractCatalogueDetails needs of `db` from the server on a connection of
// its own (opened by `open`, sent within `limits`; principals and permissions when `security`),
// while the described stages run on theirs;
// the trace hears of it when the stage takes the answers. When that connection cannot be
// opened or is lost, the stage asks on the extraction's connection as it would have.
std::shared_ptr<CatalogueDetailsAhead> StartCatalogueDetails(
    std::function<bool(ServerConnection&)> open, BatchLimits limits, const std::string& db,
    bool security, const std::string& connectionString);

}  // namespace vellumark
