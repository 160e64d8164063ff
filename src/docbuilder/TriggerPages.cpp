// Trigger pages: per database a list page, one page per trigger with its table, events,
// dependencies and source, and the TRIGGERS section of the text report.
#include <cstdint>
#include <string>
#include <vector>

#include "core/CConCat.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/TextReport.h"

namespace vellumark {

namespace {

constexpr const char* kProcedure = "CreateTriggersListAndTablesPages";
constexpr const char* kTask = "Building HTML";

}  // namespace

void DocBuilderClass::CreateTriggersListAndTablesPages() {
    AppContext& ctx = Context();
    const ProjectSettings& project = Project();
    model::ParseReader reader = Reader();
    model::NameLookup lookup = reader.Names();

    for (const DocDatabase& database : reader.Databases()) {
        try {
            const std::string databaseId = std::to_string(database.DatabaseID);
            const std::string databaseName = HtmlEscape(database.DatabaseName);
            // 1
            TextReportSection text("TRIGGERS");
            CConCat list;
            int count = 0;
            const model::DependencyRows uses = project.DocumentDependencies
                                                   ? reader.Dependencies(database.DatabaseID)
                                                   : model::DependencyRows{};
            // 2 and 3
            for (const model::Trigger& trigger : reader.Triggers(database.DatabaseID)) {
                try {
                    const std::int64_t id = trigger.TriggerID;
                    const std::string idText = std::to_string(id);
                    const std::string& rawName = trigger.TriggerName;
                    const std::string name = HtmlEscape(rawName);
                    const std::string& description = trigger.TriggerDescription;
                    const std::string& source = trigger.TriggerText;
                    const std::string fileName =
                        "Database_" + databaseId + "_Trigger_" + idText + ".htm";
                    // 1 to 3
                    text.AddObject(rawName);
                    UpdateCurrentItem(ctx, database.DatabaseName + ".." + rawName);
                    CConCat body;
                    if (!description.empty())
                        body << "<p>" << HtmlEscape(description) << "</p>\r\n";
                    // 4
                    StoreHTMLHelpIndexContent(rawName, "Trigger", fileName, "", database.DatabaseID,
                                              0, 0);
                    // 5
                    std::string events;
                    if (trigger.IsInsert) events += "Insert, ";
                    if (trigger.IsUpdate) events += "Update, ";
                    if (trigger.IsDelete) events += "Delete, ";
                    if (events.size() >= 2 && events.compare(events.size() - 2, 2, ", ") == 0)
                        events.resize(events.size() - 2);
                    // 6
                    body << GetHTMLTableOpener() << GetHTMLTableRowOpener()
                         << GetHTMLTableHeaderCell("&nbsp;", false)
                         << GetHTMLTableHeaderCell("On Table", false)
                         << GetHTMLTableHeaderCell("For", false) << GetHTMLTableRowCloser()
                         << GetHTMLTableRowOpener() << GetHTMLTableBodyCell("&nbsp;", false)
                         << GetHTMLTableBodyCell("<a href=\"Database_" + databaseId + "_Table_" +
                                                     std::to_string(trigger.TableID) + ".htm\">" +
                                                     HtmlEscape(trigger.TableName) + "</a>",
                                                 false)
                         << GetHTMLTableBodyCell(events, false) << GetHTMLTableRowCloser()
                         << GetHTMLTableCloser();
                    // 7
                    if (project.DocumentDependencies) {
                        CConCat dependsOn;
                        for (std::size_t index : uses.Using(id)) {
                            const model::Dependency& row = uses.Rows[index];
                            const std::int64_t other = row.DependsOnObjectID;
                            if (row.ObjectType == "stored procedure" &&
                                row.DependencyObjectType == "trigger" &&
                                project.DocumentStoredProcedures) {
                                const model::NameLookup::RoutineName& r =
                                    lookup.StoredProcedure(other);
                                dependsOn << "<a href=\"Database_" << databaseId
                                          << (r.IsFunction ? "_Function_" : "_StoredProcedure_")
                                          << std::to_string(other) << ".htm\">"
                                          << HtmlEscape(r.Name) << "</a><br>\r\n";
                            } else if (row.ObjectType == "trigger" &&
                                       row.DependencyObjectType == "table column" &&
                                       project.DocumentTables) {
                                const model::NameLookup::ColumnOwner& c = lookup.TableColumn(other);
                                dependsOn << "<a href=\"Database_" << databaseId << "_Table_"
                                          << HtmlEscape(c.OwnerID) << ".htm#"
                                          << std::to_string(other) << "\">"
                                          << HtmlEscape(c.OwnerName) << "."
                                          << HtmlEscape(c.ColumnName) << "</a><br>\r\n";
                            } else if (row.ObjectType == "trigger" &&
                                       row.DependencyObjectType == "view column" &&
                                       project.DocumentViews) {
                                const model::NameLookup::ColumnOwner& c = lookup.ViewColumn(other);
                                dependsOn << "<a href=\"Database_" << databaseId << "_View_"
                                          << HtmlEscape(c.OwnerID) << ".htm#"
                                          << std::to_string(other) << "\">"
                                          << HtmlEscape(c.OwnerName) << "."
                                          << HtmlEscape(c.ColumnName) << "</a><br>\r\n";
                            }
                        }
                        body << "<h2>Dependencies</h2>\r\n";
                        if (dependsOn.Length() > 0)
                            body << "<h3>" << name << " depends on these objects:</h3>\r\n"
                                 << dependsOn.View();
                        else
                            body << "<p>Trigger " << name
                                 << " is not dependent on any objects.</p>\r\n";
                    }
                    // 8
                    list << "<a href=\"Database_" << databaseId << "_Trigger_" << idText
                         << ".htm\">\r\n"
                         << name << "</a><br>\r\n";
                    // 9
                    body << "<h2>Trigger SQL</h2>\r\n"
                         << SourceDisplayHTML(source) << "<form name=\"FormView\">\r\n"
                         << "<hr>\r\n"
                         << "Copy and Paste Version of Trigger SQL:<br>\r\n"
                         << "<textarea rows=\"18\" cols=\"70\">\r\n"
                         << SourceCopyText(source) << "</textarea>\r\n"
                         << "</form>\r\n";
                    // 10
                    const std::string title = "Trigger " + databaseName + ".." + name;
                    CreatePage(title, DocFolderPath, fileName, title, body.Text(), true);
                    // 11
                    ++count;
                    AdvanceProgress(ctx, 1);
                } catch (const std::exception& e) {
                    ReportFailure(kProcedure, e, kTask);
                }
            }
            // 4
            std::string listText = list.Text();
            if (count == 0) {
                listText = "<p>No triggers were found.</p>";
                text.AddNoneFound("No triggers were found.");
            }
            // 5
            const std::string title = "Triggers in Database " + databaseName;
            CreatePage(title, DocFolderPath, "Database_" + databaseId + "_Triggers.htm", title,
                       listText, true);
            // 6
            if (MakeTextFile)
                AppendFile(DocFolderPath, TextReportFileName(database.DatabaseName), text.Text());
        } catch (const std::exception& e) {
            ReportFailure(kProcedure, e, kTask);
        }
    }
}

}  // namespace vellumark
