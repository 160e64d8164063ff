#pragma once
// Writes a large generated parse straight into a DataStore file, for the documentation
// benchmark: one project, one database, tables with columns, keys, relationships, triggers and
// indexes, views with columns and SQL, and the dependencies between them.

#include <cstdint>
#include <string>

namespace vellumark::bench {

struct GeneratedParse {
    std::int64_t projectId = 0;
    std::int64_t parseId = 0;
    std::string projectName;
};

// Creates the DataStore at `path` (which must not exist) and fills it. False with `error` set
// when the file cannot be made.
bool GenerateParse(const std::string& path, int tables, int views, GeneratedParse& out,
                   std::string& error);

}  // namespace vellumark::bench
