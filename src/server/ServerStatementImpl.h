#pragma once
// Inside the server access layer: the rows of one statement as they were read from the driver,
// result set by result set, and where a ServerRecordSet stands in them.

#include <cstddef>
#include <string>
#include <vector>

#include "core/Value.h"

namespace vellumark {

struct ServerResultSet {
    std::vector<std::string> columnNames;  // as the server named them
    std::vector<std::string> lowerNames;   // for lookups without regard to letter case
    std::vector<std::vector<Value>> rows;

    // The column's index, or -1.
    int ColumnIndex(std::string_view name) const;
};

class ServerStatementImpl {
  public:
    std::vector<ServerResultSet> sets;  // only result sets that have columns
    std::size_t setIndex = 0;
    std::size_t rowIndex = 0;
    bool open = false;
    std::vector<std::string> errors;  // raised while the rows were read

    const ServerResultSet* Current() const {
        return open && setIndex < sets.size() ? &sets[setIndex] : nullptr;
    }
};

}  // namespace vellumark
