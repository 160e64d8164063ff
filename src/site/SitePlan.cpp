/*
 * Gives every page of the site its address before any page is written, so pages can link to each
 * other both ways. The constructor reserves the root's fixed names, then gives each server a
 * folder and plans its databases, jobs and packages. It asks FolderNames in a fixed order, so the
 * addresses repeat from parse to parse. MarkChangedPages then looks up each planned object among
 * the parse's changes, filling the maps that ChangeBadge, ChangeOf and ChangePlace read.
 * DatabasePlan keeps pointers into the parse.
 */
#include "site/SitePlan.h"

#include <set>

#include "changes/ChangeSet.h"
#include "core/Text.h"
#include "site/CoveragePage.h"
#include "site/SitePaths.h"

namespace vellumark::site {

namespace {

// "dbo" and "Orders" give "dbo.Orders"; an empty schema gives the bare name.
std::string Qualified(const std::string& schema, const std::string& name) {
    return schema.empty() ? name : schema + "." + name;
}

}  // namespace

std::string SchemaLabel(const std::string& schema) {
    return schema.empty() ? "(no schema)" : schema;
}

SitePlan::SitePlan(const SiteParse& parse, const SiteContent& content)
    : parse_(parse), content_(content) {
    FolderNames top;
    // These are taken first, so a server named "assets" or "index.html" gets a "~2" folder instead
    // of clashing with the root's own files.
    for (const char* reserved :
         {"assets", "index.html", "search.html", kChangesPage, kHistoryPage, kCoveragePage})
        top.Take(reserved, "");
    for (const SiteServer& server : parse_.Servers) {
        ServerPlan s;
        s.Title = server.Name;
        s.Dir = top.Take(server.Name, "");
        s.Url = s.Dir + "/index.html";
        // One set per folder: names only have to differ within this server's databases, jobs or
        // packages folder.
        FolderNames databaseNames, jobNames, packageNames;
        for (const SiteDatabase& d : server.Databases)
            s.Databases.push_back(
                PlanDatabase(d, s.Dir + "/databases/" + databaseNames.Take(d.Info.DatabaseName, ""),
                             s.Title, s.Url));
        for (const model::Job& job : server.Jobs)
            s.JobUrls.push_back(s.Dir + "/jobs/" + jobNames.Take(job.Name, ".html"));
        for (const model::Package& package : server.Packages)
            s.PackageUrls.push_back(s.Dir + "/packages/" +
                                    packageNames.Take(package.Name, ".html"));
        servers_.push_back(std::move(s));
    }
    MarkChangedPages();
}

DatabasePlan SitePlan::PlanDatabase(const SiteDatabase& d, const std::string& dir,
                                    const std::string& serverTitle,
                                    const std::string& serverUrl) const {
    DatabasePlan p;
    p.Db = &d;
    p.Dir = dir;
    p.Url = dir + "/index.html";
    p.ServerTitle = serverTitle;
    p.ServerUrl = serverUrl;
    FolderNames schemaNames;
    // Reserved so that a schema called "index" gets "index~2.html".
    schemaNames.Take("index", ".html");
    FolderNames names[kSectionCount];

    auto schemaOf = [](const std::unordered_map<std::int64_t, std::string>& map, std::int64_t id) {
        auto found = map.find(id);
        return found == map.end() ? std::string() : found->second;
    };
    // Makes the schema's plan on first use; an empty Url marks a plan that has no address yet. The
    // schema without a name takes its file name from "_".
    auto schemaPlan = [&](const std::string& schema) -> SchemaPlan& {
        SchemaPlan& s = p.Schemas[schema];
        if (s.Url.empty()) {
            s.Name = schema;
            s.Url = dir + "/schemas/" + schemaNames.Take(schema.empty() ? "_" : schema, ".html");
        }
        return s;
    };
    // Files the object under its section and schema. Table "Orders" in "dbo" becomes
    // `dir`/tables/dbo.Orders.html, and its id is appended to dbo's Members, so Members follows
    // the order of the database's lists. emplace keeps the first address when an id repeats.
    auto add = [&](Section section, std::unordered_map<std::int64_t, Address>& into,
                   std::int64_t id, const std::string& schema, const std::string& name) {
        Address a;
        a.Schema = schema;
        a.Name = name;
        a.Title = Qualified(schema, name);
        a.Url = dir + "/" + kSectionFolder[section] + "/" +
                names[section].Take(Qualified(schema, name), ".html");
        into.emplace(id, a);
        schemaPlan(schema).Members[section].push_back(id);
    };
    // Schemas first in their name order, so their addresses do not depend on the kinds.
    std::set<std::string> schemas;
    for (const auto& [id, s] : d.TableSchema) schemas.insert(s);
    for (const auto& [id, s] : d.ViewSchema) schemas.insert(s);
    for (const auto& [id, s] : d.RoutineSchema) schemas.insert(s);
    for (const auto& [id, s] : d.TriggerSchema) schemas.insert(s);
    // An object with no schema entry is filed under "", whose plan add makes later if no map named
    // it.
    for (const std::string& s : schemas) schemaPlan(s);

    for (const model::Table& t : d.Tables) {
        add(kTables, p.Tables, t.TableID, schemaOf(d.TableSchema, t.TableID), t.TableName);
        // Each column id maps to both its table and the column, as ColumnUrl and ColumnLabel need.
        // Only table columns go here.
        p.TableByID.emplace(t.TableID, &t);
        for (const model::Column& c : t.Columns)
            p.ColumnByID.emplace(c.ColumnID, std::make_pair(&t, &c));
    }
    for (const model::View& v : d.Views) {
        add(kViews, p.Views, v.ViewID, schemaOf(d.ViewSchema, v.ViewID), v.ViewName);
        p.ViewByID.emplace(v.ViewID, &v);
        for (const model::ViewColumn& c : v.Columns) p.ViewColumnByID.emplace(c.ColumnID, &c);
    }
    // Functions and procedures share the Routines map but get separate folders and sections.
    for (const model::Routine& r : d.Routines)
        add(r.IsFunction ? kFunctions : kProcedures, p.Routines, r.RoutineID,
            schemaOf(d.RoutineSchema, r.RoutineID), r.Name);
    for (const model::Trigger& t : d.Triggers)
        add(kTriggers, p.Triggers, t.TriggerID, schemaOf(d.TriggerSchema, t.TriggerID),
            t.TriggerName);
    // Catalogs have no schema, so they get their own folder and name set and appear in no schema's
    // Members. FullText files each catalog entry under its table id.
    FolderNames catalogNames;
    for (const model::FullTextCatalog& c : d.Catalogs) {
        Address a;
        a.Name = a.Title = c.Name;
        a.Url = dir + "/fulltext/" + catalogNames.Take(c.Name, ".html");
        p.Catalogs.emplace(c.CatalogID, a);
        for (const model::FullTextTable& ft : c.Tables) p.FullText[ft.TableID].push_back({&c, &ft});
    }
    FolderNames otherNames;
    for (const model::DetailRecord& r : d.Details.Objects) {
        if (r.Get("ObjectType") == "DATABASE") continue;  // shown on the database's page
        // A sequence "dbo.Seq" is named "sequence dbo.Seq", which SafeSegment turns into
        // "sequence_dbo.Seq.html". The type in front keeps same-named objects of different types
        // apart.
        const std::string name = ToLowerAscii(r.Get("ObjectType")) + " " +
                                 Qualified(r.Get("SchemaName"), r.Get("ObjectName"));
        p.Others.emplace_back(&r, dir + "/objects/" + otherNames.Take(name, ".html"));
    }
    // Without dependencies, Uses and UsedBy stay empty. Each use is filed under both its user and
    // the used object, keyed by the kind's number and the id.
    if (content_.Dependencies)
        for (const Use& u : UsesOf(d)) {
            p.Uses[{static_cast<int>(u.UserKind), u.UserID}].push_back(u);
            p.UsedBy[{static_cast<int>(u.UsedKind), u.UsedID}].push_back(u);
        }
    return p;
}

void SitePlan::MarkChangedPages() {
    // Without changes, neither changed_ nor pageOfKey_ is filled, so ChangeBadge and ChangePlace
    // give "" for every page.
    if (!parse_.Changes) return;
    const SiteChanges& changes = *parse_.Changes;
    auto mark = [&](const std::string& url, const char* type, const std::string& server,
                    const std::string& database, const std::string& schema,
                    const std::string& name) {
        // Every object goes into pageOfKey_, changed or not; only objects found among the changes
        // go into changed_.
        std::string key = changes::ObjectKey(type, server, database, schema, name);
        if (const ChangeMark* m = changes.Find(key)) changed_.emplace(url, *m);
        pageOfKey_.emplace(std::move(key), url);
    };
    // servers_[i] and parse_.Servers[i] are the same server because the constructor planned them
    // in order. JobUrls and PackageUrls line up with Jobs and Packages in the same way.
    for (std::size_t i = 0; i < servers_.size(); ++i) {
        const ServerPlan& s = servers_[i];
        for (const DatabasePlan& p : s.Databases) {
            const std::string& db = p.Db->Info.DatabaseName;
            for (const auto& [id, a] : p.Tables)
                mark(a.Url, "table", s.Title, db, a.Schema, a.Name);
            for (const auto& [id, a] : p.Views) mark(a.Url, "view", s.Title, db, a.Schema, a.Name);
            for (const auto& [id, a] : p.Routines)
                mark(a.Url, "routine", s.Title, db, a.Schema, a.Name);
            for (const auto& [id, a] : p.Triggers)
                mark(a.Url, "trigger", s.Title, db, a.Schema, a.Name);
            // Catalogs are keyed with an empty schema, and jobs and packages below with neither
            // database nor schema.
            for (const auto& [id, a] : p.Catalogs)
                mark(a.Url, "full-text catalog", s.Title, db, "", a.Name);
            for (const auto& [r, url] : p.Others)
                mark(url, ToLowerAscii(r->Get("ObjectType")).c_str(), s.Title, db,
                     r->Get("SchemaName"), r->Get("ObjectName"));
        }
        const SiteServer& server = parse_.Servers[i];
        for (std::size_t j = 0; j < server.Jobs.size(); ++j)
            mark(s.JobUrls[j], "job", s.Title, "", "", server.Jobs[j].Name);
        for (std::size_t j = 0; j < server.Packages.size(); ++j)
            mark(s.PackageUrls[j], "package", s.Title, "", "", server.Packages[j].Name);
    }
}

std::string SitePlan::ChangeBadge(const std::string& from, const std::string& page) const {
    if (changed_.empty()) return "";
    auto found = changed_.find(page);
    if (found == changed_.end()) return "";
    // The kind text is both the badge's CSS class and its label. On the object's own page the
    // badge links straight to "#what-changed"; elsewhere it uses a relative address.
    const ChangeMark& m = found->second;
    // To the panel of what changed, at the top of the object's page.
    return " <a class=\"badge " + m.Kind + "\" href=\"" +
           HtmlEscape(from == page ? std::string("#what-changed")
                                   : RelativeHref(from, page + "#what-changed")) +
           "\" title=\"" +
           HtmlEscape(m.Kind == "added" ? "New since the earlier parse"
                                        : "Changed since the earlier parse") +
           "\">" + m.Kind + "</a>";
}

const ChangeMark* SitePlan::ChangeOf(const std::string& page) const {
    auto found = changed_.find(page);
    return found == changed_.end() ? nullptr : &found->second;
}

std::string SitePlan::ChangePlace(const changes::ObjectChange& change,
                                  const changes::Detail* detail) const {
    // A removed object has no page in this parse.
    if (change.Kind == changes::ChangeKind::Removed) return "";
    // An index has no page of its own, so it points to its row on its table's page: "#i-" plus the
    // index's safe name.
    if (change.Type == "index") {
        auto table = pageOfKey_.find(changes::ObjectKey("table", change.Server, change.Database,
                                                        change.Schema, change.Table));
        return table == pageOfKey_.end() ? "" : table->second + "#" + AnchorId("i-", change.Name);
    }
    auto page = pageOfKey_.find(changes::ObjectKey(change));
    if (page == pageOfKey_.end()) return "";
    // A column detail points to the column's row, "#c-" plus its safe name. This holds only on
    // table and view pages, and not when the column was removed.
    if (detail && detail->Part == "column" && !detail->Name.empty() &&
        detail->Kind != changes::ChangeKind::Removed &&
        (change.Type == "table" || change.Type == "view"))
        return page->second + "#" + AnchorId("c-", detail->Name);
    return page->second;
}

std::string SitePlan::Link(const std::string& from, const std::string& to,
                           const std::string& text) const {
    // Both the address and the text are HTML-escaped; the badge follows when the target page
    // changed.
    return "<a href=\"" + HtmlEscape(RelativeHref(from, to)) + "\">" + HtmlEscape(text) + "</a>" +
           ChangeBadge(from, to);
}

std::vector<Crumb> SitePlan::ObjectCrumbs(const DatabasePlan& p, const std::string& schema,
                                          Section section, const std::string& name) const {
    // at throws std::out_of_range for a schema this database's plan does not have.
    const SchemaPlan& s = p.Schemas.at(schema);
    // The project's crumb is the root index.html. The last crumb, the object itself, has no
    // address.
    return {{parse_.ProjectName, "index.html"},
            {p.ServerTitle, p.ServerUrl},
            {p.Db->Info.DatabaseName, p.Url},
            {SchemaLabel(schema), s.Url},
            {kSectionTitle[section], s.Url + "#" + kSectionAnchor[section]},
            {name, ""}};
}

const Address* DatabasePlan::AddressOf(Use::Kind kind, std::int64_t id) const {
    const std::unordered_map<std::int64_t, Address>* map = nullptr;
    // Each of the four kinds has its own map, so map is set for every kind the enum names.
    switch (kind) {
        case Use::Kind::Table:
            map = &Tables;
            break;
        case Use::Kind::View:
            map = &Views;
            break;
        case Use::Kind::Routine:
            map = &Routines;
            break;
        case Use::Kind::Trigger:
            map = &Triggers;
            break;
    }
    auto found = map->find(id);
    return found == map->end() ? nullptr : &found->second;
}

std::string DatabasePlan::ColumnUrl(std::int64_t columnId) const {
    auto found = ColumnByID.find(columnId);
    if (found == ColumnByID.end()) return "";
    // Tables.at finds the table here, since each column in ColumnByID was added in the same loop
    // as its table's address.
    return Tables.at(found->second.first->TableID).Url + "#" +
           AnchorId("c-", found->second.second->ColumnName);
}

std::string DatabasePlan::ColumnLabel(std::int64_t columnId) const {
    auto found = ColumnByID.find(columnId);
    if (found == ColumnByID.end()) return "";
    return Tables.at(found->second.first->TableID).Title + "." + found->second.second->ColumnName;
}

std::string DatabasePlan::TableUrlByName(const std::string& qualified) const {
    // A linear scan comparing against the schema-qualified Title.
    for (const auto& [id, a] : Tables)
        if (EqualsIgnoreCase(a.Title, qualified)) return a.Url;
    return "";
}

std::string DatabasePlan::OtherUrl(const std::string& type, const std::string& name) const {
    // The type must match exactly and the name only ignoring case; the schema is not compared.
    for (const auto& [r, url] : Others)
        if (r->Get("ObjectType") == type && EqualsIgnoreCase(r->Get("ObjectName"), name))
            return url;
    return "";
}

}  // namespace vellumark::site
