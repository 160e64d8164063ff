#pragma once
// The rules by which the extraction reads the server's catalogue rows: which objects it keeps,
// how it derives lengths and flags, and how it recognises a function from its source text.

#include <string>
#include <string_view>

namespace vellumark {

// A table row of sp_tables (TABLE_TYPE exactly "TABLE") that is documented: not sysdiagrams
// or dtproperties (any case), not owned by sys or INFORMATION_SCHEMA (any case).
bool IsDocumentedTable(std::string_view tableType, std::string_view name, std::string_view owner);

// A view row of sp_tables (TABLE_TYPE exactly "VIEW") that is documented: not dtproperties,
// sysconstraints or syssegments (any case), its owner neither starting with SYS nor
// INFORMATION_SCHEMA (any case).
bool IsDocumentedView(std::string_view tableType, std::string_view name, std::string_view owner);

// The procedure name without the ";n" group number the server appends: the name may hold ";"
// itself, so only a last ";" followed by digits is cut.
std::string CutGroupNumber(std::string_view procedureName);
// sp_columns and sp_sproc_columns read the name and owner they are given as LIKE patterns, so
// "x_y" also brings the rows of "xzy" and "Pct%" those of "PctOther". True when a result row's
// own owner and name (TABLE_OWNER/TABLE_NAME, PROCEDURE_OWNER/PROCEDURE_NAME cut) are those of
// the object asked for; a row that names no object is kept.
bool RowIsOfObject(std::string_view rowOwner, std::string_view rowName, std::string_view owner,
                   std::string_view name);
// The diagram-support procedures and function (sp_helpdiagrams and its kin), any case.
bool IsDiagramSupportProcedure(std::string_view procedureName);
// A procedure (already cut) that is documented: not owned by sys, not dt_..., not diagram support.
bool IsDocumentedProcedure(std::string_view procedureName, std::string_view owner);

// The stored length of a column or parameter: characters for char, varchar, nchar, nvarchar
// and varbinary (nchar and nvarchar given in bytes are halved), 0 for every other type.
long long ColumnLength(std::string_view typeName, std::string_view serverLength);

// True when the type name marks an identity column ("int identity").
bool IsIdentityType(std::string_view typeName);

// The wording of an sp_sproc_columns COLUMN_TYPE code.
std::string ParameterKindText(std::string_view columnType);

// The object name of an sp_depends "owner.name": the part after the first dot.
std::string DependencyObjectName(std::string_view serverName);

// Watches a procedure's source as its rows arrive and tells when the text so far, upper-cased
// and without blanks and tabs, contains CREATEFUNCTION. Line breaks are kept, so CREATE and
// FUNCTION on separate lines do not count.
class FunctionTextDetector {
  public:
    // Adds one row of source; true once the text so far defines a function.
    bool Append(std::string_view row);
    bool IsFunction() const { return found_; }

  private:
    std::string tail_;  // the last characters of the squeezed text, enough to span rows
    bool found_ = false;
};

// The whole-text form of the same test.
bool TextDefinesFunction(std::string_view text);

}  // namespace vellumark
