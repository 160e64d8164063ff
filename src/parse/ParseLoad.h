#pragma once
// A whole parse in memory: every object of every database with all its parts, and the jobs and
// packages of every server group, read through the parse reader. For the outputs that look at a
// parse as a whole (comparing two parses, the exports, the modern site) rather than page by page;
// the order of the statements it runs is its own.

#include <cstdint>
#include <string>
#include <vector>

#include "datastore/DataStoreClass.h"
#include "datastore/OverlayTexts.h"
#include "parse/CatalogueDetails.h"
#include "parse/DependencyKind.h"
#include "parse/Model.h"
#include "parse/Wording.h"

namespace vellumark::model {

// One end of a dependency by name: for a column, Owner and Name are those of its table or view
// and Column the column's name; for a trigger, Table is the trigger's table. An id that matches
// no object of the database gives Kind Unknown (or the kind with empty names).
struct ObjectPath {
    ObjectKind Kind = ObjectKind::Unknown;
    std::string Owner, Name, Column, Table;
};

// A dependency row by names: User depends on Used.
struct DependencyLink {
    ObjectPath User, Used;
};

// One database of the parse with everything read for it.
struct DatabaseParse {
    Database Info;
    std::vector<Table> Tables;                      // name order, every part (dependents too)
    std::vector<View> Views;                        // name order, columns and dependency rows
    std::vector<Routine> Routines;                  // name order, with parameters
    std::vector<Trigger> Triggers;                  // name order, with their source and table
    std::vector<FullTextCatalog> FullTextCatalogs;  // stored order, with tables and columns
    std::vector<Dependency> DependencyRows;         // every row, stored order
    std::vector<DependencyLink> Dependencies;       // the same rows by name, same order
    CatalogueDetails Details;                       // what the catalog views added
};

// A server group: its databases and the server-level objects of its connection.
struct ServerParse {
    std::string DatabaseServer;
    std::int32_t ConnectionID = 0;
    std::vector<DatabaseParse> Databases;
    std::vector<Job> Jobs;  // stored order, with steps and schedules
    std::vector<Package> Packages;
};

struct Parse {
    std::int32_t ParseID = 0;
    std::int64_t ProjectID = 0;
    std::string ProjectName;
    std::string ParseDate;             // as the DataStore gives it ("30/11/2026 16:45:00")
    std::string ParseDateIso;          // the same, "2026-11-30 16:45:00" ("" when unreadable)
    std::vector<ServerParse> Servers;  // by server name
    // The project's overlay folder as it was when the parse was extracted (none when the project
    // had no overlay folder then).
    std::vector<OverlayText> OverlayTexts;
    // The extended properties shown as descriptions (the project's DescriptionProperties).
    std::vector<std::string> DescriptionProperties;
};

// Reads a parse whole, each kind of object and part with one statement per database (or per
// server's connection), so the time grows with the rows and not with the objects, with the
// catalogue details of each database. When the project's DescriptionProperties name other
// extended properties than MS_Description, the descriptions are those (first name first) for
// every database the details stage ran for. Throws std::runtime_error when the parse does not
// exist.
Parse LoadParse(DataStoreClass& dataStore, std::int32_t parseId);

}  // namespace vellumark::model
