// Full-text catalog pages: per database a list page, one page per catalog with the tables it
// indexes (key index and columns), and the FULL-TEXT CATALOGS section of the text report.
#include <cstdint>
#include <string>

#include "core/CConCat.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/TextReport.h"

namespace vellumark {

namespace {
constexpr const char* kProcedure = "CreateFullTextCatalogsListAndTablesPages";
constexpr const char* kTask = "Building HTML";
}  // namespace

void DocBuilderClass::CreateFullTextCatalogsListAndTablesPages() {
    AppContext& ctx = Context();

    model::ParseReader reader = Reader();

    for (const DocDatabase& database : reader.Databases()) {
        Guarded(kProcedure, kTask, [&] {
            const std::string databaseId = std::to_string(database.DatabaseID);
            const std::string databaseName = HtmlEscape(database.DatabaseName);
            // 1
            TextReportSection text("FULL-TEXT CATALOGS");
            CConCat list;
            int count = 0;
            // 2 and 3
            for (model::FullTextCatalog& catalog : reader.FullTextCatalogs(database.DatabaseID)) {
                Guarded(kProcedure, kTask, [&] {
                    const std::string idText = std::to_string(catalog.CatalogID);
                    const std::string& rawName = catalog.Name;
                    const std::string name = HtmlEscape(rawName);
                    const std::string fileName =
                        "Database_" + databaseId + "_FullTextCatalog_" + idText + ".htm";
                    // 1 to 3
                    text.AddObject(rawName);
                    UpdateCurrentItem(ctx, database.DatabaseName + ".." + rawName);
                    StoreHTMLHelpIndexContent(rawName, "Full-Text Catalog", fileName, "",
                                              database.DatabaseID, 0, 0);
                    // 4
                    CConCat table;
                    table << GetHTMLTableOpener() << GetHTMLTableRowOpener()
                          << GetHTMLTableHeaderCell("&nbsp;", false)
                          << GetHTMLTableHeaderCell("Tables", false)
                          << GetHTMLTableHeaderCell("Index Name", false)
                          << GetHTMLTableHeaderCell("Table Columns", false)
                          << GetHTMLTableRowCloser();
                    // 5
                    int tableCount = 0;
                    reader.ReadCatalogTables(catalog);
                    for (const model::FullTextTable& ftTable : catalog.Tables) {
                        const std::string tableId = std::to_string(ftTable.TableID);
                        std::string columnsText;
                        for (const model::ObjectName& column : ftTable.Columns)
                            columnsText += "<a href=\"Database_" + databaseId + "_Table_" +
                                           tableId + ".htm#" + std::to_string(column.ID) + "\">" +
                                           HtmlEscape(column.Name) + "</a>" + "<br>" + "\r\n";
                        table << GetHTMLTableRowOpener() << GetHTMLTableBodyCell("&nbsp;", false)
                              << GetHTMLTableBodyCell("<a href=\"Database_" + databaseId +
                                                          "_Table_" + tableId + ".htm\">" +
                                                          HtmlEscape(ftTable.TableName) + "</a>",
                                                      false)
                              << GetHTMLTableBodyCell(HtmlEscape(ftTable.IndexName), false)
                              << GetHTMLTableBodyCell(columnsText, false)
                              << GetHTMLTableRowCloser();
                        ++tableCount;
                    }
                    // 6
                    table << GetHTMLTableCloser();
                    const std::string body = tableCount > 0
                                                 ? table.Text()
                                                 : "There are no table columns in this full-text "
                                                   "catalog.";
                    // 7
                    list << "<a href=\"Database_" << databaseId << "_FullTextCatalog_" << idText
                         << ".htm\">\r\n"
                         << name << "</a><br>\r\n";
                    // 8: the browser title has a hyphen, the heading on the page has none.
                    CreatePage("Full-Text Catalog " + databaseName + ".." + name, DocFolderPath,
                               fileName, "Full Text Catalog " + databaseName + ".." + name, body,
                               true);
                    // 9
                    AdvanceProgress(ctx, 1);
                    ++count;
                });
            }
            // 4
            std::string listText = list.Text();
            if (count == 0) {
                listText = "<p>No full-text catalogs were found.</p>";
                text.AddNoneFound("No full-text catalogs were found.");
            }
            // 5
            const std::string title = "Full-Text Catalogs in Database " + databaseName;
            CreatePage(title, DocFolderPath, "Database_" + databaseId + "_FullTextCatalogs.htm",
                       title, listText, true);
            // 6
            if (MakeTextFile)
                AppendFile(DocFolderPath, TextReportFileName(database.DatabaseName), text.Text());
        });
    }
}

}  // namespace vellumark
