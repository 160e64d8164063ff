// The database pages ("Database_<id>.htm": description and objects by kind) and the summary page
// "Introduction.htm" (counts per kind and database, and the credit paragraph).
#include "docbuilder/render/DatabasePages.h"

#include <string>

#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/PageNames.h"

namespace vellumark {

namespace {

// The names a database page lists, read kind by kind in the order of the page.
render::DatabaseContents ReadContents(model::ParseReader& reader, const ProjectSettings& project,
                                      std::int32_t databaseId) {
    render::DatabaseContents contents;
    if (project.DocumentTables) contents.Tables = reader.TableNames(databaseId);
    if (project.DocumentViews) contents.Views = reader.ViewNames(databaseId);
    if (project.DocumentStoredProcedures) contents.Routines = reader.RoutineNames(databaseId);
    if (project.DocumentTriggers) contents.Triggers = reader.TriggerNames(databaseId);
    if (project.DocumentIndexes) contents.Indexes = reader.IndexNames(databaseId);
    if (project.DocumentFullTextCatalogs)
        for (const model::FullTextCatalog& catalog : reader.FullTextCatalogs(databaseId))
            contents.FullTextCatalogs.push_back({catalog.CatalogID, catalog.Name});
    return contents;
}

}  // namespace

void DocBuilderClass::CreateDatabasePages() {
    const ProjectSettings& project = Project();
    model::ParseReader reader = Reader();
    std::string summaries;

    for (const DocDatabase& database : reader.Databases()) {
        const render::DatabasePage page = render::DatabasePageOf(
            project, database, ReadContents(reader, project, database.DatabaseID));
        summaries += page.Summary;
        const std::string title = "Database " + HtmlEscape(database.DatabaseName);
        CreatePage(title, DocFolderPath, PageNames::Database(database.DatabaseID), title, page.Body,
                   true);
    }

    CreatePage(
        "Introduction", DocFolderPath, PageNames::kIntroduction, "Introduction",
        render::IntroductionBody(summaries, render::ProductCredit::Of(ctx_), ctx_.Now(), ParseDate),
        true);
}

}  // namespace vellumark
