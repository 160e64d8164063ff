/*
 * Turns one stored parse into a single in-memory Parse. LoadParse first finds the parse's project,
 * which throws when the parse is missing. It then reads the date, each database's catalogue
 * details and the project's description property names. For each server group from ParseReader, it
 * reads each database's objects and parts with whole-database queries. It then builds
 * DatabaseNames from those objects to turn each raw dependency row into a link by name, and swaps
 * in other descriptions when needed. Jobs and packages are read once per group connection, and
 * overlay texts last.
 */
#include "parse/ParseLoad.h"

#include <cctype>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "core/Clock.h"
#include "core/Text.h"
#include "parse/ParseReader.h"

namespace vellumark::model {

namespace {

// The names behind the ids of one database's objects, from what was loaded.
class DatabaseNames {
  public:
    // Fills one id-to-path map per stored kind; emplace keeps the first path when an id repeats. A
    // column's path carries its table's or view's owner and name, with Column set to the column
    // name.
    explicit DatabaseNames(const DatabaseParse& db) {
        for (const Table& table : db.Tables) {
            tables_.emplace(table.TableID,
                            Named(ObjectKind::Table, table.TableOwner, table.TableName));
            for (const Column& column : table.Columns) {
                ObjectPath path = Named(ObjectKind::TableColumn, table.TableOwner, table.TableName);
                path.Column = column.ColumnName;
                tableColumns_.emplace(column.ColumnID, std::move(path));
            }
        }
        for (const View& view : db.Views) {
            views_.emplace(view.ViewID, Named(ObjectKind::View, view.ViewOwner, view.ViewName));
            for (const ViewColumn& column : view.Columns) {
                ObjectPath path = Named(ObjectKind::ViewColumn, view.ViewOwner, view.ViewName);
                path.Column = column.ColumnName;
                viewColumns_.emplace(column.ColumnID, std::move(path));
            }
        }
        // Functions and procedures share one map, keyed by routine id; the kind stored in each
        // path follows IsFunction.
        for (const Routine& routine : db.Routines)
            routines_.emplace(
                routine.RoutineID,
                Named(routine.IsFunction ? ObjectKind::Function : ObjectKind::StoredProcedure,
                      routine.Owner, routine.Name));
        for (const Trigger& trigger : db.Triggers) {
            ObjectPath path = Named(ObjectKind::Trigger, trigger.TriggerOwner, trigger.TriggerName);
            path.Table = trigger.TableName;
            triggers_.emplace(trigger.TriggerID, std::move(path));
        }
    }

    // The object of a stored kind with that id.
    ObjectPath Of(ObjectKind kind, std::int64_t id) const {
        // Kinds without a case give a default ObjectPath, whose Kind is Unknown and whose names
        // are empty.
        switch (kind) {
            case ObjectKind::Table:
                return Find(tables_, id, kind);
            case ObjectKind::TableColumn:
                return Find(tableColumns_, id, kind);
            case ObjectKind::View:
                return Find(views_, id, kind);
            case ObjectKind::ViewColumn:
                return Find(viewColumns_, id, kind);
            case ObjectKind::StoredProcedure:
                return Find(routines_, id, kind);
            case ObjectKind::Trigger:
                return Find(triggers_, id, kind);
            default:
                return {};
        }
    }

