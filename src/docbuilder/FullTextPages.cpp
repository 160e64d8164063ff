// Full-text catalog pages: per database a list page, one page per catalog with the tables it
// indexes (key index and columns), and the FULL-TEXT CATALOGS section of the text report.
#include <cstdint>
#include <string>

#include "core/CConCat.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/PageNames.h"
#include "docbuilder/TextReport.h"
#include "docbuilder/render/CatalogPages.h"
#include "docbuilder/render/ListPages.h"

namespace vellumark {

namespace {
// Both wrapped steps use these same two names: the work for each database and the work for each
// catalog inside it.
constexpr const char* kProcedure = "CreateFullTextCatalogsListAndTablesPages";
constexpr const char* kTask = "Building HTML";
}  // namespace

void DocBuilderClass::CreateFullTextCatalogsListAndTablesPages() {
    AppContext& ctx = Context();

    // One reader serves every database. ReadCatalogTables fills each catalog through this same
    // reader.
    model::ParseReader reader = Reader();

    for (const DocDatabase& database : reader.Databases()) {
        Guarded(kProcedure, kTask, [&] {
            // The escaped name goes only into page titles. The raw DatabaseName goes to the
            // progress item and to the text report's file name.
            const std::string databaseName = HtmlEscape(database.DatabaseName);
            // Built once per database and shared by every catalog page body of that database.
            const render::PageContext page{Project(), render::TableColours::Of(Project()),
                                           database.DatabaseID};
            // 1
            TextReportSection text("FULL-TEXT CATALOGS");
            // Gathers one entry per catalog, in the order the reader yields them. This becomes the
            // list page body.
            CConCat list;
            // Raised only as the last step of a catalog, after its page and progress step. Zero
            // picks the empty-list text below.
            int count = 0;
            // 2 and 3
            for (model::FullTextCatalog& catalog : reader.FullTextCatalogs(database.DatabaseID)) {
                Guarded(kProcedure, kTask, [&] {
                    // The raw name feeds the text report, help index, progress item and list
                    // entry. The escaped copy feeds only the titles.
                    const std::string& rawName = catalog.Name;
                    const std::string name = HtmlEscape(rawName);
                    const std::string fileName = PageNames::Object(
                        database.DatabaseID, PageNames::Kind::FullTextCatalog, catalog.CatalogID);
                    // 1 to 3
                    text.AddObject(rawName);
                    // Shows "Database..Catalog" with unescaped names, e.g. "Sales..ftMain".
                    UpdateCurrentItem(ctx, database.DatabaseName + ".." + rawName);
                    // The help index entry points at the whole page: no bookmark, and table and
                    // view IDs of 0.
                    StoreHTMLHelpIndexContent(rawName, "Full-Text Catalog", fileName, "",
                                              database.DatabaseID, 0, 0);
                    // 4 to 6
                    reader.ReadCatalogTables(catalog);
                    // Rendered only after ReadCatalogTables, so the body sees the catalog's tables
                    // with their key index and columns.
                    const std::string body = render::FullTextCatalogPageBody(page, catalog);
                    // 7
                    list << render::ObjectListEntry(fileName, rawName);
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
            // When no catalog reached the end, the gathered entries are dropped. The list page and
            // the text report both say none were found.
            if (count == 0) {
                listText = render::EmptyObjectList("No full-text catalogs were found.");
                text.AddNoneFound("No full-text catalogs were found.");
            }
            // 5
            const std::string title = "Full-Text Catalogs in Database " + databaseName;
            // The list page is written even when empty, and only after every catalog page of the
            // database.
            CreatePage(title, DocFolderPath,
                       PageNames::List(database.DatabaseID, PageNames::Kind::FullTextCatalog),
                       title, listText, true);
            // 6
            if (MakeTextFile)
                AppendFile(DocFolderPath, TextReportFileName(database.DatabaseName), text.Text());
        });
    }
}

}  // namespace vellumark
