/*
 * Writes a database's page and each of its schemas' pages from the plans. DatabasePage first
 * registers the page and the database in the site search. It then builds the schema counts table,
 * the catalog details, the size section and, when enabled, the full-text catalogs, and hands the
 * body and a breadcrumb trail to site.Frame. SchemaPage lists the members of each non-empty
 * section, linked to their pages, followed by the schema diagram. Every link passes the current
 * page's url to site.Plan.Link.
 */
#include <utility>

#include "core/Text.h"
#include "site/DetailSections.h"
#include "site/SecurityPages.h"
#include "site/SiteDiagrams.h"
#include "site/SitePages.h"
#include "site/SitePaths.h"
#include "site/SiteSections.h"

namespace vellumark::site {

namespace {

// What the catalog views add to a database's page: its collation, the lists of the objects only
// they show, the database's extended properties and the views that could not be read.
std::string DatabaseDetails(const SiteContext& site, const DatabasePlan& p) {
    const model::CatalogueDetails& details = p.Db->Details;
    // Nothing is added when the catalog details were not read.
    if (!details.Present) return "";
    const std::string& url = p.Url;
    std::string b;
    // Each DATABASE record with a Definition adds its own collation list.
    for (const model::DetailRecord* r : details.ObjectsOfType("DATABASE"))
        if (!r->Get("Definition").empty())
            b += "<dl class=\"props\"><dt>Collation</dt><dd>" + HtmlEscape(r->Get("Definition")) +
                 "</dd></dl>\n";
    // The order of this table sets the order of the headings. Each type has to equal the record's
    // ObjectType exactly.
    static const std::pair<const char*, const char*> kinds[] = {
        {"SEQUENCE", "Sequences"},
        {"SYNONYM", "Synonyms"},
        {"ALIAS TYPE", "Alias types"},
        {"TABLE TYPE", "Table types"},
        {"XML SCHEMA COLLECTION", "XML schema collections"},
        {"PARTITION FUNCTION", "Partition functions"},
        {"PARTITION SCHEME", "Partition schemes"},
        {"FILEGROUP", "Filegroups"},
        {"DDL TRIGGER", "Database triggers"}};
    for (const auto& [type, title] : kinds) {
        std::string items;
        // Others is scanned once per kind, so each list keeps Others' order and kinds with no
        // objects write no heading.
        for (const auto& [r, otherUrl] : p.Others) {
            if (r->Get("ObjectType") != type) continue;
            const std::string& schema = r->Get("SchemaName");
            items += "<li>" + site.Plan.Link(url, otherUrl,
                                             schema.empty() ? r->Get("ObjectName")
                                                            : schema + "." + r->Get("ObjectName"));
            if (r->Get("ObjectType") == "SYNONYM")
                items += " \xE2\x86\x92 " + HtmlEscape(r->Get("Definition"));
            items += "</li>\n";
        }
        if (items.empty()) continue;
        b += "<h2 id=\"" + AnchorId("k-", type) + "\">" + title +
             "</h2>\n<ul class=\"objects\">\n" + items + "</ul>\n";
    }
    // An empty schema and object, with parts excluded, select the database's own extended
    // properties.
    b += PropertiesBlock(site, details, "", "", false);
    if (!details.Warnings.empty()) {
        b += "<h2 id=\"warnings\">Not read</h2>\n<ul>\n";
        for (const std::string& w : details.Warnings) b += "<li>" + HtmlEscape(w) + "</li>\n";
        b += "</ul>\n";
    }
    return b;
}

}  // namespace

void DatabasePage(SiteContext& site, const DatabasePlan& p) {
    const std::string& url = p.Url;
    const model::Database& info = p.Db->Info;
    // The page is registered first, and the number it returns ties the database's search entry to
    // it.
    const int page = site.Search.AddPage(url, info.DatabaseName, "on " + p.ServerTitle);
    site.Search.Add(SearchKind::Database, info.DatabaseName, page, "", info.DatabaseDescription);
    std::string b =
        "<h1><span class=\"kind\">Database</span>" + HtmlEscape(info.DatabaseName) + "</h1>\n";
    b += Description(info.DatabaseDescription);
    b += "<p>On server " + site.Plan.Link(url, p.ServerUrl, p.ServerTitle) + ".</p>\n";
    b += "<h2 id=\"schemas\">Schemas</h2>\n";
    if (p.Schemas.empty())
        b += "<p class=\"note\">No objects were documented.</p>\n";
    else {
        b += "<div class=\"scroll\"><table><thead><tr><th>Schema</th>";
        // One heading per section, in the same order as the count cells below.
        for (int s = 0; s < kSectionCount; ++s)
            b += std::string("<th>") + kSectionTitle[s] + "</th>";
        b += "</tr></thead><tbody>\n";
        for (const auto& [name, schema] : p.Schemas) {
            b += "<tr><td>" + site.Plan.Link(url, schema.Url, SchemaLabel(name)) + "</td>";
            for (int s = 0; s < kSectionCount; ++s) {
                const std::size_t n = schema.Members[s].size();
                // A nonzero count links to that section's anchor on the schema page. Zero stays
                // plain text, because SchemaPage writes no heading for an empty section.
                b += "<td>" +
                     (n ? site.Plan.Link(url, schema.Url + "#" + kSectionAnchor[s],
                                         std::to_string(n))
                        : std::string("0")) +
                     "</td>";
            }
            b += "</tr>\n";
        }
        b += "</tbody></table></div>\n";
    }
    b += DatabaseDetails(site, p);
    b += DatabaseSizeSection(site, p);
    if (site.Content.FullText) {
        b += "<h2 id=\"fulltext\">Full-text catalogs</h2>\n";
        if (p.Db->Catalogs.empty())
            b += "<p class=\"note\">None.</p>\n";
        else {
            b += "<ul>\n";
            for (const model::FullTextCatalog& c : p.Db->Catalogs)
                b += "<li>" + site.Plan.Link(url, p.Catalogs.at(c.CatalogID).Url, c.Name) +
                     "</li>\n";
            b += "</ul>\n";
        }
    }
    // The last breadcrumb has an empty url because it is the current page.
    site.Frame.WritePage(url, info.DatabaseName,
                         {{site.Parse.ProjectName, "index.html"},
                          {p.ServerTitle, p.ServerUrl},
                          {info.DatabaseName, ""}},
                         b);
}

void SchemaPage(SiteContext& site, const DatabasePlan& p, const SchemaPlan& schema) {
    const std::string& url = schema.Url;
    // The search subtitle carries the database and server names along with the schema.
    const int page = site.Search.AddPage(url, SchemaLabel(schema.Name),
                                         p.Db->Info.DatabaseName + " on " + p.ServerTitle);
    site.Search.Add(SearchKind::Schema, SchemaLabel(schema.Name), page, "", "");
    std::string b = "<h1><span class=\"kind\">Schema</span>" +
                    HtmlEscape(SchemaLabel(schema.Name)) + "</h1>\n<p>In database " +
                    site.Plan.Link(url, p.Url, p.Db->Info.DatabaseName) + ".</p>\n";
    for (int s = 0; s < kSectionCount; ++s) {
        const auto& members = schema.Members[s];
        if (members.empty()) continue;
        b += std::string("<h2 id=\"") + kSectionAnchor[s] + "\">" + kSectionTitle[s] + " (" +
             std::to_string(members.size()) + ")</h2>\n<ul class=\"objects\">\n";
        for (std::int64_t id : members) {
            const Address* a = nullptr;
            // The section picks the lookup map. Procedures and functions share Routines, and any
            // other section reads Triggers. at throws for a missing id.
            switch (s) {
                case kTables:
                    a = &p.Tables.at(id);
                    break;
                case kViews:
                    a = &p.Views.at(id);
                    break;
                case kProcedures:
                case kFunctions:
                    a = &p.Routines.at(id);
                    break;
                default:
                    a = &p.Triggers.at(id);
                    break;
            }
            b += "<li>" + site.Plan.Link(url, a->Url, a->Name);
            // Only tables get a row-count note, found through TableByID by owner and name.
            if (s == kTables) {
                const model::Table& t = *p.TableByID.at(id);
                b += TableRowsNote(p, t.TableOwner, t.TableName);
            }
            b += "</li>\n";
        }
        b += "</ul>\n";
    }
    b += SchemaDiagram(site, p, schema);
    site.Frame.WritePage(url, SchemaLabel(schema.Name),
                         {{site.Parse.ProjectName, "index.html"},
                          {p.ServerTitle, p.ServerUrl},
                          {p.Db->Info.DatabaseName, p.Url},
                          {SchemaLabel(schema.Name), ""}},
                         b);
}

}  // namespace vellumark::site