  private:
    using Map = std::unordered_map<std::int64_t, ObjectPath>;
    // Builds the owner and name part of a path; the constructor then adds Column or Table where
    // the kind has one.
    static ObjectPath Named(ObjectKind kind, const std::string& owner, const std::string& name) {
        ObjectPath path;
        path.Kind = kind;
        path.Owner = owner;
        path.Name = name;
        return path;
    }
    // An id missing from the map still gives the asked kind, but with every name empty, so callers
    // can tell the kind of an unresolved end.
    static ObjectPath Find(const Map& map, std::int64_t id, ObjectKind kind) {
        auto found = map.find(id);
        if (found != map.end()) return found->second;
        ObjectPath none;
        none.Kind = kind;
        return none;
    }
    // Filled only in the constructor and read-only afterwards; each map belongs to one database,
    // so ids from different databases never meet.
    Map tables_, tableColumns_, views_, viewColumns_, routines_, triggers_;
};

// A dependency row names its two ends with two type texts. A row of an object on a column it
// reads gives the object's own type in ObjectType and the column's in DependencyObjectType; a row
// of an object found among another's dependents gives the depended-on object's type in
// ObjectType and the dependent's in DependencyObjectType. ObjectID is the dependent either way.
DependencyLink LinkOf(const DatabaseNames& names, const Dependency& row) {
    // Example: when DependencyKind is a column kind, User is found as ObjectTypeKind with ObjectID
    // and Used as DependencyKind with DependsOnObjectID. Otherwise the two kinds swap, so that
    // ObjectID always names the dependent, User.
    const bool onColumn = IsColumnKind(row.DependencyKind);
    DependencyLink link;
    link.User = names.Of(onColumn ? row.ObjectTypeKind : row.DependencyKind, row.ObjectID);
    link.Used = names.Of(onColumn ? row.DependencyKind : row.ObjectTypeKind, row.DependsOnObjectID);
    return link;
}

// Writes the project id through projectId and returns the project name, both from the one joined
// row.
std::string ProjectOf(DataStoreClass& ds, std::int32_t parseId, std::int64_t& projectId) {
    RecordSet rows =
        ds.GetRecordSet(Sql("SELECT t_Projects.ProjectID, t_Projects.ProjectName FROM t_Parses "
                            "INNER JOIN t_Projects ON t_Projects.ProjectID = t_Parses.fk_ProjectID "
                            "WHERE t_Parses.ParseID = ") +
                        Num(parseId));
    // A record set that failed to open and an empty one both mean the parse is not there.
    if (!rows.IsOpen() || rows.AtEnd())
        throw std::runtime_error("There is no parse " + std::to_string(parseId) + ".");
    projectId = rows.Int("ProjectID");
    return rows.Text("ProjectName");
}

// The descriptions the project's DescriptionProperties name, in place of MS_Description's.
void ApplyDescriptionProperties(DatabaseParse& db, const std::vector<std::string>& names) {
    const CatalogueDetails& d = db.Details;
    if (!d.Present) return;
    db.Info.DatabaseDescription = DescriptionFrom(d, names, "", "");
    for (Table& t : db.Tables) {
        t.TableDescription = DescriptionFrom(d, names, t.TableOwner, t.TableName);
        for (Column& c : t.Columns)
            c.ColumnDescription =
                DescriptionFrom(d, names, t.TableOwner, t.TableName, c.ColumnName);
    }
    for (View& v : db.Views) v.ViewDescription = DescriptionFrom(d, names, v.ViewOwner, v.ViewName);
    for (Routine& r : db.Routines) {
        r.Description = DescriptionFrom(d, names, r.Owner, r.Name);
        for (Parameter& p : r.Parameters)
            p.Description = DescriptionFrom(d, names, r.Owner, r.Name, p.Name);
    }
    for (Trigger& t : db.Triggers)
        t.TriggerDescription = DescriptionFrom(d, names, t.TableOwner, t.TableName, t.TriggerName);
}

}  // namespace

Parse LoadParse(DataStoreClass& dataStore, std::int32_t parseId) {
    Parse parse;
    parse.ParseID = parseId;
    // Runs first, so a missing parse throws before any other statement is issued.
    parse.ProjectName = ProjectOf(dataStore, parseId, parse.ProjectID);
    ParseReader reader(dataStore, parseId);
    parse.ParseDate = reader.ParseDate();
    std::unordered_map<std::int32_t, CatalogueDetails> details =
        ReadCatalogueDetails(dataStore, parseId);
    parse.DescriptionProperties = DescriptionPropertyNames(dataStore, parse.ProjectID);
    // True unless the list is exactly one entry equal to MS_Description ignoring case. For
    // example, {"ms_description"} gives false, while {"MS_Description","Notes"} and an empty list
    // both give true.
    const bool otherDescriptions =
        !(parse.DescriptionProperties.size() == 1 &&
          EqualsIgnoreCase(parse.DescriptionProperties.front(), "MS_Description"));
    // When ParseGeneralDate cannot read the date, ParseDateIso keeps its empty default.
    LocalTime when{};
    if (ParseGeneralDate(parse.ParseDate, when)) parse.ParseDateIso = FormatIsoDateTime(when);

    for (ServerGroup& group : reader.ServerGroups()) {
        ServerParse server;
        server.DatabaseServer = group.DatabaseServer;
        server.ConnectionID = group.ConnectionID;
        for (Database& database : group.Databases) {
            DatabaseParse db;
            // The database record is moved into Info; the id is then read from db.Info, not from
            // the moved-from source.
            db.Info = std::move(database);
            const std::int32_t id = db.Info.DatabaseID;
            db.Tables = reader.Tables(id, true);
            db.Views = reader.Views(id, true);
            db.Routines = reader.Routines(id);
            reader.ReadParameters(db.Routines, id);
            db.Triggers = reader.Triggers(id);
            db.FullTextCatalogs = reader.FullTextCatalogs(id);
            reader.ReadCatalogTables(db.FullTextCatalogs, id);
            db.DependencyRows = reader.Dependencies(id).Rows;
            // Built only after tables, views, routines and triggers are complete, because LinkOf
            // resolves both ends through it.
            const DatabaseNames names(db);
            db.Dependencies.reserve(db.DependencyRows.size());
            for (const Dependency& row : db.DependencyRows)
                db.Dependencies.push_back(LinkOf(names, row));
            // Catalogue details are keyed by database id; a database with no entry keeps a
            // default-constructed Details.
            auto found = details.find(id);
            if (found != details.end()) db.Details = std::move(found->second);
            // Must follow the Details assignment above, since ApplyDescriptionProperties reads
            // db.Details.
            if (otherDescriptions) ApplyDescriptionProperties(db, parse.DescriptionProperties);
            server.Databases.push_back(std::move(db));
        }
        // Server-level objects are read once per group, by the ConnectionID the group took from
        // its first row.
        server.Jobs = reader.Jobs(group.ConnectionID);
        reader.ReadJobDetails(server.Jobs, group.ConnectionID);
        server.Packages = reader.Packages(group.ConnectionID);
        parse.Servers.push_back(std::move(server));
    }
    // Overlay texts belong to the parse as a whole, not to any server.
    parse.OverlayTexts = ReadOverlayTexts(dataStore, parseId);
    return parse;
}

}  // namespace vellumark::model
