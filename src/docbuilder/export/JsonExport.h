#pragma once
// A whole parse as one JSON document (docs/parse.schema.json): every object in a stable order,
// names in place of ids, and neither the parse's id nor its date, so that two exports of parses
// of an unchanged server are the same bytes and two exports of different ones diff line by line.

#include <string>

#include "docbuilder/model/ParseLoad.h"

namespace vellumark::exporting {

// The document, two-space indented, ending in a line end.
std::string ParseJson(const model::Parse& parse);

}  // namespace vellumark::exporting
