/*
 * Copies the current result of a server record set into memory, with each column name lowered
 * once, so that fields can be read by row number and case-blind column name after the record set
 * has moved on.
 */
#include "extract/ServerRows.h"

#include "core/Text.h"
#include "server/ServerConnection.h"

namespace vellumark {

ServerRows ServerRows::ReadAll(ServerRecordSet& recordSet) {
    ServerRows out;
    // A closed record set gives no columns and no rows, so HasColumn is false and every Field is
    // Null.
    if (!recordSet.IsOpen()) return out;
    std::vector<std::string> names = recordSet.ColumnNames();
    for (const std::string& n : names) out.lowerColumns_.push_back(ToLowerAscii(n));
    // Reading starts at the record set's current row; rows it has already passed are not included.
    for (; !recordSet.AtEnd(); recordSet.MoveNext()) {
        std::vector<Value> row;
        row.reserve(names.size());
        for (const std::string& n : names) row.push_back(recordSet.Field(n));
        out.rows_.push_back(std::move(row));
    }
    return out;
}

int ServerRows::ColumnIndex(std::string_view name) const {
    std::string lower = ToLowerAscii(name);
    // The first match wins, so of "Name" and "NAME" (both "name") the earlier column is always the
    // one found.
    for (std::size_t i = 0; i < lowerColumns_.size(); ++i)
        if (lowerColumns_[i] == lower) return static_cast<int>(i);
    return -1;
}

Value ServerRows::Field(std::size_t row, std::string_view name) const {
    int i = ColumnIndex(name);
    // An unknown column or an out-of-range row gives Null rather than failing.
    if (i < 0 || row >= rows_.size() || static_cast<std::size_t>(i) >= rows_[row].size())
        return Value::Null();
    return rows_[row][static_cast<std::size_t>(i)];
}

}  // namespace vellumark
