// Stored procedure and function pages: per database two list pages, one page per object with its
// parameters, dependencies and source, the two RTF sections and the two text report sections.
#include <cstdint>
#include <string>
#include <vector>

#include "core/CConCat.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/ColourCoding.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/TextReport.h"

namespace vellumark {

namespace {

constexpr const char* kProcedure = "CreateStoredProceduresListAndTablesPages";
constexpr const char* kTask = "Building HTML";

// The words that tell the two kinds apart.
struct RoutineKind {
    const char* kindName;
    const char* filePiece;
    const char* sqlHeading;
    const char* copyCaption;
    const char* noDependencyStart;
    const char* emptyListBody;
    const char* noneFoundLine;
    const char* rtfNoneFound;
};

constexpr RoutineKind kStoredProcedure{"Stored Procedure",
                                       "_StoredProcedure_",
                                       "<h2>Stored Procedure SQL</h2>",
                                       "Copy and Paste Version of Stored Procedure SQL:<br>",
                                       "<p>No objects depend on stored procedure ",
                                       "<p>No stored procedures were found.</p>",
                                       "No stored procedures were found.",
                                       "No stored procedures were found. \\par"};
constexpr RoutineKind kFunction{"Function",
                                "_Function_",
                                "<h2>Function SQL</h2>",
                                "Copy and Paste Version of Function SQL:<br>",
                                "<p>No objects depend on function ",
                                "<p>No functions were found.</p>",
                                "No functions were found.",
                                "No functions were found. \\par"};

}  // namespace

std::string DocBuilderClass::SourceDisplayHTML(const std::string& Source) {
    const char* converter = UseColourCoding ? "ColorCodeHTML" : "CodeHTML";
    try {
        return UseColourCoding ? ColorCodeHTML(Source) : CodeHTML(Source);
    } catch (const std::exception& e) {
        ReportFailure(converter, 5, e.what(), "Colour Coding HTML", "HTML As String", "N/A");
    }
    return "";
}

std::string DocBuilderClass::SourceCopyText(const std::string& Source) {
    try {
        return CodeHTMLBasic(Source);
    } catch (const std::exception& e) {
        ReportFailure("CodeHTMLBasic", 5, e.what(), "Encoding HTML", "HTML As String", "N/A");
    }
    return "";
}

void DocBuilderClass::CreateStoredProceduresListAndTablesPages() {
    AppContext& ctx = Context();
    const ProjectSettings& project = Project();
    const std::string rtfFile = ProjectFileName(".rtf");
    model::ParseReader reader = Reader();
    model::NameLookup lookup = reader.Names();
    bool firstDatabase = true;

    for (const DocDatabase& database : reader.Databases()) {
        try {
            const std::string databaseId = std::to_string(database.DatabaseID);
            const std::string databaseName = HtmlEscape(database.DatabaseName);

            // 1. The two text sections.
            TextReportSection procedureText("STORED PROCEDURES");
            TextReportSection functionText("FUNCTIONS");

            // 2. The connection's version decides the description column.
            SetServerVersion(ctx, static_cast<int>(reader.ConnectionVersion(database.DatabaseID)));
            const bool showDescription =
                project.DocumentTableColumnDescriptions && ctx.IsSql2005Class();

            // 3. Lists and counts.
            CConCat procedureList, functionList;
            int procedureCount = 0, functionCount = 0;

            // 5. RTF section headings.
            std::string functionRtf;
            if (MakeRTFFile) {
                AppendFile(DocFolderPath, rtfFile,
                           GetRTFSectionHeading(database.DatabaseName, " Stored Procedures \\par",
                                                firstDatabase));
                functionRtf =
                    GetRTFSectionHeading(database.DatabaseName, " Functions \\par", firstDatabase);
            }

            const model::DependencyRows deps = project.DocumentDependencies
                                                   ? reader.Dependencies(database.DatabaseID)
                                                   : model::DependencyRows{};

            // 4 and 6. The objects in name order.
            for (model::Routine& routine : reader.Routines(database.DatabaseID)) {
                try {
                    const std::int64_t id = routine.RoutineID;
                    const std::string idText = std::to_string(id);
                    const std::string& rawName = routine.Name;
                    const std::string name = HtmlEscape(rawName);
                    const std::string& description = routine.Description;
                    const std::string& sqlText = routine.Source;
                    const bool isFunction = routine.IsFunction;
                    const RoutineKind& kind = isFunction ? kFunction : kStoredProcedure;
                    const std::string fileName =
                        "Database_" + databaseId + kind.filePiece + idText + ".htm";

                    CConCat body;
                    // 1
                    if (!description.empty())
                        body << "<p>" << HtmlEscape(description) << "</p>\r\n";
                    // 2
                    (isFunction ? functionText : procedureText).AddObject(rawName);
                    // 3
                    UpdateCurrentItem(ctx, database.DatabaseName + ".." + rawName);
                    // 4
                    if (MakeRTFFile) {
                        std::string heading = GetRTFStoredProcedureHeading(rawName, description);
                        if (isFunction)
                            functionRtf += heading;
                        else
                            AppendFile(DocFolderPath, rtfFile, heading);
                    }
                    // 5
                    body << GetHTMLTableOpener() << GetHTMLTableRowOpener()
                         << GetHTMLTableHeaderCell("&nbsp;", false)
                         << GetHTMLTableHeaderCell("Column Name", true)
                         << GetHTMLTableHeaderCell("Data Type", true)
                         << GetHTMLTableHeaderCell("Length", true)
                         << GetHTMLTableHeaderCell("Column Type", true);
                    if (showDescription) body << GetHTMLTableHeaderCell("Description", false);
                    body << GetHTMLTableRowCloser();
                    // 6
                    StoreHTMLHelpIndexContent(rawName, kind.kindName, fileName, "",
                                              database.DatabaseID, 0, 0);
                    // 7
                    std::string heldRtf;
                    reader.ReadParameters(routine);
                    for (const model::Parameter& parameter : routine.Parameters) {
                        const std::string& columnName = parameter.Name;
                        const std::string& typeName = parameter.TypeName;
                        const std::int64_t length = parameter.Length;
                        const std::string& columnType = parameter.ColumnType;
                        body << GetHTMLTableRowOpener() << GetHTMLTableBodyCell("&nbsp;", false)
                             << GetHTMLTableBodyCell(HtmlEscape(columnName), true)
                             << GetHTMLTableBodyCell(HtmlEscape(typeName), true)
                             << (length < 1 ? GetHTMLTableBodyCell("&nbsp;", false)
                                            : GetHTMLTableBodyCell(std::to_string(length), true))
                             << GetHTMLTableBodyCell(HtmlEscape(columnType), true);
                        if (showDescription)
                            body << GetHTMLTableBodyCell(HtmlEscape(parameter.Description), false);
                        body << GetHTMLTableRowCloser();
                        if (MakeRTFFile)
                            heldRtf += GetRTFParameterRow(columnName, typeName,
                                                          std::to_string(length), columnType);
                    }
                    // 8
                    body << GetHTMLTableCloser();
                    // 9
                    (isFunction ? functionList : procedureList)
                        << "<a href=\"Database_" << databaseId << kind.filePiece << idText
                        << ".htm\">\r\n"
                        << name << "</a><br>\r\n";
                    // 10
                    if (project.DocumentDependencies) {
                        CConCat dependsOn, dependedOnBy;
                        auto routineLink = [&](std::int64_t other) {
                            const model::NameLookup::RoutineName& r = lookup.StoredProcedure(other);
                            return "<a href=\"Database_" + databaseId +
                                   (r.IsFunction ? "_Function_" : "_StoredProcedure_") +
                                   std::to_string(other) + ".htm\">" + HtmlEscape(r.Name) +
                                   "</a><br>\r\n";
                        };
                        // Each list follows the row order of the database's dependency rows.
                        for (std::size_t index : deps.Using(id)) {
                            const model::Dependency& row = deps.Rows[index];
                            if (row.ObjectType != "stored procedure") continue;
                            const std::int64_t other = row.DependsOnObjectID;
                            if (row.DependencyObjectType == "stored procedure") {
                                dependsOn << routineLink(other);
                            } else if (row.DependencyObjectType == "table column" &&
                                       project.DocumentTables) {
                                const model::NameLookup::ColumnOwner& c = lookup.TableColumn(other);
                                dependsOn << "<a href=\"Database_" << databaseId << "_Table_"
                                          << HtmlEscape(c.OwnerID) << ".htm#"
                                          << std::to_string(other) << "\">"
                                          << HtmlEscape(c.OwnerName) << "."
                                          << HtmlEscape(c.ColumnName) << "</a><br>\r\n";
                            } else if (row.DependencyObjectType == "view column" &&
                                       project.DocumentViews) {
                                const model::NameLookup::ColumnOwner& c = lookup.ViewColumn(other);
                                dependsOn << "<a href=\"Database_" << databaseId << "_View_"
                                          << HtmlEscape(c.OwnerID) << ".htm#"
                                          << std::to_string(other) << "\">"
                                          << HtmlEscape(c.OwnerName) << "."
                                          << HtmlEscape(c.ColumnName) << "</a><br>\r\n";
                            }
                        }
                        for (std::size_t index : deps.UsedBy(id)) {
                            const model::Dependency& row = deps.Rows[index];
                            if (row.ObjectType != "stored procedure") continue;
                            if (row.DependencyObjectType == "stored procedure") {
                                dependedOnBy << routineLink(row.ObjectID);
                            } else if (row.DependencyObjectType == "trigger" &&
                                       project.DocumentTriggers) {
                                dependedOnBy << "<a href=\"Database_" << databaseId << "_Trigger_"
                                             << std::to_string(row.ObjectID) << ".htm\">"
                                             << HtmlEscape(lookup.TriggerName(row.ObjectID))
                                             << "</a><br>\r\n";
                            }
                        }
                        body << "<h2>Dependencies</h2>\r\n";
                        if (dependsOn.Length() > 0)
                            body << "<h3>" << name << " depends on these objects:</h3>\r\n"
                                 << dependsOn.View();
                        if (dependedOnBy.Length() > 0)
                            body << "<h3>These objects depend on " << name << ":</h3>\r\n"
                                 << dependedOnBy.View();
                        if (dependsOn.Length() == 0 && dependedOnBy.Length() == 0)
                            body << kind.noDependencyStart << name
                                 << ", and it is not dependent on any objects.</p>\r\n";
                    }
                    // 11
                    body << kind.sqlHeading << SourceDisplayHTML(sqlText)
                         << "<form name=\"FormStoredProcedure\">\r\n"
                         << "<hr>\r\n"
                         << kind.copyCaption << "\r\n"
                         << "<textarea rows=\"18\" cols=\"70\">\r\n"
                         << SourceCopyText(sqlText) << "</textarea>\r\n"
                         << "</form>\r\n";
                    // 12
                    const std::string title =
                        std::string(kind.kindName) + " " + databaseName + ".." + name;
                    CreatePage(title, DocFolderPath, fileName, title, body.Text(), true);
                    // 13
                    if (MakeRTFFile) {
                        heldRtf += GetRTFSourceRow(sqlText) + GetRTFObjectEnd();
                        if (isFunction)
                            functionRtf += heldRtf;
                        else
                            AppendFile(DocFolderPath, rtfFile, heldRtf);
                    }
                    // 14
                    ++(isFunction ? functionCount : procedureCount);
                    AdvanceProgress(ctx, 1);
                } catch (const std::exception& e) {
                    ReportFailure(kProcedure, e, kTask);
                }
            }

            // 7 and 8.
            std::string procedureListText = procedureList.Text();
            std::string functionListText = functionList.Text();
            if (procedureCount == 0) {
                procedureListText = kStoredProcedure.emptyListBody;
                procedureText.AddNoneFound(kStoredProcedure.noneFoundLine);
                if (MakeRTFFile)
                    AppendFile(DocFolderPath, rtfFile,
                               GetRTFNoneFoundBlock(kStoredProcedure.rtfNoneFound));
            }
            if (functionCount == 0) {
                functionListText = kFunction.emptyListBody;
                functionText.AddNoneFound(kFunction.noneFoundLine);
                if (MakeRTFFile) functionRtf += GetRTFNoneFoundBlock(kFunction.rtfNoneFound);
            }
            // 9
            if (MakeRTFFile) AppendFile(DocFolderPath, rtfFile, functionRtf);
            // 10
            const std::string procedureTitle = "Stored Procedures in Database " + databaseName;
            CreatePage(procedureTitle, DocFolderPath,
                       "Database_" + databaseId + "_StoredProcedures.htm", procedureTitle,
                       procedureListText, true);
            const std::string functionTitle = "Functions in Database " + databaseName;
            CreatePage(functionTitle, DocFolderPath, "Database_" + databaseId + "_Functions.htm",
                       functionTitle, functionListText, true);
            // 11
            if (MakeTextFile) {
                const std::string textFile = TextReportFileName(database.DatabaseName);
                AppendFile(DocFolderPath, textFile, procedureText.Text());
                AppendFile(DocFolderPath, textFile, functionText.Text());
            }
        } catch (const std::exception& e) {
            ReportFailure(kProcedure, e, kTask);
        }
        firstDatabase = false;
    }
}

}  // namespace vellumark
