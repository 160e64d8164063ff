/*
 * Keeps the overlay descriptions captured with a parse and reads them back. Saving is a delete
 * followed by one insert per text, all in one transaction that is rolled back at the first
 * failure. Reading returns the rows sorted.
 */
#include "datastore/OverlayTexts.h"

#include "datastore/QuietStatements.h"
#include "datastore/Sql.h"

namespace vellumark {

bool SaveOverlayTexts(AppContext& ctx, std::int32_t parseId,
                      const std::vector<OverlayText>& texts) {
    QuietStatements quiet(ctx);
    DataStoreClass store(ctx);
    if (!store.BeginTransaction()) return false;
    // The delete runs first so that saving the same parse twice leaves one copy. With an empty
    // `texts`, saving only clears the parse's rows.
    bool ok =
        store.ExecuteSQL(Sql("DELETE FROM x_OverlayTexts WHERE fk_ParseID = ") + Num(parseId));
    for (const OverlayText& t : texts) {
        if (!ok) break;
        ok = store.ExecuteSQL(Sql("INSERT INTO x_OverlayTexts ( fk_ParseID, DatabaseName, "
                                  "SchemaName, ObjectName, PartKind, PartName, Description ) "
                                  "VALUES ( ") +
                              Num(parseId) + ", " + Str(t.Database) + ", " + Str(t.Schema) + ", " +
                              Str(t.Object) + ", " + Str(t.PartKind) + ", " + Str(t.Part) + ", " +
                              Str(t.Description) + " )");
    }
    // Any failure, including the delete, rolls back, so the parse keeps its earlier set whole.
    if (!ok) {
        store.RollbackTransaction();
        return false;
    }
    return store.CommitTransaction();
}

std::vector<OverlayText> ReadOverlayTexts(DataStoreClass& store, std::int32_t parseId) {
    std::vector<OverlayText> out;
    QuietStatements quiet(store.Context());
    RecordSet rows =
        store.GetRecordSet(Sql("SELECT * FROM x_OverlayTexts WHERE fk_ParseID = ") + Num(parseId) +
                           " ORDER BY DatabaseName, SchemaName, ObjectName, PartKind, PartName");
    // IsOpen covers a failed query, which then yields an empty list.
    for (; rows.IsOpen() && !rows.AtEnd(); rows.MoveNext())
        out.push_back({rows.Text("DatabaseName"), rows.Text("SchemaName"), rows.Text("ObjectName"),
                       rows.Text("PartKind"), rows.Text("PartName"), rows.Text("Description")});
    return out;
}

}  // namespace vellumark
