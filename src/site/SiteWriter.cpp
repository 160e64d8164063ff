/*
 * Writes the whole site for one parse. It builds the plan, page frame and search index, and
 * gathers them into one SiteContext that every page writer shares. The order is: assets, then the
 * top-level pages, then each server's pages in turn. The search index is written only after every
 * page, because pages add their entries to it as they are written. The summary returned is the
 * frame's, with the search file sizes added.
 */
#include "site/SiteWriter.h"

#include <algorithm>

#include "site/NavTree.h"
#include "site/SecurityPages.h"
#include "site/SiteAssets.h"
#include "site/SiteContext.h"
#include "site/SitePages.h"

namespace vellumark::site {

namespace {

// A database's pages: the database, its schemas, then its objects kind by kind.
void DatabasePages(SiteContext& site, const DatabasePlan& p,
                   const std::function<void(const std::string&)>& onItem) {
    // Pages are written in this order: the database page, its security pages and schema pages,
    // then objects kind by kind. onItem hears only table, view, routine and trigger titles. The
    // .at lookups throw if the plan has no entry for an object id in the database, so the plan
    // must come from the same parse.
    DatabasePage(site, p);
    SecurityPages(site, p);
    for (const auto& [name, schema] : p.Schemas) SchemaPage(site, p, schema);
    for (const model::Table& t : p.Db->Tables) {
        if (onItem) onItem(p.Tables.at(t.TableID).Title);
        TablePage(site, p, t);
    }
    for (const model::View& v : p.Db->Views) {
        if (onItem) onItem(p.Views.at(v.ViewID).Title);
        ViewPage(site, p, v);
    }
    for (const model::Routine& r : p.Db->Routines) {
        if (onItem) onItem(p.Routines.at(r.RoutineID).Title);
        RoutinePage(site, p, r);
    }
    for (const model::Trigger& t : p.Db->Triggers) {
        if (onItem) onItem(p.Triggers.at(t.TriggerID).Title);
        TriggerPage(site, p, t);
    }
    for (const model::FullTextCatalog& c : p.Db->Catalogs) CatalogPage(site, p, c);
    for (const auto& [r, url] : p.Others) OtherObjectPage(site, p, *r, url);
}

// A server's pages: the server, its databases', its jobs and its packages.
void ServerPages(SiteContext& site, std::size_t index,
                 const std::function<void(const std::string&)>& onItem) {
    // The plan's servers and the parse's servers are indexed in parallel, as are JobUrls with Jobs
    // and PackageUrls with Packages, so each pair must have the same order and length.
    const ServerPlan& s = site.Plan.Servers()[index];
    const SiteServer& server = site.Parse.Servers[index];
    ServerPage(site, index);
    for (const DatabasePlan& p : s.Databases) DatabasePages(site, p, onItem);
    for (std::size_t j = 0; j < server.Jobs.size(); ++j)
        JobPage(site, s.Url, s.Title, s.JobUrls[j], server.Jobs[j]);
    for (std::size_t j = 0; j < server.Packages.size(); ++j)
        PackagePage(site, s.Url, s.Title, s.PackageUrls[j], server.Packages[j]);
}

}  // namespace

SiteSummary WriteSite(const SiteParse& parse, const SiteContent& content,
                      const SiteSettings& settings, const std::string& folder,
                      DiagramRenderer* renderer,
                      const std::function<void(const std::string&)>& onItem) {
    // drawing is null both when no renderer is given and when the renderer is unavailable.
    // noDiagrams then holds the renderer's own Problem() text, or a fixed text when there is no
    // renderer at all, and is empty when diagrams can be drawn.
    DiagramRenderer* drawing = renderer && renderer->Available() ? renderer : nullptr;
    const std::string noDiagrams = drawing    ? ""
                                   : renderer ? renderer->Problem()
                                              : "diagrams were not asked for";
    const SitePlan plan(parse, content);
    PageFrame frame(parse, settings, plan, folder);
    SearchIndex search;
    SiteContext site{parse, content, settings, plan, frame, search, drawing};

    // The changes stylesheet is appended only when the parse has changes, the same condition that
    // writes the changes and history pages below.
    frame.WriteFile("assets/style.css",
                    parse.Changes ? std::string(StyleSheet()) + std::string(ChangesStyle())
                                  : std::string(StyleSheet()));
    frame.WriteFile("assets/site.js", std::string(SiteScript()));
    frame.WriteFile("assets/nav-tree.js", NavTreeScript(plan));
    IndexPage(site, noDiagrams);
    SearchPage(site);
    CoveragePage(site);
    if (parse.Changes) {
        ChangesPage(site);
        HistoryPage(site);
    }
    for (std::size_t i = 0; i < plan.Servers().size(); ++i) ServerPages(site, i, onItem);

    // Index files are written only after all pages have fed the search index. The loop also totals
    // their size and tracks the largest single file.
    std::uintmax_t indexBytes = 0, largestShard = 0;
    for (const auto& [name, text] : search.IndexFiles()) {
        frame.WriteFile("assets/" + name, text);
        indexBytes += text.size();
        largestShard = std::max<std::uintmax_t>(largestShard, text.size());
    }
    const std::string source = search.SourceScript();
    frame.WriteFile("assets/search-source.js", source);
    // The frame counts pages and diagrams, and the search figures are set on its summary
    // afterwards.
    SiteSummary summary = frame.Summary();
    summary.SearchIndexBytes = indexBytes;
    summary.SearchLargestFileBytes = largestShard;
    summary.SearchSourceBytes = source.size();
    return summary;
}

}  // namespace vellumark::site
