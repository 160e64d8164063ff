// Index pages: per database a list page of the indexes of all its tables, one page per index
// with its table, description and key columns, and the INDEXES section of the text report.
// Indexes are not counted for the progress bar, so this step does not advance it.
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
// index inside it.
constexpr const char* kProcedure = "CreateIndexesListAndTablesPages";
constexpr const char* kTask = "Building HTML";
}  // namespace

void DocBuilderClass::CreateIndexesListAndTablesPages() {
    AppContext& ctx = Context();

    // One reader serves every database. ReadIndexKeys fills each index through this same reader.
    model::ParseReader reader = Reader();

    for (const DocDatabase& database : reader.Databases()) {
        Guarded(kProcedure, kTask, [&] {
            // The escaped name goes only into page titles. The raw DatabaseName goes to the
            // progress item and the text report file name.
            const std::string databaseName = HtmlEscape(database.DatabaseName);
            // Built once per database and shared by every index page body of that database.
            const render::PageContext page{Project(), render::TableColours::Of(Project()),
                                           database.DatabaseID};
            // 1
            TextReportSection text("INDEXES");
            // Gathers one entry per index across all tables of the database, in reader order.
            CConCat list;
            // Raised only as the final step of an index, after its page is created. Zero picks the
            // empty-list text below.
            int count = 0;
            // 2 and 3
            for (model::Index& index : reader.Indexes(database.DatabaseID)) {
                Guarded(kProcedure, kTask, [&] {
                    // The raw name feeds the text report, help index, progress item and list
                    // entry. The escaped copy feeds only the title.
                    const std::string& rawName = index.IndexName;
                    const std::string name = HtmlEscape(rawName);
                    const std::string fileName = PageNames::Object(
                        database.DatabaseID, PageNames::Kind::Index, index.IndexID);
                    // 1 to 3
                    text.AddObject(rawName);
                    // Shows "Database..Index" with unescaped names.
                    UpdateCurrentItem(ctx, database.DatabaseName + ".." + rawName);
                    // The help index entry points at the whole page: no bookmark, and table and
                    // view IDs of 0.
                    StoreHTMLHelpIndexContent(rawName, "Index", fileName, "", database.DatabaseID,
                                              0, 0);
                    // 4 and 5
                    reader.ReadIndexKeys(index);
                    // Rendered after ReadIndexKeys, so the body lists the key columns just read.
                    const std::string body = render::IndexPageBody(page, index);
                    // 6
                    list << render::ObjectListEntry(fileName, rawName);
                    // 7
                    const std::string title = "Index " + databaseName + ".." + name;
                    // The browser title and the page heading are the same text here.
                    CreatePage(title, DocFolderPath, fileName, title, body, true);
                    // 8
                    ++count;
                });
            }
            // 4
            std::string listText = list.Text();
            // When no index reached the end, the gathered entries are dropped. The list page and
            // the text report both say none were found.
            if (count == 0) {
                listText = render::EmptyObjectList("No indexes were found.");
                text.AddNoneFound("No indexes were found.");
            }
            // 5
            const std::string title = "Indexes in Database " + databaseName;
            // The list page is written even when empty, and after every index page of the
            // database.
            CreatePage(title, DocFolderPath,
                       PageNames::List(database.DatabaseID, PageNames::Kind::Index), title,
                       listText, true);
            // 6
            if (MakeTextFile)
                AppendFile(DocFolderPath, TextReportFileName(database.DatabaseName), text.Text());
        });
    }
}

}  // namespace vellumark
