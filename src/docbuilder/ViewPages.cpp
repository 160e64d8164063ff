// The view pages: per view its description, columns, dependencies both ways and its SQL (shown
// converted and in a copy-and-paste box); per database the list of views, the RTF "Views"
// section and the text report's VIEWS section. A database's views, columns and dependencies
// are each read with one query and walked in memory.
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

struct ViewRow {
    std::int64_t ViewID = 0;
    std::string ViewName, ViewDescription, ViewText;
};

struct ViewColumnRow {
    std::int64_t ColumnID = 0;
    std::string ColumnName, TypeName, Length;
    bool IsNullable = false, IsPrimaryKey = false;
};

struct DependencyRow {
    std::int64_t OtherID = 0;  // the object on the other side of the row
    std::string DependencyObjectType;
};

struct DatabaseViews {
    std::vector<ViewRow> views;
    std::unordered_map<std::int64_t, std::vector<ViewColumnRow>> columns;  // by view
    std::unordered_map<std::int64_t, std::vector<DependencyRow>> uses;     // by ObjectID
    std::unordered_map<std::int64_t, std::vector<DependencyRow>> usedBy;   // by DependsOnObjectID
};

DatabaseViews ReadDatabaseViews(DataStoreClass& ds, std::int32_t parseId, std::int32_t databaseId,
                                bool withDependencies) {
    DatabaseViews d;
    const SqlNumber parse = Num(parseId);
    const SqlNumber database = Num(databaseId);

    RecordSet rows = ds.GetRecordSet(Sql("SELECT t_Views.* ") + "FROM t_Views " + "WHERE " +
                                     "fk_ParseID = " + parse + " AND fk_DatabaseID = " + database +
                                     " ORDER BY ViewName");
    for (; !rows.AtEnd(); rows.MoveNext())
        d.views.push_back({rows.Int("ViewID"), rows.Text("ViewName"), rows.Text("ViewDescription"),
                           rows.Text("ViewText")});
    if (d.views.empty()) return d;

    rows = ds.GetRecordSet(Sql("SELECT t_ViewColumns.* FROM t_ViewColumns ") +
                           "INNER JOIN t_Views ON t_ViewColumns.fk_ViewID = t_Views.ViewID " +
                           "WHERE t_Views.fk_ParseID = " + parse + " AND t_Views.fk_DatabaseID = " +
                           database + " ORDER BY t_ViewColumns.fk_ViewID, t_ViewColumns.ColumnID");
    for (; !rows.AtEnd(); rows.MoveNext())
        d.columns[rows.Int("fk_ViewID")].push_back(
            {rows.Int("ColumnID"), rows.Text("ColumnName"), rows.Text("TypeName"),
             rows.Text("Length"), rows.Bool("IsNullable"), rows.Bool("IsPrimaryKey")});

    if (withDependencies) {
        rows = ds.GetRecordSet(Sql("SELECT t_Dependencies.* ") + "FROM t_Dependencies " + "WHERE " +
                               "fk_ParseID = " + parse + " AND fk_DatabaseID = " + database);
        for (; !rows.AtEnd(); rows.MoveNext()) {
            if (rows.Text("ObjectType") != "view") continue;
            const std::int64_t objectId = rows.Int("ObjectID");
            const std::int64_t dependsOn = rows.Int("DependsOnObjectID");
            std::string type = rows.Text("DependencyObjectType");
            d.uses[objectId].push_back({dependsOn, type});
            d.usedBy[dependsOn].push_back({objectId, std::move(type)});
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

void DocBuilderClass::CreateViewsListAndTablesPages() {
    const ProjectSettings& project = ctx_.CurrentProject;
    const std::string rtfFile = ProjectFileName(".rtf");
    ParseLookup lookup(DataStore, DocParseID);
    bool firstDatabase = true;

    for (const DocDatabase& database : GetParseDatabases()) {
        const std::string databaseId = std::to_string(database.DatabaseID);
        const std::string databaseName = HtmlEscape(database.DatabaseName);
        TextReportSection textSection("VIEWS");
        std::string listBody;

        if (MakeRTFFile)
            AppendFile(DocFolderPath, rtfFile,
                       GetRTFSectionHeading(database.DatabaseName, " Views \\par", firstDatabase));

        const DatabaseViews data = ReadDatabaseViews(DataStore, DocParseID, database.DatabaseID,
                                                     project.DocumentDependencies);
        for (const ViewRow& view : data.views) {
            const std::string viewId = std::to_string(view.ViewID);
            const std::string viewName = HtmlEscape(view.ViewName);
            const std::string pageName = "Database_" + databaseId + "_View_" + viewId + ".htm";
            const auto viewKey = static_cast<std::int32_t>(view.ViewID);
            std::string body;
            if (!view.ViewDescription.empty())
                body += "<p>" + HtmlEscape(view.ViewDescription) + "</p>\r\n";

            UpdateCurrentItem(ctx_, database.DatabaseName + ".." + view.ViewName);
            textSection.AddObject(view.ViewName);
            StoreHTMLHelpIndexContent(view.ViewName, "View", pageName, "", database.DatabaseID, 0,
                                      viewKey);
            listBody += "<a href=\"Database_" + databaseId + "_View_" + viewId + ".htm\">\r\n" +
                        viewName + "</a><br>\r\n";

            body += GetHTMLTableOpener();
            body += GetHTMLTableRowOpener();
            body += GetHTMLTableHeaderCell("&nbsp;", false);
            body += GetHTMLTableHeaderCell("Column Name", false);
            body += GetHTMLTableHeaderCell("Type", false);
            body += GetHTMLTableHeaderCell("Length", false);
            body += GetHTMLTableHeaderCell("Nullable", false);
            body += GetHTMLTableRowCloser();

            if (MakeRTFFile)
                AppendFile(DocFolderPath, rtfFile,
                           GetRTFViewHeading(view.ViewName, view.ViewDescription));
            std::string rtfRows;

            for (const ViewColumnRow& column : Rows(data.columns, view.ViewID)) {
                const std::string columnId = std::to_string(column.ColumnID);
                UpdateCurrentItem(
                    ctx_, database.DatabaseName + ".." + view.ViewName + "." + column.ColumnName);
                StoreHTMLHelpIndexContent(column.ColumnName, "Column", pageName, columnId,
                                          database.DatabaseID, 0, viewKey);
                const bool hasLength = LengthIsShown(column.Length);
                const std::string nullable = column.IsNullable ? "Yes" : "No";
                body += GetHTMLTableRowOpener();
                body += GetHTMLTableBodyCell(column.IsPrimaryKey ? "Primary Key" : "&nbsp;", false);
                body += GetHTMLTableBodyCell(
                    "<a name=\"" + columnId + "\">" + HtmlEscape(column.ColumnName) + "</a>",
                    false);
                body += GetHTMLTableBodyCell(HtmlEscape(column.TypeName), false);
                body += GetHTMLTableBodyCell(hasLength ? column.Length : "&nbsp;", false);
                body += GetHTMLTableBodyCell(nullable, false);
                body += GetHTMLTableRowCloser();
                if (MakeRTFFile)
                    rtfRows +=
                        GetRTFColumnRow(column.IsPrimaryKey ? "Primary Key" : "", column.ColumnName,
                                        column.TypeName, hasLength ? column.Length : "", nullable);
            }
            body += GetHTMLTableCloser();

            if (project.DocumentDependencies) {
                std::string uses, usedBy;
                for (const DependencyRow& row : Rows(data.uses, view.ViewID)) {
                    const std::string usedId = std::to_string(row.OtherID);
                    if (row.DependencyObjectType == "table column" && project.DocumentTables) {
                        const ParseLookup::ColumnOwner& c = lookup.TableColumn(row.OtherID);
                        uses += "<a href=\"Database_" + databaseId + "_Table_" +
                                HtmlEscape(c.OwnerID) + ".htm#" + usedId + "\">" +
                                HtmlEscape(c.OwnerName) + "." + HtmlEscape(c.ColumnName) +
                                "</a><br>\r\n";
                    } else if (row.DependencyObjectType == "view column") {
                        const ParseLookup::ColumnOwner& c = lookup.ViewColumn(row.OtherID);
                        uses += "<a href=\"Database_" + databaseId + "_View_" +
                                HtmlEscape(c.OwnerID) + ".htm#" + usedId + "\">" +
                                HtmlEscape(c.OwnerName) + "." + HtmlEscape(c.ColumnName) +
                                "</a><br>\r\n";
                    }
                }
                for (const DependencyRow& row : Rows(data.usedBy, view.ViewID)) {
                    const std::string objectId = std::to_string(row.OtherID);
                    if (row.DependencyObjectType == "stored procedure" &&
                        project.DocumentStoredProcedures) {
                        const ParseLookup::Routine& routine = lookup.StoredProcedure(row.OtherID);
                        usedBy += "<a href=\"Database_" + databaseId +
                                  (routine.IsFunction ? "_Function_" : "_StoredProcedure_") +
                                  objectId + ".htm\">" + HtmlEscape(routine.Name) + "</a><br>\r\n";
                    } else if (row.DependencyObjectType == "view") {
                        usedBy += "<a href=\"Database_" + databaseId + "_View_" + objectId +
                                  ".htm\">" + HtmlEscape(lookup.ViewName(row.OtherID)) +
                                  "</a><br>\r\n";
                    } else if (row.DependencyObjectType == "trigger" && project.DocumentTriggers) {
                        usedBy += "<a href=\"Database_" + databaseId + "_Trigger_" + objectId +
                                  ".htm\">" + HtmlEscape(lookup.TriggerName(row.OtherID)) +
                                  "</a><br>\r\n";
                    }
                }
                body += "<h2>Dependencies</h2>\r\n";
                if (!uses.empty())
                    body += "<h3>" + viewName + " depends on these objects:</h3>\r\n" + uses;
                if (!usedBy.empty())
                    body += "<h3>These objects depend on " + viewName + ":</h3>\r\n" + usedBy;
            }

            body += "<h2>View SQL</h2>\r\n";
            body += "<p>";
            body += SourceDisplayHTML(view.ViewText);
            body += "</p>";
            body += "<form name=\"FormView\">\r\n";
            body += "<hr>\r\n";
            body += "Copy and Paste Version of View SQL:<br>\r\n";
            body += "<textarea rows=\"18\" cols=\"70\">\r\n";
            body += SourceCopyText(view.ViewText);
            body += "</textarea>\r\n";
            body += "</form>\r\n";

            if (MakeRTFFile) AppendFile(DocFolderPath, rtfFile, rtfRows + GetRTFObjectEnd());

            const std::string title = "View " + databaseName + ".." + viewName;
            CreatePage(title, DocFolderPath, pageName, title, body, true);
            AdvanceProgress(ctx_, 1);
        }

        if (data.views.empty()) {
            listBody = "<p>No views were found.</p>";
            textSection.AddNoneFound("No views were found.");
            if (MakeRTFFile)
                AppendFile(DocFolderPath, rtfFile,
                           GetRTFNoneFoundBlock("No views were found. \\par"));
        }
        const std::string listTitle = "Views in Database " + databaseName;
        CreatePage(listTitle, DocFolderPath, "Database_" + databaseId + "_Views.htm", listTitle,
                   listBody, true);
        if (MakeTextFile)
            AppendFile(DocFolderPath, TextReportFileName(database.DatabaseName),
                       textSection.Text());
        firstDatabase = false;
    }
}

}  // namespace vellumark
