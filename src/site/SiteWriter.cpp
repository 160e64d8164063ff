#include "site/SiteWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "changes/ChangeSet.h"
#include "colour/ColourCoding.h"
#include "core/Text.h"
#include "parse/ParseLoad.h"
#include "site/SearchIndex.h"
#include "site/SiteAssets.h"
#include "site/SitePaths.h"

namespace vellumark::site {

namespace {

namespace fs = std::filesystem;

std::string E(std::string_view text) {
    return HtmlEscape(text);
}

std::string Qualified(const std::string& schema, const std::string& name) {
    return schema.empty() ? name : schema + "." + name;
}

std::string SchemaLabel(const std::string& schema) {
    return schema.empty() ? "(no schema)" : schema;
}

// A shown length: the stored text when it is a number above 0.
bool LengthShown(const std::string& length) {
    return !length.empty() && std::all_of(length.begin(), length.end(), ::isdigit) &&
           length.find_first_not_of('0') != std::string::npos;
}

std::string TypeText(const std::string& type, const std::string& length) {
    return LengthShown(length) ? type + "(" + length + ")" : type;
}

struct Crumb {
    std::string Text;
    std::string Url;  // from the root; "" for the page itself
};

// Where an object's page is and what it is called.
struct Address {
    std::string Url;
    std::string Title;  // schema-qualified name
    std::string Schema;
    std::string Name;
};

// The kinds a schema page lists, in order.
enum Section { kTables, kViews, kProcedures, kFunctions, kTriggers, kSectionCount };
constexpr const char* kSectionTitle[] = {"Tables", "Views", "Stored procedures", "Functions",
                                         "Triggers"};
constexpr const char* kSectionSingular[] = {"Table", "View", "Stored procedure", "Function",
                                            "Trigger"};
constexpr const char* kSectionAnchor[] = {"tables", "views", "procedures", "functions", "triggers"};
constexpr const char* kSectionFolder[] = {"tables", "views", "procedures", "functions", "triggers"};

struct SchemaPlan {
    std::string Name;
    std::string Url;
    std::vector<std::int64_t> Members[kSectionCount];  // ids, in name order
};

// Every address of one database, given out before any page is written so that links go both
// ways.
struct DatabasePlan {
    const SiteDatabase* Db = nullptr;
    std::string Url;  // its index page
    std::string Dir;
    std::string ServerTitle, ServerUrl;
    std::unordered_map<std::int64_t, Address> Tables, Views, Routines, Triggers, Catalogs;
    std::unordered_map<std::int64_t, const model::Table*> TableByID;
    std::unordered_map<std::int64_t, const model::View*> ViewByID;
    // A table column's table and the column.
    std::unordered_map<std::int64_t, std::pair<const model::Table*, const model::Column*>>
        ColumnByID;
    std::unordered_map<std::int64_t, const model::ViewColumn*> ViewColumnByID;
    std::map<std::string, SchemaPlan> Schemas;
    // Who uses what, both ways, by (kind, id).
    std::map<std::pair<int, std::int64_t>, std::vector<Use>> Uses, UsedBy;
    // Full-text tables by table id: the catalog and the table's entry.
    std::unordered_map<
        std::int64_t,
        std::vector<std::pair<const model::FullTextCatalog*, const model::FullTextTable*>>>
        FullText;
};

class Writer {
  public:
    Writer(const SiteParse& parse, const SiteContent& content, const SiteSettings& settings,
           const std::string& folder, DiagramRenderer* renderer,
           const std::function<void(const std::string&)>& onItem)
        : parse_(parse),
          content_(content),
          settings_(settings),
          folder_(folder),
          renderer_(renderer && renderer->Available() ? renderer : nullptr),
          onItem_(onItem) {
        if (!renderer_)
            noDiagrams_ =
                renderer ? renderer->Problem() : std::string("diagrams were not asked for");
    }

    SiteSummary Run();

  private:
    // ---- files
    void WriteFile(const std::string& url, const std::string& text);
    void WritePage(const std::string& url, const std::string& title,
                   const std::vector<Crumb>& crumbs, const std::string& body);
    std::string Link(const std::string& from, const std::string& to,
                     const std::string& text) const {
        return "<a href=\"" + E(RelativeHref(from, to)) + "\">" + E(text) + "</a>" +
               ChangeBadge(from, to);
    }
    // The mark of a page whose object changed since the earlier parse, linking to its entry on
    // the changes page ("" for other pages).
    std::string ChangeBadge(const std::string& from, const std::string& page) const;
    void MarkChangedPages();

    // ---- plan
    void Plan();
    DatabasePlan PlanDatabase(const SiteDatabase& d, const std::string& dir,
                              const std::string& serverTitle, const std::string& serverUrl);

    // ---- pages
    void IndexPage();
    void SearchPage();
    void ServerPage(std::size_t s);
    void JobPage(const std::string& serverUrl, const std::string& serverName,
                 const std::string& url, const model::Job& job);
    void PackagePage(const std::string& serverUrl, const std::string& serverName,
                     const std::string& url, const model::Package& package);
    void DatabasePage(const DatabasePlan& p);
    void SchemaPage(const DatabasePlan& p, const SchemaPlan& schema);
    void TablePage(const DatabasePlan& p, const model::Table& t);
    void ViewPage(const DatabasePlan& p, const model::View& v);
    void RoutinePage(const DatabasePlan& p, const model::Routine& r);
    void TriggerPage(const DatabasePlan& p, const model::Trigger& t);
    void CatalogPage(const DatabasePlan& p, const model::FullTextCatalog& c);

    // ---- pieces
    std::vector<Crumb> ObjectCrumbs(const DatabasePlan& p, const std::string& schema,
                                    Section section, const std::string& name) const;
    std::string Description(const std::string& text) const;
    // The start of a schema-scoped object's page: its search entry (page and object) and the
    // heading with the description; returns the search page's number.
    int ObjectPageStart(const DatabasePlan& p, const Address& a, SearchKind kind,
                        const std::string& kindLabel, const std::string& name,
                        const std::string& description, std::string& body);
    // The database and schema rows of a schema-scoped object's properties.
    std::string DatabaseAndSchemaProps(const DatabasePlan& p, const Address& a) const;
    std::string SourceBlock(const std::string& source);
    std::string UsesBlock(const DatabasePlan& p, const std::string& from, Use::Kind kind,
                          std::int64_t id) const;
    const Address* AddressOf(const DatabasePlan& p, Use::Kind kind, std::int64_t id) const;
    std::string ColumnUrl(const DatabasePlan& p, std::int64_t columnId) const;
    std::string ColumnLabel(const DatabasePlan& p, std::int64_t columnId) const;
    std::string TableDiagram(const DatabasePlan& p, const model::Table& t, const std::string& url);
    std::string SchemaDiagram(const DatabasePlan& p, const SchemaPlan& schema);

    const SiteParse& parse_;
    const SiteContent& content_;
    const SiteSettings& settings_;
    std::string folder_;
    DiagramRenderer* renderer_;
    std::string noDiagrams_;
    const std::function<void(const std::string&)>& onItem_;

