/*
 * Writes the site's top-level pages: the index that lists each server's databases with their
 * object counts, the search page, the changes page, the history of parses and the coverage page.
 * Each function builds its HTML body as one string and passes it to site.Frame.WritePage with a
 * file name, a title and a breadcrumb trail. Links go through site.Plan.Link or RelativeHref, so
 * they are relative to the page being written. ChangesPage and HistoryPage dereference
 * site.Parse.Changes, so a caller must call them only when it holds a value. CoveragePage first
 * builds a lookup from object names to page URLs and then resolves each undocumented item against
 * it.
 */
#include <unordered_map>

#include "changes/ChangeReport.h"
#include "core/Text.h"
#include "site/CoveragePage.h"
#include "site/SitePages.h"
#include "site/SitePaths.h"
#include "site/SiteWords.h"

namespace vellumark::site {

// `noDiagrams` is the reason shown when the site has no renderer. It is HTML-escaped here, so it
// should be plain text.
void IndexPage(SiteContext& site, const std::string& noDiagrams) {
    std::string b = "<h1>" + HtmlEscape(site.Parse.ProjectName) + "</h1>\n";
    if (!site.Parse.ParseDate.empty())
        b +=
            "<p>The catalogue as read on " + HtmlEscape(SiteDate(site.Parse.ParseDate)) + ".</p>\n";
    if (!site.Renderer)
        b += "<p class=\"note\">This site has no relationship diagrams: " + HtmlEscape(noDiagrams) +
             ".</p>\n";
    if (site.Parse.Changes)
        b += "<p class=\"changes\">" +
             site.Plan.Link("index.html", kChangesPage, site.Parse.Changes->Title) + "</p>\n";
    if (!site.Parse.Coverage.empty())
        b += "<p class=\"coverage\">" +
             site.Plan.Link("index.html", kCoveragePage, kCoverageTitle) + "</p>\n";
    // The plan's servers and site.Parse.Servers are read with the same index `i`, so both lists
    // must have the same length and order.
    if (site.Plan.Servers().empty()) b += "<p class=\"note\">The project has no databases.</p>\n";
    for (std::size_t i = 0; i < site.Plan.Servers().size(); ++i) {
        const ServerPlan& s = site.Plan.Servers()[i];
        b += "<h2>" + site.Plan.Link("index.html", s.Url, s.Title) + "</h2>\n<ul>\n";
        for (const DatabasePlan& d : s.Databases) {
            // The counts come from the parsed database itself. Routines pass their plural form
            // explicitly.
            std::size_t tables = d.Db->Tables.size(), views = d.Db->Views.size(),
                        routines = d.Db->Routines.size();
            b += "<li>" + site.Plan.Link("index.html", d.Url, d.Db->Info.DatabaseName) +
                 " <span class=\"ctx\">" + Counted(tables, "table") + ", " +
                 Counted(views, "view") + ", " +
                 Counted(routines, "procedure or function", "procedures and functions") +
                 "</span></li>\n";
        }
        b += "</ul>\n";
        const SiteServer& server = site.Parse.Servers[i];
        // Jobs and packages link to anchors on the server's page. Each link appears only when the
        // project documents that kind and the server has at least one.
        if (site.Content.Jobs && !server.Jobs.empty())
            b += "<p>" +
                 site.Plan.Link("index.html", s.Url + "#jobs",
                                Counted(server.Jobs.size(), "SQL Agent job")) +
                 "</p>\n";
        if (site.Content.Packages && !server.Packages.empty())
            b += "<p>" +
                 site.Plan.Link("index.html", s.Url + "#packages",
                                Counted(server.Packages.size(), "DTS package")) +
                 "</p>\n";
    }
    // The home page passes an empty breadcrumb trail.
    site.Frame.WritePage("index.html", site.Parse.ProjectName, {}, b);
}

void SearchPage(SiteContext& site) {
    const std::string b =
        "<h1>Search</h1>\n<form class=\"search-page\" role=\"search\" action=\"search.html\" "
        "method=\"get\"><p><input type=\"search\" name=\"q\" aria-label=\"Search for\" "
        "autocomplete=\"off\"> <button type=\"submit\">Search</button> <label><input "
        "type=\"checkbox\" name=\"source\"> also in source text</label></p></form>\n"
        "<p class=\"status\" role=\"status\" aria-live=\"polite\"></p>\n"
        "<div class=\"results\"></div>\n"
        "<noscript><p class=\"note\">Searching needs JavaScript; the index page lists every "
        "database.</p></noscript>\n";
    site.Frame.WritePage("search.html", "Search",
                         {{site.Parse.ProjectName, "index.html"}, {"Search", ""}}, b);
}

void ChangesPage(SiteContext& site) {
    const SiteChanges& changes = *site.Parse.Changes;
    changes::HtmlBodyLinks links;
    // ChangePlace gives a site-level place for an object change or one of its details. An empty
    // place is returned as it is, not turned into a relative link.
    links.Href = [&site](const changes::ObjectChange& c, const changes::Detail* d) {
        const std::string place = site.Plan.ChangePlace(c, d);
        return place.empty() ? place : RelativeHref(kChangesPage, place);
    };
    links.Date = [](const std::string& date) { return SiteDate(date); };
    const std::string body = "<p class=\"history-link\"><a href=\"" + std::string(kHistoryPage) +
                             "\">History of the parses</a></p>\n" +
                             changes::ChangesHtmlBody(changes.Set, links);
    site.Frame.WritePage(kChangesPage, changes.Title,
                         {{site.Parse.ProjectName, "index.html"}, {changes.Title, ""}}, body);
}

void HistoryPage(SiteContext& site) {
    const SiteChanges& changes = *site.Parse.Changes;
    std::string b =
        "<h1>History</h1>\n<p>The complete parses of the project, oldest first, and "
        "how many objects changed since the one before.</p>\n"
        "<div class=\"scroll\"><table><thead><tr><th>Parse</th><th>Read on</th>"
        "<th>Added</th><th>Removed</th><th>Changed</th></tr></thead><tbody>\n";
    for (const HistoryRow& row : changes.History) {
        b += "<tr><td>" + std::to_string(row.ParseID) + "</td><td>" +
             HtmlEscape(SiteDate(row.Date)) + "</td>";
        // The first parse has no earlier parse to compare with, so one cell spans the three count
        // columns.
        if (row.First)
            b += "<td colspan=\"3\" class=\"note\">the first parse</td>";
        else
            b += "<td>" + std::to_string(row.Added) + "</td><td>" + std::to_string(row.Removed) +
                 "</td><td>" + std::to_string(row.Changed) + "</td>";
        b += "</tr>\n";
    }
    b += "</tbody></table></div>\n<p>" + site.Plan.Link(kHistoryPage, kChangesPage, changes.Title) +
         "</p>\n";
    site.Frame.WritePage(kHistoryPage, "History",
                         {{site.Parse.ProjectName, "index.html"}, {"History", ""}}, b);
}

namespace {

std::string PageKey(const std::string& server, const std::string& database,
                    const std::string& schema, const std::string& name) {
    // The 0x1f separator keeps the parts apart. Without it, server "ab" with database "c" would
    // give the same key as server "a" with database "bc".
    return server + '\x1f' + database + '\x1f' + schema + '\x1f' + name;
}

// The page of every table, view and routine, by server, database, schema and name (the first
// of a name wins, as tables come before views and routines).
std::unordered_map<std::string, std::string> ObjectPages(const SitePlan& plan) {
    std::unordered_map<std::string, std::string> pages;
    for (const ServerPlan& s : plan.Servers())
        for (const DatabasePlan& p : s.Databases) {
            const std::string& db = p.Db->Info.DatabaseName;
            // emplace never replaces an existing key, so the order of these loops decides which
            // page wins. at() throws std::out_of_range when an object has no entry in the plan.
            for (const model::Table& t : p.Db->Tables)
                pages.emplace(PageKey(p.ServerTitle, db, t.TableOwner, t.TableName),
                              p.Tables.at(t.TableID).Url);
            for (const model::View& v : p.Db->Views)
                pages.emplace(PageKey(p.ServerTitle, db, v.ViewOwner, v.ViewName),
                              p.Views.at(v.ViewID).Url);
            for (const model::Routine& r : p.Db->Routines)
                pages.emplace(PageKey(p.ServerTitle, db, r.Owner, r.Name),
                              p.Routines.at(r.RoutineID).Url);
        }
    return pages;
}

}  // namespace

void CoveragePage(SiteContext& site) {
    const std::unordered_map<std::string, std::string> pages = ObjectPages(site.Plan);
    site.Frame.WritePage(
        kCoveragePage, kCoverageTitle,
        {{site.Parse.ProjectName, "index.html"}, {kCoverageTitle, ""}},
        CoverageBody(site.Parse.Coverage,
                     [&pages](const model::DatabaseCoverage& d, const model::UndocumentedItem& u) {
                         // Coverage items are matched by the server title, database, schema and
                         // name. An item with no page gets an empty string.
                         auto found = pages.find(PageKey(d.Server, d.Database, u.Schema, u.Name));
                         return found == pages.end() ? std::string() : found->second;
                     }));
}

}  // namespace vellumark::site
