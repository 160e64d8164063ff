// The DataStore's tables. Column kinds keep the DataStore's old types apart:
//   AUTONUMBER  INTEGER PRIMARY KEY AUTOINCREMENT (keys are never reused)
//   LONG        INTEGER
//   YESNO       a Boolean stored as 1 or 0, read back as True/False
//   TEXT        VARCHAR(255), compared and ordered without regard to letter case
//   MEMO        LONGTEXT, likewise
//   DATETIME    "YYYY-MM-DD HH:MM:SS" local time
#include <string>
#include <vector>

#include "core/ProjectOptions.h"
#include "datastore/DataStoreSession.h"

namespace vellumark {

namespace {
// Each macro is a string literal that starts with a space, so writing a column name next to it
// joins the two at compile time: "ProjectID" KEY becomes "ProjectID INTEGER PRIMARY KEY
// AUTOINCREMENT".
#define KEY " INTEGER PRIMARY KEY AUTOINCREMENT"
// With NOT NULL DEFAULT 0, a row inserted without this column holds 0, never Null, so an unset
// reference reads as id 0.
#define LONG_ " INTEGER NOT NULL DEFAULT 0"
// RecordSet reads the declared type YESNO back from the column and turns the stored 1 or 0 into a
// Yes/No value. A row inserted without the column holds 0, which reads as No.
#define YESNO " YESNO NOT NULL DEFAULT 0"
// SQLite does not enforce the 255 length. NOCASE makes equality and ORDER BY on these columns
// ignore the case of ASCII letters, so "Orders" and "ORDERS" compare equal.
#define TEXT_ " VARCHAR(255) COLLATE NOCASE"
// LONGTEXT contains "TEXT", so SQLite gives the column text affinity, the same as VARCHAR.
#define MEMO " LONGTEXT COLLATE NOCASE"

// t_Projects: the key, the name, then the option columns in the options table's order.
std::string ProjectsTable() {
    std::string create = "CREATE TABLE t_Projects (ProjectID" KEY ", ProjectName" TEXT_;
    // Only options whose store is ProjectsColumn become columns here, in the order the options
    // table lists them. Example: an on/off option named X appends ", X YESNO NOT NULL DEFAULT 0",
    // a text option appends ", X VARCHAR(255) COLLATE NOCASE", and any other kind appends a
    // LONGTEXT NOCASE column.
    for (const ProjectOption& o : ProjectOptions()) {
        if (o.store != OptionStore::ProjectsColumn) continue;
        create += std::string(", ") + o.name;
        create += o.kind == OptionKind::OnOff ? YESNO : o.kind == OptionKind::Text ? TEXT_ : MEMO;
    }
    // The closing parenthesis ends the column list. With no project-column options the table has
    // just ProjectID and ProjectName.
    return create + ")";
}
}  // namespace

// Builds the statements for an empty DataStore: every table first, then the indexes on them, then
// the rows of t_ConnectionVersions. They must run in that order, since each index and insert needs
// its table to exist.
const std::vector<std::string>& DataStoreSchemaStatements() {
    // The vector is a function-local static, so it is built once, on the first call, and
    // ProjectOptions() is read only then; C++ runs that first build once even with several
    // threads. t_Parses fills ParseDate with the current local time in the DATETIME form when an
    // insert leaves it out. t_ConnectionVersions has a plain integer key without AUTOINCREMENT,
    // because its five rows are inserted with their own ids, 0 to 4. Tables with no key column,
    // such as t_TableIndexColumns and t_Dependencies, hold only ids of other rows and values.
    static const std::vector<std::string> statements = {
        ProjectsTable(),

        "CREATE TABLE t_Parses (ParseID" KEY ", fk_ProjectID" LONG_
        ", ParseDate DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')))",

        "CREATE TABLE t_Databases (DatabaseID" KEY ", DatabaseName" TEXT_ ", fk_ProjectID" LONG_
        ", fk_ConnectionID" LONG_ ", DatabaseDescription" MEMO ")",

        "CREATE TABLE t_Connections (ConnectionID" KEY ", DatabaseServer" TEXT_
        ", DatabaseUserName" TEXT_ ", DatabasePassword" TEXT_ ", UseTrustedConnection" YESNO
        ", UseConnectionString" YESNO ", ConnectionString" MEMO ", fk_ConnectionVersionID" LONG_
        ")",

        "CREATE TABLE t_ConnectionVersions (ConnectionVersionID INTEGER PRIMARY KEY"
        ", ConnectionVersionName" TEXT_ ", ConnectionVersionNumber" TEXT_ ")",

        "CREATE TABLE t_Schemas (SchemaID" KEY ", fk_ParseID" LONG_ ", fk_DatabaseID" LONG_
        ", SchemaName" TEXT_ ", SchemaDatabaseID" LONG_ ", SchemaPrincipalID" LONG_
        ", SchemaDescription" MEMO ")",

        "CREATE TABLE t_Tables (TableID" KEY ", fk_ParseID" LONG_ ", fk_DatabaseID" LONG_
        ", TableName" TEXT_ ", TableOwner" TEXT_ ", PrimaryKeyName" TEXT_ ", TableDescription" MEMO
        ")",

        "CREATE TABLE t_TableColumns (ColumnID" KEY ", fk_TableID" LONG_ ", IsNullable" YESNO
        ", IsIdentity" YESNO ", IsPrimaryKey" YESNO ", PrimaryKeySequence" LONG_ ", Length" LONG_
        ", TypeName" TEXT_ ", ColumnName" TEXT_ ", ColumnDescription" MEMO ")",

        "CREATE TABLE t_TableIndexes (IndexID" KEY ", fk_TableID" LONG_ ", IndexName" TEXT_
        ", IndexDescription" TEXT_ ")",

        "CREATE TABLE t_TableIndexColumns (fk_IndexID" LONG_ ", fk_ColumnID" LONG_ ")",

        "CREATE TABLE t_Triggers (TriggerID" KEY ", fk_TableID" LONG_ ", TriggerName" TEXT_
        ", TriggerOwner" TEXT_ ", IsInsert" YESNO ", IsUpdate" YESNO ", IsDelete" YESNO
        ", TriggerDescription" MEMO ", TriggerText" MEMO ")",

        "CREATE TABLE t_Views (ViewID" KEY ", fk_ParseID" LONG_ ", fk_DatabaseID" LONG_
        ", ViewName" TEXT_ ", ViewOwner" TEXT_ ", ViewText" MEMO ", ViewDescription" MEMO ")",

        "CREATE TABLE t_ViewColumns (ColumnID" KEY ", fk_ViewID" LONG_ ", IsNullable" YESNO
        ", IsPrimaryKey" YESNO ", Length" LONG_ ", TypeName" TEXT_ ", ColumnName" TEXT_ ")",

        "CREATE TABLE t_TableRelationships (TableRelationshipID" KEY ", fk_PrimaryKeyColumnID" LONG_
        ", fk_ForeignKeyColumnID" LONG_ ", PrimaryKeyName" TEXT_ ", ForeignKeyName" TEXT_ ")",

        "CREATE TABLE t_StoredProcedures (StoredProcedureID" KEY ", fk_ParseID" LONG_
        ", fk_DatabaseID" LONG_ ", StoredProcedureName" TEXT_ ", StoredProcedureOwner" TEXT_
        ", StoredProcedureIsFunction" YESNO ", StoredProcedureText" MEMO
        ", StoredProcedureDescription" MEMO ")",

        "CREATE TABLE t_StoredProcedureColumns (StoredProcedureColumnID" KEY
        ", fk_StoredProcedureID" LONG_ ", StoredProcedureColumnName" TEXT_
        ", StoredProcedureColumnTypeName" TEXT_ ", StoredProcedureColumnColumnType" TEXT_
        ", StoredProcedureColumnLength" LONG_ ", StoredProcedureColumnDescription" MEMO ")",

        "CREATE TABLE t_FullTextCatalogs (FullTextCatalogID" KEY ", fk_ParseID" LONG_
        ", fk_DatabaseID" LONG_ ", FullTextCatalogName" TEXT_
        ", FullTextCatalogNumberOfTables" LONG_ ")",

        "CREATE TABLE t_FullTextCatalogsTables (fk_FullTextCatalogID" LONG_ ", fk_TableID" LONG_
        ", FullTextCatalogTableIndexName" TEXT_ ")",

        "CREATE TABLE t_FullTextCatalogsTableColumns (fk_TableID" LONG_ ", fk_ColumnID" LONG_ ")",

        "CREATE TABLE t_Dependencies (fk_ParseID" LONG_ ", fk_DatabaseID" LONG_ ", ObjectID" LONG_
        ", ObjectType" TEXT_ ", DependsOnObjectID" LONG_ ", DependencyObjectType" TEXT_ ")",

        "CREATE TABLE t_Packages (PackageID" KEY ", fk_ParseID" LONG_ ", fk_ConnectionID" LONG_
        ", PackageName" TEXT_ ", PackageDescription" MEMO ", PackageOwner" TEXT_
        ", PackageCreateDate" TEXT_ ", PackageSize" LONG_ ")",

        "CREATE TABLE t_Jobs (JobID" KEY ", fk_ParseID" LONG_ ", fk_ConnectionID" LONG_
        ", JobName" TEXT_ ", JobDescription" MEMO ", JobIsEnabled" YESNO ", JobStartStepID" LONG_
        ", JobCategory" TEXT_ ", JobOwner" TEXT_ ", JobCreateDate" TEXT_ ", JobModifiedDate" TEXT_
        ")",

        "CREATE TABLE t_JobSteps (JobStepID" KEY ", fk_JobID" LONG_ ", JobStepSQLID" LONG_
        ", JobStepName" TEXT_ ", JobStepSubsystem" TEXT_ ", JobStepCommand" MEMO
        ", JobStepOnSuccessSQLID" LONG_ ", JobStepOnFailSQLID" LONG_ ", JobStepRetryAttempts" LONG_
        ", JobStepRetryInterval" LONG_ ", JobStepOnSuccessActionID" LONG_
        ", JobStepOnSuccessAction" TEXT_ ", JobStepOnFailActionID" LONG_
        ", JobStepOnFailAction" TEXT_ ")",

        "CREATE TABLE t_JobSchedules (JobScheduleID" KEY ", fk_JobID" LONG_
        ", JobScheduleName" TEXT_ ", JobScheduleFrequencyType" TEXT_
        ", JobScheduleFrequencyInterval" TEXT_ ", JobScheduleDescription" MEMO
        ", JobScheduleCreateDate" TEXT_ ", JobScheduleStartDate" TEXT_ ", JobScheduleEndDate" TEXT_
        ", JobScheduleStartTime" TEXT_ ", JobScheduleEndTime" TEXT_ ", JobScheduleIsEnabled" YESNO
        ")",

        // Indexes on the references the documentation follows.
        "CREATE INDEX ix_Parses_Project ON t_Parses (fk_ProjectID)",
        "CREATE INDEX ix_Databases_Project ON t_Databases (fk_ProjectID)",
        "CREATE INDEX ix_Schemas_Parse ON t_Schemas (fk_ParseID)",
        "CREATE INDEX ix_Tables_Parse ON t_Tables (fk_ParseID, fk_DatabaseID)",
        "CREATE INDEX ix_TableColumns_Table ON t_TableColumns (fk_TableID)",
        "CREATE INDEX ix_TableIndexes_Table ON t_TableIndexes (fk_TableID)",
        "CREATE INDEX ix_TableIndexColumns_Index ON t_TableIndexColumns (fk_IndexID)",
        "CREATE INDEX ix_Triggers_Table ON t_Triggers (fk_TableID)",
        "CREATE INDEX ix_Views_Parse ON t_Views (fk_ParseID, fk_DatabaseID)",
        "CREATE INDEX ix_ViewColumns_View ON t_ViewColumns (fk_ViewID)",
        "CREATE INDEX ix_Relationships_PK ON t_TableRelationships (fk_PrimaryKeyColumnID)",
        "CREATE INDEX ix_Relationships_FK ON t_TableRelationships (fk_ForeignKeyColumnID)",
        "CREATE INDEX ix_StoredProcedures_Parse ON t_StoredProcedures (fk_ParseID, fk_DatabaseID)",
        "CREATE INDEX ix_StoredProcedureColumns_Proc ON t_StoredProcedureColumns "
        "(fk_StoredProcedureID)",
        "CREATE INDEX ix_FullTextCatalogs_Parse ON t_FullTextCatalogs (fk_ParseID)",
        "CREATE INDEX ix_FullTextCatalogsTables_Catalog ON t_FullTextCatalogsTables "
        "(fk_FullTextCatalogID)",
        "CREATE INDEX ix_FullTextCatalogsTableColumns_Table ON t_FullTextCatalogsTableColumns "
        "(fk_TableID)",
        "CREATE INDEX ix_Dependencies_Object ON t_Dependencies (fk_ParseID, ObjectID)",
        "CREATE INDEX ix_Dependencies_DependsOn ON t_Dependencies (fk_ParseID, DependsOnObjectID)",
        "CREATE INDEX ix_Packages_Parse ON t_Packages (fk_ParseID)",
        "CREATE INDEX ix_Jobs_Parse ON t_Jobs (fk_ParseID)",
        "CREATE INDEX ix_JobSteps_Job ON t_JobSteps (fk_JobID)",
        "CREATE INDEX ix_JobSchedules_Job ON t_JobSchedules (fk_JobID)",

        "INSERT INTO t_ConnectionVersions VALUES (0, 'SQL Server 6.5', '6.5')",
        "INSERT INTO t_ConnectionVersions VALUES (1, 'SQL Server 7.0', '7.0')",
        "INSERT INTO t_ConnectionVersions VALUES (2, 'SQL Server 2000', '8.0')",
        "INSERT INTO t_ConnectionVersions VALUES (3, 'SQL Server 2005', '9.0')",
        "INSERT INTO t_ConnectionVersions VALUES (4, 'SQL Server 2008 or later', '10.0')",
    };
    // Every call returns a reference to the same vector, which lives until the program ends, so
    // callers may keep the reference.
    return statements;
}

}  // namespace vellumark
