#pragma once
// Reads what a catalogue file says about a database's principals, permissions, row-level
// security, sensitivity classifications, options and files, beside the built-in principals
// every database has.

#include <functional>
#include <nlohmann/json_fwd.hpp>

#include "Catalogue.h"

namespace vellumark::standin {

// Fills db.principals (the built-in ones, then the file's), permissions, security policies
// (object ids from `nextObjectId`), classifications, options and files. Throws CatalogueError
// for a reference to a principal, table or column the database does not have.
void LoadSecurityAndStorage(const nlohmann::json& j, Database& db,
                            const std::function<int()>& nextObjectId);

// The sid SQL Server would keep for a login (as bytes in a string): sa's is 0x01, others are
// derived from the name.
std::string LoginSid(const std::string& login);

}  // namespace vellumark::standin
