// The table pages: per table its description, column table with flags and relationship lines,
// triggers, compound primary key, indexes and dependents; per database the list of tables, the
// RTF "Tables" section and the text report's TABLES section.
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

// Walks every database and each of its tables, writing one page per table and then the database's
// table list page. When MakeRTFFile and MakeTextFile are set, it also appends to the project's RTF
// file and to the database's text report, so those files get their pieces in database and table
// order.
void DocBuilderClass::CreateTablesListAndTablesPages() {
    const ProjectSettings& project = Project();
    const std::string rtfFile = ProjectFileName(".rtf");
    model::ParseReader reader = Reader();
    model::NameLookup lookup = reader.Names();
    // Passed to GetRTFSectionHeading so the first database's RTF heading can differ from the ones
    // after it; it is cleared at the end of each database.
    bool firstDatabase = true;

    for (const DocDatabase& database : reader.Databases()) {
        const std::string databaseName = HtmlEscape(database.DatabaseName);
        const render::PageContext page{project, render::TableColours::Of(project),
                                       database.DatabaseID};
        TextReportSection textSection("TABLES");
        std::string listBody;

        if (MakeRTFFile)
            AppendFile(DocFolderPath, rtfFile,
                       GetRTFSectionHeading(database.DatabaseName, " Tables \\par", firstDatabase));

        // Left non-const because the relationship loop below rewrites each relationship's Other in
        // place.
        std::vector<model::Table> tables =
            reader.Tables(database.DatabaseID, project.DocumentDependencies);
        for (model::Table& table : tables) {
            // A table's key goes in the sixth argument of StoreHTMLHelpIndexContent; views put
            // theirs in the seventh.
            const auto tableKey = static_cast<std::int32_t>(table.TableID);
            const std::string pageName =
                PageNames::Object(database.DatabaseID, PageNames::Kind::Table, table.TableID);

            UpdateCurrentItem(ctx_, database.DatabaseName + ".." + table.TableName);
            listBody += render::ObjectListEntry(pageName, table.TableName);
            textSection.AddObject(table.TableName);
            // The empty anchor makes this index entry point at the top of the table page.
            StoreHTMLHelpIndexContent(table.TableName, "Table", pageName, "", database.DatabaseID,
                                      tableKey, 0);
            if (MakeRTFFile)
                AppendFile(DocFolderPath, rtfFile,
                           GetRTFTableHeading(table.TableName, table.TableDescription));

            // The names behind the relationships, column by column, then the dependents.
            for (model::Column& column : table.Columns) {
                // Names are resolved before TablePageBody runs, so the column table's relationship
                // lines come from the resolved references; doing it after the body would render
                // them unresolved.
                for (model::Relationship& r : column.ReferencedBy) lookup.Resolve(r.Other);
                for (model::Relationship& r : column.References) lookup.Resolve(r.Other);
            }
            const std::vector<model::ObjectRef> dependents =
                lookup.Resolved(render::TableDependents(table, project));

            for (const model::Column& column : table.Columns) {
                UpdateCurrentItem(
                    ctx_, database.DatabaseName + ".." + table.TableName + "." + column.ColumnName);
                // Each column's entry points at the table page, with the column's ColumnID as its
                // anchor.
                StoreHTMLHelpIndexContent(column.ColumnName, "Column", pageName,
                                          std::to_string(column.ColumnID), database.DatabaseID,
                                          tableKey, 0);
            }
            const std::string body = render::TablePageBody(page, table, dependents);
            // Only a table whose CompoundKeyColumns is non-empty gets an index entry for its
            // primary key, and the key's name serves as both label and anchor.
            if (!render::CompoundKeyColumns(table).empty())
                StoreHTMLHelpIndexContent(table.PrimaryKeyName, "Compound Primary Key", pageName,
                                          table.PrimaryKeyName, database.DatabaseID, tableKey, 0);

            if (MakeRTFFile)
                AppendFile(
                    DocFolderPath, rtfFile,
                    render::rtf::TableColumnRows(table, UseRTFDescriptions) + GetRTFObjectEnd());

            const std::string title = "Table " + databaseName + ".." + HtmlEscape(table.TableName);
            CreatePage(title, DocFolderPath, pageName, title, body, true);
            AdvanceProgress(ctx_, 1);
        }

        // With no tables, listBody is still empty here, so the placeholder list takes its place.
        if (tables.empty()) {
            listBody = render::EmptyObjectList("No tables were found.");
            textSection.AddNoneFound("No tables were found.");
            if (MakeRTFFile)
                AppendFile(DocFolderPath, rtfFile,
                           GetRTFNoneFoundBlock("No tables were found. \\par"));
        }
        const std::string listTitle = "Tables in Database " + databaseName;
        CreatePage(listTitle, DocFolderPath,
                   PageNames::List(database.DatabaseID, PageNames::Kind::Table), listTitle,
                   listBody, true);
        // Written in one piece after the walk: "TABLES", a blank line, one name per line (or the
        // none-found line), then a closing CR LF.
        if (MakeTextFile)
            AppendFile(DocFolderPath, TextReportFileName(database.DatabaseName),
                       textSection.Text());
        firstDatabase = false;
    }
}

}  // namespace vellumark
