/*
 * Builds export helpers over a parsed model. DependencyIndex turns a database's dependency links
 * into per-object lists of what each object uses and what uses it, each sorted and free of
 * duplicates. Sorted returns the parse with servers, databases, jobs, packages and the object
 * lists put in name order. References compare by kind, schema, name and column in that order, and
 * both the sorting and the duplicate removal rely on this.
 */
#include "export/ExportModel.h"

#include <algorithm>
#include <tuple>

namespace vellumark::exporting {

bool Reference::operator<(const Reference& o) const {
    return std::tie(Kind, Schema, Name, Column) < std::tie(o.Kind, o.Schema, o.Name, o.Column);
}
bool Reference::operator==(const Reference& o) const {
    return std::tie(Kind, Schema, Name, Column) == std::tie(o.Kind, o.Schema, o.Name, o.Column);
}

namespace {

// Columns share their owner's group and functions share with stored procedures, so a link on a
// column is filed under its table or view. Unknown gives an empty group.
std::string GroupOf(model::ObjectKind kind) {
    switch (kind) {
        case model::ObjectKind::Table:
        case model::ObjectKind::TableColumn:
            return "table";
        case model::ObjectKind::View:
        case model::ObjectKind::ViewColumn:
            return "view";
        case model::ObjectKind::StoredProcedure:
        case model::ObjectKind::Function:
            return "routine";
        case model::ObjectKind::Trigger:
            return "trigger";
        case model::ObjectKind::Unknown:
            break;
    }
    return "";
}

std::string Key(const std::string& kind, const std::string& schema, const std::string& name) {
    // The 0x1f separator keeps the parts apart, so schema "a" with name "bc" and schema "ab" with
    // name "c" give different keys.
    return kind + '\x1f' + schema + '\x1f' + name;
}

Reference RefOf(const model::ObjectPath& p) {
    return {model::KindName(p.Kind), p.Owner, p.Name, p.Column};
}

void Tidy(std::vector<Reference>& refs) {
    std::sort(refs.begin(), refs.end());
    refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
}

template <typename T, typename F>
void SortBy(std::vector<T>& items, F key) {
    // stable_sort keeps items with equal keys in their stored order.
    std::stable_sort(items.begin(), items.end(),
                     [&](const T& a, const T& b) { return key(a) < key(b); });
}

}  // namespace

DependencyIndex::DependencyIndex(const model::DatabaseParse& db) {
    for (const model::DependencyLink& link : db.Dependencies) {
        // Links to something that is no longer there (an id that matched nothing) are left out.
        if (link.User.Name.empty() || link.Used.Name.empty()) continue;
        // Each link is filed twice: under its user as a Use and under the used object as a UsedBy,
        // and the stored reference keeps any column.
        byObject_[Key(GroupOf(link.User.Kind), link.User.Owner, link.User.Name)].Uses.push_back(
            RefOf(link.Used));
        byObject_[Key(GroupOf(link.Used.Kind), link.Used.Owner, link.Used.Name)].UsedBy.push_back(
            RefOf(link.User));
    }
    for (auto& [key, refs] : byObject_) {
        Tidy(refs.Uses);
        Tidy(refs.UsedBy);
    }
}

const References& DependencyIndex::Of(const std::string& kind, const std::string& schema,
                                      const std::string& name) const {
    // A missing object gets a shared empty References, so the returned reference stays valid. kind
    // must be a group name such as "table" or "routine" to match the stored keys.
    static const References none;
    auto found = byObject_.find(Key(kind, schema, name));
    return found == byObject_.end() ? none : found->second;
}

// parse is taken by value and returned sorted, leaving the caller's argument unchanged unless it
// was moved in.
model::Parse Sorted(model::Parse parse) {
    SortBy(parse.Servers, [](const model::ServerParse& s) { return s.DatabaseServer; });
    for (model::ServerParse& server : parse.Servers) {
        SortBy(server.Databases, [](const model::DatabaseParse& d) { return d.Info.DatabaseName; });
        SortBy(server.Jobs, [](const model::Job& j) { return j.Name; });
        SortBy(server.Packages, [](const model::Package& p) { return p.Name; });
        for (model::DatabaseParse& db : server.Databases) {
            SortBy(db.Tables,
                   [](const model::Table& t) { return std::make_pair(t.TableOwner, t.TableName); });
            for (model::Table& t : db.Tables) {
                SortBy(t.Indexes, [](const model::Index& i) { return i.IndexName; });
                SortBy(t.Triggers, [](const model::TableTrigger& r) {
                    return std::make_pair(r.TriggerOwner, r.TriggerName);
                });
            }
            SortBy(db.Views,
                   [](const model::View& v) { return std::make_pair(v.ViewOwner, v.ViewName); });
            SortBy(db.Routines,
                   [](const model::Routine& r) { return std::make_pair(r.Owner, r.Name); });
            SortBy(db.Triggers, [](const model::Trigger& t) {
                return std::make_pair(t.TriggerOwner, t.TriggerName);
            });
            SortBy(db.FullTextCatalogs, [](const model::FullTextCatalog& c) { return c.Name; });
            for (model::FullTextCatalog& c : db.FullTextCatalogs)
                SortBy(c.Tables, [](const model::FullTextTable& t) { return t.TableName; });
        }
    }
    return parse;
}

}  // namespace vellumark::exporting
