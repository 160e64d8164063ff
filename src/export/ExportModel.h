#pragma once
// What both exports need beyond the loaded parse: objects in a stable order and each object's
// dependencies by name, without any of the DataStore's ids.

#include <map>
#include <string>
#include <vector>

#include "parse/ParseLoad.h"

namespace vellumark::exporting {

// A dependency's other end by name.
struct Reference {
    std::string
        Kind;  // "table", "table column", "view", "view column", "procedure", "function", "trigger"
    std::string Schema, Name, Column;
    bool operator<(const Reference& o) const;
    bool operator==(const Reference& o) const;
};

struct References {
    std::vector<Reference> Uses, UsedBy;  // sorted, without repeats
};

// The dependencies of every object of a database, by "kind|schema|name" (kind: "table",
// "view", "routine", "trigger").
class DependencyIndex {
  public:
    explicit DependencyIndex(const model::DatabaseParse& db);
    const References& Of(const std::string& kind, const std::string& schema,
                         const std::string& name) const;

  private:
    std::map<std::string, References> byObject_;
};

// The objects sorted by schema then name (byte order), the servers and databases by name, jobs
// and packages by name; parts that have an order of their own (columns, parameters, index keys,
// job steps) keep it.
model::Parse Sorted(model::Parse parse);

}  // namespace vellumark::exporting
