// The view handling of one sp_tables row: the view with its description and source text, then
// its columns.
#include "core/Progress.h"
#include "datastore/Sql.h"
#include "extract/CatalogueRules.h"
#include "extract/ExtractionStages.h"
#include "extract/ServerStatements.h"

namespace vellumark {

// Stores one view with its description and text, then each of its columns; the view row goes first
// because every column row needs viewID.
void ExtractView(ExtractionSession& s, const std::string& viewName, const std::string& owner) {
    s.Log(2, "Found view '" + viewName + "'");

    std::string description;
    if (s.DescriptionsWanted())
        description = s.LookupDescription(
            ServerStatements::ObjectDescription(owner, "view", viewName), "view", viewName);

    s.Log(2, "Retrieving text of view '" + viewName + "'");
    std::string text;
    // Text rows are joined in order with no separator; no rows leave the text empty.
    ServerRows lines = s.Run(ServerStatements::Text(s.DB, owner, viewName), 2);
    for (std::size_t l = 0; l < lines.Count(); ++l) text += lines.Text(l, "Text");

    s.Item(s.DB + ".." + viewName);
    const int viewID = s.Store().ExecuteSQLReturnIdentity(
        Sql("INSERT INTO t_Views (fk_ParseID, fk_DatabaseID, ViewName, ViewOwner, ViewText, "
            "ViewDescription) VALUES (") +
        Num(s.ParseID) + ", " + Num(s.DatabaseID) + ", " + Str(viewName) + ", " + Str(owner) +
        ", " + Str(text) + ", " + Str(description) + ")");
    s.rows.AddView(viewID, viewName);
    // Progress advances once per view, after its row is stored and before its columns.
    AdvanceProgress(s.ctx, 1);

    s.Log(2, "Extracting view columns from database '" + s.DB + "' view '" + viewName + "'");
    ServerRows columns = s.Run(ServerStatements::Columns(s.DB, owner, viewName), 2);
    for (std::size_t i = 0; i < columns.Count(); ++i) {
        // Rows of other objects in the column list are skipped, as they are for tables.
        if (!RowIsOfObject(columns.Text(i, "TABLE_OWNER"), columns.Text(i, "TABLE_NAME"), owner,
                           viewName))
            continue;
        const std::string name = columns.Text(i, "COLUMN_NAME");
        const long long nullable = columns.Int(i, "NULLABLE");
        const std::string typeName = columns.Text(i, "TYPE_NAME");
        // The length comes from the type name and the LENGTH text through ColumnLength, the same
        // rule the table columns use.
        const long long length = ColumnLength(typeName, columns.Text(i, "LENGTH"));
        s.Log(3, "Found view column '" + name + "'");
        const bool identity = IsIdentityType(typeName);
        s.Item(s.DB + ".." + viewName + "." + name);
        // Views have no keys: the identity flag goes into IsPrimaryKey.
        const int columnID = s.Store().ExecuteSQLReturnIdentity(
            Sql("INSERT INTO t_ViewColumns (fk_ViewID, IsNullable, IsPrimaryKey, Length, TypeName, "
                "ColumnName) VALUES (") +
            Num(viewID) + ", " + Num(nullable) + ", " + Bool(identity, BoolForm::OneZero) + ", " +
            Num(length) + ", " + Str(typeName) + ", " + Str(name) + ")");
        // Registering each column lets later by-name lookups of this view's columns skip the
        // DataStore.
        s.rows.AddViewColumn(viewID, columnID, name);
    }
    s.LogEmptyLine();
}

}  // namespace vellumark
