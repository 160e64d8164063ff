#pragma once
// The views that tell who may do what in a database and how big it is:
// sys.database_principals, sys.database_role_members, sys.database_permissions,
// sys.security_policies and sys.security_predicates (2016 on), sys.sensitivity_classifications
// (2019 on), sys.database_files and sys.dm_db_partition_stats, built from the catalogue when a
// statement reads them.

#include <optional>
#include <string>

#include "CatalogViews.h"

namespace vellumark::standin {

// The view `sys.<name>` (lower case) of `db` as a server of `version` shows it; nothing when the
// name is none of these or the version has no such view.
std::optional<Relation> SecurityView(int version, const Database& db, const std::string& name,
                                     const std::string& qualifier);

// The login whose sid this is, across the server's databases (SUSER_SNAME(sid)); nothing when
// none has it.
std::optional<std::string> LoginOfSid(const Server& server, const std::string& sid);

}  // namespace vellumark::standin
