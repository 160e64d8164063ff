/*
 * Renders the HTML page of each table, view, routine, trigger and full-text catalog in a database
 * and registers them for search. Each page takes its Address from the DatabasePlan maps, gets a
 * page number from ObjectPageStart (or from Search.AddPage for catalogs), and hands that number to
 * every Search.Add for its rows, so search hits can point at anchors on that page. Sections are
 * appended to one string in a fixed order, and the finished body goes to site.Frame.WritePage with
 * breadcrumbs from the plan. The Content switches in SiteContext drop whole sections or columns.
 * Catalogue details, when present, add columns and blocks.
 */
#include <algorithm>

#include "core/Text.h"
#include "site/DetailSections.h"
#include "site/SecurityPages.h"
#include "site/SiteDiagrams.h"
#include "site/SitePages.h"
#include "site/SitePaths.h"
#include "site/SiteSections.h"

namespace vellumark::site {

namespace {

// A shown length: the stored text when it is a number above 0.
bool LengthShown(const std::string& length) {
    // All digits and at least one non-zero digit: "50" and "0050" are shown, "0", "" and "max" are
    // not.
    return !length.empty() && std::all_of(length.begin(), length.end(), ::isdigit) &&
           length.find_first_not_of('0') != std::string::npos;
}

// "varchar" with "50" gives "varchar(50)"; with "0" or "max" only "varchar".
std::string TypeText(const std::string& type, const std::string& length) {
    return LengthShown(length) ? type + "(" + length + ")" : type;
}

// The other ends of a column's foreign keys, one line each, behind `arrow`.
std::string RelationshipLinks(const SiteContext& site, const DatabasePlan& p,
                              const std::string& url,
                              const std::vector<model::Relationship>& relationships,
                              const char* arrow) {
    std::string html;
    for (const model::Relationship& r : relationships) {
        // A referenced or referencing column with no page gives no line at all.
        const std::string target = p.ColumnUrl(r.Other.ID);
        if (target.empty()) continue;
        // The foreign key's name, when known, follows the link as a badge.
        html += std::string("<div>") + arrow + " " +
                site.Plan.Link(url, target, p.ColumnLabel(r.Other.ID)) +
                (r.ForeignKeyName.empty()
                     ? ""
                     : " <span class=\"badge\">" + HtmlEscape(r.ForeignKeyName) + "</span>") +
                "</div>";
    }
    return html;
}

// Columns named by a full-text index, each linked to its row on its table's page.
std::string FullTextColumns(const SiteContext& site, const DatabasePlan& p, const std::string& url,
                            const std::vector<model::ObjectName>& columns) {
    std::string html;
    bool first = true;
    for (const model::ObjectName& c : columns) {
        if (!first) html += ", ";
        first = false;
        const std::string target = p.ColumnUrl(c.ID);
        // A column without a page stays plain, escaped text so the list still names every column.
        html += target.empty() ? HtmlEscape(c.Name) : site.Plan.Link(url, target, c.Name);
    }
    return html;
}

std::string TableColumns(SiteContext& site, const DatabasePlan& p, const model::Table& t,
                         const std::string& url, int page) {
    // The optional header cells are added under the same conditions (details.Present,
    // Content.Descriptions) as the row cells below; change one only with the other or the columns
    // shift.
    std::string b =
        "<h2 id=\"columns\">Columns</h2>\n<div class=\"scroll\"><table><thead><tr><th>Name</th>"
        "<th>Type</th><th>Null</th><th>Key</th><th>Foreign keys</th>";
    const model::CatalogueDetails& details = p.Db->Details;
    if (details.Present) b += "<th>Default, formula, settings</th>";
    if (site.Content.Descriptions) b += "<th>Description</th>";
    b += "</tr></thead><tbody>\n";
    for (const model::Column& c : t.Columns) {
        const std::string anchor = AnchorId("c-", c.ColumnName);
        // Every column is searchable at its row anchor; its description goes into the index only
        // when descriptions are shown.
        site.Search.Add(SearchKind::Column, c.ColumnName, page, anchor,
                        site.Content.Descriptions ? c.ColumnDescription : "");
        // With no catalogue details no lookup is made and cd stays null.
        const model::DetailRecord* cd =
            details.Present ? details.Column("table", t.TableOwner, t.TableName, c.ColumnName)
                            : nullptr;
        const std::string declared = DeclaredType(cd);
        // The declared type from the details wins; only when it is empty is the type built from
        // the stored name and length.
        b += "<tr id=\"" + anchor + "\"><td><a href=\"#" + anchor + "\">" +
             HtmlEscape(c.ColumnName) + "</a>" +
             ClassificationBadge(p, t.TableOwner, t.TableName, c.ColumnName) + "</td><td>" +
             HtmlEscape(declared.empty() ? TypeText(c.TypeName, c.Length) : declared) +
             "</td><td>" + (c.IsNullable ? "yes" : "no") + "</td><td>";
        // Only a positive sequence is shown: the second column of a composite key reads "PK 2", a
        // single-column key just "PK".
        if (c.IsPrimaryKey)
            b += "<span class=\"badge\">PK" +
                 (c.PrimaryKeySequence > 0 ? " " + std::to_string(c.PrimaryKeySequence) : "") +
                 "</span>";
        if (c.IsIdentity) b += "<span class=\"badge\">identity</span>";
        b += "</td><td>";
        // References go first, then referencing columns, each with its own marker string.
        b += RelationshipLinks(site, p, url, c.References, "\xE2\x86\x92");
        b += RelationshipLinks(site, p, url, c.ReferencedBy, "\xE2\x86\x90");
        b += "</td>";
        if (details.Present)
            b += "<td>" + (cd ? ColumnDetailsText(p, *cd) : std::string()) + "</td>";
        if (site.Content.Descriptions)
            b += "<td class=\"desc\">" + HtmlEscape(c.ColumnDescription) +
                 OverlayMark(site, p, t.TableOwner, t.TableName, "column", c.ColumnName) + "</td>";
        b += "</tr>\n";
    }
    b += "</tbody></table></div>\n";
    return b;
}

std::string TableIndexes(SiteContext& site, const DatabasePlan& p, const model::Table& t,
                         const std::string& url, int page) {
    // Switched off, the section vanishes entirely; switched on with no indexes, it shows "None."
    // under its heading.
    if (!site.Content.Indexes) return "";
    std::string b = "<h2 id=\"indexes\">Indexes</h2>\n";
    if (t.Indexes.empty()) return b + "<p class=\"note\">None.</p>\n";
    const model::CatalogueDetails& details = p.Db->Details;
    b += "<div class=\"scroll\"><table><thead><tr><th>Name</th><th>Keys, in key "
         "order</th><th>Description</th>";
    if (details.Present) b += "<th>Type, included columns, filter, storage</th>";
    b += "</tr></thead><tbody>\n";
    for (const model::Index& index : t.Indexes) {
        const std::string anchor = AnchorId("i-", index.IndexName);
        // Unlike columns, the index description is indexed for search whatever
        // Content.Descriptions says.
        site.Search.Add(SearchKind::Index, index.IndexName, page, anchor, index.IndexDescription);
        b += "<tr id=\"" + anchor + "\"><td>" + HtmlEscape(index.IndexName) + "</td><td>";
        bool first = true;
        for (const model::IndexKey& k : index.Keys) {
            if (!first) b += ", ";
            first = false;
            // Key columns are linked to their rows when they have a page; a descending key gets a
            // DESC badge.
            const std::string target = p.ColumnUrl(k.ColumnID);
            b += target.empty() ? HtmlEscape(k.ColumnName)
                                : site.Plan.Link(url, target, k.ColumnName);
            if (k.Descending) b += " <span class=\"badge\">DESC</span>";
        }
        b += "</td><td class=\"desc\">" + HtmlEscape(index.IndexDescription) + "</td>";
        if (details.Present) {
            const model::DetailRecord* x =
                details.Index(t.TableOwner, t.TableName, index.IndexName);
            // An empty cell keeps the row aligned when the index has no detail record.
            b += "<td>" + (x ? IndexDetailsText(*x) : std::string()) + "</td>";
        }
        b += "</tr>\n";
    }
    b += "</tbody></table></div>\n";
    return b;
}

std::string TableTriggers(const SiteContext& site, const DatabasePlan& p, const model::Table& t,
                          const std::string& url) {
    if (!site.Content.Triggers) return "";
    std::string b = "<h2 id=\"triggers\">Triggers</h2>\n";
    if (t.Triggers.empty()) return b + "<p class=\"note\">None.</p>\n";
    b += "<ul>\n";
    for (const model::TableTrigger& tr : t.Triggers) {
        // A trigger that has its own page is linked by its title; otherwise only its name is
        // shown.
        auto target = p.Triggers.find(tr.TriggerID);
        b += "<li>" + (target == p.Triggers.end()
                           ? HtmlEscape(tr.TriggerName)
                           : site.Plan.Link(url, target->second.Url, target->second.Title));
        if (tr.IsInsert) b += " <span class=\"badge\">insert</span>";
        if (tr.IsUpdate) b += " <span class=\"badge\">update</span>";
        if (tr.IsDelete) b += " <span class=\"badge\">delete</span>";
        b += "</li>\n";
    }
    b += "</ul>\n";
    return b;
}

std::string TableFullText(const SiteContext& site, const DatabasePlan& p, const model::Table& t,
                          const std::string& url) {
    auto fullText = p.FullText.find(t.TableID);
    // The section is left out when full text is switched off or the table has no full-text entry.
    if (!site.Content.FullText || fullText == p.FullText.end()) return "";
    std::string b = "<h2 id=\"fulltext\">Full-text index</h2>\n<ul>\n";
    for (const auto& [catalog, entry] : fullText->second) {
        // at() requires every catalog named here to have an address in p.Catalogs; a missing one
        // throws std::out_of_range.
        b += "<li>Catalog " +
             site.Plan.Link(url, p.Catalogs.at(catalog->CatalogID).Url, catalog->Name);
        if (!entry->IndexName.empty()) b += ", key index " + HtmlEscape(entry->IndexName);
        b += "; columns " + FullTextColumns(site, p, url, entry->Columns) + "</li>\n";
    }
    b += "</ul>\n";
    return b;
}

}  // namespace

void TablePage(SiteContext& site, const DatabasePlan& p, const model::Table& t) {
    // at() requires the table to have an address in the plan; the other page functions below rely
    // on the same for their maps.
    const Address& a = p.Tables.at(t.TableID);
    const std::string& url = a.Url;
    std::string b;
    // ObjectPageStart writes the opening of the page into b and returns the page number used by
    // every search entry below.
    const int page =
        ObjectPageStart(site, p, a, SearchKind::Table, "Table", t.TableName, t.TableDescription, b);
    b += "<dl class=\"props\">" + DatabaseAndSchemaProps(site, p, a);
    if (!t.PrimaryKeyName.empty())
        b += "<dt>Primary key</dt><dd>" + HtmlEscape(t.PrimaryKeyName) + "</dd>";
    b += "<dt>Columns</dt><dd>" + std::to_string(t.Columns.size()) + "</dd></dl>\n";
    b += TableColumns(site, p, t, url, page);
    const model::CatalogueDetails& details = p.Db->Details;
    // Table facts and constraints come only from catalogue details, so without them these blocks
    // are not written.
    if (details.Present) {
        b += TableFactsBlock(site, p, url, details.Table(t.TableOwner, t.TableName));
        b += ConstraintsBlock(details, "table", t.TableOwner, t.TableName);
    }
    // Indexes, triggers and full text follow the columns in this order; each returns an empty
    // string when switched off.
    b += TableIndexes(site, p, t, url, page);
    b += TableTriggers(site, p, t, url);
    b += TableFullText(site, p, t, url);
    if (details.Present) b += PropertiesBlock(site, details, t.TableOwner, t.TableName, true);
    b += ObjectPermissions(site, p, url, t.TableOwner, t.TableName);
    b += TableDiagram(site, p, t, url);
    b += UsesBlock(site, p, url, Use::Kind::Table, t.TableID);
    // The breadcrumbs end at the Tables section of the object's schema.
    site.Frame.WritePage(url, a.Title, site.Plan.ObjectCrumbs(p, a.Schema, kTables, a.Title), b);
}

void ViewPage(SiteContext& site, const DatabasePlan& p, const model::View& v) {
    const Address& a = p.Views.at(v.ViewID);
    const std::string& url = a.Url;
    std::string b;
    const int page =
        ObjectPageStart(site, p, a, SearchKind::View, "View", v.ViewName, v.ViewDescription, b);
    // The view's text is indexed for search under this page, whether or not SourceBlock shows it.
    site.Search.AddSource(page, v.ViewText);
    b += "<dl class=\"props\">" + DatabaseAndSchemaProps(site, p, a) + "</dl>\n";
    b += "<h2 id=\"columns\">Columns</h2>\n<div class=\"scroll\"><table><thead><tr><th>Name</th>"
         "<th>Type</th><th>Null</th></tr></thead><tbody>\n";
    for (const model::ViewColumn& c : v.Columns) {
        const std::string anchor = AnchorId("c-", c.ColumnName);
        // View columns are searchable at their row anchors but carry no description.
        site.Search.Add(SearchKind::Column, c.ColumnName, page, anchor, "");
        const std::string declared =
            DeclaredType(p.Db->Details.Column("view", v.ViewOwner, v.ViewName, c.ColumnName));
        b += "<tr id=\"" + anchor + "\"><td>" + HtmlEscape(c.ColumnName) + "</td><td>" +
             HtmlEscape(declared.empty() ? TypeText(c.TypeName, c.Length) : declared) +
             "</td><td>" + (c.IsNullable ? "yes" : "no") + "</td></tr>\n";
    }
    b += "</tbody></table></div>\n";
    if (p.Db->Details.Present)
        b += PropertiesBlock(site, p.Db->Details, v.ViewOwner, v.ViewName, true);
    b += ObjectPermissions(site, p, url, v.ViewOwner, v.ViewName);
    b += SourceBlock(site, v.ViewText);
    b += UsesBlock(site, p, url, Use::Kind::View, v.ViewID);
    site.Frame.WritePage(url, a.Title, site.Plan.ObjectCrumbs(p, a.Schema, kViews, a.Title), b);
}

void RoutinePage(SiteContext& site, const DatabasePlan& p, const model::Routine& r) {
    const Address& a = p.Routines.at(r.RoutineID);
    const std::string& url = a.Url;
    // The section picks the kind shown in the heading, the search kind and the breadcrumb, so
    // functions and procedures land in different lists.
    const Section section = r.IsFunction ? kFunctions : kProcedures;
    std::string b;
    const int page =
        ObjectPageStart(site, p, a, r.IsFunction ? SearchKind::Function : SearchKind::Procedure,
                        kSectionSingular[section], r.Name, r.Description, b);
    site.Search.AddSource(page, r.Source);
    b += "<dl class=\"props\">" + DatabaseAndSchemaProps(site, p, a) + "</dl>\n";
    b += "<h2 id=\"parameters\">Parameters</h2>\n";
    if (r.Parameters.empty())
        b += "<p class=\"note\">None.</p>\n";
    else {
        b += "<div class=\"scroll\"><table><thead><tr><th>Name</th><th>Direction</th><th>Type</th>";
        if (site.Content.Descriptions) b += "<th>Description</th>";
        b += "</tr></thead><tbody>\n";
        for (const model::Parameter& prm : r.Parameters) {
            const std::string anchor = AnchorId("p-", prm.Name);
            site.Search.Add(SearchKind::Parameter, prm.Name, page, anchor,
                            site.Content.Descriptions ? prm.Description : "");
            // Only a positive length is shown: 100 gives "nvarchar(100)", 0 or below gives the
            // bare type name.
            std::string type = HtmlEscape(
                TypeText(prm.TypeName, prm.Length > 0 ? std::to_string(prm.Length) : ""));
            // A parameter of a user-defined type links to the type's page.
            if (const std::string target = p.OtherUrl("TABLE TYPE", prm.TypeName); !target.empty())
                type = site.Plan.Link(url, target, prm.TypeName) +
                       " <span class=\"badge\">table type</span>";
            else if (const std::string alias = p.OtherUrl("ALIAS TYPE", prm.TypeName);
                     !alias.empty())
                type = site.Plan.Link(url, alias, prm.TypeName);
            b += "<tr id=\"" + anchor + "\"><td>" + HtmlEscape(prm.Name) + "</td><td>" +
                 HtmlEscape(prm.ColumnType) + "</td><td>" + type + "</td>";
            if (site.Content.Descriptions)
                b += "<td class=\"desc\">" + HtmlEscape(prm.Description) +
                     OverlayMark(site, p, r.Owner, r.Name, "parameter", prm.Name) + "</td>";
            b += "</tr>\n";
        }
        b += "</tbody></table></div>\n";
    }
    if (p.Db->Details.Present) b += PropertiesBlock(site, p.Db->Details, r.Owner, r.Name, true);
    b += ObjectPermissions(site, p, url, r.Owner, r.Name);
    b += SourceBlock(site, r.Source);
    b += UsesBlock(site, p, url, Use::Kind::Routine, r.RoutineID);
    site.Frame.WritePage(url, a.Title, site.Plan.ObjectCrumbs(p, a.Schema, section, a.Title), b);
}

void TriggerPage(SiteContext& site, const DatabasePlan& p, const model::Trigger& t) {
    const Address& a = p.Triggers.at(t.TriggerID);
    const std::string& url = a.Url;
    std::string b;
    const int page = ObjectPageStart(site, p, a, SearchKind::Trigger, "Trigger", t.TriggerName,
                                     t.TriggerDescription, b);
    site.Search.AddSource(page, t.TriggerText);
    auto table = p.Tables.find(t.TableID);
    b += "<dl class=\"props\"><dt>Table</dt><dd>" +
         (table == p.Tables.end() ? HtmlEscape(t.TableName)
                                  : site.Plan.Link(url, table->second.Url, table->second.Title)) +
         "</dd><dt>Fires on</dt><dd>";
    // Events are gathered first so a trigger with none gets a note instead of an empty cell.
    std::vector<std::string> events;
    if (t.IsInsert) events.push_back("insert");
    if (t.IsUpdate) events.push_back("update");
    if (t.IsDelete) events.push_back("delete");
    if (events.empty()) b += "<span class=\"note\">no event recorded</span>";
    for (const std::string& e : events) b += "<span class=\"badge\">" + e + "</span>";
    b += "</dd></dl>\n";
    b += SourceBlock(site, t.TriggerText);
    b += UsesBlock(site, p, url, Use::Kind::Trigger, t.TriggerID);
    site.Frame.WritePage(url, a.Title, site.Plan.ObjectCrumbs(p, a.Schema, kTriggers, a.Title), b);
}

void CatalogPage(SiteContext& site, const DatabasePlan& p, const model::FullTextCatalog& c) {
    const Address& a = p.Catalogs.at(c.CatalogID);
    const std::string& url = a.Url;
    // Catalog pages skip ObjectPageStart: the page is registered directly with "database on
    // server" as its context and writes its own heading.
    const int page =
        site.Search.AddPage(url, a.Title, p.Db->Info.DatabaseName + " on " + p.ServerTitle);
    // An empty anchor points the search hit at the top of the page.
    site.Search.Add(SearchKind::FullTextCatalog, c.Name, page, "", "");
    std::string b =
        "<h1><span class=\"kind\">Full-text catalog</span>" + HtmlEscape(c.Name) + "</h1>\n";
    b += "<h2 id=\"tables\">Tables</h2>\n";
    if (c.Tables.empty())
        b += "<p class=\"note\">None.</p>\n";
    else {
        b += "<div class=\"scroll\"><table><thead><tr><th>Table</th><th>Key index</th>"
             "<th>Columns</th></tr></thead><tbody>\n";
        for (const model::FullTextTable& ft : c.Tables) {
            auto table = p.Tables.find(ft.TableID);
            b += "<tr><td>" +
                 (table == p.Tables.end()
                      ? HtmlEscape(ft.TableName)
                      : site.Plan.Link(url, table->second.Url, table->second.Title)) +
                 "</td><td>" + HtmlEscape(ft.IndexName) + "</td><td>" +
                 FullTextColumns(site, p, url, ft.Columns) + "</td></tr>\n";
        }
        b += "</tbody></table></div>\n";
    }
    // The breadcrumbs are built here; the last has no URL, which WritePage renders as the current
    // page.
    site.Frame.WritePage(url, c.Name,
                         {{site.Parse.ProjectName, "index.html"},
                          {p.ServerTitle, p.ServerUrl},
                          {p.Db->Info.DatabaseName, p.Url},
                          {"Full-text catalogs", p.Url + "#fulltext"},
                          {c.Name, ""}},
                         b);
}

}  // namespace vellumark::site
