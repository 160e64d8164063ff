#pragma once
// The bodies of the index and full-text catalog pages, pure functions of the model: the builder
// reads an index's keys (or a catalog's tables) and hands the object here. Catalogue text is
// HTML-escaped here.

#include <string>

#include "docbuilder/render/ObjectPages.h"
#include "parse/Model.h"

namespace vellumark::render {

// The key columns of an index as links to their anchors on the table page, separated by
// ",<br>"; empty for an index without keys.
std::string IndexKeyLinks(std::int64_t databaseId, const model::Index& index);

// An index page: one row with the table it is on, its description and its key columns.
std::string IndexPageBody(const PageContext& page, const model::Index& index);

// A full-text catalog page: per table it indexes the table (linked), the key index and the
// columns (linked to their anchors); a sentence instead when it indexes no table.
std::string FullTextCatalogPageBody(const PageContext& page, const model::FullTextCatalog& catalog);

}  // namespace vellumark::render
