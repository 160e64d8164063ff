#pragma once
// The catalog views of SQL Server 2005 and later (sys.objects, sys.columns, sys.indexes,
// sys.default_constraints, sys.sequences, sys.periods ...) as relations built from a database of
// the catalogue, with the columns each version has. The query engine selects from them like
// from any table: joins, filters and ordering are its own.

#include <optional>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "ResultModel.h"

namespace vellumark::standin {

struct RelColumn {
    std::string qualifier;  // alias or table name
    OutColumn meta;
};

struct Relation {
    std::vector<RelColumn> columns;
    std::vector<std::vector<Value>> rows;
};

// The view `sys.<name>` (name in lower case) of `db` as a server of `version` shows it, its
// columns qualified by `qualifier`; nothing when the version has no such view.
std::optional<Relation> CatalogView(int version, const Database& db, const std::string& name,
                                    const std::string& qualifier);

// SQL Server 2000's system tables (sysobjects, syscolumns, systypes, syscomments,
// sysconstraints, sysusers), which later versions keep as compatibility views; nothing for
// another name.
std::optional<Relation> SystemTable(const Database& db, const std::string& name,
                                    const std::string& qualifier);

}  // namespace vellumark::standin
