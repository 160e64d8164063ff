#pragma once
// Descriptions kept in Git: a folder of YAML files, one per object
// (<database>/<schema>.<name>.yml, see parse/OverlayPaths.h):
//
//   description: Orders placed by customers
//   columns:
//     CustomerID: The customer who placed the order
//   parameters:
//     "@CustomerID": ...
//   indexes:
//     IX_Orders_Customer: ...
//
// Applied to a parse, an overlay's text shows where the server has none, and where both have a
// text that differs the server's stays and the difference is marked. An empty text in a file is
// a place left to fill and changes nothing. `overlay init` writes the skeleton from a parse and
// `overlay script` the T-SQL that puts the overlay's texts on the server.

#include <map>
#include <string>
#include <vector>

#include "parse/DescriptionMarks.h"
#include "parse/ParseLoad.h"

namespace vellumark::overlay {

struct OverlayEntry {
    std::string Database, Schema, Name;
    std::string File;  // relative to the folder
    std::string Description;
    std::map<std::string, std::string> Columns, Parameters, Indexes;
};

struct Overlay {
    std::vector<OverlayEntry> Entries;  // by file path
};

// Reads every <database>/<schema>.<name>.yml under `folder`. Throws std::runtime_error naming
// the file when one is not the YAML above; a folder that does not exist is an error too.
Overlay ReadOverlay(const std::string& folder);
// One file's text; `file` is its path under the folder ("Shop/dbo.Orders.yml").
OverlayEntry ParseOverlayFile(const std::string& file, const std::string& yaml);

struct Applied {
    model::DescriptionMarks Marks;
    std::vector<std::string> Unmatched;  // files that name no object of the parse
};

// Puts the overlay's texts into the parse where the server has none and marks every place the
// overlay gave or differs from.
Applied ApplyOverlay(model::Parse& parse, const Overlay& overlay);

// The skeleton of an overlay from a parse: one file per table, view and routine with the
// server's texts; `undocumentedOnly` keeps the objects with something undocumented and only
// their undocumented places (left empty to fill). Files as path -> YAML text.
std::map<std::string, std::string> OverlaySkeleton(const model::Parse& parse,
                                                   bool undocumentedOnly);

// The T-SQL a DBA reviews and runs to put the overlay's texts on the server: for each text that
// differs from the parse's, sp_addextendedproperty where the parse has none, else
// sp_updateextendedproperty; one transaction per database. `parse` is the parse as read (no
// overlay applied).
std::string OverlayScript(const model::Parse& parse, const Overlay& overlay,
                          const std::string& header);

// "N'...'" with every ' doubled.
std::string UnicodeLiteral(const std::string& text);
// "[...]" with every ] doubled.
std::string BracketName(const std::string& name);

}  // namespace vellumark::overlay
