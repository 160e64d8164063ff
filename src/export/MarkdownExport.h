#pragma once
// A whole parse as Markdown: one file per object, an index per project, database and schema,
// tables for columns, keys and indexes, source in fenced sql blocks and a Mermaid erDiagram of
// each table's neighbourhood (the tables it references and those that reference it).
//
//   README.md                                      the project: servers, databases, jobs, packages
//   <server>/<database>/README.md                  the database: its schemas and catalogs
//   <server>/<database>/<schema>/README.md         the schema: its objects
//   <server>/<database>/<schema>/tables/<name>.md  (also views/, procedures/, functions/,
//   triggers/) <server>/<database>/full-text-catalogs/<name>.md <server>/jobs/<name>.md,
//   <server>/packages/<name>.md
//
// Every name that becomes a file or folder name is made safe (core/FileNames); two names that
// would give the same file in one folder (letter case aside) get "~2", "~3"... in the order of
// the sorted objects. Text from the server is escaped, so it reads as text, never as markup.

#include <string>
#include <vector>

#include "parse/ParseLoad.h"

namespace vellumark::exporting {

struct MarkdownFile {
    std::string Path;  // relative, "/"-separated
    std::string Text;
};

// The files, the project's README.md first, then in the order of the sorted objects.
std::vector<MarkdownFile> ParseMarkdown(const model::Parse& parse);

// Escapes text so that Markdown shows it as it is (used for names and descriptions).
std::string MarkdownText(const std::string& text);

}  // namespace vellumark::exporting
