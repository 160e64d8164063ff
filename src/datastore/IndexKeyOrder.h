#pragma once
// The direction of each index key. sp_helpindex names a descending key with "(-)" after it;
// t_TableIndexColumns keeps the key columns in key order but not their direction, so each key is
// also written into x_IndexKeyOrder (its index, its place in the key from 1, its column and
// whether it is descending). Both are read and written quietly: the job logs keep the lines
// they have always had.

#include <cstdint>
#include <set>
#include <utility>

#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"

namespace vellumark {

// Stores key number `ordinal` (from 1) of index `indexId`: column `columnId` (0 when the server
// named a column that was not stored). False when the statement failed (reported as usual).
bool StoreIndexKeyOrder(AppContext& ctx, DataStoreClass& store, std::int64_t indexId, int ordinal,
                        std::int64_t columnId, bool descending);

// The descending keys of a parse's indexes, as (index id, column id) pairs.
using DescendingKeys = std::set<std::pair<std::int64_t, std::int64_t>>;
DescendingKeys ReadDescendingIndexKeys(AppContext& ctx, DataStoreClass& store,
                                       std::int32_t parseId);

}  // namespace vellumark
