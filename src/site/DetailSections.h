#pragma once
// What the catalog views add to the modern site's object pages: a column's default, formula and
// settings, an index's type and storage, a table's storage facts (temporal, memory optimized,
// partitioned), its constraints, and the extended properties not shown as descriptions.

#include <string>

#include "site/SiteContext.h"

namespace vellumark::site {

// The declared type of a column where the catalog views gave it (decimal(10,2),
// nvarchar(max)); "" when they did not.
std::string DeclaredType(const model::DetailRecord* column);

// A column's default, computed formula, identity, collation (when not the database's) and
// settings, as the cell of its row.
std::string ColumnDetailsText(const DatabasePlan& p, const model::DetailRecord& column);

// An index's type, included columns, filter, data space, buckets, fill factor and compression.
std::string IndexDetailsText(const model::DetailRecord& index);

// The "Storage" section of a table; "" without its row.
std::string TableFactsBlock(const SiteContext& site, const DatabasePlan& p, const std::string& from,
                            const model::DetailRecord* table);

// The "Constraints" section of a table or table type (`kind`: "table", "table type").
std::string ConstraintsBlock(const model::CatalogueDetails& d, const std::string& kind,
                             const std::string& schema, const std::string& table);

// The "Extended properties" section: the properties of an object (and, `withParts`, of its
// columns, parameters, indexes ...) whose names the project does not show as descriptions; ""
// when there are none. An empty `object` and `schema`: the database's own.
std::string PropertiesBlock(const SiteContext& site, const model::CatalogueDetails& d,
                            const std::string& schema, const std::string& object, bool withParts);

}  // namespace vellumark::site
