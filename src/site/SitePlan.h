#pragma once
// The plan of the modern site: the address of every page, given out before any page is written
// so that links go both ways, the objects behind them by id, who uses what, and which pages mark
// a change since the earlier parse. Links and breadcrumbs are made from it.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "site/SiteModel.h"

namespace vellumark::site {

// One step of a page's breadcrumbs.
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
inline constexpr const char* kSectionTitle[] = {"Tables", "Views", "Stored procedures", "Functions",
                                                "Triggers"};
inline constexpr const char* kSectionSingular[] = {"Table", "View", "Stored procedure", "Function",
                                                   "Trigger"};
inline constexpr const char* kSectionAnchor[] = {"tables", "views", "procedures", "functions",
                                                 "triggers"};
inline constexpr const char* kSectionFolder[] = {"tables", "views", "procedures", "functions",
                                                 "triggers"};

// A schema as shown: "(no schema)" for objects without one.
std::string SchemaLabel(const std::string& schema);

struct SchemaPlan {
    std::string Name;
    std::string Url;
    std::vector<std::int64_t> Members[kSectionCount];  // ids, in name order
};

// Every address of one database and its objects by id.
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
    // The objects only the catalog views show (sequences, synonyms, types, partitioning ...),
    // each with its page, in stored order.
    std::vector<std::pair<const model::DetailRecord*, std::string>> Others;
    // Full-text tables by table id: the catalog and the table's entry.
    std::unordered_map<
        std::int64_t,
        std::vector<std::pair<const model::FullTextCatalog*, const model::FullTextTable*>>>
        FullText;

    // The address of a table, view, routine or trigger of this database; null when it has none.
    const Address* AddressOf(Use::Kind kind, std::int64_t id) const;
    // The address of a table column (its table's page and the column's anchor); "" when the
    // column is not one of this database's tables.
    std::string ColumnUrl(std::int64_t columnId) const;
    // "schema.table.column" of a table column; "" as for ColumnUrl.
    std::string ColumnLabel(std::int64_t columnId) const;
    // The page of the table called "schema.name" (letter case ignored); "" when it has none.
    std::string TableUrlByName(const std::string& qualified) const;
    // The page of the other object of `type` ("PARTITION SCHEME", "TABLE TYPE" ...) called
    // `name` (letter case ignored); "" when it has none.
    std::string OtherUrl(const std::string& type, const std::string& name) const;
};

struct ServerPlan {
    std::string Url, Dir, Title;
    std::vector<DatabasePlan> Databases;
    std::vector<std::string> JobUrls, PackageUrls;  // in the order of the server's lists
};

class SitePlan {
  public:
    // Gives out every address of `parse`; `parse` must outlive the plan.
    SitePlan(const SiteParse& parse, const SiteContent& content);

    const std::vector<ServerPlan>& Servers() const { return servers_; }

    // A link from page `from` to `to` ("#anchor" allowed) with `text`, and the change mark of
    // the page it goes to.
    std::string Link(const std::string& from, const std::string& to, const std::string& text) const;
    // The mark of a page whose object changed since the earlier parse, linking to its entry on
    // the changes page ("" for other pages).
    std::string ChangeBadge(const std::string& from, const std::string& page) const;
    // The mark of `page`'s object (null when it did not change).
    const ChangeMark* ChangeOf(const std::string& page) const;
    // The page (and anchor) an entry of the changes page is about: an object's page, an
    // index's row on its table's page, a column's row for a column detail; "" for removed
    // objects and objects without a page.
    std::string ChangePlace(const changes::ObjectChange& change,
                            const changes::Detail* detail) const;
    // Project, server, database, schema, the schema's list of `section` and the object.
    std::vector<Crumb> ObjectCrumbs(const DatabasePlan& p, const std::string& schema,
                                    Section section, const std::string& name) const;

  private:
    DatabasePlan PlanDatabase(const SiteDatabase& d, const std::string& dir,
                              const std::string& serverTitle, const std::string& serverUrl) const;
    void MarkChangedPages();

    const SiteParse& parse_;
    const SiteContent& content_;
    std::vector<ServerPlan> servers_;
    // Pages of objects that changed since the earlier parse, by address.
    std::unordered_map<std::string, ChangeMark> changed_;
    // The page of every object, by changes::ObjectKey (only when there are changes).
    std::unordered_map<std::string, std::string> pageOfKey_;
};

}  // namespace vellumark::site
