/*
 * Keeps each database's dependency rows together with two id-to-row-index maps so lookups avoid
 * scanning the rows.
 */
#include "parse/Model.h"

namespace vellumark::model {

namespace {
const std::vector<std::size_t>& RowsOf(
    const std::unordered_map<std::int64_t, std::vector<std::size_t>>& rows, std::int64_t id) {
    // A shared empty list lets an unknown id return a reference without inserting into the map.
    static const std::vector<std::size_t> none;
    auto found = rows.find(id);
    return found == rows.end() ? none : found->second;
}
}  // namespace

const std::vector<std::size_t>& DependencyRows::Using(std::int64_t objectId) const {
    return RowsOf(byObject_, objectId);
}

const std::vector<std::size_t>& DependencyRows::UsedBy(std::int64_t objectId) const {
    return RowsOf(byDependsOn_, objectId);
}

void DependencyRows::Add(Dependency row) {
    // Rows.size() before the push_back is the new row's index, so both index entries must be made
    // before the row is appended.
    byObject_[row.ObjectID].push_back(Rows.size());
    byDependsOn_[row.DependsOnObjectID].push_back(Rows.size());
    Rows.push_back(std::move(row));
}

}  // namespace vellumark::model
