/*
 * Loads a stored parse into the form the site writers use and derives lookups from it.
 * LoadSiteParse moves each server's databases, jobs and packages out of the loaded model, keeps
 * only the kinds the content settings ask for, and fills the per-database id-to-schema maps and
 * the overlay mark index. MarkDescendingKeys then sets index key directions on the loaded tables,
 * and UsesOf turns a database's dependency rows into uses between tables, views, routines and
 * triggers.
 */
#include "site/SiteModel.h"

#include <algorithm>

#include "core/Text.h"
#include "parse/ParseLoad.h"

namespace vellumark::site {

std::string OverlayPlaceKey(const std::string& database, const std::string& schema,
                            const std::string& object, const std::string& partKind,
                            const std::string& part) {
    // Joins the five parts with the \x1f separator; LoadSiteParse indexes OverlayMarks by this
    // key, so lookups must build it from the same five parts in this order.
    return database + '\x1f' + schema + '\x1f' + object + '\x1f' + partKind + '\x1f' + part;
}

SiteParse LoadSiteParse(DataStoreClass& ds, std::int32_t parseId, const std::string& projectName,
                        const SiteContent& content, const ParseAdjustment& adjust) {
    model::Parse whole = model::LoadParse(ds, parseId);
    SiteParse parse;
    // adjust sees the whole parse before anything is moved out of it, and the marks it returns
    // become OverlayMarks.
    if (adjust) parse.OverlayMarks = adjust(whole);
    for (std::size_t i = 0; i < parse.OverlayMarks.size(); ++i) {
        const model::DescriptionMark& m = parse.OverlayMarks[i];
        // OverlayMarkAt maps each mark's place to its index; emplace keeps the first mark when two
        // marks share a place.
        parse.OverlayMarkAt.emplace(
            OverlayPlaceKey(m.Database, m.Schema, m.Object, m.PartKind, m.Part), i);
    }
    // Coverage is taken from the whole parse here, before the loops below move its parts away.
    parse.Coverage = model::CoverageOf(whole);
    parse.ProjectName = projectName.empty() ? whole.ProjectName : projectName;
    parse.ParseDate = whole.ParseDate;
    parse.DescriptionProperties = whole.DescriptionProperties;
    for (model::ServerParse& group : whole.Servers) {
        SiteServer server;
        server.Name = group.DatabaseServer;
        for (model::DatabaseParse& db : group.Databases) {
            SiteDatabase d;
            // Info and Details are always kept; each object list is moved only when the content
            // asks for it, so a left-out kind stays empty.
            d.Info = std::move(db.Info);
            d.Details = std::move(db.Details);
            if (content.Tables) d.Tables = std::move(db.Tables);
            if (content.Views) d.Views = std::move(db.Views);
            if (content.Routines) d.Routines = std::move(db.Routines);
            if (content.Triggers) d.Triggers = std::move(db.Triggers);
            if (content.FullText) d.Catalogs = std::move(db.FullTextCatalogs);
            if (content.Dependencies)
                for (model::Dependency& row : db.DependencyRows) d.Dependencies.Add(std::move(row));
            // These id-to-owner maps are built after the moves, so they cover only the kept
            // objects.
            for (const model::Table& t : d.Tables) d.TableSchema[t.TableID] = t.TableOwner;
            for (const model::View& v : d.Views) d.ViewSchema[v.ViewID] = v.ViewOwner;
            for (const model::Routine& r : d.Routines) d.RoutineSchema[r.RoutineID] = r.Owner;
            for (const model::Trigger& t : d.Triggers)
                d.TriggerSchema[t.TriggerID] = t.TriggerOwner;
            server.Databases.push_back(std::move(d));
        }
        if (content.Jobs) server.Jobs = std::move(group.Jobs);
        if (content.Packages) server.Packages = std::move(group.Packages);
        parse.Servers.push_back(std::move(server));
    }
    return parse;
}

void MarkDescendingKeys(SiteParse& parse, const DescendingKeys& descending) {
    // An empty set leaves the loaded flags unchanged; otherwise every key is set, so a pair absent
    // from the set becomes ascending.
    if (descending.empty()) return;
    for (SiteServer& server : parse.Servers)
        for (SiteDatabase& d : server.Databases)
            for (model::Table& t : d.Tables)
                for (model::Index& index : t.Indexes)
                    for (model::IndexKey& key : index.Keys)
                        key.Descending = descending.count({index.IndexID, key.ColumnID}) > 0;
}

std::vector<Use> UsesOf(const SiteDatabase& d) {
    // Maps a column id to its owning table or view id, so a dependency on a column can be reported
    // against its object.
    std::unordered_map<std::int64_t, std::int64_t> tableOfColumn, viewOfColumn;
    for (const model::Table& t : d.Tables)
        for (const model::Column& c : t.Columns) tableOfColumn[c.ColumnID] = t.TableID;
    for (const model::View& v : d.Views)
        for (const model::ViewColumn& c : v.Columns) viewOfColumn[c.ColumnID] = v.ViewID;

    using model::ObjectKind;
    // StoredProcedure maps to Routine; any other stored kind returns false and its row is dropped.
    auto kindOf = [](ObjectKind stored, Use::Kind& kind) {
        switch (stored) {
            case ObjectKind::Table:
                kind = Use::Kind::Table;
                return true;
            case ObjectKind::View:
                kind = Use::Kind::View;
                return true;
            case ObjectKind::StoredProcedure:
                kind = Use::Kind::Routine;
                return true;
            case ObjectKind::Trigger:
                kind = Use::Kind::Trigger;
                return true;
            default:
                return false;
        }
    };
    std::vector<Use> uses;
    for (const model::Dependency& row : d.Dependencies.Rows) {
        Use u;
        if (model::IsColumnKind(row.DependencyKind)) {
            // Any column kind other than TableColumn is looked up among the view columns.
            const bool onTable = row.DependencyKind == ObjectKind::TableColumn;
            const auto& owners = onTable ? tableOfColumn : viewOfColumn;
            auto owner = owners.find(row.DependsOnObjectID);
            // A column not found in the chosen map, or a user kind with no Use kind, drops the
            // row.
            if (owner == owners.end() || !kindOf(row.ObjectTypeKind, u.UserKind)) continue;
            u.UserID = row.ObjectID;
            u.UsedKind = onTable ? Use::Kind::Table : Use::Kind::View;
            u.UsedID = owner->second;
            u.UsedColumnID = row.DependsOnObjectID;
        } else {
            if (!kindOf(row.DependencyKind, u.UserKind) || !kindOf(row.ObjectTypeKind, u.UsedKind))
                continue;
            u.UserID = row.ObjectID;
            u.UsedID = row.DependsOnObjectID;
        }
        uses.push_back(u);
    }
    return uses;
}

}  // namespace vellumark::site
