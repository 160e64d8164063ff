#pragma once
// The statements the extraction sends to SQL Server, built from fixed pieces and names. A name
// inside [...] has "]" doubled; a text inside an apostrophe literal has "'" doubled, which
// includes a bracketed '[owner].[name]'.

#include <string>

namespace vellumark::ServerStatements {

// "[" + name with "]" doubled + "]".
std::string Bracketed(const std::string& name);
// "'" + text with "'" doubled + "'".
std::string Literal(const std::string& text);
// A literal for a parameter the server reads as a LIKE pattern (sp_columns, sp_sproc_columns):
// "[" is sent as "[[]" so that a name holding "[" still matches itself. "%" and "_" are sent as
// they are; the rows of other objects they match are left out by the stages (RowIsOfObject).
std::string PatternLiteral(const std::string& name);
// '[owner].[name]' as one literal.
std::string OwnerQualifiedLiteral(const std::string& owner, const std::string& name);

std::string DatabaseDescription();
std::string Schemas(const std::string& db);

std::string Tables(const std::string& db);
std::string PrimaryKeys(const std::string& db, const std::string& owner, const std::string& table);
// sp_columns for a table or a view, with its owner.
std::string Columns(const std::string& db, const std::string& owner, const std::string& table);
std::string UseDatabase(const std::string& db);
// The MS_Description of one table column; `sql2005` picks the schema form, else the dbo form.
std::string ColumnDescription(bool sql2005, const std::string& owner, const std::string& table,
                              const std::string& column);
std::string Indexes(const std::string& db, const std::string& owner, const std::string& table);
std::string Triggers(const std::string& db, const std::string& owner, const std::string& table);
// sp_helptext of a view, trigger, procedure or function, with its owner.
std::string Text(const std::string& db, const std::string& owner, const std::string& name);
std::string ForeignKeys(const std::string& db, const std::string& owner, const std::string& table);
std::string StoredProcedures(const std::string& db);
std::string ProcedureColumns(const std::string& db, const std::string& owner,
                             const std::string& procedure);
std::string FullTextCatalogs(const std::string& db);
std::string FullTextTables(const std::string& db, const std::string& catalog);
std::string FullTextColumns(const std::string& db, const std::string& owner,
                            const std::string& table);
std::string Dependencies(const std::string& db, const std::string& owner, const std::string& name);

// fn_listextendedproperty of an object at level 1 (type: 'table', 'view', 'procedure',
// 'function'), or of its level-2 part (level2Type 'trigger' or 'parameter').
std::string ObjectDescription(const std::string& owner, const std::string& level1Type,
                              const std::string& name);
std::string PartDescription(const std::string& owner, const std::string& level1Type,
                            const std::string& name, const std::string& level2Type,
                            const std::string& part);

}  // namespace vellumark::ServerStatements
