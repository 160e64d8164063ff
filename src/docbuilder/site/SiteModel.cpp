/*
 * Loads one parse for the site. LoadSiteParse walks the reader's server groups and, for each
 * database, reads only the kinds switched on in SiteContent, then adds owner maps through
 * ReadOwners. Jobs with their details, and packages, are read per server connection. UsesOf then
 * flattens a loaded database's dependency rows into Use records from user to used object,
 * resolving column dependencies to their owning table or view. It can only resolve columns that
 * were loaded, so its result depends on what LoadSiteParse was told to read.
 */
#include "docbuilder/site/SiteModel.h"

#include <algorithm>

#include "core/Text.h"
#include "docbuilder/model/ParseReader.h"

namespace vellumark::site {

namespace {

// The owners of a database's objects: one query per kind.
void ReadOwners(DataStoreClass& ds, std::int32_t parseId, SiteDatabase& d) {
    // Each entry names a catalogue table, its id and owner columns, and the map on d that receives
    // owner text by object id; a repeated id keeps the last row read.
    struct Kind {
        const char* table;
        const char* id;
        const char* owner;
        std::unordered_map<std::int64_t, std::string>* into;
    };
    const Kind kinds[] = {
        {"t_Tables", "TableID", "TableOwner", &d.TableSchema},
        {"t_Views", "ViewID", "ViewOwner", &d.ViewSchema},
        {"t_StoredProcedures", "StoredProcedureID", "StoredProcedureOwner", &d.RoutineSchema},
    };
    for (const Kind& k : kinds) {
        RecordSet rows =
            ds.GetRecordSet(Sql::Raw(std::string("SELECT ") + k.id + ", " + k.owner + " FROM " +
                                     k.table + " WHERE fk_ParseID = ") +
                            Num(parseId) + " AND fk_DatabaseID = " + Num(d.Info.DatabaseID));
        for (; !rows.AtEnd(); rows.MoveNext()) (*k.into)[rows.Int(k.id)] = rows.Text(k.owner);
    }
    // Triggers are filtered through their parent table's parse and database columns, reached by
    // the join on fk_TableID.
    RecordSet rows =
        ds.GetRecordSet(Sql("SELECT t_Triggers.TriggerID, t_Triggers.TriggerOwner FROM t_Triggers "
                            "INNER JOIN t_Tables ON t_Tables.TableID = t_Triggers.fk_TableID "
                            "WHERE t_Tables.fk_ParseID = ") +
                        Num(parseId) + " AND t_Tables.fk_DatabaseID = " + Num(d.Info.DatabaseID));
    for (; !rows.AtEnd(); rows.MoveNext())
        d.TriggerSchema[rows.Int("TriggerID")] = rows.Text("TriggerOwner");
}

}  // namespace

SiteParse LoadSiteParse(DataStoreClass& ds, std::int32_t parseId, const std::string& projectName,
                        const SiteContent& content) {
    SiteParse parse;
    parse.ProjectName = projectName;
    model::ParseReader reader(ds, parseId);
    parse.ParseDate = reader.ParseDate();
    for (model::ServerGroup& group : reader.ServerGroups()) {
        SiteServer server;
        server.Name = group.DatabaseServer;
        for (model::Database& info : group.Databases) {
            SiteDatabase d;
            // info is moved out of the group; afterwards only group.ConnectionID is read from it.
            d.Info = std::move(info);
            const std::int32_t id = d.Info.DatabaseID;
            if (content.Tables) d.Tables = reader.Tables(id, content.Dependencies);
            if (content.Views) d.Views = reader.Views(id, content.Dependencies);
            if (content.Routines) {
                d.Routines = reader.Routines(id);
                for (model::Routine& r : d.Routines) reader.ReadParameters(r);
            }
            if (content.Triggers) d.Triggers = reader.Triggers(id);
            if (content.FullText) {
                d.Catalogs = reader.FullTextCatalogs(id);
                for (model::FullTextCatalog& c : d.Catalogs) reader.ReadCatalogTables(c);
            }
            if (content.Dependencies) d.Dependencies = reader.Dependencies(id);
            // Owners are read whatever the content flags say, so the owner maps are filled even
            // for kinds whose objects were not loaded.
            ReadOwners(ds, parseId, d);
            server.Databases.push_back(std::move(d));
        }
        if (content.Jobs) {
            server.Jobs = reader.Jobs(group.ConnectionID);
            for (model::Job& job : server.Jobs) reader.ReadJobDetails(job);
        }
        if (content.Packages) server.Packages = reader.Packages(group.ConnectionID);
        parse.Servers.push_back(std::move(server));
    }
    return parse;
}

std::vector<Use> UsesOf(const SiteDatabase& d) {
    // Maps each column id to its owning object id, built only from the tables and views loaded
    // above; with Tables off, every "table column" row is skipped.
    std::unordered_map<std::int64_t, std::int64_t> tableOfColumn, viewOfColumn;
    for (const model::Table& t : d.Tables)
        for (const model::Column& c : t.Columns) tableOfColumn[c.ColumnID] = t.TableID;
    for (const model::View& v : d.Views)
        for (const model::ViewColumn& c : v.Columns) viewOfColumn[c.ColumnID] = v.ViewID;

    auto kindOf = [](const std::string& type, Use::Kind& kind) {
        // Types match case-insensitively: "Stored Procedure" gives Routine, and any other type
        // makes the caller skip the row.
        const std::string t = ToLowerAscii(type);
        if (t == "table")
            kind = Use::Kind::Table;
        else if (t == "view")
            kind = Use::Kind::View;
        else if (t == "stored procedure")
            kind = Use::Kind::Routine;
        else if (t == "trigger")
            kind = Use::Kind::Trigger;
        else
            return false;
        return true;
    };
    std::vector<Use> uses;
    for (const model::Dependency& row : d.Dependencies.Rows) {
        Use u;
        const std::string used = ToLowerAscii(row.DependencyObjectType);
        // Take a row with ObjectType "Stored Procedure", type "table column" and DependsOnObjectID
        // 42, where column 42 belongs to table 7. It gives UserKind Routine, UsedKind Table,
        // UsedID 7 and UsedColumnID 42.
        if (used == "table column" || used == "view column") {
            const auto& owners = used == "table column" ? tableOfColumn : viewOfColumn;
            auto owner = owners.find(row.DependsOnObjectID);
            if (owner == owners.end() || !kindOf(row.ObjectType, u.UserKind)) continue;
            u.UserID = row.ObjectID;
            u.UsedKind = used == "table column" ? Use::Kind::Table : Use::Kind::View;
            u.UsedID = owner->second;
            u.UsedColumnID = row.DependsOnObjectID;
        } else {
            // Other rows are kept only when both types are one of the four kinds; UsedColumnID
            // then keeps its default.
            if (!kindOf(row.DependencyObjectType, u.UserKind) ||
                !kindOf(row.ObjectType, u.UsedKind))
                continue;
            u.UserID = row.ObjectID;
            u.UsedID = row.DependsOnObjectID;
        }
        uses.push_back(u);
    }
    return uses;
}

}  // namespace vellumark::site
