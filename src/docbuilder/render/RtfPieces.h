#pragma once
// The pieces of the RTF report, pure functions: document header and end, section headings,
// none-found blocks, object headings, column, parameter and source rows. Each returns the exact
// piece, line ends included where the format has them. Catalogue text (project, database,
// object and column names, types, descriptions) comes in as stored and is escaped here; the
// source row takes the source already converted to RTF.

#include <string>

#include "parse/Model.h"

namespace vellumark::render::rtf {

std::string DocumentHeader(const std::string& projectName);  // four lines
std::string DocumentEnd();                                   // "}" CR LF
// "\page " line unless firstDatabase, heading lines, databaseName + kindTitle
// (" Tables \par", " Views \par", " Stored Procedures \par", " Functions \par").
std::string SectionHeading(const std::string& databaseName, const std::string& kindTitle,
                           bool firstDatabase);
// noneFoundText such as "No tables were found. \par".
std::string NoneFoundBlock(const std::string& noneFoundText);
// Object headings, with the description when useDescriptions and there is one (a table's
// heading with descriptions is followed by the H6 column header, else by H5).
std::string TableHeading(const std::string& name, const std::string& description,
                         bool useDescriptions);
std::string ViewHeading(const std::string& name, const std::string& description,
                        bool useDescriptions);
std::string RoutineHeading(const std::string& name, const std::string& description,
                           bool useDescriptions);
// Column rows: H5 (tables without descriptions, views) and H6 (tables with descriptions).
// The length is the stored text; its cell is blank unless it is a number above 0.
std::string ColumnRow(const std::string& flags, const std::string& columnName,
                      const std::string& typeName, const std::string& length,
                      const std::string& nullable);
std::string ColumnRowWithDescription(const std::string& flags, const std::string& columnName,
                                     const std::string& description, const std::string& typeName,
                                     const std::string& length, const std::string& nullable);
std::string ParameterRow(const std::string& parameterName, const std::string& typeName,
                         const std::string& length, const std::string& columnType);
std::string SourceRow(const std::string& codedSource);

// The rows of an object's columns or parameters, in order: a table's columns with their flags
// (and descriptions when useDescriptions), a view's columns (a key column marked), a routine's
// parameters.
std::string TableColumnRows(const model::Table& table, bool useDescriptions);
std::string ViewColumnRows(const model::View& view);
std::string ParameterRows(const model::Routine& routine);
std::string ObjectEnd();  // "\pard\par" CR LF

}  // namespace vellumark::render::rtf
