#pragma once
// The part of the catalogue details stage that tells who may do what and how big things are:
// the server's and database's properties, the files' and tables' sizes, the database
// principals and role memberships, the permissions, the row-level security policies and the
// sensitivity classifications, written to their x_ tables from the rows the stage read.

#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "extract/ExtractionSession.h"
#include "extract/ServerRows.h"

namespace vellumark {

// The names the stage read from the catalog views, by id.
struct CatalogueNames {
    struct Object {
        std::string schema, name, type;
    };
    std::map<long long, Object> objects;  // user objects only
    std::unordered_map<long long, std::string> schemas;
    std::map<std::pair<long long, long long>, std::string> columns;  // (object, column id)
    std::unordered_map<long long, std::pair<std::string, std::string>> types;  // user types
    // The described t_Tables row of a table; 0 when there is none.
    std::function<long long(const std::string& schema, const std::string& table)> tableId;
};

// Writes the rows of the answers keyed "server", "database", "files", "partitionstats",
// "principals", "rolemembers", "permissions", "policies", "predicates" and "classifications"
// (those that were read).
void WriteSecurityDetails(ExtractionSession& s, const std::map<std::string, ServerRows>& rows,
                          const CatalogueNames& names);

}  // namespace vellumark
