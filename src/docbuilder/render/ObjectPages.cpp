/*
 * Builds the bodies of the table, view, routine and trigger pages from model objects, using the
 * HtmlTable pieces for every table and Links for the Dependencies sections. Each body is a fixed
 * sequence: description, then a column or parameter table, then optional sections for its kind.
 * Dependencies appear when the project documents them, and views, routines and triggers end with
 * their SQL twice: display HTML, then copyable text in a textarea. Section helpers return an empty
 * string when they have nothing to show, so a page body simply joins them. Catalogue text is
 * escaped here; the SourceHtml parts and dependency links arrive ready to insert.
 */
#include "docbuilder/render/ObjectPages.h"

#include <algorithm>
#include <cstdlib>

#include "core/CConCat.h"
#include "core/Text.h"
#include "docbuilder/PageNames.h"
#include "docbuilder/render/CatalogPages.h"
#include "docbuilder/render/Links.h"

namespace vellumark::render {

namespace {

using model::ObjectRef;

// The header row of a table: the cells given, in order.
std::string HeaderRow(const TableColours& colours, std::initializer_list<const char*> cells,
                      bool noWrapAfterFirst = false) {
    // The row is left open so a caller can add cells, as RoutinePageBody adds its Description
    // cell; each caller writes RowCloser itself. With noWrapAfterFirst set, every cell but the
    // first is asked not to wrap.
    std::string row = RowOpener();
    bool first = true;
    for (const char* cell : cells) {
        row += HeaderCell(colours, cell, noWrapAfterFirst && !first);
        first = false;
    }
    return row;
}

// The SQL section of a view, routine or trigger page.
std::string SourceSection(const char* heading, const char* formName, const char* caption,
                          const SourceHtml& source) {
    // The heading is written as given, so a caller wanting a line break after it includes one.
    return std::string(heading) + source.Display + "<form name=\"" + formName + "\">\r\n" +
           "<hr>\r\n" + caption + "\r\n" + "<textarea rows=\"18\" cols=\"70\">\r\n" + source.Copy +
           "</textarea>\r\n" + "</form>\r\n";
}

// An empty description writes nothing at all, not an empty paragraph.
std::string Description(const std::string& text) {
    return text.empty() ? std::string() : "<p>" + HtmlEscape(text) + "</p>\r\n";
}

}  // namespace

// The first value fills the HTML cell: a line break between the two flags, or a non-breaking space
// when there is none. The second holds the same flags as plain text, empty when there are none.
ColumnFlags FlagsOf(const model::Column& column) {
    if (column.IsIdentity && column.IsPrimaryKey)
        return {"Identity,<br>Primary Key", "Identity, Primary Key"};
    if (column.IsIdentity) return {"Identity", "Identity"};
    if (column.IsPrimaryKey) return {"Primary Key", "Primary Key"};
    return {"&nbsp;", ""};
}

// A length is shown only when it starts with a number above zero. For example "50" is shown, while
// "0", "-1" and "max" are not; for "max", strtod leaves end at the start.
bool LengthIsShown(const std::string& length) {
    if (length.empty()) return false;
    char* end = nullptr;
    double value = std::strtod(length.c_str(), &end);
    return end != length.c_str() && value > 0;
}

// A key of fewer than two columns gives an empty list, which callers read as no compound key. The
// stable sort orders by PrimaryKeySequence and keeps table order among equal values. The pointers
// point into table.Columns, so they hold only while that table is unchanged.
std::vector<const model::Column*> CompoundKeyColumns(const model::Table& table) {
    std::vector<const model::Column*> keyColumns;
    for (const model::Column& column : table.Columns)
        if (column.IsPrimaryKey) keyColumns.push_back(&column);
    if (keyColumns.size() < 2) return {};
    std::stable_sort(keyColumns.begin(), keyColumns.end(),
                     [](const model::Column* a, const model::Column* b) {
                         return a->PrimaryKeySequence < b->PrimaryKeySequence;
                     });
    return keyColumns;
}

// ------------------------------------------------------------------ tables

namespace {

// The relationship lines of a column: the foreign keys that reference it, then the keys it
// references.
std::string RelationshipLines(std::int64_t databaseId, const std::string& tableName,
                              const model::Column& column) {
    // tableName arrives already escaped from ColumnTable; the other names are escaped here. Each
    // link goes to the other column's table page plus "#" and that column's ID, matching
    // ColumnTable's anchors; its title tells which side holds the primary key.
    const std::string columnName = HtmlEscape(column.ColumnName);
    std::string lines;
    // Keys that reference this column come first, labelled "FK" with the foreign key's name; the
    // keys this column references follow, labelled "PK" with the primary key's name.
    for (const model::Relationship& r : column.ReferencedBy) {
        const ObjectRef& other = r.Other;
        lines += "FK: <a href=\"" +
                 PageNames::Object(databaseId, PageNames::Kind::Table, HtmlEscape(other.OwnerID)) +
                 "#" + std::to_string(other.ID) + "\" title=\"Relationship " +
                 HtmlEscape(r.ForeignKeyName) + ": " + tableName + "." + columnName +
                 " is the primary key for " + HtmlEscape(other.OwnerName) + "." +
                 HtmlEscape(other.Name) + "\">" + HtmlEscape(r.ForeignKeyName) + "</a><br>\r\n";
    }
    for (const model::Relationship& r : column.References) {
        const ObjectRef& other = r.Other;
        lines += "PK: <a href=\"" +
                 PageNames::Object(databaseId, PageNames::Kind::Table, HtmlEscape(other.OwnerID)) +
                 "#" + std::to_string(other.ID) + "\" title=\"" + HtmlEscape(other.OwnerName) +
                 "." + HtmlEscape(other.Name) + " is the primary key for " + tableName + "." +
                 columnName + "\">" + HtmlEscape(r.PrimaryKeyName) + "</a><br>\r\n";
    }
    return lines;
}

// The column table: flags, name (the anchor of the column), type, length, nullability, the
// description when documented, and the relationships.
std::string ColumnTable(const PageContext& page, const model::Table& table) {
    // The Description header cell and the description body cells both hang on this one flag, so
    // every row has as many cells as the header.
    const TableColours& colours = page.Colours;
    const bool descriptions = page.Project.DocumentTableColumnDescriptions;
    const std::string tableName = HtmlEscape(table.TableName);
    std::string body = TableOpener();
    body += RowOpener();
    body += HeaderCell(colours, "&nbsp;");
    body += HeaderCell(colours, "Column Name");
    body += HeaderCell(colours, "Type");
    body += HeaderCell(colours, "Length");
    body += HeaderCell(colours, "Nullable");
    if (descriptions) body += HeaderCell(colours, "Description");
    body += HeaderCell(colours, "Relationships");
    body += RowCloser();

    for (const model::Column& column : table.Columns) {
        // Built before the row so an empty result can become a non-breaking space in the last
        // cell.
        const std::string relationships = RelationshipLines(page.DatabaseID, tableName, column);
        body += RowOpener();
        body += BodyCell(colours, FlagsOf(column).Html);
        // The anchor is named by ColumnID, the target relationship and dependency links reach with
        // "#" and the ID.
        body += BodyCell(colours, "<a name=\"" + std::to_string(column.ColumnID) + "\">" +
                                      HtmlEscape(column.ColumnName) + "</a>");
        body += BodyCell(colours, HtmlEscape(column.TypeName));
        body += BodyCell(colours, LengthIsShown(column.Length) ? column.Length : "&nbsp;");
        body += BodyCell(colours, column.IsNullable ? "Yes" : "No");
        if (descriptions)
            body += BodyCell(colours, column.ColumnDescription.empty()
                                          ? std::string("&nbsp;")
                                          : HtmlEscape(column.ColumnDescription));
        body += BodyCell(
            colours, "<small>" + (relationships.empty() ? std::string("&nbsp;") : relationships) +
                         "</small>");
        body += RowCloser();
    }
    body += TableCloser();
    return body;
}

// The triggers on the table (whether or not triggers get pages of their own) with their events.
std::string TriggersSection(const PageContext& page, const model::Table& table) {
    // A table without triggers gets no section at all, heading included.
    if (table.Triggers.empty()) return "";
    const TableColours& colours = page.Colours;
    std::string body = "<h2>Triggers on this table</h2>\r\n";
    body += TableOpener(60);
    body += HeaderRow(colours, {"&nbsp;", "Trigger", "For"});
    body += RowCloser();
    for (const model::TableTrigger& trigger : table.Triggers) {
        std::string events;
        // Joins the events that are on with ", " in Insert, Update, Delete order; for example
        // Insert and Delete give "Insert, Delete", and no event leaves the cell empty.
        auto addEvent = [&events](bool on, const char* word) {
            if (!on) return;
            if (!events.empty()) events += ", ";
            events += word;
        };
        addEvent(trigger.IsInsert, "Insert");
        addEvent(trigger.IsUpdate, "Update");
        addEvent(trigger.IsDelete, "Delete");
        body += RowOpener();
        body += BodyCell(colours, "&nbsp;");
        body += BodyCell(colours, "<a href=\"" +
                                      PageNames::Object(page.DatabaseID, PageNames::Kind::Trigger,
                                                        trigger.TriggerID) +
                                      "\">" + HtmlEscape(trigger.TriggerName) + "</a>");
        body += BodyCell(colours, events);
        body += RowCloser();
    }
    body += TableCloser();
    return body;
}

// A compound primary key: its name (an anchor) and the key columns in key order.
std::string CompoundKeySection(const PageContext& page, const model::Table& table) {
    const std::vector<const model::Column*> keyColumns = CompoundKeyColumns(table);
    // Empty when the key has fewer than two columns, so a single-column key writes nothing here.
    if (keyColumns.empty()) return "";
    const std::string keyName = HtmlEscape(table.PrimaryKeyName);
    // The key's escaped name both titles the section and names its anchor.
    std::string body =
        "<a name=\"" + keyName + "\"></a><h2>Table compound primary key " + keyName + "</h2>\r\n";
    body +=
        "<p>This table's primary key consists of more than one column. The "
        "columns used in the primary key are:</p>\r\n";
    body += TableOpener(25);
    body += HeaderRow(page.Colours, {"Column Name"});
    body += RowCloser();
    for (const model::Column* column : keyColumns) {
        body += RowOpener();
        body += BodyCell(page.Colours, HtmlEscape(column->ColumnName));
        body += RowCloser();
    }
    body += TableCloser();
    return body;
}

// The indexes on the table with their descriptions and key columns.
std::string IndexesSection(const PageContext& page, const model::Table& table) {
    // A table without indexes gets no section; IndexKeyLinks supplies the key cell, which is
    // inserted without further escaping.
    if (table.Indexes.empty()) return "";
    const TableColours& colours = page.Colours;
    std::string body = "<h2>Indexes on this table</h2>\r\n";
    body += TableOpener(60);
    body += HeaderRow(colours, {"Index Name", "Index Description", "Index Keys"});
    body += RowCloser();
    for (const model::Index& index : table.Indexes) {
        body += RowOpener();
        body += BodyCell(colours, HtmlEscape(index.IndexName));
        body += BodyCell(colours, HtmlEscape(index.IndexDescription));
        body += BodyCell(colours, IndexKeyLinks(page.DatabaseID, index));
        body += RowCloser();
    }
    body += TableCloser();
    return body;
}

// The objects that depend on the table, when dependencies are documented.
std::string DependentsSection(const PageContext& page, const model::Table& table,
                              const std::vector<ObjectRef>& dependents) {
    // With dependencies off the section is left out; with no links it says the table has none,
    // otherwise it lists the dependents under one heading.
    if (!page.Project.DocumentDependencies) return "";
    const std::string tableName = HtmlEscape(table.TableName);
    const std::string links = DependencyLinks(page.DatabaseID, dependents);
    if (links.empty())
        return "<h2>Dependencies</h2>\r\n<p>No objects depend on table " + tableName +
               ", and it is not dependent on any objects.</p>\r\n";
    return "<h2>Dependencies</h2>\r\n<h3>These objects depend on " + tableName + ":</h3>\r\n" +
           links;
}

}  // namespace

std::string TablePageBody(const PageContext& page, const model::Table& table,
                          const std::vector<ObjectRef>& dependents) {
    // The sections join in this order, and any that returns empty simply drops out.
    return Description(table.TableDescription) + ColumnTable(page, table) +
           TriggersSection(page, table) + CompoundKeySection(page, table) +
           IndexesSection(page, table) + DependentsSection(page, table, dependents);
}

// ------------------------------------------------------------------ views

std::string ViewPageBody(const PageContext& page, const model::View& view,
                         const std::vector<ObjectRef>& uses, const std::vector<ObjectRef>& usedBy,
                         const SourceHtml& source) {
    const TableColours& colours = page.Colours;
    const std::string viewName = HtmlEscape(view.ViewName);
    std::string body = Description(view.ViewDescription);

    body += TableOpener();
    body += HeaderRow(colours, {"&nbsp;", "Column Name", "Type", "Length", "Nullable"});
    body += RowCloser();
    for (const model::ViewColumn& column : view.Columns) {
        body += RowOpener();
        // A view column shows only the primary key flag, and the table has no description or
        // relationship columns.
        body += BodyCell(colours, column.IsPrimaryKey ? "Primary Key" : "&nbsp;");
        body += BodyCell(colours, "<a name=\"" + std::to_string(column.ColumnID) + "\">" +
                                      HtmlEscape(column.ColumnName) + "</a>");
        body += BodyCell(colours, HtmlEscape(column.TypeName));
        body += BodyCell(colours, LengthIsShown(column.Length) ? column.Length : "&nbsp;");
        body += BodyCell(colours, column.IsNullable ? "Yes" : "No");
        body += RowCloser();
    }
    body += TableCloser();

    // Each direction gets its heading only when it has links; when both are empty, only the
    // Dependencies heading is written.
    if (page.Project.DocumentDependencies) {
        const std::string usesLinks = DependencyLinks(page.DatabaseID, uses);
        const std::string usedByLinks = DependencyLinks(page.DatabaseID, usedBy);
        body += "<h2>Dependencies</h2>\r\n";
        if (!usesLinks.empty())
            body += "<h3>" + viewName + " depends on these objects:</h3>\r\n" + usesLinks;
        if (!usedByLinks.empty())
            body += "<h3>These objects depend on " + viewName + ":</h3>\r\n" + usedByLinks;
    }

    // Unlike SourceSection, the display HTML is wrapped in a paragraph here.
    body += "<h2>View SQL</h2>\r\n";
    body += "<p>";
    body += source.Display;
    body += "</p>";
    body += "<form name=\"FormView\">\r\n";
    body += "<hr>\r\n";
    body += "Copy and Paste Version of View SQL:<br>\r\n";
    body += "<textarea rows=\"18\" cols=\"70\">\r\n";
    body += source.Copy;
    body += "</textarea>\r\n";
    body += "</form>\r\n";
    return body;
}

// ------------------------------------------------------------------ routines

std::string RoutinePageBody(const PageContext& page, const model::Routine& routine,
                            bool showDescription, const std::vector<ObjectRef>& uses,
                            const std::vector<ObjectRef>& usedBy, const SourceHtml& source) {
    const TableColours& colours = page.Colours;
    const std::string name = HtmlEscape(routine.Name);
    CConCat body;
    body << Description(routine.Description);
    // Header cells after the first are no-wrap, and the row stays open so the Description header
    // can be added when showDescription is set. The parameter rows check the same flag, so their
    // cell counts match.
    body << TableOpener()
         << HeaderRow(colours, {"&nbsp;", "Column Name", "Data Type", "Length", "Column Type"},
                      true);
    if (showDescription) body << HeaderCell(colours, "Description");
    body << RowCloser();
    for (const model::Parameter& parameter : routine.Parameters) {
        // A Length below 1 shows a non-breaking space; otherwise the number, for example 50 as
        // "50", sits in a no-wrap cell.
        body << RowOpener() << BodyCell(colours, "&nbsp;")
             << BodyCell(colours, HtmlEscape(parameter.Name), true)
             << BodyCell(colours, HtmlEscape(parameter.TypeName), true)
             << (parameter.Length < 1 ? BodyCell(colours, "&nbsp;")
                                      : BodyCell(colours, std::to_string(parameter.Length), true))
             << BodyCell(colours, HtmlEscape(parameter.ColumnType), true);
        if (showDescription) body << BodyCell(colours, HtmlEscape(parameter.Description));
        body << RowCloser();
    }
    body << TableCloser();

    if (page.Project.DocumentDependencies) {
        const std::string usesLinks = DependencyLinks(page.DatabaseID, uses);
        const std::string usedByLinks = DependencyLinks(page.DatabaseID, usedBy);
        body << "<h2>Dependencies</h2>\r\n";
        if (!usesLinks.empty())
            body << "<h3>" << name << " depends on these objects:</h3>\r\n" << usesLinks;
        if (!usedByLinks.empty())
            body << "<h3>These objects depend on " << name << ":</h3>\r\n" << usedByLinks;
        // Only when both lists are empty is the none sentence written, naming the routine as a
        // function or a stored procedure by IsFunction.
        if (usesLinks.empty() && usedByLinks.empty())
            body << (routine.IsFunction ? "<p>No objects depend on function "
                                        : "<p>No objects depend on stored procedure ")
                 << name << ", and it is not dependent on any objects.</p>\r\n";
    }
    // Function and stored procedure pages share one form name and differ only in heading and
    // caption.
    body << (routine.IsFunction
                 ? SourceSection("<h2>Function SQL</h2>", "FormStoredProcedure",
                                 "Copy and Paste Version of Function SQL:<br>", source)
                 : SourceSection("<h2>Stored Procedure SQL</h2>", "FormStoredProcedure",
                                 "Copy and Paste Version of Stored Procedure SQL:<br>", source));
    return body.Text();
}

// ------------------------------------------------------------------ triggers

std::string TriggerPageBody(const PageContext& page, const model::Trigger& trigger,
                            const std::vector<ObjectRef>& uses, const SourceHtml& source) {
    const TableColours& colours = page.Colours;
    const std::string name = HtmlEscape(trigger.TriggerName);
    CConCat body;
    body << Description(trigger.TriggerDescription);
    std::string events;
    // Each event is added with ", " after it, and the last one is trimmed; for example Insert and
    // Update give "Insert, Update, " and then "Insert, Update". With no event the string stays
    // empty, and the size check keeps compare from running on it.
    if (trigger.IsInsert) events += "Insert, ";
    if (trigger.IsUpdate) events += "Update, ";
    if (trigger.IsDelete) events += "Delete, ";
    if (events.size() >= 2 && events.compare(events.size() - 2, 2, ", ") == 0)
        events.resize(events.size() - 2);
    // One row: the table link goes to the table's page by TableID, and the events sit in the last
    // cell.
    body << TableOpener() << HeaderRow(colours, {"&nbsp;", "On Table", "For"}) << RowCloser()
         << RowOpener() << BodyCell(colours, "&nbsp;")
         << BodyCell(colours, "<a href=\"" +
                                  PageNames::Object(page.DatabaseID, PageNames::Kind::Table,
                                                    trigger.TableID) +
                                  "\">" + HtmlEscape(trigger.TableName) + "</a>")
         << BodyCell(colours, events) << RowCloser() << TableCloser();
    if (page.Project.DocumentDependencies) {
        const std::string usesLinks = DependencyLinks(page.DatabaseID, uses);
        body << "<h2>Dependencies</h2>\r\n";
        // A trigger page shows only what the trigger uses, so a none sentence replaces the list
        // when it is empty.
        if (!usesLinks.empty())
            body << "<h3>" << name << " depends on these objects:</h3>\r\n" << usesLinks;
        else
            body << "<p>Trigger " << name << " is not dependent on any objects.</p>\r\n";
    }
    // This heading carries its own CR LF, since SourceSection writes the heading unchanged.
    body << SourceSection("<h2>Trigger SQL</h2>\r\n", "FormView",
                          "Copy and Paste Version of Trigger SQL:<br>", source);
    return body.Text();
}

}  // namespace vellumark::render
