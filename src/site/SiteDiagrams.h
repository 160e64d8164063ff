#pragma once
// The relationship diagrams of the modern site's pages: a table with its neighbours by foreign
// key, and the tables of a schema. Each is "" when the site has no diagrams or nothing to draw.

#include <string>

#include "site/SiteContext.h"

namespace vellumark::site {

// The table and its direct neighbours by foreign key, key columns shown; those over the
// neighbour limit are counted in the caption.
std::string TableDiagram(SiteContext& site, const DatabasePlan& p, const model::Table& t,
                         const std::string& url);

// The tables of a schema and their foreign keys; a note in its place over the schema limit.
std::string SchemaDiagram(SiteContext& site, const DatabasePlan& p, const SchemaPlan& schema);

}  // namespace vellumark::site
