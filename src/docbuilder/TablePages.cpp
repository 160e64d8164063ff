// The table pages: per table its description, column table with flags and relationship lines,
// triggers, compound primary key, indexes and dependents; per database the list of tables, the
// RTF "Tables" section and the text report's TABLES section.
//
// A database's catalogue is read with one query per kind (columns, relationships, triggers,
// indexes, index keys, dependencies), each in the order the per-object queries would give
// (the rows of one object in key order), and then walked in memory.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/ParseLookup.h"
#include "docbuilder/TextReport.h"

namespace vellumark {

namespace {

struct TableRow {
    std::int64_t TableID = 0;
    std::string TableName, TableDescription, PrimaryKeyName;
};

struct ColumnRow {
    std::int64_t ColumnID = 0;
    std::string ColumnName, TypeName, Length, ColumnDescription;
    bool IsNullable = false, IsIdentity = false, IsPrimaryKey = false;
    std::int64_t PrimaryKeySequence = 0;
};

struct RelationshipRow {
    std::int64_t OtherColumnID = 0;  // the column on the other side
    std::string PrimaryKeyName, ForeignKeyName;
};

struct TriggerRow {
    std::int64_t TriggerID = 0;
    std::string TriggerName;
    bool IsInsert = false, IsUpdate = false, IsDelete = false;
};

struct IndexRow {
    std::int64_t IndexID = 0;
    std::string IndexName, IndexDescription;
};

struct IndexKeyRow {
    std::int64_t ColumnID = 0, TableID = 0;
    std::string ColumnName;
};

struct Dependent {
    std::int64_t ObjectID = 0;
    std::string DependencyObjectType;
};

// Everything the table pages of one database need, read with a handful of queries.
struct DatabaseTables {
    std::vector<TableRow> tables;
    std::unordered_map<std::int64_t, std::vector<ColumnRow>> columns;             // by table
    std::unordered_map<std::int64_t, std::vector<RelationshipRow>> referencedBy;  // by PK column
    std::unordered_map<std::int64_t, std::vector<RelationshipRow>> references;    // by FK column
    std::unordered_map<std::int64_t, std::vector<TriggerRow>> triggers;           // by table
    std::unordered_map<std::int64_t, std::vector<IndexRow>> indexes;              // by table
    std::unordered_map<std::int64_t, std::vector<IndexKeyRow>> indexKeys;         // by index
    std::unordered_map<std::int64_t, std::vector<Dependent>> dependents;          // by table
};

// The tables of one database and their parts, for the table pages.
DatabaseTables ReadDatabaseTables(DataStoreClass& ds, std::int32_t parseId, std::int32_t databaseId,
                                  bool withDependencies) {
    DatabaseTables d;
    const SqlNumber parse = Num(parseId);
    const SqlNumber database = Num(databaseId);
    const Sql ofDatabase =
        Sql("t_Tables.fk_ParseID = ") + parse + " AND t_Tables.fk_DatabaseID = " + database;

    RecordSet rows = ds.GetRecordSet(Sql("SELECT t_Tables.* ") + "FROM t_Tables " + "WHERE " +
                                     "fk_ParseID = " + parse + " AND fk_DatabaseID = " + database +
                                     " ORDER BY TableName");
    for (; !rows.AtEnd(); rows.MoveNext())
        d.tables.push_back({rows.Int("TableID"), rows.Text("TableName"),
                            rows.Text("TableDescription"), rows.Text("PrimaryKeyName")});
    if (d.tables.empty()) return d;

    rows = ds.GetRecordSet(Sql("SELECT t_TableColumns.* FROM t_TableColumns ") +
                           "INNER JOIN t_Tables ON t_TableColumns.fk_TableID = t_Tables.TableID " +
                           "WHERE " + ofDatabase +
                           " ORDER BY t_TableColumns.fk_TableID, t_TableColumns.ColumnID");
    for (; !rows.AtEnd(); rows.MoveNext()) {
        ColumnRow c;
        c.ColumnID = rows.Int("ColumnID");
        c.ColumnName = rows.Text("ColumnName");
        c.TypeName = rows.Text("TypeName");
        c.Length = rows.Text("Length");
        c.ColumnDescription = rows.Text("ColumnDescription");
        c.IsNullable = rows.Bool("IsNullable");
        c.IsIdentity = rows.Bool("IsIdentity");
        c.IsPrimaryKey = rows.Bool("IsPrimaryKey");
        c.PrimaryKeySequence = rows.Int("PrimaryKeySequence");
        d.columns[rows.Int("fk_TableID")].push_back(std::move(c));
    }

    // Relationships on either side of this database's columns, in key order per column.
    auto readRelationships = [&](const char* ownSide, const char* otherSide, auto& target) {
        RecordSet r = ds.GetRecordSet(
            Sql::Raw(std::string("SELECT t_TableRelationships.* FROM (t_TableRelationships ") +
                     "INNER JOIN t_TableColumns ON t_TableRelationships." + ownSide +
                     " = t_TableColumns.ColumnID) " +
                     "INNER JOIN t_Tables ON t_TableColumns.fk_TableID = t_Tables.TableID " +
                     "WHERE ") +
            ofDatabase +
            Sql::Raw(std::string(" ORDER BY t_TableRelationships.") + ownSide +
                     ", t_TableRelationships.TableRelationshipID"));
        for (; !r.AtEnd(); r.MoveNext())
            target[r.Int(ownSide)].push_back(
                {r.Int(otherSide), r.Text("PrimaryKeyName"), r.Text("ForeignKeyName")});
    };
    readRelationships("fk_PrimaryKeyColumnID", "fk_ForeignKeyColumnID", d.referencedBy);
    readRelationships("fk_ForeignKeyColumnID", "fk_PrimaryKeyColumnID", d.references);

    rows = ds.GetRecordSet(Sql("SELECT t_Triggers.* FROM t_Triggers ") +
                           "INNER JOIN t_Tables ON t_Tables.TableID = t_Triggers.fk_TableID " +
                           "WHERE " + ofDatabase +
                           " ORDER BY t_Triggers.fk_TableID, t_Triggers.TriggerID");
    for (; !rows.AtEnd(); rows.MoveNext())
        d.triggers[rows.Int("fk_TableID")].push_back(
            {rows.Int("TriggerID"), rows.Text("TriggerName"), rows.Bool("IsInsert"),
             rows.Bool("IsUpdate"), rows.Bool("IsDelete")});

    rows = ds.GetRecordSet(Sql("SELECT t_TableIndexes.* FROM t_TableIndexes ") +
                           "INNER JOIN t_Tables ON t_Tables.TableID = t_TableIndexes.fk_TableID " +
                           "WHERE " + ofDatabase +
                           " ORDER BY t_TableIndexes.fk_TableID, t_TableIndexes.IndexID");
    for (; !rows.AtEnd(); rows.MoveNext())
        d.indexes[rows.Int("fk_TableID")].push_back(
            {rows.Int("IndexID"), rows.Text("IndexName"), rows.Text("IndexDescription")});

    // Key columns of the indexes: only those whose column and its table exist.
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
        d.indexKeys[rows.Int("fk_IndexID")].push_back(
            {rows.Int("ColumnID"), rows.Int("fk_TableID"), rows.Text("ColumnName")});

    if (withDependencies) {
        rows = ds.GetRecordSet(Sql("SELECT t_Dependencies.* ") + "FROM t_Dependencies " + "WHERE " +
                               "fk_ParseID = " + parse + " AND fk_DatabaseID = " + database);
        for (; !rows.AtEnd(); rows.MoveNext()) {
            if (rows.Text("ObjectType") != "table") continue;
            d.dependents[rows.Int("DependsOnObjectID")].push_back(
                {rows.Int("ObjectID"), rows.Text("DependencyObjectType")});
        }
    }
    return d;
}

template <typename T>
const std::vector<T>& Rows(const std::unordered_map<std::int64_t, std::vector<T>>& map,
                           std::int64_t key) {
    static const std::vector<T> none;
    auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

}  // namespace

void DocBuilderClass::CreateTablesListAndTablesPages() {
    const ProjectSettings& project = ctx_.CurrentProject;
    const std::string rtfFile = ProjectFileName(".rtf");
    ParseLookup lookup(DataStore, DocParseID);
    bool firstDatabase = true;

    for (const DocDatabase& database : GetParseDatabases()) {
        const std::string databaseId = std::to_string(database.DatabaseID);
        const std::string databaseName = HtmlEscape(database.DatabaseName);
        TextReportSection textSection("TABLES");
        std::string listBody;

        if (MakeRTFFile)
            AppendFile(DocFolderPath, rtfFile,
                       GetRTFSectionHeading(database.DatabaseName, " Tables \\par", firstDatabase));

        const DatabaseTables data = ReadDatabaseTables(DataStore, DocParseID, database.DatabaseID,
                                                       project.DocumentDependencies);
        for (const TableRow& table : data.tables) {
            const std::string tableId = std::to_string(table.TableID);
            const std::string tableName = HtmlEscape(table.TableName);
            const std::string pageName = "Database_" + databaseId + "_Table_" + tableId + ".htm";
            std::string body;
            if (!table.TableDescription.empty())
                body += "<p>" + HtmlEscape(table.TableDescription) + "</p>\r\n";

            UpdateCurrentItem(ctx_, database.DatabaseName + ".." + table.TableName);
            listBody += "<a href=\"Database_" + databaseId + "_Table_" + tableId + ".htm\">\r\n" +
                        tableName + "</a><br>\r\n";
            textSection.AddObject(table.TableName);
            StoreHTMLHelpIndexContent(table.TableName, "Table", pageName, "", database.DatabaseID,
                                      static_cast<std::int32_t>(table.TableID), 0);

            // Column table.
            body += GetHTMLTableOpener();
            body += GetHTMLTableRowOpener();
            body += GetHTMLTableHeaderCell("&nbsp;", false);
            body += GetHTMLTableHeaderCell("Column Name", false);
            body += GetHTMLTableHeaderCell("Type", false);
            body += GetHTMLTableHeaderCell("Length", false);
            body += GetHTMLTableHeaderCell("Nullable", false);
            if (project.DocumentTableColumnDescriptions)
                body += GetHTMLTableHeaderCell("Description", false);
            body += GetHTMLTableHeaderCell("Relationships", false);
            body += GetHTMLTableRowCloser();

            if (MakeRTFFile)
                AppendFile(DocFolderPath, rtfFile,
                           GetRTFTableHeading(table.TableName, table.TableDescription));
            std::string rtfRows;

            const std::vector<ColumnRow>& columns = Rows(data.columns, table.TableID);
            for (const ColumnRow& column : columns) {
                const std::string columnId = std::to_string(column.ColumnID);
                const std::string columnName = HtmlEscape(column.ColumnName);
                UpdateCurrentItem(
                    ctx_, database.DatabaseName + ".." + table.TableName + "." + column.ColumnName);
                StoreHTMLHelpIndexContent(column.ColumnName, "Column", pageName, columnId,
                                          database.DatabaseID,
                                          static_cast<std::int32_t>(table.TableID), 0);

                const std::string nullable = column.IsNullable ? "Yes" : "No";
                std::string htmlFlags, rtfFlags;
                if (column.IsIdentity && column.IsPrimaryKey) {
                    htmlFlags = "Identity,<br>Primary Key";
                    rtfFlags = "Identity, Primary Key";
                } else if (column.IsIdentity) {
                    htmlFlags = rtfFlags = "Identity";
                } else if (column.IsPrimaryKey) {
                    htmlFlags = rtfFlags = "Primary Key";
                } else {
                    htmlFlags = "&nbsp;";
                }
                const bool hasLength = LengthIsShown(column.Length);

                std::string relationships;
                for (const RelationshipRow& r : Rows(data.referencedBy, column.ColumnID)) {
                    const ParseLookup::ColumnOwner& other = lookup.TableColumn(r.OtherColumnID);
                    relationships +=
                        "FK: <a href=\"Database_" + databaseId + "_Table_" +
                        HtmlEscape(other.OwnerID) + ".htm#" + std::to_string(r.OtherColumnID) +
                        "\" title=\"Relationship " + HtmlEscape(r.ForeignKeyName) + ": " +
                        tableName + "." + columnName + " is the primary key for " +
                        HtmlEscape(other.OwnerName) + "." + HtmlEscape(other.ColumnName) + "\">" +
                        HtmlEscape(r.ForeignKeyName) + "</a><br>\r\n";
                }
                for (const RelationshipRow& r : Rows(data.references, column.ColumnID)) {
                    const ParseLookup::ColumnOwner& other = lookup.TableColumn(r.OtherColumnID);
                    relationships +=
                        "PK: <a href=\"Database_" + databaseId + "_Table_" +
                        HtmlEscape(other.OwnerID) + ".htm#" + std::to_string(r.OtherColumnID) +
                        "\" title=\"" + HtmlEscape(other.OwnerName) + "." +
                        HtmlEscape(other.ColumnName) + " is the primary key for " + tableName +
                        "." + columnName + "\">" + HtmlEscape(r.PrimaryKeyName) + "</a><br>\r\n";
                }

                body += GetHTMLTableRowOpener();
                body += GetHTMLTableBodyCell(htmlFlags, false);
                body += GetHTMLTableBodyCell("<a name=\"" + columnId + "\">" + columnName + "</a>",
                                             false);
                body += GetHTMLTableBodyCell(HtmlEscape(column.TypeName), false);
                body += GetHTMLTableBodyCell(hasLength ? column.Length : "&nbsp;", false);
                body += GetHTMLTableBodyCell(nullable, false);
                if (project.DocumentTableColumnDescriptions)
                    body += GetHTMLTableBodyCell(column.ColumnDescription.empty()
                                                     ? std::string("&nbsp;")
                                                     : HtmlEscape(column.ColumnDescription),
                                                 false);
                body += GetHTMLTableBodyCell(
                    "<small>" + (relationships.empty() ? std::string("&nbsp;") : relationships) +
                        "</small>",
                    false);
                body += GetHTMLTableRowCloser();

                if (MakeRTFFile) {
                    const std::string length = hasLength ? column.Length : "";
                    rtfRows += UseRTFDescriptions
                                   ? GetRTFColumnRowWithDescription(
                                         rtfFlags, column.ColumnName, column.ColumnDescription,
                                         column.TypeName, length, nullable)
                                   : GetRTFColumnRow(rtfFlags, column.ColumnName, column.TypeName,
                                                     length, nullable);
                }
            }
            body += GetHTMLTableCloser();

            // Triggers on this table (whether or not triggers get pages of their own).
            const std::vector<TriggerRow>& triggers = Rows(data.triggers, table.TableID);
            if (!triggers.empty()) {
                body += "<h2>Triggers on this table</h2>\r\n";
                body += GetHTMLTableOpenerWithWidth(60);
                body += GetHTMLTableRowOpener();
                body += GetHTMLTableHeaderCell("&nbsp;", false);
                body += GetHTMLTableHeaderCell("Trigger", false);
                body += GetHTMLTableHeaderCell("For", false);
                body += GetHTMLTableRowCloser();
                for (const TriggerRow& trigger : triggers) {
                    std::string events;
                    auto addEvent = [&events](bool on, const char* word) {
                        if (!on) return;
                        if (!events.empty()) events += ", ";
                        events += word;
                    };
                    addEvent(trigger.IsInsert, "Insert");
                    addEvent(trigger.IsUpdate, "Update");
                    addEvent(trigger.IsDelete, "Delete");
                    body += GetHTMLTableRowOpener();
                    body += GetHTMLTableBodyCell("&nbsp;", false);
                    body += GetHTMLTableBodyCell("<a href=\"Database_" + databaseId + "_Trigger_" +
                                                     std::to_string(trigger.TriggerID) + ".htm\">" +
                                                     HtmlEscape(trigger.TriggerName) + "</a>",
                                                 false);
                    body += GetHTMLTableBodyCell(events, false);
                    body += GetHTMLTableRowCloser();
                }
                body += GetHTMLTableCloser();
            }

            // Compound primary key: the key columns in key order.
            std::vector<const ColumnRow*> keyColumns;
            for (const ColumnRow& column : columns)
                if (column.IsPrimaryKey) keyColumns.push_back(&column);
            if (keyColumns.size() > 1) {
                std::stable_sort(keyColumns.begin(), keyColumns.end(),
                                 [](const ColumnRow* a, const ColumnRow* b) {
                                     return a->PrimaryKeySequence < b->PrimaryKeySequence;
                                 });
                const std::string keyName = HtmlEscape(table.PrimaryKeyName);
                body += "<a name=\"" + keyName + "\"></a><h2>Table compound primary key " +
                        keyName + "</h2>\r\n";
                body +=
                    "<p>This table's primary key consists of more than one column. The "
                    "columns used in the primary key are:</p>\r\n";
                body += GetHTMLTableOpenerWithWidth(25);
                body += GetHTMLTableRowOpener();
                body += GetHTMLTableHeaderCell("Column Name", false);
                body += GetHTMLTableRowCloser();
                for (const ColumnRow* column : keyColumns) {
                    body += GetHTMLTableRowOpener();
                    body += GetHTMLTableBodyCell(HtmlEscape(column->ColumnName), false);
                    body += GetHTMLTableRowCloser();
                }
                body += GetHTMLTableCloser();
                StoreHTMLHelpIndexContent(table.PrimaryKeyName, "Compound Primary Key", pageName,
                                          table.PrimaryKeyName, database.DatabaseID,
                                          static_cast<std::int32_t>(table.TableID), 0);
            }

            // Indexes on this table.
            const std::vector<IndexRow>& indexes = Rows(data.indexes, table.TableID);
            if (!indexes.empty()) {
                body += "<h2>Indexes on this table</h2>\r\n";
                body += GetHTMLTableOpenerWithWidth(60);
                body += GetHTMLTableRowOpener();
                body += GetHTMLTableHeaderCell("Index Name", false);
                body += GetHTMLTableHeaderCell("Index Description", false);
                body += GetHTMLTableHeaderCell("Index Keys", false);
                body += GetHTMLTableRowCloser();
                for (const IndexRow& index : indexes) {
                    std::string keys;
                    for (const IndexKeyRow& key : Rows(data.indexKeys, index.IndexID))
                        keys += "<a href=\"Database_" + databaseId + "_Table_" +
                                std::to_string(key.TableID) + ".htm#" +
                                std::to_string(key.ColumnID) + "\">" + HtmlEscape(key.ColumnName) +
                                "</a>,<br>";
                    if (keys.size() >= 3) keys.resize(keys.size() - 5);
                    body += GetHTMLTableRowOpener();
                    body += GetHTMLTableBodyCell(HtmlEscape(index.IndexName), false);
                    body += GetHTMLTableBodyCell(HtmlEscape(index.IndexDescription), false);
                    body += GetHTMLTableBodyCell(keys, false);
                    body += GetHTMLTableRowCloser();
                }
                body += GetHTMLTableCloser();
            }

            // Objects that depend on this table.
            if (project.DocumentDependencies) {
                std::string links;
                for (const Dependent& dependent : Rows(data.dependents, table.TableID)) {
                    const std::string objectId = std::to_string(dependent.ObjectID);
                    if (dependent.DependencyObjectType == "stored procedure") {
                        const ParseLookup::Routine& routine =
                            lookup.StoredProcedure(dependent.ObjectID);
                        links += "<a href=\"Database_" + databaseId +
                                 (routine.IsFunction ? "_Function_" : "_StoredProcedure_") +
                                 objectId + ".htm\">" + HtmlEscape(routine.Name) + "</a><br>\r\n";
                    } else if (dependent.DependencyObjectType == "view" && project.DocumentViews) {
                        links += "<a href=\"Database_" + databaseId + "_View_" + objectId +
                                 ".htm\">" + HtmlEscape(lookup.ViewName(dependent.ObjectID)) +
                                 "</a><br>\r\n";
                    } else if (dependent.DependencyObjectType == "trigger" &&
                               project.DocumentTriggers) {
                        links += "<a href=\"Database_" + databaseId + "_Trigger_" + objectId +
                                 ".htm\">" + HtmlEscape(lookup.TriggerName(dependent.ObjectID)) +
                                 "</a><br>\r\n";
                    }
                }
                body += "<h2>Dependencies</h2>\r\n";
                if (links.empty())
                    body += "<p>No objects depend on table " + tableName +
                            ", and it is not dependent on any objects.</p>\r\n";
                else
                    body += "<h3>These objects depend on " + tableName + ":</h3>\r\n" + links;
            }

            if (MakeRTFFile) AppendFile(DocFolderPath, rtfFile, rtfRows + GetRTFObjectEnd());

            const std::string title = "Table " + databaseName + ".." + tableName;
            CreatePage(title, DocFolderPath, pageName, title, body, true);
            AdvanceProgress(ctx_, 1);
        }

        if (data.tables.empty()) {
            listBody = "<p>No tables were found.</p>";
            textSection.AddNoneFound("No tables were found.");
            if (MakeRTFFile)
                AppendFile(DocFolderPath, rtfFile,
                           GetRTFNoneFoundBlock("No tables were found. \\par"));
        }
        const std::string listTitle = "Tables in Database " + databaseName;
        CreatePage(listTitle, DocFolderPath, "Database_" + databaseId + "_Tables.htm", listTitle,
                   listBody, true);
        if (MakeTextFile)
            AppendFile(DocFolderPath, TextReportFileName(database.DatabaseName),
                       textSection.Text());
        firstDatabase = false;
    }
}

}  // namespace vellumark
