#pragma once
// The catalogue the stand-in serves: servers with logins, databases (tables, views, procedures,
// functions, triggers, indexes, keys, full-text, dependencies, extended properties, schemas),
// msdb's jobs and DTS packages, and fault flags. Loaded from a JSON file (CATALOGUE.md) and
// indexed by name so that every call is a lookup, not a scan.

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "ResultModel.h"

namespace vellumark::standin {

class CatalogueError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ExtProp {
    std::string name;
    std::string value;
};

// A declared SQL type, e.g. nvarchar(50), decimal(10,2), varchar(max), or an alias type.
struct TypeSpec {
    std::string base;  // lower-case base type name
    std::string name;  // the name sp_columns shows (alias name for alias types)
    int length = -1;   // (n) for char types; -2 for max; -1 when not given
    int precision = -1, scale = -1;
};

struct ColumnDef {
    std::string name;
    TypeSpec type;
    bool nullable = true;
    bool identity = false;
    std::optional<std::string> defaultText;  // COLUMN_DEF as sp_columns shows it
    std::vector<ExtProp> props;
    int ordinal = 0;  // 1-based
    // What the catalog views add (sys.columns and its relatives).
    std::string defaultName;  // the default constraint's name (derived when not given)
    int defaultObjectId = 0;
    std::string computed;  // the formula of a computed column
    bool persisted = false;
    std::string collation;  // char types: the database's collation unless given
    bool sparse = false, rowGuid = false, fileStream = false, hidden = false;
    std::string masked;  // the masking function, e.g. default()
    int generated = 0;   // 1 AS ROW START, 2 AS ROW END
    std::string identitySeed = "1", identityIncrement = "1";
    std::string xmlCollection;  // typed xml: the schema collection's name
};

struct IndexKeyColumn {
    std::string name;
    bool descending = false;
};

struct IndexDef {
    std::string name;
    std::vector<IndexKeyColumn> columns;
    bool clustered = false, unique = false, primaryKey = false, uniqueKey = false;
    bool ignoreDupKey = false, statisticsNoRecompute = false, hypothetical = false,
         autoCreate = false;
    std::string filegroup = "PRIMARY";
    std::vector<ExtProp> props;
    // What sys.indexes and sys.index_columns add.
    int indexId = 0;             // 1 for a clustered index, from 2 for the others
    int constraintObjectId = 0;  // PRIMARY KEY / UNIQUE constraints
    std::string type;            // "", "columnstore", "hash", "xml", "spatial"
    std::vector<std::string> included;
    std::string filter;
    int fillFactor = 0;
    std::string compression = "NONE";
    bool disabled = false;
    int bucketCount = 0;
    std::string partitionScheme, partitionColumn;
};

// A CHECK constraint of a table or table type.
struct CheckDef {
    std::string name;
    std::string definition;
    std::string column;  // empty: a table-level constraint
    bool disabled = false, notTrusted = false, notForReplication = false;
    int objectId = 0;
    std::vector<ExtProp> props;
};

struct ForeignKeyDef {
    std::string name;
    std::vector<std::string> columns;
    std::string refSchema, refTable;
    std::vector<std::string> refColumns;
    int updateRule = 1, deleteRule = 1;  // 0 cascade, 1 no action, 2 set null, 3 set default
    int refObject = -1;                  // resolved
    std::string refKeyName;              // the referenced PK/unique constraint
    std::vector<ExtProp> props;
    bool disabled = false, notTrusted = false, notForReplication = false;
    int objectId = 0;
};

struct ParamDef {
    std::string name;  // with '@'
    TypeSpec type;
    bool output = false;
    std::vector<ExtProp> props;
    bool readOnly = false;  // a table-valued parameter
};

struct Dependency {
    int target = -1;  // object index in the database
    std::vector<std::string> columns;
    bool updated = false;
    bool selected = true;
};

struct FullTextColumn {
    std::string column;
    std::string language = "English";
    std::string typeColumn;
};

struct FullTextIndex {
    std::string catalog;
    std::string keyIndex;
    std::vector<FullTextColumn> columns;
    bool active = true;
};

enum class ObjectKind {
    Table,
    View,
    Procedure,
    ScalarFunction,
    InlineFunction,
    TableFunction,
    Trigger,
    SystemTable,
    SystemView,
};

struct DbObject {
    ObjectKind kind = ObjectKind::Table;
    std::string schema, name;
    int objectId = 0;
    std::vector<ColumnDef> columns;  // tables, views, table-valued functions
    std::vector<IndexDef> indexes;   // includes the indexes of PRIMARY KEY / UNIQUE constraints
    std::string primaryKeyName;
    std::vector<std::string> primaryKey;
    std::vector<ForeignKeyDef> foreignKeys;
    std::vector<int> triggers;  // trigger object indexes (tables, views)
    int parent = -1;            // trigger: its table or view
    bool onInsert = false, onUpdate = false, onDelete = false, insteadOf = false;
    std::string source;
    bool encrypted = false;
    std::vector<ParamDef> params;
    std::optional<TypeSpec> returns;  // scalar function
    int groupNumber = 1;
    std::vector<ExtProp> props;
    std::vector<Dependency> dependsOn;
    std::vector<int> dependents;  // objects that depend on this one (derived)
    std::optional<FullTextIndex> fullText;
    // Tables: what sys.tables, sys.periods and the data spaces add.
    std::vector<CheckDef> checks;
    std::string historyTable;  // "schema.name" of a system-versioned table's history
    int historyOf = -1;        // a history table: the object index of its temporal table
    int historyObjectId = 0;
    std::string periodStart, periodEnd;
    bool memoryOptimized = false;
    std::string durability = "SCHEMA_AND_DATA";
    std::string partitionScheme, partitionColumn;
    std::string createDate = "2006-01-01 00:00:00", modifyDate;
    bool schemaBound = false;
    // Tables: what sys.dm_db_partition_stats shows (row count; pages reserved and used, where
    // -1 derives them from the rows).
    std::int64_t rowCount = 0;
    std::int64_t reservedPages = -1, usedPages = -1;

