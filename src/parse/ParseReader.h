#pragma once
// The parse reader: the one part of the documentation builder that talks to the DataStore. Each
// function runs the statements of one read and gives the rows as model structs; the builders
// call them object by object in the order of their work, so the statements (and, with enhanced
// logging, their log lines) come exactly where that order puts them. Lists without an ORDER BY
// come in the DataStore's order.

#include <cstdint>
#include <string>
#include <vector>

#include "datastore/DataStoreClass.h"
#include "parse/Model.h"
#include "parse/NameLookup.h"

namespace vellumark::model {

class ParseReader {
  public:
    ParseReader(DataStoreClass& dataStore, std::int32_t parseId)
        : ds_(dataStore), parseId_(parseId) {}

    // ---- the parse
    // The stored ParseDate text ("" when there is none).
    std::string ParseDate();
    // The databases of the parse's project.
    std::vector<Database> Databases();
    // The databases with their connections by server name, grouped by server.
    std::vector<ServerGroup> ServerGroups();

    // ---- the objects of a database, as named on its page and counted for the progress bar
    std::vector<ObjectName> TableNames(std::int32_t databaseId);
    std::vector<ObjectName> ViewNames(std::int32_t databaseId);
    std::vector<ObjectName> RoutineNames(std::int32_t databaseId);  // IsFunction set
    std::vector<ObjectName> TriggerNames(std::int32_t databaseId);
    std::vector<ObjectName> IndexNames(std::int32_t databaseId);
    // The catalogs without their tables (ReadCatalogTables).
    std::vector<FullTextCatalog> FullTextCatalogs(std::int32_t databaseId);

    // ---- the objects of a database with their parts
    // Tables in name order with columns, relationships, triggers, indexes with keys and (when
    // asked) the dependency rows naming them. No table reads nothing more.
    std::vector<Table> Tables(std::int32_t databaseId, bool withDependencies);
    // Views in name order with columns and (when asked) their dependency rows.
    std::vector<View> Views(std::int32_t databaseId, bool withDependencies);
    // The version id of the connection a database was read through.
    std::int64_t ConnectionVersion(std::int32_t databaseId);
    // Every dependency row of a database.
    DependencyRows Dependencies(std::int32_t databaseId);
    // Stored procedures and functions in name order, without parameters (ReadParameters).
    std::vector<Routine> Routines(std::int32_t databaseId);
    void ReadParameters(Routine& routine);
    // Triggers in name order with their table.
    std::vector<Trigger> Triggers(std::int32_t databaseId);
    // Indexes in name order with their table's name, without keys (ReadIndexKeys).
    std::vector<Index> Indexes(std::int32_t databaseId);
    void ReadIndexKeys(Index& index);
    // A catalog's tables, each with its columns.
    void ReadCatalogTables(FullTextCatalog& catalog);

    // ---- server-level objects of a server group's connection
    std::vector<Package> Packages(std::int32_t connectionId);
    // Jobs without steps and schedules (ReadJobDetails).
    std::vector<Job> Jobs(std::int32_t connectionId);
    void ReadJobDetails(Job& job);

    // ---- whole reads for the parse in memory (LoadParse): one statement per kind for all the
    // objects of a database or connection, each object's rows in the order its own read gives.
    // The parameters of every routine of a database.
    void ReadParameters(std::vector<Routine>& routines, std::int32_t databaseId);
    // The tables (with their columns) of every full-text catalog of a database.
    void ReadCatalogTables(std::vector<FullTextCatalog>& catalogs, std::int32_t databaseId);
    // The steps and schedules of every job of a connection.
    void ReadJobDetails(std::vector<Job>& jobs, std::int32_t connectionId);

    // ---- names behind ids
    // A fresh name cache: each builder resolves its links through one of its own.
    NameLookup Names() { return NameLookup(ds_, parseId_); }

  private:
    DataStoreClass& ds_;
    std::int32_t parseId_;
};

}  // namespace vellumark::model
