/*
 * Reads the rows of one parse from the DataStore through SQL text built with Sql and Num. Most
 * methods query per database or per connection and come in two styles. Per-object reads issue one
 * statement for each routine, index, catalog or job. Whole reads fetch every row of a kind at once
 * and attach each row to its parent through id-to-pointer maps made by ByKey. Those pointers point
 * into vectors, so each parent vector is complete before its map is built and is not grown
 * afterwards. Rows whose parent id is not in the map are skipped.
 */
#include "parse/ParseReader.h"

#include <unordered_map>
#include <utility>

namespace vellumark::model {

namespace {

// Where each object of a list sits, by key.
template <typename T, typename Key>
std::unordered_map<std::int64_t, T*> ByKey(std::vector<T>& objects, Key key) {
    // The key is a pointer to member, such as &Table::TableID. emplace keeps the first object when
    // two share a key. The pointers stay valid only while the vector is not resized.
    std::unordered_map<std::int64_t, T*> index;
    index.reserve(objects.size());
    for (T& object : objects) index.emplace(object.*key, &object);
    return index;
}

// Returns null for an unknown key; each caller skips the row in that case rather than creating a
// parent.
template <typename T>
T* Find(const std::unordered_map<std::int64_t, T*>& index, std::int64_t key) {
    auto found = index.find(key);
    return found == index.end() ? nullptr : found->second;
}

// Dependency::Of receives both ids and both type texts of the row.
Dependency DependencyOf(const RecordSet& rows) {
    return Dependency::Of(rows.Int("ObjectID"), rows.Text("ObjectType"),
                          rows.Int("DependsOnObjectID"), rows.Text("DependencyObjectType"));
}

// Every dependency row of one database in one parse; with no ORDER BY, the rows come in stored
// order.
Sql DependenciesOf(const SqlNumber& parse, const SqlNumber& database) {
    return Sql("SELECT t_Dependencies.* ") + "FROM t_Dependencies " + "WHERE " +
           "fk_ParseID = " + parse + " AND fk_DatabaseID = " + database;
}

// Reads from the current row only; callers advance the record set.
Parameter ParameterOf(const RecordSet& rows) {
    Parameter p;
    p.Name = rows.Text("StoredProcedureColumnName");
    p.TypeName = rows.Text("StoredProcedureColumnTypeName");
    p.Length = rows.Int("StoredProcedureColumnLength");
    p.ColumnType = rows.Text("StoredProcedureColumnColumnType");
    p.Description = rows.Text("StoredProcedureColumnDescription");
    return p;
}

// Dates and frequency values are kept as the stored text, without conversion.
JobSchedule ScheduleOf(const RecordSet& schedules) {
    JobSchedule s;
    s.Name = schedules.Text("JobScheduleName");
    s.Description = schedules.Text("JobScheduleDescription");
    s.FrequencyType = schedules.Text("JobScheduleFrequencyType");
    s.FrequencyInterval = schedules.Text("JobScheduleFrequencyInterval");
    s.StartDate = schedules.Text("JobScheduleStartDate");
    s.StartTime = schedules.Text("JobScheduleStartTime");
    s.EndDate = schedules.Text("JobScheduleEndDate");
    s.CreateDate = schedules.Text("JobScheduleCreateDate");
    s.IsEnabled = schedules.Bool("JobScheduleIsEnabled");
    return s;
}

}  // namespace

// ------------------------------------------------------------------ the parse

std::string ParseReader::ParseDate() {
    // Reads the ParseDate column of the parse's row as text, in the format the DataStore holds.
    return ds_.ExecuteSQLReturnSingleValue(
        Sql("SELECT t_Parses.* ") + "FROM t_Parses " + "WHERE ParseID = " + Num(parseId_),
        "ParseDate");
}

// Joined on the project, not the parse, so this lists every database of the parse's project; no
// ORDER BY is given.
std::vector<Database> ParseReader::Databases() {
    std::vector<Database> databases;
    RecordSet rows = ds_.GetRecordSet(
        Sql("SELECT t_Databases.* ") + "FROM t_Parses " +
        "INNER JOIN t_Databases on t_Parses.fk_ProjectID = t_Databases.fk_ProjectID " +
        "WHERE t_Parses.ParseID = " + Num(parseId_));
    for (; !rows.AtEnd(); rows.MoveNext())
        databases.push_back({static_cast<std::int32_t>(rows.Int("DatabaseID")),
                             rows.Text("DatabaseName"), rows.Text("DatabaseDescription")});
    return databases;
}

std::vector<ServerGroup> ParseReader::ServerGroups() {
    std::vector<ServerGroup> groups;
    // Sorting by server name is what lets the loop below group databases by comparing each row
    // only with the last group. For example, rows for servers A, A, B give two groups, with two
    // databases in A.
    RecordSet rows = ds_.GetRecordSet(
        Sql("SELECT t_Databases.*, t_Connections.ConnectionID, t_Connections.DatabaseServer ") +
        "FROM (t_Parses " +
        "INNER JOIN t_Databases on t_Parses.fk_ProjectID = t_Databases.fk_ProjectID) " +
        "INNER JOIN t_Connections on t_Databases.fk_ConnectionID = t_Connections.ConnectionID " +
        "WHERE t_Parses.ParseID = " + Num(parseId_) + " " +
        "ORDER BY t_Connections.DatabaseServer");
    for (; !rows.AtEnd(); rows.MoveNext()) {
        std::string server = rows.Text("DatabaseServer");
        // A new group starts with the first row and wherever the name changes (exact text).
        if (groups.empty() || groups.back().DatabaseServer != server) {
            ServerGroup g;
            g.DatabaseServer = server;
            // The group's ConnectionID is taken from the row that opened it; later rows with the
            // same server name add only their databases.
            g.ConnectionID = static_cast<std::int32_t>(rows.Int("ConnectionID"));
            groups.push_back(std::move(g));
        }
        groups.back().Databases.push_back({static_cast<std::int32_t>(rows.Int("DatabaseID")),
                                           rows.Text("DatabaseName"),
                                           rows.Text("DatabaseDescription")});
    }
    return groups;
}

// ------------------------------------------------------------------ object lists

namespace {
// Takes the record set by value and walks it to the end, collecting each id and name pair.
std::vector<ObjectName> NamesIn(RecordSet rows, const char* idField, const char* nameField) {
    std::vector<ObjectName> names;
    for (; !rows.AtEnd(); rows.MoveNext())
        names.push_back({rows.Int(idField), rows.Text(nameField)});
    return names;
}
}  // namespace

// Unordered, unlike Tables, which sorts by name.
std::vector<ObjectName> ParseReader::TableNames(std::int32_t databaseId) {
    return NamesIn(ds_.GetRecordSet(Sql("SELECT t_Tables.* ") + "FROM t_Tables " + "WHERE " +
                                    "fk_ParseID = " + Num(parseId_) +
                                    " AND fk_DatabaseID = " + Num(databaseId)),
                   "TableID", "TableName");
}

std::vector<ObjectName> ParseReader::ViewNames(std::int32_t databaseId) {
    return NamesIn(ds_.GetRecordSet(Sql("SELECT t_Views.* ") + "FROM t_Views " + "WHERE " +
                                    "fk_ParseID = " + Num(parseId_) +
                                    " AND fk_DatabaseID = " + Num(databaseId)),
                   "ViewID", "ViewName");
}

// Kept apart from NamesIn because each entry also carries whether the routine is a function.
std::vector<ObjectName> ParseReader::RoutineNames(std::int32_t databaseId) {
    std::vector<ObjectName> names;
    RecordSet rows = ds_.GetRecordSet(
        Sql("SELECT t_StoredProcedures.* ") + "FROM t_StoredProcedures " + "WHERE " +
        "fk_ParseID = " + Num(parseId_) + " AND fk_DatabaseID = " + Num(databaseId));
    for (; !rows.AtEnd(); rows.MoveNext())
        names.push_back({rows.Int("StoredProcedureID"), rows.Text("StoredProcedureName"),
                         rows.Bool("StoredProcedureIsFunction")});
    return names;
}

// Triggers have no parse or database column of their own here, so they are filtered through the
// table they belong to.
std::vector<ObjectName> ParseReader::TriggerNames(std::int32_t databaseId) {
    return NamesIn(
        ds_.GetRecordSet(Sql("SELECT t_Triggers.*, t_Tables.* ") + "FROM t_Triggers " +
                         "INNER JOIN t_Tables ON t_Tables.TableID = t_Triggers.fk_TableID " +
                         "WHERE " + "t_Tables.fk_ParseID = " + Num(parseId_) +
                         " AND t_Tables.fk_DatabaseID = " + Num(databaseId)),
        "TriggerID", "TriggerName");
}

// Filtered through the owning table, in the same way as TriggerNames.
std::vector<ObjectName> ParseReader::IndexNames(std::int32_t databaseId) {
    return NamesIn(
        ds_.GetRecordSet(Sql("SELECT t_TableIndexes.* ") + "FROM t_TableIndexes " +
                         "INNER JOIN t_Tables ON t_Tables.TableID = t_TableIndexes.fk_TableID " +
                         "WHERE " + "t_Tables.fk_ParseID = " + Num(parseId_) +
                         " AND t_Tables.fk_DatabaseID = " + Num(databaseId)),
        "IndexID", "IndexName");
}

// Gives catalogs with their Tables empty; ReadCatalogTables fills those afterwards.
std::vector<FullTextCatalog> ParseReader::FullTextCatalogs(std::int32_t databaseId) {
    std::vector<FullTextCatalog> catalogs;
    RecordSet rows =
        ds_.GetRecordSet(Sql("SELECT t_FullTextCatalogs.* ") + "FROM t_FullTextCatalogs " +
                         "WHERE " + "t_FullTextCatalogs.fk_ParseID = " + Num(parseId_) +
                         " AND t_FullTextCatalogs.fk_DatabaseID = " + Num(databaseId));
    for (; !rows.AtEnd(); rows.MoveNext()) {
        FullTextCatalog catalog;
        catalog.CatalogID = rows.Int("FullTextCatalogID");
        catalog.Name = rows.Text("FullTextCatalogName");
        catalogs.push_back(std::move(catalog));
    }
    return catalogs;
}

// ------------------------------------------------------------------ tables

namespace {

using TablesByID = std::unordered_map<std::int64_t, Table*>;

// Ordered by table then column id, so each table's Columns end up in ascending id order. Columns
// of a table missing from tableByID are dropped.
void ReadTableColumns(DataStoreClass& ds, const Sql& ofDatabase, const TablesByID& tableByID) {
    RecordSet rows = ds.GetRecordSet(
        Sql("SELECT t_TableColumns.* FROM t_TableColumns ") +
        "INNER JOIN t_Tables ON t_TableColumns.fk_TableID = t_Tables.TableID " + "WHERE " +
        ofDatabase + " ORDER BY t_TableColumns.fk_TableID, t_TableColumns.ColumnID");
    for (; !rows.AtEnd(); rows.MoveNext()) {
        Table* table = Find(tableByID, rows.Int("fk_TableID"));
        if (!table) continue;
        Column c;
        c.ColumnID = rows.Int("ColumnID");
        c.ColumnName = rows.Text("ColumnName");
        c.TypeName = rows.Text("TypeName");
        c.Length = rows.Text("Length");
        c.ColumnDescription = rows.Text("ColumnDescription");
        c.IsNullable = rows.Bool("IsNullable");
        c.IsIdentity = rows.Bool("IsIdentity");
        c.IsPrimaryKey = rows.Bool("IsPrimaryKey");
        c.PrimaryKeySequence = rows.Int("PrimaryKeySequence");
        table->Columns.push_back(std::move(c));
    }
}

// The relationships on one side of this database's columns (ownSide names the column's end), in
// key order per column.
void ReadRelationships(DataStoreClass& ds, const Sql& ofDatabase,
                       const std::unordered_map<std::int64_t, Column*>& columnByID,
                       const char* ownSide, const char* otherSide,
                       std::vector<Relationship> Column::*target) {
    // ownSide and otherSide are spliced into raw SQL as column names. Called with the primary-key
    // side, each column gets in ReferencedBy the foreign-key columns that point at it. Called with
    // the foreign-key side, each column gets in References the primary-key columns it points to.
    RecordSet r = ds.GetRecordSet(
        Sql::Raw(std::string("SELECT t_TableRelationships.* FROM (t_TableRelationships ") +
                 "INNER JOIN t_TableColumns ON t_TableRelationships." + ownSide +
                 " = t_TableColumns.ColumnID) " +
                 "INNER JOIN t_Tables ON t_TableColumns.fk_TableID = t_Tables.TableID " +
                 "WHERE ") +
        ofDatabase +
        Sql::Raw(std::string(" ORDER BY t_TableRelationships.") + ownSide +
                 ", t_TableRelationships.TableRelationshipID"));
    // Each relationship stores the other end only as a column id; the key names come from the same
    // row.
    for (; !r.AtEnd(); r.MoveNext())
        if (Column* column = Find(columnByID, r.Int(ownSide)))
            (column->*target)
                .push_back({ObjectRef::Of(ObjectRef::Kind::TableColumn, r.Int(otherSide)),
                            r.Text("PrimaryKeyName"), r.Text("ForeignKeyName")});
}

// Attaches each trigger's summary to its table, in trigger id order.
void ReadTableTriggers(DataStoreClass& ds, const Sql& ofDatabase, const TablesByID& tableByID) {
    RecordSet rows = ds.GetRecordSet(
        Sql("SELECT t_Triggers.* FROM t_Triggers ") +
        "INNER JOIN t_Tables ON t_Tables.TableID = t_Triggers.fk_TableID " + "WHERE " + ofDatabase +
        " ORDER BY t_Triggers.fk_TableID, t_Triggers.TriggerID");
    for (; !rows.AtEnd(); rows.MoveNext())
        if (Table* table = Find(tableByID, rows.Int("fk_TableID")))
            table->Triggers.push_back({rows.Int("TriggerID"), rows.Text("TriggerName"),
                                       rows.Bool("IsInsert"), rows.Bool("IsUpdate"),
                                       rows.Bool("IsDelete"), rows.Text("TriggerOwner")});
}

// The indexes of the tables, then their key columns: only those whose column and its table
// exist.
void ReadTableIndexes(DataStoreClass& ds, const Sql& ofDatabase, std::vector<Table>& tables,
                      const TablesByID& tableByID) {
    // First pass: each index is appended to its table, with the table name copied from the loaded
    // table rather than read again.
    RecordSet rows = ds.GetRecordSet(
        Sql("SELECT t_TableIndexes.* FROM t_TableIndexes ") +
        "INNER JOIN t_Tables ON t_Tables.TableID = t_TableIndexes.fk_TableID " + "WHERE " +
        ofDatabase + " ORDER BY t_TableIndexes.fk_TableID, t_TableIndexes.IndexID");
    for (; !rows.AtEnd(); rows.MoveNext())
        if (Table* table = Find(tableByID, rows.Int("fk_TableID"))) {
            Index index;
            index.IndexID = rows.Int("IndexID");
            index.IndexName = rows.Text("IndexName");
            index.IndexDescription = rows.Text("IndexDescription");
            index.TableName = table->TableName;
            table->Indexes.push_back(std::move(index));
        }
    // Built only after every index has been appended, so no Indexes vector grows while these
    // pointers are in use.
    std::unordered_map<std::int64_t, Index*> indexByID;
    for (Table& table : tables)
        for (Index& index : table.Indexes) indexByID.emplace(index.IndexID, &index);

    // The key column's own table is joined as KeyTables, so only keys whose column and table rows
    // exist survive. ofDatabase filters through the index's table, and ordering by rowid keeps
    // each index's keys in stored order.
    rows = ds.GetRecordSet(
        Sql("SELECT t_TableIndexColumns.fk_IndexID, t_TableColumns.ColumnID, "
            "t_TableColumns.fk_TableID, t_TableColumns.ColumnName ") +
        "FROM (((t_TableIndexColumns " +
        "INNER JOIN t_TableColumns ON t_TableColumns.ColumnID = t_TableIndexColumns.fk_ColumnID) " +
        "INNER JOIN t_Tables AS KeyTables ON t_TableColumns.fk_TableID = KeyTables.TableID) " +
        "INNER JOIN t_TableIndexes ON t_TableIndexes.IndexID = t_TableIndexColumns.fk_IndexID) " +
        "INNER JOIN t_Tables ON t_Tables.TableID = t_TableIndexes.fk_TableID " + "WHERE " +
        ofDatabase + " ORDER BY t_TableIndexColumns.fk_IndexID, t_TableIndexColumns.rowid");
    for (; !rows.AtEnd(); rows.MoveNext())
        if (Index* index = Find(indexByID, rows.Int("fk_IndexID")))
            index->Keys.push_back(
                {rows.Int("ColumnID"), rows.Int("fk_TableID"), rows.Text("ColumnName")});
}

}  // namespace

// A database's catalogue is read with one query per kind (columns, relationships, triggers,
// indexes, index keys, dependencies), each in the order the per-object queries would give (the
// rows of one object in key order).
std::vector<Table> ParseReader::Tables(std::int32_t databaseId, bool withDependencies) {
    // Runs a fixed order of steps: the tables, then columns, both relationship sides, triggers,
    // indexes and keys, and then optionally dependents. Each step needs the maps built from the
    // steps before it.
    std::vector<Table> tables;
    const SqlNumber parse = Num(parseId_);
    const SqlNumber database = Num(databaseId);
    // Qualified with t_Tables so the same condition works in every joined query below.
    const Sql ofDatabase =
        Sql("t_Tables.fk_ParseID = ") + parse + " AND t_Tables.fk_DatabaseID = " + database;

    RecordSet rows = ds_.GetRecordSet(Sql("SELECT t_Tables.* ") + "FROM t_Tables " + "WHERE " +
                                      "fk_ParseID = " + parse + " AND fk_DatabaseID = " + database +
                                      " ORDER BY TableName");
    for (; !rows.AtEnd(); rows.MoveNext()) {
        Table t;
        t.TableID = rows.Int("TableID");
        t.TableName = rows.Text("TableName");
        t.TableDescription = rows.Text("TableDescription");
        t.PrimaryKeyName = rows.Text("PrimaryKeyName");
        t.TableOwner = rows.Text("TableOwner");
        tables.push_back(std::move(t));
    }
    // With no tables, every later query would match nothing, so none is issued.
    if (tables.empty()) return tables;
    // Taken once the tables vector is complete; only the tables' inner vectors grow after this
    // point.
    const TablesByID tableByID = ByKey(tables, &Table::TableID);

    // Columns are found again by id for their relationships; the vectors are complete before
    // the first pointer is taken.
    ReadTableColumns(ds_, ofDatabase, tableByID);
    // Column pointers are taken only after every table's Columns is final, so relationship reads
    // can write through them.
    std::unordered_map<std::int64_t, Column*> columnByID;
    for (Table& table : tables)
        for (Column& column : table.Columns) columnByID.emplace(column.ColumnID, &column);
    ReadRelationships(ds_, ofDatabase, columnByID, "fk_PrimaryKeyColumnID", "fk_ForeignKeyColumnID",
                      &Column::ReferencedBy);
    ReadRelationships(ds_, ofDatabase, columnByID, "fk_ForeignKeyColumnID", "fk_PrimaryKeyColumnID",
                      &Column::References);
    ReadTableTriggers(ds_, ofDatabase, tableByID);
    ReadTableIndexes(ds_, ofDatabase, tables, tableByID);

    // Only rows whose ObjectTypeKind is Table are kept. Each is attached to the table named by
    // DependsOnObjectID, as one of that table's dependents.
    if (withDependencies) {
        rows = ds_.GetRecordSet(DependenciesOf(parse, database));
        for (; !rows.AtEnd(); rows.MoveNext()) {
            const Dependency row = DependencyOf(rows);
            if (row.ObjectTypeKind != ObjectKind::Table) continue;
            if (Table* table = Find(tableByID, row.DependsOnObjectID))
                table->Dependents.push_back(row);
        }
    }
    return tables;
}

// ------------------------------------------------------------------ views

std::vector<View> ParseReader::Views(std::int32_t databaseId, bool withDependencies) {
    // The same pattern as Tables: a name-ordered list, then one query for all columns, then
    // optional dependency rows.
    std::vector<View> views;
    const SqlNumber parse = Num(parseId_);
    const SqlNumber database = Num(databaseId);

    RecordSet rows = ds_.GetRecordSet(Sql("SELECT t_Views.* ") + "FROM t_Views " + "WHERE " +
                                      "fk_ParseID = " + parse + " AND fk_DatabaseID = " + database +
                                      " ORDER BY ViewName");
    for (; !rows.AtEnd(); rows.MoveNext()) {
        View v;
        v.ViewID = rows.Int("ViewID");
        v.ViewName = rows.Text("ViewName");
        v.ViewDescription = rows.Text("ViewDescription");
        v.ViewText = rows.Text("ViewText");
        v.ViewOwner = rows.Text("ViewOwner");
        views.push_back(std::move(v));
    }
    if (views.empty()) return views;
    const auto viewByID = ByKey(views, &View::ViewID);

    // Ordered by view then column id, so each view's columns come in id order.
    rows = ds_.GetRecordSet(Sql("SELECT t_ViewColumns.* FROM t_ViewColumns ") +
                            "INNER JOIN t_Views ON t_ViewColumns.fk_ViewID = t_Views.ViewID " +
                            "WHERE t_Views.fk_ParseID = " + parse +
                            " AND t_Views.fk_DatabaseID = " + database +
                            " ORDER BY t_ViewColumns.fk_ViewID, t_ViewColumns.ColumnID");
    for (; !rows.AtEnd(); rows.MoveNext())
        if (View* view = Find(viewByID, rows.Int("fk_ViewID")))
            view->Columns.push_back({rows.Int("ColumnID"), rows.Text("ColumnName"),
                                     rows.Text("TypeName"), rows.Text("Length"),
                                     rows.Bool("IsNullable"), rows.Bool("IsPrimaryKey")});

    // A row of View kind can land twice: in Uses of the view ObjectID names, and in UsedBy of the
    // view DependsOnObjectID names.
    if (withDependencies) {
        rows = ds_.GetRecordSet(DependenciesOf(parse, database));
        for (; !rows.AtEnd(); rows.MoveNext()) {
            const Dependency row = DependencyOf(rows);
            if (row.ObjectTypeKind != ObjectKind::View) continue;
            if (View* view = Find(viewByID, row.ObjectID)) view->Uses.push_back(row);
            if (View* view = Find(viewByID, row.DependsOnObjectID)) view->UsedBy.push_back(row);
        }
    }
    return views;
}

// ------------------------------------------------------------------ routines and triggers

std::int64_t ParseReader::ConnectionVersion(std::int32_t databaseId) {
    // Two single-value lookups: the database's connection id as text, which is converted to an
    // integer and used to fetch that connection's version id.
    const std::string connectionId = ds_.ExecuteSQLReturnSingleValue(
        Sql("SELECT fk_ConnectionID FROM t_Databases WHERE DatabaseID = ") + Num(databaseId),
        "fk_ConnectionID");
    const std::string version = ds_.ExecuteSQLReturnSingleValue(
        Sql("SELECT t_Connections.fk_ConnectionVersionID ") + "FROM t_Connections " +
            "WHERE ConnectionID = " + Num(Value::Text(connectionId).AsInt()),
        "fk_ConnectionVersionID");
    return Value::Text(version).AsInt();
}

// Unfiltered: every dependency row of the database, in stored order, goes through Add.
DependencyRows ParseReader::Dependencies(std::int32_t databaseId) {
    DependencyRows dependencies;
    RecordSet rows = ds_.GetRecordSet(DependenciesOf(Num(parseId_), Num(databaseId)));
    for (; !rows.AtEnd(); rows.MoveNext()) dependencies.Add(DependencyOf(rows));
    return dependencies;
}

// Parameters stay empty here; either ReadParameters overload fills them.
std::vector<Routine> ParseReader::Routines(std::int32_t databaseId) {
    std::vector<Routine> routines;
    RecordSet rows = ds_.GetRecordSet(
        Sql("SELECT t_StoredProcedures.* ") + "FROM t_StoredProcedures " + "WHERE " +
        "fk_ParseID = " + Num(parseId_) + " AND fk_DatabaseID = " + Num(databaseId) +
        " ORDER BY StoredProcedureName");
    for (; !rows.AtEnd(); rows.MoveNext()) {
        Routine r;
        r.RoutineID = rows.Int("StoredProcedureID");
        r.Name = rows.Text("StoredProcedureName");
        r.Description = rows.Text("StoredProcedureDescription");
        r.Source = rows.Text("StoredProcedureText");
        r.IsFunction = rows.Bool("StoredProcedureIsFunction");
        r.Owner = rows.Text("StoredProcedureOwner");
        routines.push_back(std::move(r));
    }
    return routines;
}

// One statement per routine, appending to Parameters in unspecified order; calling it on a routine
// already filled adds the parameters again.
void ParseReader::ReadParameters(Routine& routine) {
    RecordSet rows = ds_.GetRecordSet(Sql("SELECT t_StoredProcedureColumns.* ") +
                                      "FROM t_StoredProcedureColumns " + "WHERE " +
                                      "fk_StoredProcedureID = " + Num(routine.RoutineID));
    for (; !rows.AtEnd(); rows.MoveNext()) routine.Parameters.push_back(ParameterOf(rows));
}

// The join supplies TableName and TableOwner from the trigger's table row; the ORDER BY sorts by
// trigger name across the whole database.
std::vector<Trigger> ParseReader::Triggers(std::int32_t databaseId) {
    std::vector<Trigger> triggers;
    RecordSet rows = ds_.GetRecordSet(
        Sql("SELECT t_Triggers.*, t_Tables.* ") + "FROM t_Triggers " +
        "INNER JOIN t_Tables ON t_Tables.TableID = t_Triggers.fk_TableID " + "WHERE " +
        "t_Tables.fk_ParseID = " + Num(parseId_) +
        " AND t_Tables.fk_DatabaseID = " + Num(databaseId) + " ORDER BY TriggerName");
    for (; !rows.AtEnd(); rows.MoveNext()) {
        Trigger t;
        t.TriggerID = rows.Int("TriggerID");
        t.TriggerName = rows.Text("TriggerName");
        t.TriggerDescription = rows.Text("TriggerDescription");
        t.TriggerText = rows.Text("TriggerText");
        t.IsInsert = rows.Bool("IsInsert");
        t.IsUpdate = rows.Bool("IsUpdate");
        t.IsDelete = rows.Bool("IsDelete");
        t.TableID = rows.Int("TableID");
        t.TableName = rows.Text("TableName");
        t.TriggerOwner = rows.Text("TriggerOwner");
        t.TableOwner = rows.Text("TableOwner");
        triggers.push_back(std::move(t));
    }
    return triggers;
}

// The indexes of every table of the database, by index name, with Keys empty until ReadIndexKeys.
std::vector<Index> ParseReader::Indexes(std::int32_t databaseId) {
    std::vector<Index> indexes;
    RecordSet rows = ds_.GetRecordSet(
        Sql("SELECT t_TableIndexes.*, t_Tables.* ") + "FROM t_TableIndexes " +
        "INNER JOIN t_Tables ON t_Tables.TableID = t_TableIndexes.fk_TableID " + "WHERE " +
        "t_Tables.fk_ParseID = " + Num(parseId_) +
        " AND t_Tables.fk_DatabaseID = " + Num(databaseId) + " ORDER BY IndexName");
    for (; !rows.AtEnd(); rows.MoveNext()) {
        Index index;
        index.IndexID = rows.Int("IndexID");
        index.IndexName = rows.Text("IndexName");
        index.IndexDescription = rows.Text("IndexDescription");
        index.TableName = rows.Text("TableName");
        indexes.push_back(std::move(index));
    }
    return indexes;
}

// One statement per index; each key keeps its column id, its table id and its column name.
void ParseReader::ReadIndexKeys(Index& index) {
    RecordSet rows =
        ds_.GetRecordSet(Sql("SELECT t_TableIndexColumns.*, t_TableColumns.ColumnID, "
                             "t_TableColumns.fk_TableID, t_TableColumns.ColumnName, "
                             "t_Tables.TableName ") +
                         "FROM (t_TableIndexColumns " +
                         "INNER JOIN t_TableColumns ON t_TableColumns.ColumnID = "
                         "t_TableIndexColumns.fk_ColumnID) " +
                         "INNER JOIN t_Tables ON t_TableColumns.fk_TableID = t_Tables.TableID " +
                         "WHERE " + "t_TableIndexColumns.fk_IndexID = " + Num(index.IndexID));
    for (; !rows.AtEnd(); rows.MoveNext())
        index.Keys.push_back(
            {rows.Int("ColumnID"), rows.Int("fk_TableID"), rows.Text("ColumnName")});
}

// Issues one query for the catalog's tables plus one more per table for its columns. The overload
// taking a vector does the same work with two queries.
void ParseReader::ReadCatalogTables(FullTextCatalog& catalog) {
    RecordSet tables = ds_.GetRecordSet(
        Sql("SELECT t_FullTextCatalogsTables.*, t_Tables.* ") + "FROM t_FullTextCatalogsTables " +
        "INNER JOIN t_Tables ON t_Tables.TableID = "
        "t_FullTextCatalogsTables.fk_TableID " +
        "WHERE " + "t_FullTextCatalogsTables.fk_FullTextCatalogID = " + Num(catalog.CatalogID));
    for (; !tables.AtEnd(); tables.MoveNext()) {
        FullTextTable table;
        table.TableID = tables.Int("fk_TableID");
        table.TableName = tables.Text("TableName");
        table.IndexName = tables.Text("FullTextCatalogTableIndexName");
        RecordSet columns = ds_.GetRecordSet(
            Sql("SELECT t_FullTextCatalogsTableColumns.*, t_TableColumns.* ") +
            "FROM t_FullTextCatalogsTableColumns " +
            "INNER JOIN t_TableColumns ON "
            "t_FullTextCatalogsTableColumns.fk_ColumnID = "
            "t_TableColumns.ColumnID " +
            "WHERE " + "t_FullTextCatalogsTableColumns.fk_TableID = " + Num(table.TableID));
        for (; !columns.AtEnd(); columns.MoveNext())
            table.Columns.push_back({columns.Int("ColumnID"), columns.Text("ColumnName")});
        catalog.Tables.push_back(std::move(table));
    }
}

// ------------------------------------------------------------------ whole reads

void ParseReader::ReadParameters(std::vector<Routine>& routines, std::int32_t databaseId) {
    // One statement for all routines of the database, ordered by routine then parameter id, so
    // each routine's parameters come in id order.
    if (routines.empty()) return;
    const auto routineByID = ByKey(routines, &Routine::RoutineID);
    RecordSet rows = ds_.GetRecordSet(
        Sql("SELECT t_StoredProcedureColumns.* FROM t_StoredProcedureColumns ") +
        "INNER JOIN t_StoredProcedures ON t_StoredProcedureColumns.fk_StoredProcedureID = "
        "t_StoredProcedures.StoredProcedureID " +
        "WHERE t_StoredProcedures.fk_ParseID = " + Num(parseId_) +
        " AND t_StoredProcedures.fk_DatabaseID = " + Num(databaseId) +
        " ORDER BY t_StoredProcedureColumns.fk_StoredProcedureID, "
        "t_StoredProcedureColumns.StoredProcedureColumnID");
    for (; !rows.AtEnd(); rows.MoveNext())
        if (Routine* routine = Find(routineByID, rows.Int("fk_StoredProcedureID")))
            routine->Parameters.push_back(ParameterOf(rows));
}

void ParseReader::ReadCatalogTables(std::vector<FullTextCatalog>& catalogs,
                                    std::int32_t databaseId) {
    if (catalogs.empty()) return;
    const auto catalogByID = ByKey(catalogs, &FullTextCatalog::CatalogID);
    const SqlNumber parse = Num(parseId_);
    const SqlNumber database = Num(databaseId);
    // A catalog table's columns are those kept for its table id.
    std::unordered_map<std::int64_t, std::vector<ObjectName>> columnsOf;
    // Filtered by the indexed table's parse and database; rowid keeps each table's columns in
    // stored order.
    RecordSet columns = ds_.GetRecordSet(
        Sql("SELECT t_FullTextCatalogsTableColumns.fk_TableID AS CatalogTableID, "
            "t_TableColumns.ColumnID, t_TableColumns.ColumnName ") +
        "FROM (t_FullTextCatalogsTableColumns " +
        "INNER JOIN t_TableColumns ON t_FullTextCatalogsTableColumns.fk_ColumnID = "
        "t_TableColumns.ColumnID) " +
        "INNER JOIN t_Tables ON t_Tables.TableID = t_FullTextCatalogsTableColumns.fk_TableID " +
        "WHERE t_Tables.fk_ParseID = " + parse + " AND t_Tables.fk_DatabaseID = " + database +
        " ORDER BY t_FullTextCatalogsTableColumns.fk_TableID, "
        "t_FullTextCatalogsTableColumns.rowid");
    for (; !columns.AtEnd(); columns.MoveNext())
        columnsOf[columns.Int("CatalogTableID")].push_back(
            {columns.Int("ColumnID"), columns.Text("ColumnName")});
    // Filtered through the catalog's parse and database; ordered by catalog, then stored order
    // within each catalog.
    RecordSet tables = ds_.GetRecordSet(
        Sql("SELECT t_FullTextCatalogsTables.*, t_Tables.TableName ") +
        "FROM (t_FullTextCatalogsTables " +
        "INNER JOIN t_FullTextCatalogs ON t_FullTextCatalogs.FullTextCatalogID = "
        "t_FullTextCatalogsTables.fk_FullTextCatalogID) " +
        "INNER JOIN t_Tables ON t_Tables.TableID = t_FullTextCatalogsTables.fk_TableID " +
        "WHERE t_FullTextCatalogs.fk_ParseID = " + parse +
        " AND t_FullTextCatalogs.fk_DatabaseID = " + database +
        " ORDER BY t_FullTextCatalogsTables.fk_FullTextCatalogID, t_FullTextCatalogsTables.rowid");
    for (; !tables.AtEnd(); tables.MoveNext()) {
        FullTextCatalog* catalog = Find(catalogByID, tables.Int("fk_FullTextCatalogID"));
        if (!catalog) continue;
        FullTextTable table;
        table.TableID = tables.Int("fk_TableID");
        table.TableName = tables.Text("TableName");
        table.IndexName = tables.Text("FullTextCatalogTableIndexName");
        // A table with no kept columns is still added, with an empty Columns.
        if (auto found = columnsOf.find(table.TableID); found != columnsOf.end())
            table.Columns = found->second;
        catalog->Tables.push_back(std::move(table));
    }
}

void ParseReader::ReadJobDetails(std::vector<Job>& jobs, std::int32_t connectionId) {
    if (jobs.empty()) return;
    const auto jobByID = ByKey(jobs, &Job::JobID);
    // Steps of all jobs of this parse on this connection, in job, JobStepSQLID, then JobStepID
    // order.
    RecordSet steps = ds_.GetRecordSet(
        Sql("SELECT t_JobSteps.* FROM t_JobSteps ") +
        "INNER JOIN t_Jobs ON t_Jobs.JobID = t_JobSteps.fk_JobID " + "WHERE t_Jobs.fk_ParseID = " +
        Num(parseId_) + " AND t_Jobs.fk_ConnectionID = " + Num(connectionId) +
        " ORDER BY t_JobSteps.fk_JobID, t_JobSteps.JobStepSQLID, t_JobSteps.JobStepID");
    for (; !steps.AtEnd(); steps.MoveNext())
        if (Job* job = Find(jobByID, steps.Int("fk_JobID")))
            job->Steps.push_back({steps.Text("JobStepName"), steps.Text("JobStepSubsystem"),
                                  steps.Text("JobStepCommand")});
    // Schedules are read the same way, in job then schedule id order; both passes append to what
    // each job already holds.
    RecordSet schedules =
        ds_.GetRecordSet(Sql("SELECT t_JobSchedules.* FROM t_JobSchedules ") +
                         "INNER JOIN t_Jobs ON t_Jobs.JobID = t_JobSchedules.fk_JobID " +
                         "WHERE t_Jobs.fk_ParseID = " + Num(parseId_) +
                         " AND t_Jobs.fk_ConnectionID = " + Num(connectionId) +
                         " ORDER BY t_JobSchedules.fk_JobID, t_JobSchedules.JobScheduleID");
    for (; !schedules.AtEnd(); schedules.MoveNext())
        if (Job* job = Find(jobByID, schedules.Int("fk_JobID")))
            job->Schedules.push_back(ScheduleOf(schedules));
}

// ------------------------------------------------------------------ server-level objects

std::vector<Package> ParseReader::Packages(std::int32_t connectionId) {
    // Packages of one parse on one connection, in stored order; Size is read as an integer and
    // dates stay text.
    std::vector<Package> packages;
    RecordSet rows = ds_.GetRecordSet(Sql("SELECT t_Packages.* ") + "FROM t_Packages " + "WHERE " +
                                      "t_Packages.fk_ParseID = " + Num(parseId_) +
                                      " AND t_Packages.fk_ConnectionID = " + Num(connectionId));
    for (; !rows.AtEnd(); rows.MoveNext()) {
        Package p;
        p.PackageID = rows.Int("PackageID");
        p.Name = rows.Text("PackageName");
        p.Description = rows.Text("PackageDescription");
        p.Owner = rows.Text("PackageOwner");
        p.Size = rows.Int("PackageSize");
        p.CreateDate = rows.Text("PackageCreateDate");
        packages.push_back(std::move(p));
    }
    return packages;
}

// Jobs come with Steps and Schedules empty; ReadJobDetails fills them, either per job or for the
// whole list.
std::vector<Job> ParseReader::Jobs(std::int32_t connectionId) {
    std::vector<Job> jobs;
    RecordSet rows = ds_.GetRecordSet(Sql("SELECT t_Jobs.* ") + "FROM t_Jobs " + "WHERE " +
                                      "t_Jobs.fk_ParseID = " + Num(parseId_) +
                                      " AND t_Jobs.fk_ConnectionID = " + Num(connectionId));
    for (; !rows.AtEnd(); rows.MoveNext()) {
        Job j;
        j.JobID = rows.Int("JobID");
        j.Name = rows.Text("JobName");
        j.Description = rows.Text("JobDescription");
        j.Category = rows.Text("JobCategory");
        j.Owner = rows.Text("JobOwner");
        j.CreateDate = rows.Text("JobCreateDate");
        j.ModifiedDate = rows.Text("JobModifiedDate");
        j.IsEnabled = rows.Bool("JobIsEnabled");
        jobs.push_back(std::move(j));
    }
    return jobs;
}

// The per-job form: two statements for each job, appending steps in JobStepSQLID order and
// schedules in id order.
void ParseReader::ReadJobDetails(Job& job) {
    RecordSet steps = ds_.GetRecordSet(Sql("SELECT t_JobSteps.* ") + "FROM t_JobSteps " + "WHERE " +
                                       "t_JobSteps.fk_JobID = " + Num(job.JobID) + " " +
                                       "ORDER BY fk_JobID, JobStepSQLID ");
    for (; !steps.AtEnd(); steps.MoveNext())
        job.Steps.push_back({steps.Text("JobStepName"), steps.Text("JobStepSubsystem"),
                             steps.Text("JobStepCommand")});
    RecordSet schedules = ds_.GetRecordSet(
        Sql("SELECT t_JobSchedules.* ") + "FROM t_JobSchedules " + "WHERE " +
        "t_JobSchedules.fk_JobID = " + Num(job.JobID) + " " + "ORDER BY fk_JobID, JobScheduleID ");
    for (; !schedules.AtEnd(); schedules.MoveNext()) job.Schedules.push_back(ScheduleOf(schedules));
}

}  // namespace vellumark::model
