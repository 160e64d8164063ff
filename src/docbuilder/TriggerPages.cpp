// Trigger pages: per database a list page, one page per trigger with its table, events,
// dependencies and source, and the TRIGGERS section of the text report.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/CConCat.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/ParseLookup.h"
#include "docbuilder/TextReport.h"

namespace vellumark {

namespace {

constexpr const char* kProcedure = "CreateTriggersListAndTablesPages";
constexpr const char* kTask = "Building HTML";

// A dependency row seen from the object that uses (ObjectID).
struct Uses {
    std::string ObjectType;
    std::int64_t DependsOnObjectID = 0;
    std::string DependencyObjectType;
};

// The dependency rows of a database by ObjectID, each list in row order.
std::unordered_map<std::int64_t, std::vector<Uses>> ReadUses(DataStoreClass& ds,
                                                             std::int32_t parseId,
                                                             std::int32_t databaseId) {
    std::unordered_map<std::int64_t, std::vector<Uses>> uses;
    RecordSet rows =
        ds.GetRecordSet(Sql("SELECT t_Dependencies.* ") + "FROM t_Dependencies " + "WHERE " +
                        "fk_ParseID = " + Num(parseId) + " AND fk_DatabaseID = " + Num(databaseId));
    for (; !rows.AtEnd(); rows.MoveNext())
        uses[rows.Int("ObjectID")].push_back({rows.Text("ObjectType"),
                                              rows.Int("DependsOnObjectID"),
                                              rows.Text("DependencyObjectType")});
    return uses;
}

}  // namespace

void DocBuilderClass::CreateTriggersListAndTablesPages() {
    AppContext& ctx = Context();
    const ProjectSettings& project = Project();
    ParseLookup lookup(DataStore, DocParseID);

    for (const DocDatabase& database : GetParseDatabases()) {
        try {
            const std::string databaseId = std::to_string(database.DatabaseID);
            const std::string databaseName = HtmlEscape(database.DatabaseName);
            // 1
            TextReportSection text("TRIGGERS");
            CConCat list;
            int count = 0;
            const auto uses = project.DocumentDependencies
                                  ? ReadUses(DataStore, DocParseID, database.DatabaseID)
                                  : std::unordered_map<std::int64_t, std::vector<Uses>>{};
            // 2 and 3
            RecordSet triggers = DataStore.GetRecordSet(
                Sql("SELECT t_Triggers.*, t_Tables.* ") + "FROM t_Triggers " +
                "INNER JOIN t_Tables ON t_Tables.TableID = t_Triggers.fk_TableID " + "WHERE " +
                "t_Tables.fk_ParseID = " + Num(DocParseID) + " AND t_Tables.fk_DatabaseID = " +
                Num(database.DatabaseID) + " ORDER BY TriggerName");
            for (; !triggers.AtEnd(); triggers.MoveNext()) {
                try {
                    const std::int64_t id = triggers.Int("TriggerID");
                    const std::string idText = std::to_string(id);
                    const std::string rawName = triggers.Text("TriggerName");
                    const std::string name = HtmlEscape(rawName);
                    const std::string description = triggers.Text("TriggerDescription");
                    const std::string source = triggers.Text("TriggerText");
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
                    if (triggers.Bool("IsInsert")) events += "Insert, ";
                    if (triggers.Bool("IsUpdate")) events += "Update, ";
                    if (triggers.Bool("IsDelete")) events += "Delete, ";
                    if (events.size() >= 2 && events.compare(events.size() - 2, 2, ", ") == 0)
                        events.resize(events.size() - 2);
                    // 6
                    body << GetHTMLTableOpener() << GetHTMLTableRowOpener()
                         << GetHTMLTableHeaderCell("&nbsp;", false)
                         << GetHTMLTableHeaderCell("On Table", false)
                         << GetHTMLTableHeaderCell("For", false) << GetHTMLTableRowCloser()
                         << GetHTMLTableRowOpener() << GetHTMLTableBodyCell("&nbsp;", false)
                         << GetHTMLTableBodyCell(
                                "<a href=\"Database_" + databaseId + "_Table_" +
                                    std::to_string(triggers.Int("TableID")) + ".htm\">" +
                                    HtmlEscape(triggers.Text("TableName")) + "</a>",
                                false)
                         << GetHTMLTableBodyCell(events, false) << GetHTMLTableRowCloser()
                         << GetHTMLTableCloser();
                    // 7
                    if (project.DocumentDependencies) {
                        CConCat dependsOn;
                        auto found = uses.find(id);
                        if (found != uses.end()) {
                            for (const Uses& row : found->second) {
                                const std::int64_t other = row.DependsOnObjectID;
                                if (row.ObjectType == "stored procedure" &&
                                    row.DependencyObjectType == "trigger" &&
                                    project.DocumentStoredProcedures) {
                                    const ParseLookup::Routine& r = lookup.StoredProcedure(other);
                                    dependsOn << "<a href=\"Database_" << databaseId
                                              << (r.IsFunction ? "_Function_" : "_StoredProcedure_")
                                              << std::to_string(other) << ".htm\">"
                                              << HtmlEscape(r.Name) << "</a><br>\r\n";
                                } else if (row.ObjectType == "trigger" &&
                                           row.DependencyObjectType == "table column" &&
                                           project.DocumentTables) {
                                    const ParseLookup::ColumnOwner& c = lookup.TableColumn(other);
                                    dependsOn << "<a href=\"Database_" << databaseId << "_Table_"
                                              << HtmlEscape(c.OwnerID) << ".htm#"
                                              << std::to_string(other) << "\">"
                                              << HtmlEscape(c.OwnerName) << "."
                                              << HtmlEscape(c.ColumnName) << "</a><br>\r\n";
                                } else if (row.ObjectType == "trigger" &&
                                           row.DependencyObjectType == "view column" &&
                                           project.DocumentViews) {
                                    const ParseLookup::ColumnOwner& c = lookup.ViewColumn(other);
                                    dependsOn << "<a href=\"Database_" << databaseId << "_View_"
                                              << HtmlEscape(c.OwnerID) << ".htm#"
                                              << std::to_string(other) << "\">"
                                              << HtmlEscape(c.OwnerName) << "."
                                              << HtmlEscape(c.ColumnName) << "</a><br>\r\n";
                                }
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
