// The view pages: per view its description, columns, dependencies both ways and its SQL (shown
// converted and in a copy-and-paste box); per database the list of views, the RTF "Views"
// section and the text report's VIEWS section.
#include <string>
#include <vector>

#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/TextReport.h"

namespace vellumark {

void DocBuilderClass::CreateViewsListAndTablesPages() {
    const ProjectSettings& project = ctx_.CurrentProject;
    const std::string rtfFile = ProjectFileName(".rtf");
    model::ParseReader reader = Reader();
    model::NameLookup lookup = reader.Names();
    bool firstDatabase = true;

    for (const DocDatabase& database : reader.Databases()) {
        const std::string databaseId = std::to_string(database.DatabaseID);
        const std::string databaseName = HtmlEscape(database.DatabaseName);
        TextReportSection textSection("VIEWS");
        std::string listBody;

        if (MakeRTFFile)
            AppendFile(DocFolderPath, rtfFile,
                       GetRTFSectionHeading(database.DatabaseName, " Views \\par", firstDatabase));

        const std::vector<model::View> views =
            reader.Views(database.DatabaseID, project.DocumentDependencies);
        for (const model::View& view : views) {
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

            for (const model::ViewColumn& column : view.Columns) {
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
                for (const model::Dependency& row : view.Uses) {
                    const std::int64_t other = row.DependsOnObjectID;
                    const std::string usedId = std::to_string(other);
                    if (row.DependencyObjectType == "table column" && project.DocumentTables) {
                        const model::NameLookup::ColumnOwner& c = lookup.TableColumn(other);
                        uses += "<a href=\"Database_" + databaseId + "_Table_" +
                                HtmlEscape(c.OwnerID) + ".htm#" + usedId + "\">" +
                                HtmlEscape(c.OwnerName) + "." + HtmlEscape(c.ColumnName) +
                                "</a><br>\r\n";
                    } else if (row.DependencyObjectType == "view column") {
                        const model::NameLookup::ColumnOwner& c = lookup.ViewColumn(other);
                        uses += "<a href=\"Database_" + databaseId + "_View_" +
                                HtmlEscape(c.OwnerID) + ".htm#" + usedId + "\">" +
                                HtmlEscape(c.OwnerName) + "." + HtmlEscape(c.ColumnName) +
                                "</a><br>\r\n";
                    }
                }
                for (const model::Dependency& row : view.UsedBy) {
                    const std::int64_t other = row.ObjectID;
                    const std::string objectId = std::to_string(other);
                    if (row.DependencyObjectType == "stored procedure" &&
                        project.DocumentStoredProcedures) {
                        const model::NameLookup::RoutineName& routine =
                            lookup.StoredProcedure(other);
                        usedBy += "<a href=\"Database_" + databaseId +
                                  (routine.IsFunction ? "_Function_" : "_StoredProcedure_") +
                                  objectId + ".htm\">" + HtmlEscape(routine.Name) + "</a><br>\r\n";
                    } else if (row.DependencyObjectType == "view") {
                        usedBy += "<a href=\"Database_" + databaseId + "_View_" + objectId +
                                  ".htm\">" + HtmlEscape(lookup.ViewName(other)) + "</a><br>\r\n";
                    } else if (row.DependencyObjectType == "trigger" && project.DocumentTriggers) {
                        usedBy += "<a href=\"Database_" + databaseId + "_Trigger_" + objectId +
                                  ".htm\">" + HtmlEscape(lookup.TriggerName(other)) +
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

        if (views.empty()) {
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
