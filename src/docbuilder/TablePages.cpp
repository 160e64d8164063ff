// The table pages: per table its description, column table with flags and relationship lines,
// triggers, compound primary key, indexes and dependents; per database the list of tables, the
// RTF "Tables" section and the text report's TABLES section.
#include <algorithm>
#include <string>
#include <vector>

#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/TextReport.h"

namespace vellumark {

void DocBuilderClass::CreateTablesListAndTablesPages() {
    const ProjectSettings& project = ctx_.CurrentProject;
    const std::string rtfFile = ProjectFileName(".rtf");
    model::ParseReader reader = Reader();
    model::NameLookup lookup = reader.Names();
    bool firstDatabase = true;

    for (const DocDatabase& database : reader.Databases()) {
        const std::string databaseId = std::to_string(database.DatabaseID);
        const std::string databaseName = HtmlEscape(database.DatabaseName);
        TextReportSection textSection("TABLES");
        std::string listBody;

        if (MakeRTFFile)
            AppendFile(DocFolderPath, rtfFile,
                       GetRTFSectionHeading(database.DatabaseName, " Tables \\par", firstDatabase));

        const std::vector<model::Table> tables =
            reader.Tables(database.DatabaseID, project.DocumentDependencies);
        for (const model::Table& table : tables) {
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

            const std::vector<model::Column>& columns = table.Columns;
            for (const model::Column& column : columns) {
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
                for (const model::Relationship& r : column.ReferencedBy) {
                    const model::NameLookup::ColumnOwner& other =
                        lookup.TableColumn(r.OtherColumnID);
                    relationships +=
                        "FK: <a href=\"Database_" + databaseId + "_Table_" +
                        HtmlEscape(other.OwnerID) + ".htm#" + std::to_string(r.OtherColumnID) +
                        "\" title=\"Relationship " + HtmlEscape(r.ForeignKeyName) + ": " +
                        tableName + "." + columnName + " is the primary key for " +
                        HtmlEscape(other.OwnerName) + "." + HtmlEscape(other.ColumnName) + "\">" +
                        HtmlEscape(r.ForeignKeyName) + "</a><br>\r\n";
                }
                for (const model::Relationship& r : column.References) {
                    const model::NameLookup::ColumnOwner& other =
                        lookup.TableColumn(r.OtherColumnID);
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
            const std::vector<model::TableTrigger>& triggers = table.Triggers;
            if (!triggers.empty()) {
                body += "<h2>Triggers on this table</h2>\r\n";
                body += GetHTMLTableOpenerWithWidth(60);
                body += GetHTMLTableRowOpener();
                body += GetHTMLTableHeaderCell("&nbsp;", false);
                body += GetHTMLTableHeaderCell("Trigger", false);
                body += GetHTMLTableHeaderCell("For", false);
                body += GetHTMLTableRowCloser();
                for (const model::TableTrigger& trigger : triggers) {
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
            std::vector<const model::Column*> keyColumns;
            for (const model::Column& column : columns)
                if (column.IsPrimaryKey) keyColumns.push_back(&column);
            if (keyColumns.size() > 1) {
                std::stable_sort(keyColumns.begin(), keyColumns.end(),
                                 [](const model::Column* a, const model::Column* b) {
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
                for (const model::Column* column : keyColumns) {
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
            const std::vector<model::Index>& indexes = table.Indexes;
            if (!indexes.empty()) {
                body += "<h2>Indexes on this table</h2>\r\n";
                body += GetHTMLTableOpenerWithWidth(60);
                body += GetHTMLTableRowOpener();
                body += GetHTMLTableHeaderCell("Index Name", false);
                body += GetHTMLTableHeaderCell("Index Description", false);
                body += GetHTMLTableHeaderCell("Index Keys", false);
                body += GetHTMLTableRowCloser();
                for (const model::Index& index : indexes) {
                    std::string keys;
                    for (const model::IndexKey& key : index.Keys)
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
                for (const model::Dependency& dependent : table.Dependents) {
                    const std::string objectId = std::to_string(dependent.ObjectID);
                    if (dependent.DependencyObjectType == "stored procedure") {
                        const model::NameLookup::RoutineName& routine =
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

        if (tables.empty()) {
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