    bool IsFunction() const {
        return kind == ObjectKind::ScalarFunction || kind == ObjectKind::InlineFunction ||
               kind == ObjectKind::TableFunction;
    }
    bool HasColumns() const {
        return kind == ObjectKind::Table || kind == ObjectKind::View ||
               kind == ObjectKind::InlineFunction || kind == ObjectKind::TableFunction ||
               kind == ObjectKind::SystemTable || kind == ObjectKind::SystemView;
    }
    bool IsRoutine() const { return kind == ObjectKind::Procedure || IsFunction(); }
    int ColumnIndex(const std::string& name) const;  // case-insensitive, -1 when absent
};

// A user-defined alias type (sys.types) or table type (sys.table_types).
struct UserType {
    std::string schema = "dbo", name;
    TypeSpec base;  // alias types
    bool nullable = true;
    bool isTable = false;
    int userTypeId = 0;
    int tableObjectId = 0;  // table types: the object that holds its columns
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;  // PRIMARY KEY / UNIQUE / indexes of a table type
    std::vector<CheckDef> checks;
    bool memoryOptimized = false;
    std::vector<ExtProp> props;
};

struct SequenceDef {
    std::string schema = "dbo", name;
    TypeSpec type;
    std::string start = "1", increment = "1", minimum, maximum, current;
    bool cycle = false, cached = true;
    int cacheSize = 0;  // 0: the server's choice (NULL)
    int objectId = 0;
    std::vector<ExtProp> props;
};

struct SynonymDef {
    std::string schema = "dbo", name, target;
    int objectId = 0;
    std::vector<ExtProp> props;
};

struct PartitionFunctionDef {
    std::string name;
    TypeSpec type;
    bool rangeRight = false;
    std::vector<std::string> boundaries;
    int functionId = 0;
    std::vector<ExtProp> props;
};

// A filegroup or a partition scheme: sys.data_spaces.
struct DataSpaceDef {
    std::string name;
    int id = 0;
    bool isScheme = false;
    bool isDefault = false;
    std::string function;                 // schemes
    std::vector<std::string> filegroups;  // schemes: one per partition
    std::vector<ExtProp> props;
};

struct XmlCollectionDef {
    std::string schema = "dbo", name;
    int id = 0;
    std::vector<ExtProp> props;
};

// A database-level (DDL) trigger.
struct DdlTriggerDef {
    std::string name;
    std::vector<std::string> events;  // e.g. CREATE_TABLE
    std::string source;
    bool disabled = false;
    int objectId = 0;
    std::vector<ExtProp> props;
};

struct SchemaDef {
    std::string name;
    int id = 0;
    int principalId = 1;
    std::vector<ExtProp> props;
};

struct FullTextCatalog {
    std::string name;
    int id = 5;
    std::string path;
    int status = 0;
};

// A flattened extended property, as sys.extended_properties shows it.
struct FlatProp {
    int cls = 0;
    std::string classDesc;
    int majorId = 0, minorId = 0;
    std::string name, value;
};

// A database principal (sys.database_principals): a user, a Windows group or a role. `type` is
// SQL Server's letter (S SQL user, U Windows user, G Windows group, R database role, A
// application role). Users name the login they map to; the login's sid is derived from its
// name, and SUSER_SNAME gives the name back.
struct PrincipalDef {
    std::string name, type = "S", login, defaultSchema, owner = "dbo";
    int id = 0;
    bool fixedRole = false;
    std::string created = "2006-01-01 00:00:00";
    std::vector<std::string> members;  // roles: member principals, by name
};

// One row of sys.database_permissions. `cls` is SQL Server's class (0 database, 1 object or
// column, 3 schema); `state` G, W (with grant option) or D.
struct PermissionDef {
    int cls = 0;
    std::string permission, state = "G";
    std::string schema, object, column;  // the securable
    std::string grantee, grantor = "dbo";
};

// A row-level security policy (sys.security_policies) and its predicates.
struct SecurityPredicateDef {
    std::string type = "FILTER";  // FILTER or BLOCK
    std::string operation;        // BLOCK: AFTER INSERT, AFTER UPDATE, BEFORE UPDATE, BEFORE DELETE
    std::string definition;       // e.g. ([Security].[fn_RegionFilter]([RegionID]))
    std::string table;            // "schema.name" of the target table
};
struct SecurityPolicyDef {
    std::string schema = "dbo", name;
    bool enabled = true, schemaBound = true;
    int objectId = 0;
    std::vector<SecurityPredicateDef> predicates;
};

// A column's sensitivity classification (sys.sensitivity_classifications, SQL Server 2019 on).
struct ClassificationDef {
    std::string schema = "dbo", table, column;
    std::string label, labelId, informationType, informationTypeId;
    int rank = -1;  // 0 NONE, 10 LOW, 20 MEDIUM, 30 HIGH, 40 CRITICAL; -1 unset
};

// The database's options as sys.databases shows them, and its files (sys.database_files).
struct DatabaseOptions {
    int compatibilityLevel = 0;  // 0: the server version's own
    std::string recoveryModel = "FULL";
    bool snapshotIsolation = false, readCommittedSnapshot = false;
    std::string containment = "NONE";
    std::string owner = "sa";  // the owner's login
    std::string created = "2006-01-01 00:00:00";
};
struct DatabaseFileDef {
    std::string name, type = "ROWS";  // ROWS or LOG
    std::int64_t sizePages = 1024;    // 8 KB pages
};

struct Database {
    std::string name;
    bool online = true;
    bool fullTextEnabled = true;
    std::vector<ExtProp> props;
    std::vector<SchemaDef> schemas;  // includes the built-in ones
    std::vector<DbObject> objects;
    std::vector<FullTextCatalog> fullTextCatalogs;
    std::map<std::string, TypeSpec> aliasTypes;  // lower name
    // What only the catalog views show.
    std::string collation = "SQL_Latin1_General_CP1_CI_AS";
    std::vector<UserType> userTypes;  // alias and table types
    std::vector<SequenceDef> sequences;
    std::vector<SynonymDef> synonyms;
    std::vector<PartitionFunctionDef> partitionFunctions;
    std::vector<DataSpaceDef> dataSpaces;  // filegroups (PRIMARY first), then schemes
    std::vector<XmlCollectionDef> xmlCollections;
    std::vector<DdlTriggerDef> ddlTriggers;
    // Who may do what, the database's options and files.
    std::vector<PrincipalDef> principals;  // the built-in ones first
    std::vector<PermissionDef> permissions;
    std::vector<SecurityPolicyDef> securityPolicies;
    std::vector<ClassificationDef> classifications;
    DatabaseOptions options;
    std::vector<DatabaseFileDef> files;
    const PrincipalDef* FindPrincipal(const std::string& name) const;
    const DataSpaceDef* FindDataSpace(const std::string& name) const;

