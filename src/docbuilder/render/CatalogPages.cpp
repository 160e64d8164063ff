/*
 * Renders the HTML bodies of index and full-text catalog pages from the model, escaping catalogue
 * names and linking columns to their anchors on table pages through PageNames. Each body is a
 * single HTML table with a header row, then body rows that each begin with a blank cell.
 */
#include "docbuilder/render/CatalogPages.h"

#include "core/CConCat.h"
#include "core/Text.h"
#include "docbuilder/PageNames.h"

namespace vellumark::render {

// Builds one link followed by ",<br>" per key, then cuts the last five characters, which are the
// trailing ",<br>". With keys A and B, the result is the A link, ",<br>", then the B link; an
// index without keys stays empty.
std::string IndexKeyLinks(std::int64_t databaseId, const model::Index& index) {
    std::string keys;
    for (const model::IndexKey& key : index.Keys)
        keys += "<a href=\"" + PageNames::Column(databaseId, key.TableID, key.ColumnID) + "\">" +
                HtmlEscape(key.ColumnName) + "</a>,<br>";
    if (keys.size() >= 3) keys.resize(keys.size() - 5);
    return keys;
}

std::string IndexPageBody(const PageContext& page, const model::Index& index) {
    const TableColours& colours = page.Colours;
    // Always one header row and exactly one data row, whatever the number of keys.
    return TableOpener() + RowOpener() + HeaderCell(colours, "&nbsp;") +
           HeaderCell(colours, "On Table") + HeaderCell(colours, "Index Description") +
           HeaderCell(colours, "Index Keys") + RowCloser() + RowOpener() +
           BodyCell(colours, "&nbsp;") + BodyCell(colours, HtmlEscape(index.TableName)) +
           BodyCell(colours, HtmlEscape(index.IndexDescription)) +
           BodyCell(colours, IndexKeyLinks(page.DatabaseID, index)) + RowCloser() + TableCloser();
}

std::string FullTextCatalogPageBody(const PageContext& page,
                                    const model::FullTextCatalog& catalog) {
    // A catalog with no tables gets this sentence in place of an empty table.
    if (catalog.Tables.empty()) return "There are no table columns in this full-text catalog.";
    const TableColours& colours = page.Colours;
    CConCat table;
    table << TableOpener() << RowOpener() << HeaderCell(colours, "&nbsp;")
          << HeaderCell(colours, "Tables") << HeaderCell(colours, "Index Name")
          << HeaderCell(colours, "Table Columns") << RowCloser();
    for (const model::FullTextTable& indexed : catalog.Tables) {
        std::string columns;
        // Each column links to PageNames::Column for the table's id and the column's id, one per
        // line.
        for (const model::ObjectName& column : indexed.Columns)
            columns += "<a href=\"" +
                       PageNames::Column(page.DatabaseID, indexed.TableID, column.ID) + "\">" +
                       HtmlEscape(column.Name) + "</a><br>\r\n";
        table << RowOpener() << BodyCell(colours, "&nbsp;")
              << BodyCell(colours, "<a href=\"" +
                                       PageNames::Object(page.DatabaseID, PageNames::Kind::Table,
                                                         indexed.TableID) +
                                       "\">" + HtmlEscape(indexed.TableName) + "</a>")
              << BodyCell(colours, HtmlEscape(indexed.IndexName)) << BodyCell(colours, columns)
              << RowCloser();
    }
    table << TableCloser();
    return table.Text();
}

}  // namespace vellumark::render
