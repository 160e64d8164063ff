/*
 * Writes and reads x_IndexKeyOrder, which records the direction that t_TableIndexColumns leaves
 * out. Storing writes one key row per call. Reading joins through t_TableIndexes and t_Tables so
 * that only the given parse's keys come back.
 */
#include "datastore/IndexKeyOrder.h"

#include "datastore/QuietStatements.h"

namespace vellumark {

bool StoreIndexKeyOrder(AppContext& ctx, DataStoreClass& store, std::int64_t indexId, int ordinal,
                        std::int64_t columnId, bool descending) {
    QuietStatements quiet(ctx);
    // INSERT OR REPLACE stores the direction as 1 or 0; the reader tests it with <> 0.
    return store.ExecuteSQL(
        Sql("INSERT OR REPLACE INTO x_IndexKeyOrder (fk_IndexID, KeyOrdinal, fk_ColumnID, "
            "IsDescending) VALUES (") +
        Num(indexId) + ", " + Num(ordinal) + ", " + Num(columnId) + ", " + Num(descending ? 1 : 0) +
        ")");
}

DescendingKeys ReadDescendingIndexKeys(AppContext& ctx, DataStoreClass& store,
                                       std::int32_t parseId) {
    QuietStatements quiet(ctx);
    DescendingKeys keys;
    // Only descending rows are selected, so a key missing from the set is either ascending or was
    // never written.
    for (RecordSet rows = store.GetRecordSet(
             Sql("SELECT x_IndexKeyOrder.fk_IndexID, x_IndexKeyOrder.fk_ColumnID FROM "
                 "(x_IndexKeyOrder INNER JOIN t_TableIndexes ON t_TableIndexes.IndexID = "
                 "x_IndexKeyOrder.fk_IndexID) INNER JOIN t_Tables ON t_Tables.TableID = "
                 "t_TableIndexes.fk_TableID WHERE x_IndexKeyOrder.IsDescending <> 0 AND "
                 "t_Tables.fk_ParseID = ") +
             Num(parseId));
         !rows.AtEnd(); rows.MoveNext())
        keys.emplace(rows.Int("fk_IndexID"), rows.Int("fk_ColumnID"));
    return keys;
}

}  // namespace vellumark