    // Indexes built by the loader.
    std::unordered_map<std::string, int> byQualifiedName;  // lower "schema\x1fname"
    std::map<std::string, std::vector<int>> byName;        // lower name, sorted for prefix scans
    std::vector<int> tableListOrder;                       // sp_tables order
    std::vector<int> routineListOrder;                     // sp_stored_procedures order
    std::unordered_map<int, std::vector<std::pair<int, int>>>
        referencedBy;  // pk obj -> (fk obj, fk#)
    std::vector<FlatProp> flatProps;

    int Find(const std::string& schema, const std::string& name) const;  // -1 when absent
    const SchemaDef* FindSchema(const std::string& name) const;
};

// Fills db.flatProps (sys.extended_properties) from the properties of the database, its schemas
// and objects; again after a property is added, changed or dropped.
void BuildExtendedPropertyList(Database& db);

struct JobStep {
    int stepId = 1;
    std::string name, subsystem = "TSQL", command;
    int flags = 0, cmdexecSuccessCode = 0;
    int onSuccessAction = 1, onSuccessStepId = 0, onFailAction = 2, onFailStepId = 0;
    std::string server, databaseName = "master", databaseUserName;
    int retryAttempts = 0, retryInterval = 0, osRunPriority = 0;
    std::optional<std::string> outputFileName;
    int lastRunOutcome = 0, lastRunDuration = 0, lastRunRetries = 0, lastRunDate = 0,
        lastRunTime = 0, proxyId = 0;
    bool hasProxy = false;
};

struct JobSchedule {
    int scheduleId = 1;
    std::string name;
    bool enabled = true;
    int freqType = 4, freqInterval = 1, freqSubdayType = 1, freqSubdayInterval = 0,
        freqRelativeInterval = 0, freqRecurrenceFactor = 0;
    int activeStartDate = 20060101, activeEndDate = 99991231, activeStartTime = 0,
        activeEndTime = 235959;
    SqlDateTime dateCreated;
    std::string description;  // for @include_description = 1; generated when empty
    int nextRunDate = 0, nextRunTime = 0;
    SqlGuid scheduleUid;
};

struct Job {
    SqlGuid jobId;
    std::string jobIdText;  // canonical upper-case text
    std::string originatingServer = "(local)", name, description,
                category = "[Uncategorized (Local)]", owner = "sa";
    bool enabled = true;
    int startStepId = 1;
    int notifyLevelEventlog = 2, notifyLevelEmail = 0, notifyLevelNetsend = 0, notifyLevelPage = 0;
    std::string notifyEmailOperator = "(unknown)", notifyNetsendOperator = "(unknown)",
                notifyPageOperator = "(unknown)";
    int deleteLevel = 0;
    SqlDateTime dateCreated, dateModified;
    int versionNumber = 1;
    int lastRunDate = 0, lastRunTime = 0, lastRunOutcome = 5, nextRunDate = 0, nextRunTime = 0,
        nextRunScheduleId = 0, currentExecutionStatus = 4, currentRetryAttempt = 0, hasTarget = 1,
        type = 1;
    std::string currentExecutionStep = "0 (unknown)";
    std::vector<JobStep> steps;
    std::vector<JobSchedule> schedules;
};

struct DtsPackage {
    std::string name;
    SqlGuid id, versionId;
    std::string description, owner = "sa";
    SqlDateTime createDate;
    int size = 0;
    int packageType = 0;
};

struct Login {
    std::string name, password;
    std::string defaultDatabase = "master";
    std::string defaultSchema = "dbo";
};

// A fault flag: a call that is slow, fails, or drops the connection.
struct Fault {
    std::string procedure;  // lower-case procedure/function name; empty = any statement
    std::string database;   // empty = any
    std::string contains;   // case-insensitive substring of the statement text; empty = any
    int delayMs = 0;
    int dropAfterRows = -1;  // close the connection after this many rows of the first result set
    std::optional<Message> error;
    // Whether the error also ends the rest of the batch (SQL Server ends it for a deadlock
    // victim, 1205, and keeps going after most errors of a statement). Unset: by the number.
    std::optional<bool> endsBatch;
    bool EndsBatch() const { return error && endsBatch.value_or(error->number == 1205); }
};

struct Server {
    std::string name;
    std::vector<std::string> aliases;
    int version = 2005;  // 2000, 2005, 2008, 2012, ...
    bool systemObjects = true;
    std::string versionString;
    std::vector<Login> logins;
    std::vector<Database> databases;
    std::unordered_map<std::string, int> databaseIndex;  // lower name
    std::vector<Job> jobs;                               // in job_id order
    std::vector<DtsPackage> dtsPackages;                 // in sp_enum_dtspackages order
    std::vector<Fault> faults;
    std::string encryption;  // "off", "on", "not-supported"; empty: the stand-in's default
    // The 'user connections' setting: how many sessions may be logged in at once; 0, no limit.
    int userConnections = 0;
    // The sessions logged in now, shared by the connections' threads.
    std::shared_ptr<std::atomic<int>> connected = std::make_shared<std::atomic<int>>(0);

    bool Is2005Class() const { return version >= 2005; }
    int MaxTds() const;  // 0x71 for 2000, 0x72 for 2005, 0x73 for 2008, 0x74 after
    const Database* FindDatabase(const std::string& name) const;
    const Login* FindLogin(const std::string& name) const;
};

struct Catalogue {
    std::vector<Server> servers;
    // The server whose name or alias equals the text (case-insensitive); the first otherwise.
    const Server& PickServer(const std::string& serverName) const;
};

Catalogue LoadCatalogueFile(const std::string& path);
Catalogue ParseCatalogueText(const std::string& jsonText);

// Helpers shared with the call handlers.
TypeSpec ParseTypeSpec(const std::string& text, const std::map<std::string, TypeSpec>& aliases);
std::string ObjectTypeText(ObjectKind kind);  // sp_depends' words: "user table", "view", ...
bool ParseGuid(const std::string& text, SqlGuid& out);
std::string GuidText(const SqlGuid& g);
int CompareGuidSqlOrder(const SqlGuid& a, const SqlGuid& b);
bool ParseDateTime(const std::string& text, SqlDateTime& out);
std::string QualifiedKey(const std::string& schema, const std::string& name);

}  // namespace vellumark::standin
