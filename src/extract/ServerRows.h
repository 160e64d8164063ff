#pragma once
// The rows of one server record set, read to the end and kept in memory, so that a stage can
// send further statements on the same connection while it walks them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"

namespace vellumark {

class ServerRecordSet;

class ServerRows {
  public:
    ServerRows() = default;
    // Reads every remaining row of the record set's current result (nothing when not open).
    static ServerRows ReadAll(ServerRecordSet& recordSet);

    std::size_t Count() const { return rows_.size(); }
    bool Empty() const { return rows_.empty(); }
    // Column names are matched without regard to letter case.
    bool HasColumn(std::string_view name) const { return ColumnIndex(name) >= 0; }

    // The field of row `row`; Null when the column is unknown.
    Value Field(std::size_t row, std::string_view name) const;
    std::string Text(std::size_t row, std::string_view name) const {
        return Field(row, name).AsText();
    }
    long long Int(std::size_t row, std::string_view name) const { return Field(row, name).AsInt(); }
    bool IsNull(std::size_t row, std::string_view name) const { return Field(row, name).IsNull(); }

  private:
    int ColumnIndex(std::string_view name) const;

    std::vector<std::string> lowerColumns_;
    std::vector<std::vector<Value>> rows_;
};

}  // namespace vellumark
