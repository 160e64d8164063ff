// The view pages: per view its description, columns, dependencies both ways and its SQL (shown
// converted and in a copy-and-paste box); per database the list of views, the RTF "Views"
// section and the text report's VIEWS section.
#include <string>
#include <vector>

#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/PageNames.h"
#include "docbuilder/TextReport.h"
#include "docbuilder/render/Links.h"
#include "docbuilder/render/ListPages.h"
#include "docbuilder/render/ObjectPages.h"
#include "docbuilder/render/RtfPieces.h"

namespace vellumark {

// Walks every database and each of its views, writing one page per view and the database's view
// list page. When MakeRTFFile and MakeTextFile are set, it also appends each view's RTF block and
// the database's VIEWS section, in database and view order.
void DocBuilderClass::CreateViewsListAndTablesPages() {
    const ProjectSettings& project = Project();
    const std::string rtfFile = ProjectFileName(".rtf");
    model::ParseReader reader = Reader();
    model::NameLookup lookup = reader.Names();
    // Lets the first database's RTF section heading differ from the ones after it; it is cleared
    // after each database.
    bool firstDatabase = true;

    for (const DocDatabase& database : reader.Databases()) {
        const std::string databaseName = HtmlEscape(database.DatabaseName);
        const render::PageContext page{project, render::TableColours::Of(project),
                                       database.DatabaseID};
        TextReportSection textSection("VIEWS");
        std::string listBody;

        if (MakeRTFFile)
            AppendFile(DocFolderPath, rtfFile,
                       GetRTFSectionHeading(database.DatabaseName, " Views \\par", firstDatabase));

        const std::vector<model::View> views =
            reader.Views(database.DatabaseID, project.DocumentDependencies);
        for (const model::View& view : views) {
            // A view's key goes in the seventh argument of StoreHTMLHelpIndexContent, with 0 in
            // the table slot.
            const auto viewKey = static_cast<std::int32_t>(view.ViewID);
            const std::string pageName =
                PageNames::Object(database.DatabaseID, PageNames::Kind::View, view.ViewID);

            UpdateCurrentItem(ctx_, database.DatabaseName + ".." + view.ViewName);
            textSection.AddObject(view.ViewName);
            // The empty anchor makes this index entry point at the top of the view page.
            StoreHTMLHelpIndexContent(view.ViewName, "View", pageName, "", database.DatabaseID, 0,
                                      viewKey);
            listBody += render::ObjectListEntry(pageName, view.ViewName);
            if (MakeRTFFile)
                AppendFile(DocFolderPath, rtfFile,
                           GetRTFViewHeading(view.ViewName, view.ViewDescription));

            for (const model::ViewColumn& column : view.Columns) {
                UpdateCurrentItem(
                    ctx_, database.DatabaseName + ".." + view.ViewName + "." + column.ColumnName);
                // One index entry per column, each anchored by its ColumnID on the view page.
                StoreHTMLHelpIndexContent(column.ColumnName, "Column", pageName,
                                          std::to_string(column.ColumnID), database.DatabaseID, 0,
                                          viewKey);
            }

            // Both directions are resolved to names through the lookup, shared across all
            // databases, before the body is rendered.
            const std::vector<model::ObjectRef> uses =
                lookup.Resolved(render::ViewUses(view, project));
            const std::vector<model::ObjectRef> usedBy =
                lookup.Resolved(render::ViewUsedBy(view, project));
            // Converted text for display, and plain text for the copy-and-paste box.
            const render::SourceHtml source{SourceDisplayHTML(view.ViewText),
                                            SourceCopyText(view.ViewText)};
            const std::string body = render::ViewPageBody(page, view, uses, usedBy, source);

            if (MakeRTFFile)
                AppendFile(DocFolderPath, rtfFile,
                           render::rtf::ViewColumnRows(view) + GetRTFObjectEnd());

            const std::string title = "View " + databaseName + ".." + HtmlEscape(view.ViewName);
            CreatePage(title, DocFolderPath, pageName, title, body, true);
            AdvanceProgress(ctx_, 1);
        }

        // With no views, listBody is still empty; the placeholder list, the none-found text line
        // and the RTF none-found block are added instead.
        if (views.empty()) {
            listBody = render::EmptyObjectList("No views were found.");
            textSection.AddNoneFound("No views were found.");
            if (MakeRTFFile)
                AppendFile(DocFolderPath, rtfFile,
                           GetRTFNoneFoundBlock("No views were found. \\par"));
        }
        const std::string listTitle = "Views in Database " + databaseName;
        CreatePage(listTitle, DocFolderPath,
                   PageNames::List(database.DatabaseID, PageNames::Kind::View), listTitle, listBody,
                   true);
        // One VIEWS section per database, appended after the walk so it reaches the file in one
        // piece.
        if (MakeTextFile)
            AppendFile(DocFolderPath, TextReportFileName(database.DatabaseName),
                       textSection.Text());
        firstDatabase = false;
    }
}

}  // namespace vellumark
