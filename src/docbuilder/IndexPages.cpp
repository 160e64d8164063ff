// Index pages: per database a list page of the indexes of all its tables, one page per index
// with its table, description and key columns, and the INDEXES section of the text report.
// Indexes are not counted for the progress bar, so this step does not advance it.
#include <cstdint>
#include <string>

#include "core/CConCat.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/TextReport.h"

namespace vellumark {

namespace {
constexpr const char* kProcedure = "CreateIndexesListAndTablesPages";
constexpr const char* kTask = "Building HTML";
}  // namespace

void DocBuilderClass::CreateIndexesListAndTablesPages() {
    AppContext& ctx = Context();

    model::ParseReader reader = Reader();

    for (const DocDatabase& database : reader.Databases()) {
        Guarded(kProcedure, kTask, [&] {
            const std::string databaseId = std::to_string(database.DatabaseID);
            const std::string databaseName = HtmlEscape(database.DatabaseName);
            // 1
            TextReportSection text("INDEXES");
            CConCat list;
            int count = 0;
            // 2 and 3
            for (model::Index& index : reader.Indexes(database.DatabaseID)) {
                Guarded(kProcedure, kTask, [&] {
                    const std::string idText = std::to_string(index.IndexID);
                    const std::string& rawName = index.IndexName;
                    const std::string name = HtmlEscape(rawName);
                    const std::string fileName =
                        "Database_" + databaseId + "_Index_" + idText + ".htm";
                    // 1 to 3
                    text.AddObject(rawName);
                    UpdateCurrentItem(ctx, database.DatabaseName + ".." + rawName);
                    StoreHTMLHelpIndexContent(rawName, "Index", fileName, "", database.DatabaseID,
                                              0, 0);
                    // 4: the key columns as links to the column anchors of the table page.
                    std::string keys;
                    reader.ReadIndexKeys(index);
                    for (const model::IndexKey& key : index.Keys)
                        keys += "<a href=\"Database_" + databaseId + "_Table_" +
                                std::to_string(key.TableID) + ".htm#" +
                                std::to_string(key.ColumnID) + "\">" + HtmlEscape(key.ColumnName) +
                                "</a>,<br>";
                    if (keys.size() >= 3) keys.resize(keys.size() - 5);
                    // 5
                    const std::string body =
                        GetHTMLTableOpener() + GetHTMLTableRowOpener() +
                        GetHTMLTableHeaderCell("&nbsp;", false) +
                        GetHTMLTableHeaderCell("On Table", false) +
                        GetHTMLTableHeaderCell("Index Description", false) +
                        GetHTMLTableHeaderCell("Index Keys", false) + GetHTMLTableRowCloser() +
                        GetHTMLTableRowOpener() + GetHTMLTableBodyCell("&nbsp;", false) +
                        GetHTMLTableBodyCell(HtmlEscape(index.TableName), false) +
                        GetHTMLTableBodyCell(HtmlEscape(index.IndexDescription), false) +
                        GetHTMLTableBodyCell(keys, false) + GetHTMLTableRowCloser() +
                        GetHTMLTableCloser();
                    // 6
                    list << "<a href=\"Database_" << databaseId << "_Index_" << idText
                         << ".htm\">\r\n"
                         << name << "</a><br>\r\n";
                    // 7
                    const std::string title = "Index " + databaseName + ".." + name;
                    CreatePage(title, DocFolderPath, fileName, title, body, true);
                    // 8
                    ++count;
                });
            }
            // 4
            std::string listText = list.Text();
            if (count == 0) {
                listText = "<p>No indexes were found.</p>";
                text.AddNoneFound("No indexes were found.");
            }
            // 5
            const std::string title = "Indexes in Database " + databaseName;
            CreatePage(title, DocFolderPath, "Database_" + databaseId + "_Indexes.htm", title,
                       listText, true);
            // 6
            if (MakeTextFile)
                AppendFile(DocFolderPath, TextReportFileName(database.DatabaseName), text.Text());
        });
    }
}

}  // namespace vellumark
