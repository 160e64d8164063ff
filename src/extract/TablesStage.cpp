// Stages 3 and 4: the walk over sp_tables, and the table handling of each row: the table with
// its description and primary key, then its columns, indexes and triggers.
#include <algorithm>
#include <map>

#include "core/JobStop.h"
#include "core/Progress.h"
#include "datastore/Sql.h"
#include "extract/CatalogueRules.h"
#include "extract/ExtractionStages.h"
#include "extract/ServerStatements.h"

namespace vellumark {

namespace {

// Sends ahead the statements the walk will run for rows [from, to) of the table list: first
// what each table and view needs whatever the answers (description, key, columns, indexes,
// triggers; a view's description, text and columns), then what those answers call for (each
// column's description, each trigger's description and text).
void ReadAheadTablesAndViews(ExtractionSession& s, const ServerRows& list, std::size_t from,
                             std::size_t to) {
    // The conditions below repeat those of ExtractTablesAndViews, ExtractTable and ExtractView, so
    // each statement sent ahead is the same text the walk runs for the same row.
    const ProjectSettings& o = s.Options();
    // Only tables are kept for the second round: a view's statements do not depend on any answer.
    std::vector<std::pair<std::string, std::string>> tables;  // name, owner
    std::vector<std::string> first;
    for (std::size_t i = from; i < to; ++i) {
        const std::string type = list.Text(i, "TABLE_TYPE");
        const std::string name = list.Text(i, "TABLE_NAME");
        const std::string owner = list.Text(i, "TABLE_OWNER");
        if (o.DocumentTables && IsDocumentedTable(type, name, owner)) {
            if (s.DescriptionsWanted())
                first.push_back(ServerStatements::ObjectDescription(owner, "table", name));
            first.push_back(ServerStatements::PrimaryKeys(s.DB, owner, name));
            first.push_back(ServerStatements::Columns(s.DB, owner, name));
            if (o.DocumentIndexes) first.push_back(ServerStatements::Indexes(s.DB, owner, name));
            if (o.DocumentTriggers) first.push_back(ServerStatements::Triggers(s.DB, owner, name));
            tables.emplace_back(name, owner);
        }
        if (o.DocumentViews && IsDocumentedView(type, name, owner)) {
            if (s.DescriptionsWanted())
                first.push_back(ServerStatements::ObjectDescription(owner, "view", name));
            first.push_back(ServerStatements::Text(s.DB, owner, name));
            first.push_back(ServerStatements::Columns(s.DB, owner, name));
        }
    }
    // The first batch must be sent before the second loop, which reads its column and trigger
    // answers through RowsAhead to learn which further statements to send.
    s.ReadAhead(first);

    std::vector<std::string> then;
    for (const auto& [name, owner] : tables) {
        if (o.DocumentTableColumnDescriptions) {
            // When no answer to the column statement is held, none of this table's column
            // descriptions are sent ahead.
            if (auto columns = s.RowsAhead(ServerStatements::Columns(s.DB, owner, name))) {
                for (std::size_t i = 0; i < columns->Count(); ++i) {
                    // The same owner and name filter that ExtractTable applies, so only this
                    // table's own column rows get a description statement.
                    if (!RowIsOfObject(columns->Text(i, "TABLE_OWNER"),
                                       columns->Text(i, "TABLE_NAME"), owner, name))
                        continue;
                    // Each description is paired with the UseDatabase statement that
                    // ExtractTableColumn sends just before it, in the same order.
                    then.push_back(ServerStatements::UseDatabase(s.DB));
                    then.push_back(ServerStatements::ColumnDescription(
                        s.Sql2005(), owner, name, columns->Text(i, "COLUMN_NAME")));
                }
            }
        }
        if (o.DocumentTriggers) {
            if (auto triggers = s.RowsAhead(ServerStatements::Triggers(s.DB, owner, name))) {
                // TriggersToRead gives the same names and owners ExtractTableTriggers reads, and
                // the text statement uses the trigger's own owner as it does there.
                for (const TriggerToRead& t : TriggersToRead(*triggers)) {
                    if (s.DescriptionsWanted())
                        then.push_back(ServerStatements::PartDescription(owner, "table", name,
                                                                         "trigger", t.name));
                    then.push_back(ServerStatements::Text(s.DB, t.owner, t.name));
                }
            }
        }
    }
    s.ReadAhead(then);
}

}  // namespace

// Walks every row of the table list. In count-only mode it only counts documented tables into T
// and views into V; otherwise it extracts each one, sending statements ahead in batches of
// ObjectsAhead rows.
void ExtractTablesAndViews(ExtractionSession& s) {
    const ProjectSettings& o = s.Options();
    ServerRows list = s.Run(ServerStatements::Tables(s.DB), 1);
    // Nothing is read ahead when only counting, since no per-object statements run then.
    const std::size_t ahead = s.CountOnly ? 0 : s.ObjectsAhead();
    for (std::size_t i = 0; i < list.Count(); ++i) {
        if (JobStopRequested()) break;  // between objects: the ones written are whole
        // A batch starts at each multiple of ahead: with ahead 50 and 120 rows, batches cover rows
        // 0-49, 50-99 and 100-119.
        if (ahead > 0 && i % ahead == 0) {
            // The previous batch's answers are dropped before the next batch is sent.
            s.ForgetReadAhead();
            ReadAheadTablesAndViews(s, list, i, std::min(list.Count(), i + ahead));
        }
        const std::string type = list.Text(i, "TABLE_TYPE");
        const std::string name = list.Text(i, "TABLE_NAME");
        const std::string owner = list.Text(i, "TABLE_OWNER");
        if (o.DocumentTables && IsDocumentedTable(type, name, owner)) {
            if (s.CountOnly)
                ++s.T;
            else
                ExtractTable(s, name, owner);
        }
        if (o.DocumentViews && IsDocumentedView(type, name, owner)) {
            if (s.CountOnly)
                ++s.V;
            else
                ExtractView(s, name, owner);
        }
    }
    // Each counted table and view adds one, and one more when dependencies are documented: 10
    // tables and 4 views with dependencies on add 28.
    s.ctx.JobObjectCount += s.T + s.V;
    if (o.DocumentDependencies) s.ctx.JobObjectCount += s.T + s.V;
}

namespace {

// Stores one column row of a table: reads its fields from the column list, queries its description
// when wanted, and marks it as primary key with its sequence when keySequence holds its name.
void ExtractTableColumn(ExtractionSession& s, StoredTable& table,
                        const std::map<std::string, int>& keySequence, const ServerRows& columns,
                        std::size_t row) {
    const std::string name = columns.Text(row, "COLUMN_NAME");
    const long long nullable = columns.Int(row, "NULLABLE");
    const std::string typeName = columns.Text(row, "TYPE_NAME");
    const long long length = ColumnLength(typeName, columns.Text(row, "LENGTH"));
    const bool identity = IsIdentityType(typeName);

    s.Item(s.DB + ".." + table.TableName + "." + name);
    s.Log(3, "Found table column '" + name + "'");

    std::string description;
    if (s.Options().DocumentTableColumnDescriptions) {
        s.Log(2, "Extracting table column description from database '" + s.DB + "' table '" +
                     table.TableName + "' column '" + name + "'");
        s.Send(ServerStatements::UseDatabase(s.DB));
        ServerRows found = s.Run(ServerStatements::ColumnDescription(s.Sql2005(), table.TableOwner,
                                                                     table.TableName, name),
                                 2);
        // Several description rows leave the last one's value; no rows leave it empty.
        for (std::size_t i = 0; i < found.Count(); ++i) description = found.Text(i, "value");
    }

    // The lookup is by exact column name as the primary key rows gave it; a column not found is
    // stored with sequence 0.
    auto key = keySequence.find(name);
    const bool isKey = key != keySequence.end();
    // Identity is written in the 1/0 form and the key flag in the -1/0 form, as each BoolForm
    // says.
    const int columnID = s.Store().ExecuteSQLReturnIdentity(
        Sql("INSERT INTO t_TableColumns (fk_TableID, IsNullable, IsIdentity, IsPrimaryKey, "
            "PrimaryKeySequence, Length, TypeName, ColumnName, ColumnDescription) VALUES (") +
        Num(table.TableID) + ", " + Num(nullable) + ", " + Bool(identity, BoolForm::OneZero) +
        ", " + Bool(isKey, BoolForm::MinusOneZero) + ", " + Num(isKey ? key->second : 0) + ", " +
        Num(length) + ", " + Str(typeName) + ", " + Str(name) + ", " + Str(description) + ")");
    // Recorded by name for the stages that follow; a repeated name keeps the later ID.
    table.Columns[name] = columnID;
    // Also registered in the stored-row index, so by-name lookups of this column are answered from
    // memory.
    s.rows.AddTableColumn(table.TableID, columnID, name);
}

}  // namespace

// The table row is inserted first because its columns, indexes and triggers need TableID, and
// indexes and triggers run only after the columns have filled table.Columns.
void ExtractTable(ExtractionSession& s, const std::string& tableName, const std::string& owner) {
    StoredTable table;
    table.TableName = tableName;
    table.TableOwner = owner;

    s.Log(2, "Found table '" + tableName + "'");
    s.Item(s.DB + ".." + tableName);

    std::string description;
    if (s.DescriptionsWanted())
        description = s.LookupDescription(
            ServerStatements::ObjectDescription(owner, "table", tableName), "table", tableName);

    std::string primaryKeyName;
    std::map<std::string, int> keySequence;
    ServerRows keys = s.Run(ServerStatements::PrimaryKeys(s.DB, owner, tableName), 1);
    // The key name comes from the last key row; each key column maps to its KEY_SEQ, so rows (Id,
    // 1) and (Code, 2) mark Id as sequence 1 and Code as 2.
    for (std::size_t i = 0; i < keys.Count(); ++i) {
        primaryKeyName = keys.Text(i, "PK_NAME");
        keySequence[keys.Text(i, "COLUMN_NAME")] = static_cast<int>(keys.Int(i, "KEY_SEQ"));
    }

    table.TableID = s.Store().ExecuteSQLReturnIdentity(
        Sql("INSERT INTO t_Tables (fk_ParseID, fk_DatabaseID, TableName, TableOwner, "
            "PrimaryKeyName, TableDescription) VALUES (") +
        Num(s.ParseID) + ", " + Num(s.DatabaseID) + ", " + Str(tableName) + ", " + Str(owner) +
        ", " + Str(primaryKeyName) + ", " + Str(description) + ")");
    s.rows.AddTable(table.TableID, tableName);
    // Progress advances once per table, after its row is stored and before its columns.
    AdvanceProgress(s.ctx, 1);

    s.Log(2, "Extracting table columns from database '" + s.DB + "' table '" + tableName + "'");
    ServerRows columns = s.Run(ServerStatements::Columns(s.DB, owner, tableName), 2);
    for (std::size_t i = 0; i < columns.Count(); ++i) {
        if (RowIsOfObject(columns.Text(i, "TABLE_OWNER"), columns.Text(i, "TABLE_NAME"), owner,
                          tableName))
            ExtractTableColumn(s, table, keySequence, columns, i);
    }
    s.LogEmptyLine();

    if (s.Options().DocumentIndexes) ExtractTableIndexes(s, table);
    if (s.Options().DocumentTriggers) ExtractTableTriggers(s, table);
}

}  // namespace vellumark
