#pragma once
// The parse as plain data: what the documentation builder reads from the DataStore, before any
// of it becomes a page, a report line or a help entry. Texts are exactly as stored (a Null reads
// as ""); ids are the DataStore's keys. ParseReader fills these structs; nothing here knows the
// DataStore or an output format.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "parse/DependencyKind.h"

namespace vellumark::model {

// ------------------------------------------------------------------ project and servers

// One database of the parse's project.
struct Database {
    std::int32_t DatabaseID = 0;
    std::string DatabaseName;
    std::string DatabaseDescription;
};

// One server group: a run of databases (ordered by server name) with the same server name,
// reached through the ConnectionID of the group's first database.
struct ServerGroup {
    std::string DatabaseServer;
    std::int32_t ConnectionID = 0;
    std::vector<Database> Databases;

    // The first database's id (0 for a group without one): server-level pages hang from it.
    std::int32_t FirstDatabaseID() const {
        return Databases.empty() ? 0 : Databases.front().DatabaseID;
    }
};

// An object named in a list: its key and its name.
struct ObjectName {
    std::int64_t ID = 0;
    std::string Name;
    bool IsFunction = false;  // routines only
};

// ------------------------------------------------------------------ references between objects

// The other end of a relationship or of a dependency row. The reader fills the names
// (Resolve): for a column its owner (table or view) and the column's name; for a routine, view
// or trigger its name (and for a routine whether it is a function). An id that matches nothing
// gives empty names.
struct ObjectRef {
    enum class Kind { TableColumn, ViewColumn, Routine, View, Trigger };
    Kind RefKind = Kind::TableColumn;
    std::int64_t ID = 0;
    std::string OwnerID;    // columns: the table or view id, as stored text
    std::string OwnerName;  // columns: the table or view name
    std::string Name;       // the column, routine, view or trigger name
    bool IsFunction = false;

    static ObjectRef Of(Kind kind, std::int64_t id) {
        ObjectRef r;
        r.RefKind = kind;
        r.ID = id;
        return r;
    }
};

// One row of t_Dependencies: ObjectID (of ObjectType) depends on DependsOnObjectID (of
// DependencyObjectType).
struct Dependency {
    std::int64_t ObjectID = 0;
    std::string ObjectType;
    std::int64_t DependsOnObjectID = 0;
    std::string DependencyObjectType;
    // The two type texts as kinds (KindOfStoredType), made once when the row is read.
    ObjectKind ObjectTypeKind = ObjectKind::Unknown;
    ObjectKind DependencyKind = ObjectKind::Unknown;

    static Dependency Of(std::int64_t objectId, std::string objectType, std::int64_t dependsOnId,
                         std::string dependencyType) {
        Dependency row{objectId, std::move(objectType), dependsOnId, std::move(dependencyType)};
        row.ObjectTypeKind = KindOfStoredType(row.ObjectType);
        row.DependencyKind = KindOfStoredType(row.DependencyObjectType);
        return row;
    }
};

// ------------------------------------------------------------------ tables

struct Relationship {
    ObjectRef Other;  // the table column on the other side
    std::string PrimaryKeyName, ForeignKeyName;
};

struct Column {
    std::int64_t ColumnID = 0;
    std::string ColumnName, TypeName, Length, ColumnDescription;
    bool IsNullable = false, IsIdentity = false, IsPrimaryKey = false;
    std::int64_t PrimaryKeySequence = 0;
    // Foreign keys whose primary key is this column, and those this column is the foreign key of,
    // each in key order.
    std::vector<Relationship> ReferencedBy, References;
};

// A trigger as its table shows it.
struct TableTrigger {
    std::int64_t TriggerID = 0;
    std::string TriggerName;
    bool IsInsert = false, IsUpdate = false, IsDelete = false;
    std::string TriggerOwner;
};

struct IndexKey {
    std::int64_t ColumnID = 0, TableID = 0;
    std::string ColumnName;
    bool Descending = false;  // read beside the key rows, by the outputs that show it
};

struct Index {
    std::int64_t IndexID = 0;
    std::string IndexName, IndexDescription;
    std::string TableName;  // read with the index list of a database
    std::vector<IndexKey> Keys;
};

struct Table {
    std::int64_t TableID = 0;
    std::string TableName, TableDescription, PrimaryKeyName;
    std::string TableOwner;              // the schema (owner) the table belongs to
    std::vector<Column> Columns;         // in column order
    std::vector<TableTrigger> Triggers;  // in trigger order
    std::vector<Index> Indexes;          // in index order, with their keys
    std::vector<Dependency> Dependents;  // the rows naming this table as depended on
};

// ------------------------------------------------------------------ views

struct ViewColumn {
    std::int64_t ColumnID = 0;
    std::string ColumnName, TypeName, Length;
    bool IsNullable = false, IsPrimaryKey = false;
};

struct View {
    std::int64_t ViewID = 0;
    std::string ViewName, ViewDescription, ViewText;
    std::string ViewOwner;
    std::vector<ViewColumn> Columns;
    std::vector<Dependency> Uses;    // rows with the view as ObjectID
    std::vector<Dependency> UsedBy;  // rows with the view as DependsOnObjectID
};

// ------------------------------------------------------------------ routines and triggers

struct Parameter {
    std::string Name, TypeName, ColumnType, Description;
    std::int64_t Length = 0;
};

struct Routine {
    std::int64_t RoutineID = 0;
    std::string Name, Description, Source;
    bool IsFunction = false;
    std::string Owner;
    std::vector<Parameter> Parameters;  // read per routine (ReadParameters)
};

struct Trigger {
    std::int64_t TriggerID = 0;
    std::string TriggerName, TriggerDescription, TriggerText;
    bool IsInsert = false, IsUpdate = false, IsDelete = false;
    std::int64_t TableID = 0;
    std::string TableName;
    std::string TriggerOwner, TableOwner;
};

// A database's dependency rows in row order, as the routine and trigger pages walk them.
struct DependencyRows {
    std::vector<Dependency> Rows;
    // The rows (indexes into Rows, in row order) that name an id as ObjectID and as
    // DependsOnObjectID.
    const std::vector<std::size_t>& Using(std::int64_t objectId) const;
    const std::vector<std::size_t>& UsedBy(std::int64_t objectId) const;

    void Add(Dependency row);

  private:
    std::unordered_map<std::int64_t, std::vector<std::size_t>> byObject_, byDependsOn_;
};

// ------------------------------------------------------------------ full-text catalogs

struct FullTextTable {
    std::int64_t TableID = 0;
    std::string TableName, IndexName;
    std::vector<ObjectName> Columns;  // ColumnID and ColumnName
};

struct FullTextCatalog {
    std::int64_t CatalogID = 0;
    std::string Name;
    std::vector<FullTextTable> Tables;  // read per catalog (ReadCatalogTables)
};

// ------------------------------------------------------------------ server-level objects

struct Package {
    std::int64_t PackageID = 0;
    std::string Name, Description, Owner, CreateDate;
    std::int64_t Size = 0;
};

struct JobStep {
    std::string Name, Subsystem, Command;
};

struct JobSchedule {
    std::string Name, Description, FrequencyType, FrequencyInterval, StartDate, StartTime, EndDate,
        CreateDate;
    bool IsEnabled = false;
};

struct Job {
    std::int64_t JobID = 0;
    std::string Name, Description, Category, Owner, CreateDate, ModifiedDate;
    bool IsEnabled = false;
    std::vector<JobStep> Steps;          // in step order (ReadJobDetails)
    std::vector<JobSchedule> Schedules;  // in the order stored (ReadJobDetails)
};

}  // namespace vellumark::model
