#pragma once
// A whole parse as one JSON document (docs/parse.schema.json): every object in a stable order,
// names in place of ids, and neither the parse's id nor its date, so that two exports of parses
// of an unchanged server are the same bytes and two exports of different ones diff line by line.

#include <iosfwd>
#include <string>

#include "parse/DescriptionMarks.h"
#include "parse/ParseLoad.h"

namespace vellumark::exporting {

// Writes the document, two-space indented and ending in a line end, to `out` as it goes: an
// object is held as JSON only while it is written.
// `overlay`: the marks of an overlay applied to the parse (descriptions kept in Git); each
// database then lists its marks under "overlay".
void WriteParseJson(model::Parse parse, std::ostream& out,
                    const model::DescriptionMarks* overlay = nullptr);

// The document as a string.
std::string ParseJson(const model::Parse& parse);

}  // namespace vellumark::exporting
