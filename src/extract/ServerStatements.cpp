/*
 * Builds the text of each catalogue statement by joining fixed SQL pieces with names that pass
 * through Bracketed, Literal, PatternLiteral or OwnerQualifiedLiteral, so that they can sit inside
 * a bracketed identifier or an apostrophe literal. Most per-database statements run a system
 * procedure named through Exec as [db]..procedure. The extended-property queries name no database
 * and run in the connection's current database. StatementPipeline matches waiting answers by exact
 * statement text, so a read-ahead and the stage meet only when they call the same builder with the
 * same arguments.
 */
#include "extract/ServerStatements.h"

#include "core/Text.h"
#include "extract/ExtractText.h"

namespace vellumark::ServerStatements {

namespace {
// The empty part between the two dots leaves the schema to the server's default, e.g. db "Sales"
// and "sp_tables" give "EXEC [Sales]..sp_tables".
std::string Exec(const std::string& db, const char* procedure) {
    return "EXEC " + Bracketed(db) + ".." + procedure;
}
}  // namespace

// E.g. "a]b" becomes "[a]]b]"; "[" needs no doubling inside brackets.
std::string Bracketed(const std::string& name) {
    return "[" + DoubleCloseBrackets(name) + "]";
}

// E.g. "O'Neil" becomes "'O''Neil'".
std::string Literal(const std::string& text) {
    return "'" + EscapeQuotes(text) + "'";
}

std::string PatternLiteral(const std::string& name) {
    // The "[" is replaced before quoting, e.g. "t[1]" becomes "'t[[]1]'".
    return Literal(ReplaceAll(name, "[", "[[]"));
}

std::string OwnerQualifiedLiteral(const std::string& owner, const std::string& name) {
    // Brackets come first and the apostrophes are doubled over the whole text, e.g. owner "dbo"
    // and name "it's" give "'[dbo].[it''s]'".
    return Literal(Bracketed(owner) + "." + Bracketed(name));
}

std::string DatabaseDescription() {
    // With every level left as default, only the properties of the current database itself are
    // listed.
    return "SELECT objtype, objname, name, value "
           "FROM fn_listextendedproperty(default, default, default, default, default, default, "
           "default);";
}

std::string Schemas(const std::string& db) {
    const std::string d = Bracketed(db);
    // The left outer join keeps schemas that have no extended property, with value NULL; a schema
    // with several properties gives one row for each.
    return "select " + d + ".sys.schemas.*, " + d + ".sys.extended_properties.value " + "From " +
           d + ".sys.schemas " + "left outer join " + d + ".sys.extended_properties on " + d +
           ".sys.schemas.schema_id = " + d + ".sys.extended_properties.major_id " + "where " + d +
           ".sys.schemas.name not like 'db_%' " + "and " + d +
           ".sys.schemas.name not in ('INFORMATION_SCHEMA', 'sys', 'guest') ";
}

std::string Tables(const std::string& db) {
    return Exec(db, "sp_tables");
}

std::string PrimaryKeys(const std::string& db, const std::string& owner, const std::string& table) {
    // sp_pkeys gets plain literals, not pattern literals.
    return Exec(db, "sp_pkeys") + " @table_name = " + Literal(table) +
           ", @table_owner = " + Literal(owner);
}

std::string Columns(const std::string& db, const std::string& owner, const std::string& table) {
    // sp_columns reads both parameters as LIKE patterns, so they go through PatternLiteral.
    return Exec(db, "sp_columns") + " @table_name = " + PatternLiteral(table) +
           ", @table_owner = " + PatternLiteral(owner);
}

std::string UseDatabase(const std::string& db) {
    return "use " + Bracketed(db) + ";";
}

std::string ColumnDescription(bool sql2005, const std::string& owner, const std::string& table,
                              const std::string& column) {
    // When sql2005 is false the owner is not used: level 0 is always 'user' 'dbo'.
    std::string level0 = sql2005 ? "'schema', " + Literal(owner) : std::string("'user', 'dbo'");
    return "SELECT * FROM ::fn_listextendedproperty "
           "(NULL, " +
           level0 + ", 'table', " + Literal(table) + ", 'column', default) " +
           "where name = 'MS_Description' and objname = " + Literal(column);
}

std::string Indexes(const std::string& db, const std::string& owner, const std::string& table) {
    // The owner and table go as one positional argument.
    return Exec(db, "sp_helpindex") + " " + OwnerQualifiedLiteral(owner, table);
}

std::string Triggers(const std::string& db, const std::string& owner, const std::string& table) {
    return Exec(db, "sp_helptrigger") + " " + OwnerQualifiedLiteral(owner, table);
}

std::string Text(const std::string& db, const std::string& owner, const std::string& name) {
    return Exec(db, "sp_helptext") + " " + OwnerQualifiedLiteral(owner, name);
}

std::string ForeignKeys(const std::string& db, const std::string& owner, const std::string& table) {
    // The table is passed as the primary-key side, so the rows are the keys that refer to it.
    return Exec(db, "sp_fkeys") + " @pktable_name = " + Literal(table) +
           ", @pktable_owner = " + Literal(owner);
}

std::string StoredProcedures(const std::string& db) {
    return Exec(db, "sp_stored_procedures");
}

std::string ProcedureColumns(const std::string& db, const std::string& owner,
                             const std::string& procedure) {
    return Exec(db, "sp_sproc_columns") + " @procedure_name = " + PatternLiteral(procedure) +
           ", @procedure_owner = " + PatternLiteral(owner);
}

std::string FullTextCatalogs(const std::string& db) {
    return Exec(db, "sp_help_fulltext_catalogs");
}

std::string FullTextTables(const std::string& db, const std::string& catalog) {
    // The catalogue name is the one positional argument.
    return Exec(db, "sp_help_fulltext_tables") + " " + Literal(catalog);
}

std::string FullTextColumns(const std::string& db, const std::string& owner,
                            const std::string& table) {
    return Exec(db, "sp_help_fulltext_columns") + " " + OwnerQualifiedLiteral(owner, table);
}

std::string Dependencies(const std::string& db, const std::string& owner, const std::string& name) {
    return Exec(db, "sp_depends") + " " + OwnerQualifiedLiteral(owner, name);
}

std::string ObjectDescription(const std::string& owner, const std::string& level1Type,
                              const std::string& name) {
    // level1Type is put between apostrophes as given, while owner and name go through Literal;
    // callers pass the fixed type words listed in the header.
    return "SELECT * FROM fn_listextendedproperty "
           "(NULL, 'schema', " +
           Literal(owner) + ", '" + level1Type + "', " + Literal(name) + ", default, default);";
}

std::string PartDescription(const std::string& owner, const std::string& level1Type,
                            const std::string& name, const std::string& level2Type,
                            const std::string& part) {
    // Unlike ObjectDescription, level 2 names one part, so exactly that parameter or trigger is
    // asked for.
    return "SELECT * FROM fn_listextendedproperty "
           "(NULL, 'schema', " +
           Literal(owner) + ", '" + level1Type + "', " + Literal(name) + ", '" + level2Type +
           "', " + Literal(part) + ");";
}

}  // namespace vellumark::ServerStatements
