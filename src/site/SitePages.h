#pragma once
// The pages of the modern site, in four groups, each a file: the home pages (index, search,
// changes), a server's pages (the server, its jobs and packages), a database's pages (the
// database and its schemas) and the object pages (table, view, routine, trigger, full-text
// catalog) with the pages of the objects only the catalog views show. Each writes one page through
// the frame and adds what it shows to the search index.

#include <cstddef>
#include <string>

#include "site/SiteContext.h"

namespace vellumark::site {

// ---- HomePages.cpp
// `noDiagrams`: why the site has no diagrams (shown when the context has no renderer).
void IndexPage(SiteContext& site, const std::string& noDiagrams);
void SearchPage(SiteContext& site);
// Only when the parse has changes.
void ChangesPage(SiteContext& site);
// The project's complete parses, each with how many objects changed since the one before.
void HistoryPage(SiteContext& site);
// The share of documented objects, per database and schema.
void CoveragePage(SiteContext& site);

// ---- ServerPages.cpp
// The server `index` of the parse (and of the plan).
void ServerPage(SiteContext& site, std::size_t index);
void JobPage(SiteContext& site, const std::string& serverUrl, const std::string& serverName,
             const std::string& url, const model::Job& job);
void PackagePage(SiteContext& site, const std::string& serverUrl, const std::string& serverName,
                 const std::string& url, const model::Package& package);

// ---- DatabasePages.cpp
void DatabasePage(SiteContext& site, const DatabasePlan& p);
void SchemaPage(SiteContext& site, const DatabasePlan& p, const SchemaPlan& schema);

// ---- ObjectPages.cpp
void TablePage(SiteContext& site, const DatabasePlan& p, const model::Table& t);
void ViewPage(SiteContext& site, const DatabasePlan& p, const model::View& v);
void RoutinePage(SiteContext& site, const DatabasePlan& p, const model::Routine& r);
void TriggerPage(SiteContext& site, const DatabasePlan& p, const model::Trigger& t);
void CatalogPage(SiteContext& site, const DatabasePlan& p, const model::FullTextCatalog& c);

// ---- OtherObjectPages.cpp
// A sequence, synonym, type, partition function or scheme ... at `url` (its page in the plan).
void OtherObjectPage(SiteContext& site, const DatabasePlan& p, const model::DetailRecord& r,
                     const std::string& url);

}  // namespace vellumark::site