    SearchIndex search_;
    SiteSummary summary_;
    std::set<std::string> madeFolders_;
    int sourceCount_ = 0;

    struct ServerPlan {
        std::string Url, Dir, Title;
        std::vector<DatabasePlan> Databases;
        std::vector<std::string> JobUrls, PackageUrls;
    };
    std::vector<ServerPlan> servers_;
    // Pages of objects that changed since the earlier parse, by address.
    std::unordered_map<std::string, ChangeMark> changed_;
};

// ------------------------------------------------------------------ files

void Writer::WriteFile(const std::string& url, const std::string& text) {
    if (summary_.Failed) return;
    const fs::path path = fs::path(folder_) / url;
    const std::string dir = path.parent_path().string();
    if (madeFolders_.insert(dir).second) {
        std::error_code ec;
        fs::create_directories(dir, ec);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        summary_.Failed = true;
        summary_.Failure = path.string() + " could not be written";
    }
}

void Writer::WritePage(const std::string& url, const std::string& title,
                       const std::vector<Crumb>& crumbs, const std::string& body) {
    std::string root;
    for (char c : url)
        if (c == '/') root += "../";
    std::string page;
    page.reserve(body.size() + 2048);
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    page += "<title>" + E(title) + " \xE2\x80\x93 " + E(parse_.ProjectName) + "</title>\n";
    page += "<link rel=\"stylesheet\" href=\"" + root + "assets/style.css\">\n";
    page += "<script src=\"" + root + "assets/site.js\" defer></script>\n</head>\n";
    page += "<body data-root=\"" + root + "\">\n";
    page += "<header class=\"top\"><a class=\"home\" href=\"" + root + "index.html\">" +
            E(parse_.ProjectName) + "</a>\n";
    if (parse_.Changes)
        page += "<a class=\"changes\" href=\"" + root + kChangesPage + "\">" +
                E(parse_.Changes->Title) + "</a>\n";
    page += "<form class=\"search\" role=\"search\" action=\"" + root +
            "search.html\" method=\"get\"><input type=\"search\" name=\"q\" "
            "placeholder=\"Search tables, columns, procedures\xE2\x80\xA6\" aria-label=\"Search "
            "the documentation\" autocomplete=\"off\" role=\"combobox\" aria-expanded=\"false\" "
            "aria-controls=\"vmk-suggest\"><div class=\"suggest\" id=\"vmk-suggest\" "
            "role=\"listbox\" hidden></div></form>\n</header>\n";
    if (!crumbs.empty()) {
        page += "<nav class=\"crumbs\" aria-label=\"Breadcrumbs\"><ol>";
        for (const Crumb& c : crumbs) {
            page += "<li>";
            if (c.Url.empty())
                page += "<span aria-current=\"page\">" + E(c.Text) + "</span>";
            else
                page += "<a href=\"" + E(RelativeHref(url, c.Url)) + "\">" + E(c.Text) + "</a>";
            page += "</li>";
        }
        page += "</ol></nav>\n";
    }
    const std::string badge = ChangeBadge(url, url);
    const std::size_t heading = badge.empty() ? std::string::npos : body.find("</h1>");
    if (heading != std::string::npos)
        page += "<main>\n" + body.substr(0, heading) + badge + body.substr(heading) + "</main>\n";
    else
        page += "<main>\n" + body + "</main>\n";
    page += "<footer>" + E(settings_.AppTitle + " " + settings_.AppVersion) +
            " \xC2\xB7 documentation of project " + E(parse_.ProjectName) +
            (parse_.ParseDate.empty() ? std::string() : ", catalogue read " + E(parse_.ParseDate)) +
            "</footer>\n</body>\n</html>\n";
    WriteFile(url, page);
    ++summary_.Pages;
}

// ------------------------------------------------------------------ plan

DatabasePlan Writer::PlanDatabase(const SiteDatabase& d, const std::string& dir,
                                  const std::string& serverTitle, const std::string& serverUrl) {
    DatabasePlan p;
    p.Db = &d;
    p.Dir = dir;
    p.Url = dir + "/index.html";
    p.ServerTitle = serverTitle;
    p.ServerUrl = serverUrl;
    FolderNames schemaNames;
    schemaNames.Take("index", ".html");
    FolderNames names[kSectionCount];

    auto schemaOf = [](const std::unordered_map<std::int64_t, std::string>& map, std::int64_t id) {
        auto found = map.find(id);
        return found == map.end() ? std::string() : found->second;
    };
    auto schemaPlan = [&](const std::string& schema) -> SchemaPlan& {
        SchemaPlan& s = p.Schemas[schema];
        if (s.Url.empty()) {
            s.Name = schema;
            s.Url = dir + "/schemas/" + schemaNames.Take(schema.empty() ? "_" : schema, ".html");
        }
        return s;
    };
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
    for (const std::string& s : schemas) schemaPlan(s);

    for (const model::Table& t : d.Tables) {
        add(kTables, p.Tables, t.TableID, schemaOf(d.TableSchema, t.TableID), t.TableName);
        p.TableByID.emplace(t.TableID, &t);
        for (const model::Column& c : t.Columns)
            p.ColumnByID.emplace(c.ColumnID, std::make_pair(&t, &c));
    }
    for (const model::View& v : d.Views) {
        add(kViews, p.Views, v.ViewID, schemaOf(d.ViewSchema, v.ViewID), v.ViewName);
        p.ViewByID.emplace(v.ViewID, &v);
        for (const model::ViewColumn& c : v.Columns) p.ViewColumnByID.emplace(c.ColumnID, &c);
    }
    for (const model::Routine& r : d.Routines)
        add(r.IsFunction ? kFunctions : kProcedures, p.Routines, r.RoutineID,
            schemaOf(d.RoutineSchema, r.RoutineID), r.Name);
    for (const model::Trigger& t : d.Triggers)
        add(kTriggers, p.Triggers, t.TriggerID, schemaOf(d.TriggerSchema, t.TriggerID),
            t.TriggerName);
    FolderNames catalogNames;
    for (const model::FullTextCatalog& c : d.Catalogs) {
        Address a;
        a.Name = a.Title = c.Name;
        a.Url = dir + "/fulltext/" + catalogNames.Take(c.Name, ".html");
        p.Catalogs.emplace(c.CatalogID, a);
        for (const model::FullTextTable& ft : c.Tables) p.FullText[ft.TableID].push_back({&c, &ft});
    }
    if (content_.Dependencies)
        for (const Use& u : UsesOf(d)) {
            p.Uses[{static_cast<int>(u.UserKind), u.UserID}].push_back(u);
            p.UsedBy[{static_cast<int>(u.UsedKind), u.UsedID}].push_back(u);
        }
    return p;
}

void Writer::Plan() {
    FolderNames top;
    for (const char* reserved : {"assets", "index.html", "search.html", kChangesPage})
        top.Take(reserved, "");
    for (const SiteServer& server : parse_.Servers) {
        ServerPlan s;
        s.Title = server.Name;
        s.Dir = top.Take(server.Name, "");
        s.Url = s.Dir + "/index.html";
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

void Writer::MarkChangedPages() {
    if (!parse_.Changes) return;
    const SiteChanges& changes = *parse_.Changes;
    auto mark = [&](const std::string& url, const char* type, const std::string& server,
                    const std::string& database, const std::string& schema,
                    const std::string& name) {
        if (const ChangeMark* m =
                changes.Find(changes::ObjectKey(type, server, database, schema, name)))
            changed_.emplace(url, *m);
    };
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
            for (const auto& [id, a] : p.Catalogs)
                mark(a.Url, "full-text catalog", s.Title, db, "", a.Name);
        }
        const SiteServer& server = parse_.Servers[i];
        for (std::size_t j = 0; j < server.Jobs.size(); ++j)
            mark(s.JobUrls[j], "job", s.Title, "", "", server.Jobs[j].Name);
        for (std::size_t j = 0; j < server.Packages.size(); ++j)
            mark(s.PackageUrls[j], "package", s.Title, "", "", server.Packages[j].Name);
    }
}

std::string Writer::ChangeBadge(const std::string& from, const std::string& page) const {
    if (changed_.empty()) return "";
    auto found = changed_.find(page);
    if (found == changed_.end()) return "";
    const ChangeMark& m = found->second;
    return " <a class=\"badge " + m.Kind + "\" href=\"" +
           E(RelativeHref(from, std::string(kChangesPage) + "#" + m.Anchor)) + "\" title=\"" +
           E(m.Kind == "added" ? "New since the earlier parse"
                               : "Changed since the earlier parse") +
           "\">" + m.Kind + "</a>";
}

// ------------------------------------------------------------------ pieces

std::vector<Crumb> Writer::ObjectCrumbs(const DatabasePlan& p, const std::string& schema,
                                        Section section, const std::string& name) const {
    const SchemaPlan& s = p.Schemas.at(schema);
    return {{parse_.ProjectName, "index.html"},
            {p.ServerTitle, p.ServerUrl},
            {p.Db->Info.DatabaseName, p.Url},
            {SchemaLabel(schema), s.Url},
            {kSectionTitle[section], s.Url + "#" + kSectionAnchor[section]},
            {name, ""}};
}

std::string Writer::Description(const std::string& text) const {
    if (text.empty()) return "";
    return "<p class=\"desc\">" + E(text) + "</p>\n";
}

int Writer::ObjectPageStart(const DatabasePlan& p, const Address& a, SearchKind kind,
                            const std::string& kindLabel, const std::string& name,
                            const std::string& description, std::string& body) {
    const int page =
        search_.AddPage(a.Url, a.Title, p.Db->Info.DatabaseName + " on " + p.ServerTitle);
    search_.Add(kind, name, page, "", content_.Descriptions ? description : "");
    body = "<h1><span class=\"kind\">" + kindLabel + "</span>" + E(a.Title) + "</h1>\n";
    if (content_.Descriptions) body += Description(description);
    return page;
}

std::string Writer::DatabaseAndSchemaProps(const DatabasePlan& p, const Address& a) const {
    return "<dt>Database</dt><dd>" + Link(a.Url, p.Url, p.Db->Info.DatabaseName) +
           "</dd><dt>Schema</dt><dd>" +
           Link(a.Url, p.Schemas.at(a.Schema).Url, SchemaLabel(a.Schema)) + "</dd>";
}

std::string Writer::SourceBlock(const std::string& source) {
    if (source.empty())
        return "<h2 id=\"source\">Source</h2>\n<p class=\"note\">No source text was read.</p>\n";
    std::string shown;
    try {
        shown = content_.ColourCode ? ColorCodeHTML(source) : CodeHTML(source);
        shown = ReplaceAll(shown, "<font color=\"blue\">", "<span class=\"kw\">");
        shown = ReplaceAll(shown, "<font color=\"green\">", "<span class=\"cm\">");
        shown = ReplaceAll(shown, "</font>", "</span>");
    } catch (const std::exception&) {
        shown = ReplaceAll(E(source), "\n", "<br>\n");
    }
    const std::string id = "source-text-" + std::to_string(++sourceCount_);
    return "<h2 id=\"source\">Source</h2>\n<button class=\"copy\" type=\"button\" data-copy=\"" +
           id + "\">Copy</button>\n<div class=\"source\">" + shown +
           "</div>\n<textarea class=\"copytext\" id=\"" + id + "\" readonly hidden>" +
           CodeHTMLBasic(source) + "</textarea>\n";
}

const Address* Writer::AddressOf(const DatabasePlan& p, Use::Kind kind, std::int64_t id) const {
    const std::unordered_map<std::int64_t, Address>* map = nullptr;
    switch (kind) {
        case Use::Kind::Table:
            map = &p.Tables;
            break;
        case Use::Kind::View:
            map = &p.Views;
            break;
        case Use::Kind::Routine:
            map = &p.Routines;
            break;
        case Use::Kind::Trigger:
            map = &p.Triggers;
            break;
    }
    auto found = map->find(id);
    return found == map->end() ? nullptr : &found->second;
}

std::string Writer::ColumnUrl(const DatabasePlan& p, std::int64_t columnId) const {
    auto found = p.ColumnByID.find(columnId);
    if (found == p.ColumnByID.end()) return "";
    return p.Tables.at(found->second.first->TableID).Url + "#" +
           AnchorId("c-", found->second.second->ColumnName);
}

std::string Writer::ColumnLabel(const DatabasePlan& p, std::int64_t columnId) const {
    auto found = p.ColumnByID.find(columnId);
    if (found == p.ColumnByID.end()) return "";
    return p.Tables.at(found->second.first->TableID).Title + "." + found->second.second->ColumnName;
}

// "Uses" and "Used by" lists of an object: one entry per object, with the columns it uses.
std::string Writer::UsesBlock(const DatabasePlan& p, const std::string& from, Use::Kind kind,
                              std::int64_t id) const {
    if (!content_.Dependencies) return "";
    std::string html;
    auto list = [&](const char* heading, const char* anchor, const std::vector<Use>* uses,
                    bool outgoing) {
        html += std::string("<h2 id=\"") + anchor + "\">" + heading + "</h2>\n";
        if (!uses || uses->empty()) {
            html += "<p class=\"note\">None recorded.</p>\n";
            return;
        }
        // Object -> its columns, in first-seen order. An object used by thousands is grouped
        // through the maps, not by searching the entries made so far.
        using Key = std::pair<int, std::int64_t>;
        std::vector<std::pair<Key, std::vector<std::int64_t>>> entries;
        std::map<Key, std::size_t> entryOf;
        std::set<std::pair<std::size_t, std::int64_t>> columnsSeen;
        for (const Use& u : *uses) {
            const Key key = outgoing ? Key(static_cast<int>(u.UsedKind), u.UsedID)
                                     : Key(static_cast<int>(u.UserKind), u.UserID);
            const auto [at, added] = entryOf.emplace(key, entries.size());
            if (added) entries.push_back({key, {}});
            if (outgoing && u.UsedColumnID &&
                columnsSeen.emplace(at->second, u.UsedColumnID).second)
                entries[at->second].second.push_back(u.UsedColumnID);
        }
        html += "<ul>\n";
        for (const auto& [key, columns] : entries) {
            const Use::Kind k = static_cast<Use::Kind>(key.first);
            const Address* a = AddressOf(p, k, key.second);
            if (!a) continue;
            static const char* const kindText[] = {"table", "view", "routine", "trigger"};
            html += "<li>" + Link(from, a->Url, a->Title) + " <span class=\"badge\">" +
                    kindText[key.first] + "</span>";
            if (!columns.empty()) {
                html += " columns ";
                bool first = true;
                for (std::int64_t c : columns) {
                    if (!first) html += ", ";
                    first = false;
                    if (k == Use::Kind::Table) {
                        auto col = p.ColumnByID.find(c);
                        if (col != p.ColumnByID.end())
                            html += Link(from, ColumnUrl(p, c), col->second.second->ColumnName);
                    } else {
                        auto col = p.ViewColumnByID.find(c);
                        if (col != p.ViewColumnByID.end())
                            html +=
                                Link(from, a->Url + "#" + AnchorId("c-", col->second->ColumnName),
                                     col->second->ColumnName);
                    }
                }
            }
            html += "</li>\n";
        }
        html += "</ul>\n";
    };
    auto uses = p.Uses.find({static_cast<int>(kind), id});
    auto usedBy = p.UsedBy.find({static_cast<int>(kind), id});
    if (kind != Use::Kind::Table)
        list("Uses", "uses", uses == p.Uses.end() ? nullptr : &uses->second, true);
    if (kind == Use::Kind::Table || kind == Use::Kind::View || kind == Use::Kind::Routine)
        list("Used by", "used-by", usedBy == p.UsedBy.end() ? nullptr : &usedBy->second, false);
    return html;
}

// The table and its direct neighbours by foreign key, key columns shown.
std::string Writer::TableDiagram(const DatabasePlan& p, const model::Table& t,
                                 const std::string& url) {
    if (!renderer_) return "";
    std::vector<DiagramBox> boxes;
    std::vector<DiagramEdge> edges;
    std::unordered_map<std::int64_t, std::size_t> boxOf;
    std::vector<std::unordered_set<std::int64_t>> shownRows;
    std::size_t dropped = 0;
    auto boxFor = [&](const model::Table& table) -> std::size_t {
        auto found = boxOf.find(table.TableID);
        if (found != boxOf.end()) return found->second;
        if (boxes.size() > settings_.NeighbourLimit) return SIZE_MAX;
        DiagramBox b;
        b.Title = p.Tables.at(table.TableID).Title;
        b.Focus = &table == &t;
        if (!b.Focus) b.Href = RelativeHref(url, p.Tables.at(table.TableID).Url);
        boxes.push_back(std::move(b));
        shownRows.emplace_back();
        return boxOf[table.TableID] = boxes.size() - 1;
    };
    auto row = [&](std::size_t box, const model::Column& c, const model::Table& table) {
        if (!shownRows[box].insert(c.ColumnID).second) return;
        std::string text = c.ColumnName;
        if (c.IsPrimaryKey) text = "PK  " + text;
        (void)table;
        boxes[box].Rows.push_back({"c" + std::to_string(c.ColumnID), text});
    };
    const std::size_t self = boxFor(t);
    for (const model::Column& c : t.Columns)
        if (c.IsPrimaryKey) row(self, c, t);
    for (const model::Column& c : t.Columns) {
        for (const model::Relationship& r : c.References) {
            auto other = p.ColumnByID.find(r.Other.ID);
            if (other == p.ColumnByID.end()) continue;
            const std::size_t box = boxFor(*other->second.first);
            if (box == SIZE_MAX) {
                ++dropped;
                continue;
            }
            row(self, c, t);
            row(box, *other->second.second, *other->second.first);
            edges.push_back(
                {self, box, "c" + std::to_string(c.ColumnID), "c" + std::to_string(r.Other.ID)});
        }
        for (const model::Relationship& r : c.ReferencedBy) {
            auto other = p.ColumnByID.find(r.Other.ID);
            if (other == p.ColumnByID.end()) continue;
            const std::size_t box = boxFor(*other->second.first);
            if (box == SIZE_MAX) {
                ++dropped;
                continue;
            }
            row(self, c, t);
            row(box, *other->second.second, *other->second.first);
            if (box != self)  // a self-reference is drawn once, from its References side
                edges.push_back({box, self, "c" + std::to_string(r.Other.ID),
                                 "c" + std::to_string(c.ColumnID)});
        }
    }
    if (boxes.size() == 1 && edges.empty()) return "";
    const std::string svg = renderer_->Render(boxes, edges, true);
    if (svg.empty()) return "";
    ++summary_.Diagrams;
    std::string html = "<h2 id=\"diagram\">Relationships</h2>\n<figure class=\"diagram\">" + svg;
    html += "<figcaption>" + E(t.TableName) + " and the tables its foreign keys connect it to";
    if (dropped) html += " (" + std::to_string(dropped) + " more links are listed in the columns)";
    html += ".</figcaption></figure>\n";
    return html;
}

std::string Writer::SchemaDiagram(const DatabasePlan& p, const SchemaPlan& schema) {
    const auto& tables = schema.Members[kTables];
    if (tables.empty()) return "";
    if (!renderer_) return "";
    if (tables.size() > settings_.SchemaDiagramLimit)
        return "<h2 id=\"diagram\">Relationships</h2>\n<p class=\"note\">This schema has " +
               std::to_string(tables.size()) + " tables; a schema diagram is drawn for at most " +
               std::to_string(settings_.SchemaDiagramLimit) +
               ". Each table's page shows the tables it is linked to.</p>\n";
    std::vector<DiagramBox> boxes;
    std::vector<DiagramEdge> edges;
    std::unordered_map<std::int64_t, std::size_t> boxOf;
    for (std::int64_t id : tables) {
        const Address& a = p.Tables.at(id);
        boxOf[id] = boxes.size();
        boxes.push_back({a.Title, RelativeHref(schema.Url, a.Url), false, {}});
    }
    std::set<std::pair<std::size_t, std::size_t>> linked;
    for (std::int64_t id : tables)
        for (const model::Column& c : p.TableByID.at(id)->Columns)
            for (const model::Relationship& r : c.References) {
                auto other = p.ColumnByID.find(r.Other.ID);
                if (other == p.ColumnByID.end()) continue;
                auto to = boxOf.find(other->second.first->TableID);
                if (to == boxOf.end()) continue;
                if (linked.insert({boxOf[id], to->second}).second)
                    edges.push_back({boxOf[id], to->second, "", ""});
            }
    const std::string svg = renderer_->Render(boxes, edges, false);
    if (svg.empty()) return "";
    ++summary_.Diagrams;
    return "<h2 id=\"diagram\">Relationships</h2>\n<figure class=\"diagram\">" + svg +
           "<figcaption>The tables of schema " + E(SchemaLabel(schema.Name)) +
           " and their foreign keys.</figcaption></figure>\n";
}

// ------------------------------------------------------------------ object pages

void Writer::TablePage(const DatabasePlan& p, const model::Table& t) {
    const Address& a = p.Tables.at(t.TableID);
    const std::string& url = a.Url;
    std::string b;
    const int page =
        ObjectPageStart(p, a, SearchKind::Table, "Table", t.TableName, t.TableDescription, b);
    b += "<dl class=\"props\">" + DatabaseAndSchemaProps(p, a);
    if (!t.PrimaryKeyName.empty()) b += "<dt>Primary key</dt><dd>" + E(t.PrimaryKeyName) + "</dd>";
    b += "<dt>Columns</dt><dd>" + std::to_string(t.Columns.size()) + "</dd></dl>\n";

    b += "<h2 id=\"columns\">Columns</h2>\n<div class=\"scroll\"><table><thead><tr><th>Name</th>"
         "<th>Type</th><th>Null</th><th>Key</th><th>Foreign keys</th>";
    if (content_.Descriptions) b += "<th>Description</th>";
    b += "</tr></thead><tbody>\n";
    for (const model::Column& c : t.Columns) {
        const std::string anchor = AnchorId("c-", c.ColumnName);
        search_.Add(SearchKind::Column, c.ColumnName, page, anchor,
                    content_.Descriptions ? c.ColumnDescription : "");
        b += "<tr id=\"" + anchor + "\"><td><a href=\"#" + anchor + "\">" + E(c.ColumnName) +
             "</a></td><td>" + E(TypeText(c.TypeName, c.Length)) + "</td><td>" +
             (c.IsNullable ? "yes" : "no") + "</td><td>";
        if (c.IsPrimaryKey)
            b += "<span class=\"badge\">PK" +
                 (c.PrimaryKeySequence > 0 ? " " + std::to_string(c.PrimaryKeySequence) : "") +
                 "</span>";
        if (c.IsIdentity) b += "<span class=\"badge\">identity</span>";
        b += "</td><td>";
        for (const model::Relationship& r : c.References) {
            const std::string target = ColumnUrl(p, r.Other.ID);
            if (target.empty()) continue;
            b += "<div>\xE2\x86\x92 " + Link(url, target, ColumnLabel(p, r.Other.ID)) +
                 (r.ForeignKeyName.empty()
                      ? ""
                      : " <span class=\"badge\">" + E(r.ForeignKeyName) + "</span>") +
                 "</div>";
        }
        for (const model::Relationship& r : c.ReferencedBy) {
            const std::string target = ColumnUrl(p, r.Other.ID);
            if (target.empty()) continue;
            b += "<div>\xE2\x86\x90 " + Link(url, target, ColumnLabel(p, r.Other.ID)) +
                 (r.ForeignKeyName.empty()
                      ? ""
                      : " <span class=\"badge\">" + E(r.ForeignKeyName) + "</span>") +
                 "</div>";
        }
        b += "</td>";
        if (content_.Descriptions) b += "<td class=\"desc\">" + E(c.ColumnDescription) + "</td>";
        b += "</tr>\n";
    }
    b += "</tbody></table></div>\n";

    if (content_.Indexes) {
        b += "<h2 id=\"indexes\">Indexes</h2>\n";
        if (t.Indexes.empty())
            b += "<p class=\"note\">None.</p>\n";
        else {
            b += "<div class=\"scroll\"><table><thead><tr><th>Name</th><th>Keys, in key "
                 "order</th><th>Description</th></tr></thead><tbody>\n";
            for (const model::Index& index : t.Indexes) {
                const std::string anchor = AnchorId("i-", index.IndexName);
                search_.Add(SearchKind::Index, index.IndexName, page, anchor,
                            index.IndexDescription);
                b += "<tr id=\"" + anchor + "\"><td>" + E(index.IndexName) + "</td><td>";
                bool first = true;
                for (const model::IndexKey& k : index.Keys) {
                    if (!first) b += ", ";
                    first = false;
                    const std::string target = ColumnUrl(p, k.ColumnID);
                    b += target.empty() ? E(k.ColumnName) : Link(url, target, k.ColumnName);
                    if (k.Descending) b += " <span class=\"badge\">DESC</span>";
                }
                b += "</td><td class=\"desc\">" + E(index.IndexDescription) + "</td></tr>\n";
            }
            b += "</tbody></table></div>\n";
        }
    }
    if (content_.Triggers) {
        b += "<h2 id=\"triggers\">Triggers</h2>\n";
        if (t.Triggers.empty())
            b += "<p class=\"note\">None.</p>\n";
        else {
            b += "<ul>\n";
            for (const model::TableTrigger& tr : t.Triggers) {
                auto target = p.Triggers.find(tr.TriggerID);
                b += "<li>" + (target == p.Triggers.end()
                                   ? E(tr.TriggerName)
                                   : Link(url, target->second.Url, target->second.Title));
                if (tr.IsInsert) b += " <span class=\"badge\">insert</span>";
                if (tr.IsUpdate) b += " <span class=\"badge\">update</span>";
                if (tr.IsDelete) b += " <span class=\"badge\">delete</span>";
                b += "</li>\n";
            }
            b += "</ul>\n";
        }
    }
    auto fullText = p.FullText.find(t.TableID);
    if (content_.FullText && fullText != p.FullText.end()) {
        b += "<h2 id=\"fulltext\">Full-text index</h2>\n<ul>\n";
        for (const auto& [catalog, entry] : fullText->second) {
            b += "<li>Catalog " + Link(url, p.Catalogs.at(catalog->CatalogID).Url, catalog->Name);
            if (!entry->IndexName.empty()) b += ", key index " + E(entry->IndexName);
            b += "; columns ";
            bool first = true;
            for (const model::ObjectName& c : entry->Columns) {
                if (!first) b += ", ";
                first = false;
                const std::string target = ColumnUrl(p, c.ID);
                b += target.empty() ? E(c.Name) : Link(url, target, c.Name);
            }
            b += "</li>\n";
        }
        b += "</ul>\n";
    }
    b += TableDiagram(p, t, url);
    b += UsesBlock(p, url, Use::Kind::Table, t.TableID);
    WritePage(url, a.Title, ObjectCrumbs(p, a.Schema, kTables, a.Title), b);
}

void Writer::ViewPage(const DatabasePlan& p, const model::View& v) {
    const Address& a = p.Views.at(v.ViewID);
    const std::string& url = a.Url;
    std::string b;
    const int page =
        ObjectPageStart(p, a, SearchKind::View, "View", v.ViewName, v.ViewDescription, b);
    search_.AddSource(page, v.ViewText);
    b += "<dl class=\"props\">" + DatabaseAndSchemaProps(p, a) + "</dl>\n";
    b += "<h2 id=\"columns\">Columns</h2>\n<div class=\"scroll\"><table><thead><tr><th>Name</th>"
         "<th>Type</th><th>Null</th></tr></thead><tbody>\n";
    for (const model::ViewColumn& c : v.Columns) {
        const std::string anchor = AnchorId("c-", c.ColumnName);
        search_.Add(SearchKind::Column, c.ColumnName, page, anchor, "");
        b += "<tr id=\"" + anchor + "\"><td>" + E(c.ColumnName) + "</td><td>" +
             E(TypeText(c.TypeName, c.Length)) + "</td><td>" + (c.IsNullable ? "yes" : "no") +
             "</td></tr>\n";
    }
    b += "</tbody></table></div>\n";
    b += SourceBlock(v.ViewText);
    b += UsesBlock(p, url, Use::Kind::View, v.ViewID);
    WritePage(url, a.Title, ObjectCrumbs(p, a.Schema, kViews, a.Title), b);
}

void Writer::RoutinePage(const DatabasePlan& p, const model::Routine& r) {
    const Address& a = p.Routines.at(r.RoutineID);
    const std::string& url = a.Url;
    const Section section = r.IsFunction ? kFunctions : kProcedures;
    std::string b;
    const int page =
        ObjectPageStart(p, a, r.IsFunction ? SearchKind::Function : SearchKind::Procedure,
                        kSectionSingular[section], r.Name, r.Description, b);
    search_.AddSource(page, r.Source);
    b += "<dl class=\"props\">" + DatabaseAndSchemaProps(p, a) + "</dl>\n";
    b += "<h2 id=\"parameters\">Parameters</h2>\n";
    if (r.Parameters.empty())
        b += "<p class=\"note\">None.</p>\n";
    else {
        b += "<div class=\"scroll\"><table><thead><tr><th>Name</th><th>Direction</th><th>Type</th>";
        if (content_.Descriptions) b += "<th>Description</th>";
        b += "</tr></thead><tbody>\n";
        for (const model::Parameter& prm : r.Parameters) {
            const std::string anchor = AnchorId("p-", prm.Name);
            search_.Add(SearchKind::Parameter, prm.Name, page, anchor,
                        content_.Descriptions ? prm.Description : "");
            b += "<tr id=\"" + anchor + "\"><td>" + E(prm.Name) + "</td><td>" + E(prm.ColumnType) +
                 "</td><td>" +
                 E(TypeText(prm.TypeName, prm.Length > 0 ? std::to_string(prm.Length) : "")) +
                 "</td>";
            if (content_.Descriptions) b += "<td class=\"desc\">" + E(prm.Description) + "</td>";
            b += "</tr>\n";
        }
        b += "</tbody></table></div>\n";
    }
    b += SourceBlock(r.Source);
    b += UsesBlock(p, url, Use::Kind::Routine, r.RoutineID);
    WritePage(url, a.Title, ObjectCrumbs(p, a.Schema, section, a.Title), b);
}

void Writer::TriggerPage(const DatabasePlan& p, const model::Trigger& t) {
    const Address& a = p.Triggers.at(t.TriggerID);
    const std::string& url = a.Url;
    std::string b;
    const int page = ObjectPageStart(p, a, SearchKind::Trigger, "Trigger", t.TriggerName,
                                     t.TriggerDescription, b);
    search_.AddSource(page, t.TriggerText);
    auto table = p.Tables.find(t.TableID);
    b += "<dl class=\"props\"><dt>Table</dt><dd>" +
         (table == p.Tables.end() ? E(t.TableName)
                                  : Link(url, table->second.Url, table->second.Title)) +
         "</dd><dt>Fires on</dt><dd>";
    std::vector<std::string> events;
    if (t.IsInsert) events.push_back("insert");
    if (t.IsUpdate) events.push_back("update");
    if (t.IsDelete) events.push_back("delete");
    if (events.empty()) b += "<span class=\"note\">no event recorded</span>";
    for (const std::string& e : events) b += "<span class=\"badge\">" + e + "</span>";
    b += "</dd></dl>\n";
    b += SourceBlock(t.TriggerText);
    b += UsesBlock(p, url, Use::Kind::Trigger, t.TriggerID);
    WritePage(url, a.Title, ObjectCrumbs(p, a.Schema, kTriggers, a.Title), b);
}

void Writer::CatalogPage(const DatabasePlan& p, const model::FullTextCatalog& c) {
    const Address& a = p.Catalogs.at(c.CatalogID);
    const std::string& url = a.Url;
    const int page =
        search_.AddPage(url, a.Title, p.Db->Info.DatabaseName + " on " + p.ServerTitle);
    search_.Add(SearchKind::FullTextCatalog, c.Name, page, "", "");
    std::string b = "<h1><span class=\"kind\">Full-text catalog</span>" + E(c.Name) + "</h1>\n";
    b += "<h2 id=\"tables\">Tables</h2>\n";
    if (c.Tables.empty())
        b += "<p class=\"note\">None.</p>\n";
    else {
        b += "<div class=\"scroll\"><table><thead><tr><th>Table</th><th>Key index</th>"
             "<th>Columns</th></tr></thead><tbody>\n";
        for (const model::FullTextTable& ft : c.Tables) {
            auto table = p.Tables.find(ft.TableID);
            b += "<tr><td>" +
                 (table == p.Tables.end() ? E(ft.TableName)
                                          : Link(url, table->second.Url, table->second.Title)) +
                 "</td><td>" + E(ft.IndexName) + "</td><td>";
            bool first = true;
            for (const model::ObjectName& col : ft.Columns) {
                if (!first) b += ", ";
                first = false;
                const std::string target = ColumnUrl(p, col.ID);
                b += target.empty() ? E(col.Name) : Link(url, target, col.Name);
            }
            b += "</td></tr>\n";
        }
        b += "</tbody></table></div>\n";
    }
    WritePage(url, c.Name,
              {{parse_.ProjectName, "index.html"},
               {p.ServerTitle, p.ServerUrl},
               {p.Db->Info.DatabaseName, p.Url},
               {"Full-text catalogs", p.Url + "#fulltext"},
               {c.Name, ""}},
              b);
}

// ------------------------------------------------------------------ lists

void Writer::SchemaPage(const DatabasePlan& p, const SchemaPlan& schema) {
    const std::string& url = schema.Url;
    const int page = search_.AddPage(url, SchemaLabel(schema.Name),
                                     p.Db->Info.DatabaseName + " on " + p.ServerTitle);
    search_.Add(SearchKind::Schema, SchemaLabel(schema.Name), page, "", "");
    std::string b = "<h1><span class=\"kind\">Schema</span>" + E(SchemaLabel(schema.Name)) +
                    "</h1>\n<p>In database " + Link(url, p.Url, p.Db->Info.DatabaseName) +
                    ".</p>\n";
    for (int s = 0; s < kSectionCount; ++s) {
        const auto& members = schema.Members[s];
        if (members.empty()) continue;
        b += std::string("<h2 id=\"") + kSectionAnchor[s] + "\">" + kSectionTitle[s] + " (" +
             std::to_string(members.size()) + ")</h2>\n<ul class=\"objects\">\n";
        for (std::int64_t id : members) {
            const Address* a = nullptr;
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
            b += "<li>" + Link(url, a->Url, a->Name) + "</li>\n";
        }
        b += "</ul>\n";
    }
    b += SchemaDiagram(p, schema);
    WritePage(url, SchemaLabel(schema.Name),
              {{parse_.ProjectName, "index.html"},
               {p.ServerTitle, p.ServerUrl},
               {p.Db->Info.DatabaseName, p.Url},
               {SchemaLabel(schema.Name), ""}},
              b);
}

void Writer::DatabasePage(const DatabasePlan& p) {
    const std::string& url = p.Url;
    const model::Database& info = p.Db->Info;
    const int page = search_.AddPage(url, info.DatabaseName, "on " + p.ServerTitle);
    search_.Add(SearchKind::Database, info.DatabaseName, page, "", info.DatabaseDescription);
    std::string b = "<h1><span class=\"kind\">Database</span>" + E(info.DatabaseName) + "</h1>\n";
    b += Description(info.DatabaseDescription);
    b += "<p>On server " + Link(url, p.ServerUrl, p.ServerTitle) + ".</p>\n";
    b += "<h2 id=\"schemas\">Schemas</h2>\n";
    if (p.Schemas.empty())
        b += "<p class=\"note\">No objects were documented.</p>\n";
    else {
        b += "<div class=\"scroll\"><table><thead><tr><th>Schema</th>";
        for (int s = 0; s < kSectionCount; ++s)
            b += std::string("<th>") + kSectionTitle[s] + "</th>";
        b += "</tr></thead><tbody>\n";
        for (const auto& [name, schema] : p.Schemas) {
            b += "<tr><td>" + Link(url, schema.Url, SchemaLabel(name)) + "</td>";
            for (int s = 0; s < kSectionCount; ++s) {
                const std::size_t n = schema.Members[s].size();
                b += "<td>" +
                     (n ? Link(url, schema.Url + "#" + kSectionAnchor[s], std::to_string(n))
                        : std::string("0")) +
                     "</td>";
            }
            b += "</tr>\n";
        }
        b += "</tbody></table></div>\n";
    }
    if (content_.FullText) {
        b += "<h2 id=\"fulltext\">Full-text catalogs</h2>\n";
        if (p.Db->Catalogs.empty())
            b += "<p class=\"note\">None.</p>\n";
        else {
            b += "<ul>\n";
            for (const model::FullTextCatalog& c : p.Db->Catalogs)
                b += "<li>" + Link(url, p.Catalogs.at(c.CatalogID).Url, c.Name) + "</li>\n";
            b += "</ul>\n";
        }
    }
    WritePage(
        url, info.DatabaseName,
        {{parse_.ProjectName, "index.html"}, {p.ServerTitle, p.ServerUrl}, {info.DatabaseName, ""}},
        b);
}

void Writer::JobPage(const std::string& serverUrl, const std::string& serverName,
                     const std::string& url, const model::Job& job) {
    const int page = search_.AddPage(url, job.Name, "job on " + serverName);
    search_.Add(SearchKind::Job, job.Name, page, "", job.Description);
    std::string b = "<h1><span class=\"kind\">SQL Agent job</span>" + E(job.Name) + "</h1>\n";
    b += Description(job.Description);
    b += "<dl class=\"props\"><dt>Server</dt><dd>" + Link(url, serverUrl, serverName) +
         "</dd><dt>Enabled</dt><dd>" + (job.IsEnabled ? "yes" : "no") +
         "</dd><dt>Category</dt><dd>" + E(job.Category) + "</dd><dt>Owner</dt><dd>" + E(job.Owner) +
         "</dd><dt>Created</dt><dd>" + E(job.CreateDate) + "</dd><dt>Modified</dt><dd>" +
         E(job.ModifiedDate) + "</dd></dl>\n";
    b += "<h2 id=\"steps\">Steps</h2>\n";
    if (job.Steps.empty())
        b += "<p class=\"note\">None.</p>\n";
    else {
        b += "<ol>\n";
        for (const model::JobStep& s : job.Steps)
            b += "<li><strong>" + E(s.Name) + "</strong> <span class=\"badge\">" + E(s.Subsystem) +
                 "</span><pre class=\"command\">" + E(s.Command) + "</pre></li>\n";
        b += "</ol>\n";
    }
    b += "<h2 id=\"schedules\">Schedules</h2>\n";
    if (job.Schedules.empty()) b += "<p class=\"note\">None.</p>\n";
    for (const model::JobSchedule& s : job.Schedules) {
        b += "<h3>" + E(s.Name) + "</h3>\n<p>" + E(model::ScheduleWording(s)) + "</p>\n";
        b += "<dl class=\"props\"><dt>Enabled</dt><dd>" + std::string(s.IsEnabled ? "yes" : "no") +
             "</dd>";
        if (!s.Description.empty()) b += "<dt>Description</dt><dd>" + E(s.Description) + "</dd>";
        b += "<dt>Created</dt><dd>" + E(s.CreateDate) + "</dd></dl>\n";
    }
    WritePage(url, job.Name,
              {{parse_.ProjectName, "index.html"},
               {serverName, serverUrl},
               {"Jobs", serverUrl + "#jobs"},
               {job.Name, ""}},
              b);
}

void Writer::PackagePage(const std::string& serverUrl, const std::string& serverName,
                         const std::string& url, const model::Package& package) {
    const int page = search_.AddPage(url, package.Name, "package on " + serverName);
    search_.Add(SearchKind::Package, package.Name, page, "", package.Description);
    std::string b = "<h1><span class=\"kind\">DTS package</span>" + E(package.Name) + "</h1>\n";
    b += Description(package.Description);
    b += "<dl class=\"props\"><dt>Server</dt><dd>" + Link(url, serverUrl, serverName) +
         "</dd><dt>Owner</dt><dd>" + E(package.Owner) + "</dd><dt>Created</dt><dd>" +
         E(package.CreateDate) + "</dd><dt>Size</dt><dd>" + std::to_string(package.Size) +
         " bytes</dd></dl>\n";
    WritePage(url, package.Name,
              {{parse_.ProjectName, "index.html"},
               {serverName, serverUrl},
               {"Packages", serverUrl + "#packages"},
               {package.Name, ""}},
              b);
}

void Writer::ServerPage(std::size_t index) {
    const ServerPlan& s = servers_[index];
    const SiteServer& server = parse_.Servers[index];
    const std::string& url = s.Url;
    std::string b = "<h1><span class=\"kind\">Server</span>" + E(s.Title) + "</h1>\n";
    b += "<h2 id=\"databases\">Databases</h2>\n<ul>\n";
    for (const DatabasePlan& d : s.Databases)
        b += "<li>" + Link(url, d.Url, d.Db->Info.DatabaseName) + "</li>\n";
    b += "</ul>\n";
    if (content_.Jobs) {
        b += "<h2 id=\"jobs\">SQL Agent jobs</h2>\n";
        if (server.Jobs.empty())
            b += "<p class=\"note\">None.</p>\n";
        else {
            b += "<ul class=\"objects\">\n";
            for (std::size_t j = 0; j < server.Jobs.size(); ++j)
                b += "<li>" + Link(url, s.JobUrls[j], server.Jobs[j].Name) +
                     (server.Jobs[j].IsEnabled ? "" : " <span class=\"badge\">disabled</span>") +
                     "</li>\n";
            b += "</ul>\n";
        }
    }
    if (content_.Packages) {
        b += "<h2 id=\"packages\">DTS packages</h2>\n";
        if (server.Packages.empty())
            b += "<p class=\"note\">None.</p>\n";
        else {
            b += "<ul class=\"objects\">\n";
            for (std::size_t j = 0; j < server.Packages.size(); ++j)
                b += "<li>" + Link(url, s.PackageUrls[j], server.Packages[j].Name) + "</li>\n";
            b += "</ul>\n";
        }
    }
    WritePage(url, s.Title, {{parse_.ProjectName, "index.html"}, {s.Title, ""}}, b);
}

void Writer::IndexPage() {
    std::string b = "<h1>" + E(parse_.ProjectName) + "</h1>\n";
    if (!parse_.ParseDate.empty())
        b += "<p>The catalogue as read on " + E(parse_.ParseDate) + ".</p>\n";
    if (!renderer_)
        b += "<p class=\"note\">This site has no relationship diagrams: " + E(noDiagrams_) +
             ".</p>\n";
    if (parse_.Changes)
        b += "<p class=\"changes\">" + Link("index.html", kChangesPage, parse_.Changes->Title) +
             "</p>\n";
    if (servers_.empty()) b += "<p class=\"note\">The project has no databases.</p>\n";
    for (std::size_t i = 0; i < servers_.size(); ++i) {
        const ServerPlan& s = servers_[i];
        b += "<h2>" + Link("index.html", s.Url, s.Title) + "</h2>\n<ul>\n";
        for (const DatabasePlan& d : s.Databases) {
            std::size_t tables = d.Db->Tables.size(), views = d.Db->Views.size(),
                        routines = d.Db->Routines.size();
            b += "<li>" + Link("index.html", d.Url, d.Db->Info.DatabaseName) +
                 " <span class=\"ctx\">" + std::to_string(tables) + " tables, " +
                 std::to_string(views) + " views, " + std::to_string(routines) +
                 " procedures and functions</span></li>\n";
        }
        b += "</ul>\n";
        const SiteServer& server = parse_.Servers[i];
        if (content_.Jobs && !server.Jobs.empty())
            b += "<p>" +
                 Link("index.html", s.Url + "#jobs",
                      std::to_string(server.Jobs.size()) + " SQL Agent jobs") +
                 "</p>\n";
        if (content_.Packages && !server.Packages.empty())
            b += "<p>" +
                 Link("index.html", s.Url + "#packages",
                      std::to_string(server.Packages.size()) + " DTS packages") +
                 "</p>\n";
    }
    WritePage("index.html", parse_.ProjectName, {}, b);
}

void Writer::SearchPage() {
    const std::string b =
        "<h1>Search</h1>\n<form class=\"search-page\" role=\"search\" action=\"search.html\" "
        "method=\"get\"><p><input type=\"search\" name=\"q\" aria-label=\"Search for\" "
        "autocomplete=\"off\"> <button type=\"submit\">Search</button> <label><input "
        "type=\"checkbox\" name=\"source\"> also in source text</label></p></form>\n"
        "<p class=\"status\" role=\"status\" aria-live=\"polite\"></p>\n"
        "<div class=\"results\"></div>\n"
        "<noscript><p class=\"note\">Searching needs JavaScript; the index page lists every "
        "database.</p></noscript>\n";
    WritePage("search.html", "Search", {{parse_.ProjectName, "index.html"}, {"Search", ""}}, b);
}

SiteSummary Writer::Run() {
    Plan();
    WriteFile("assets/style.css", parse_.Changes
                                      ? std::string(StyleSheet()) + std::string(ChangesStyle())
                                      : std::string(StyleSheet()));
    WriteFile("assets/site.js", std::string(SiteScript()));
    IndexPage();
    SearchPage();
    if (parse_.Changes)
        WritePage(kChangesPage, parse_.Changes->Title,
                  {{parse_.ProjectName, "index.html"}, {parse_.Changes->Title, ""}},
                  parse_.Changes->Body);
    for (std::size_t i = 0; i < servers_.size(); ++i) {
        const ServerPlan& s = servers_[i];
        const SiteServer& server = parse_.Servers[i];
        ServerPage(i);
        for (const DatabasePlan& p : s.Databases) {
            DatabasePage(p);
            for (const auto& [name, schema] : p.Schemas) SchemaPage(p, schema);
            for (const model::Table& t : p.Db->Tables) {
                if (onItem_) onItem_(p.Tables.at(t.TableID).Title);
                TablePage(p, t);
            }
            for (const model::View& v : p.Db->Views) {
                if (onItem_) onItem_(p.Views.at(v.ViewID).Title);
                ViewPage(p, v);
            }
            for (const model::Routine& r : p.Db->Routines) {
                if (onItem_) onItem_(p.Routines.at(r.RoutineID).Title);
                RoutinePage(p, r);
            }
            for (const model::Trigger& t : p.Db->Triggers) {
                if (onItem_) onItem_(p.Triggers.at(t.TriggerID).Title);
                TriggerPage(p, t);
            }
            for (const model::FullTextCatalog& c : p.Db->Catalogs) CatalogPage(p, c);
        }
        for (std::size_t j = 0; j < server.Jobs.size(); ++j)
            JobPage(s.Url, s.Title, s.JobUrls[j], server.Jobs[j]);
        for (std::size_t j = 0; j < server.Packages.size(); ++j)
            PackagePage(s.Url, s.Title, s.PackageUrls[j], server.Packages[j]);
    }
    const std::string index = search_.IndexScript();
    const std::string source = search_.SourceScript();
    WriteFile("assets/search-index.js", index);
    WriteFile("assets/search-source.js", source);
    summary_.SearchIndexBytes = index.size();
    summary_.SearchSourceBytes = source.size();
    return summary_;
}

}  // namespace

SiteSummary WriteSite(const SiteParse& parse, const SiteContent& content,
                      const SiteSettings& settings, const std::string& folder,
                      DiagramRenderer* renderer,
                      const std::function<void(const std::string&)>& onItem) {
    Writer writer(parse, content, settings, folder, renderer, onItem);
    return writer.Run();
}

}  // namespace vellumark::site
