/*
 * Turns the ids held by references into names through one cache per kind. The first call for a
 * kind sets its loaded flag and reads every row of that kind in the parse with one query. A later
 * miss runs per-id queries, and their answer (even "") is cached, so each id is queried at most
 * once. Returned references point into unordered_map values, which stay in place as entries are
 * added. Resolve picks the cache by the reference's kind and copies its texts into the reference.
 */
#include "parse/NameLookup.h"

namespace vellumark::model {

const NameLookup::ColumnOwner& NameLookup::TableColumn(std::int64_t columnId) {
    if (!tableColumnsLoaded_) {
        // Set once; later calls never read the bulk query again, so rows added to the DataStore
        // afterwards reach the cache only through the per-id fallback.
        tableColumnsLoaded_ = true;
        RecordSet rows = dataStore_.GetRecordSet(
            Sql("SELECT t_TableColumns.ColumnID, t_TableColumns.ColumnName, t_Tables.TableID, "
                "t_Tables.TableName ") +
            "FROM t_TableColumns " +
            "INNER JOIN t_Tables ON t_TableColumns.fk_TableID = t_Tables.TableID " +
            "WHERE t_Tables.fk_ParseID = " + Num(parseId_));
        // OwnerID is kept as text. A repeated ColumnID keeps the last row read.
        for (; !rows.AtEnd(); rows.MoveNext())
            tableColumns_[rows.Int("ColumnID")] = {rows.Text("TableID"), rows.Text("TableName"),
                                                   rows.Text("ColumnName")};
    }
    auto found = tableColumns_.find(columnId);
    if (found != tableColumns_.end()) return found->second;
    // The fallback is not limited to this parse, so a column id from another parse still gets its
    // names.
    const Sql query = Sql("SELECT t_TableColumns.*, t_Tables.* ") + "FROM t_TableColumns " +
                      "INNER JOIN t_Tables ON t_TableColumns.fk_TableID = t_Tables.TableID " +
                      "WHERE " + "t_TableColumns.ColumnID = " + Num(columnId);
    // The same query runs three times, once for each value; a column id that matches nothing
    // caches three empty texts.
    ColumnOwner owner{dataStore_.ExecuteSQLReturnSingleValue(query, "TableID"),
                      dataStore_.ExecuteSQLReturnSingleValue(query, "TableName"),
                      dataStore_.ExecuteSQLReturnSingleValue(query, "ColumnName")};
    // The key is known to be absent, so emplace inserts, and the returned reference stays valid
    // across later inserts.
    return tableColumns_.emplace(columnId, std::move(owner)).first->second;
}

const NameLookup::ColumnOwner& NameLookup::ViewColumn(std::int64_t columnId) {
    if (!viewColumnsLoaded_) {
        viewColumnsLoaded_ = true;
        RecordSet rows = dataStore_.GetRecordSet(
            Sql("SELECT t_ViewColumns.ColumnID, t_ViewColumns.ColumnName, t_Views.ViewID, "
                "t_Views.ViewName ") +
            "FROM t_ViewColumns " +
            "INNER JOIN t_Views ON t_ViewColumns.fk_ViewID = t_Views.ViewID " +
            "WHERE t_Views.fk_ParseID = " + Num(parseId_));
        for (; !rows.AtEnd(); rows.MoveNext())
            viewColumns_[rows.Int("ColumnID")] = {rows.Text("ViewID"), rows.Text("ViewName"),
                                                  rows.Text("ColumnName")};
    }
    auto found = viewColumns_.find(columnId);
    if (found != viewColumns_.end()) return found->second;
    // The same single-id fallback as for table columns, on the view tables.
    const Sql query = Sql("SELECT t_ViewColumns.*, t_Views.* ") + "FROM t_ViewColumns " +
                      "INNER JOIN t_Views ON t_ViewColumns.fk_ViewID = t_Views.ViewID " + "WHERE " +
                      "t_ViewColumns.ColumnID = " + Num(columnId);
    ColumnOwner owner{dataStore_.ExecuteSQLReturnSingleValue(query, "ViewID"),
                      dataStore_.ExecuteSQLReturnSingleValue(query, "ViewName"),
                      dataStore_.ExecuteSQLReturnSingleValue(query, "ColumnName")};
    return viewColumns_.emplace(columnId, std::move(owner)).first->second;
}

const NameLookup::RoutineName& NameLookup::StoredProcedure(std::int64_t storedProcedureId) {
    if (!routinesLoaded_) {
        routinesLoaded_ = true;
        RecordSet rows = dataStore_.GetRecordSet(
            Sql("SELECT StoredProcedureID, StoredProcedureName, StoredProcedureIsFunction ") +
            "FROM t_StoredProcedures WHERE fk_ParseID = " + Num(parseId_));
        // The bulk read takes IsFunction through rows.Bool.
        for (; !rows.AtEnd(); rows.MoveNext())
            routines_[rows.Int("StoredProcedureID")] = {rows.Text("StoredProcedureName"),
                                                        rows.Bool("StoredProcedureIsFunction")};
    }
    auto found = routines_.find(storedProcedureId);
    if (found != routines_.end()) return found->second;
    RoutineName routine;
    routine.Name = dataStore_.ExecuteSQLReturnSingleValue(
        Sql("SELECT StoredProcedureName FROM t_StoredProcedures WHERE StoredProcedureID = ") +
            Num(storedProcedureId),
        "StoredProcedureName");
    // The fallback reads IsFunction as text and is true only for exactly "True".
    routine.IsFunction = dataStore_.ExecuteSQLReturnSingleValue(
                             Sql("SELECT StoredProcedureIsFunction FROM t_StoredProcedures WHERE "
                                 "StoredProcedureID = ") +
                                 Num(storedProcedureId),
                             "StoredProcedureIsFunction") == "True";
    return routines_.emplace(storedProcedureId, std::move(routine)).first->second;
}

const std::string& NameLookup::ViewName(std::int64_t viewId) {
    if (!viewsLoaded_) {
        viewsLoaded_ = true;
        RecordSet rows = dataStore_.GetRecordSet(
            Sql("SELECT ViewID, ViewName FROM t_Views WHERE fk_ParseID = ") + Num(parseId_));
        // Views are scoped to the parse directly by their own fk_ParseID.
        for (; !rows.AtEnd(); rows.MoveNext()) views_[rows.Int("ViewID")] = rows.Text("ViewName");
    }
    auto found = views_.find(viewId);
    if (found != views_.end()) return found->second;
    std::string name = dataStore_.ExecuteSQLReturnSingleValue(
        Sql("SELECT ViewName FROM t_Views WHERE ViewID = ") + Num(viewId), "ViewName");
    return views_.emplace(viewId, std::move(name)).first->second;
}

const std::string& NameLookup::TriggerName(std::int64_t triggerId) {
    if (!triggersLoaded_) {
        triggersLoaded_ = true;
        // Triggers have no parse key of their own here, so the join through their table limits
        // them to the parse.
        RecordSet rows = dataStore_.GetRecordSet(
            Sql("SELECT t_Triggers.TriggerID, t_Triggers.TriggerName ") + "FROM t_Triggers " +
            "INNER JOIN t_Tables ON t_Tables.TableID = t_Triggers.fk_TableID " +
            "WHERE t_Tables.fk_ParseID = " + Num(parseId_));
        for (; !rows.AtEnd(); rows.MoveNext())
            triggers_[rows.Int("TriggerID")] = rows.Text("TriggerName");
    }
    auto found = triggers_.find(triggerId);
    if (found != triggers_.end()) return found->second;
    // The fallback is not limited to this parse.
    std::string name = dataStore_.ExecuteSQLReturnSingleValue(
        Sql("SELECT TriggerName FROM t_Triggers WHERE TriggerID = ") + Num(triggerId),
        "TriggerName");
    return triggers_.emplace(triggerId, std::move(name)).first->second;
}

// Works on its own copy of the list and returns it with the names filled.
std::vector<ObjectRef> NameLookup::Resolved(std::vector<ObjectRef> refs) {
    for (ObjectRef& ref : refs) Resolve(ref);
    return refs;
}

void NameLookup::Resolve(ObjectRef& ref) {
    switch (ref.RefKind) {
        case ObjectRef::Kind::TableColumn:
        case ObjectRef::Kind::ViewColumn: {
            // Both column kinds share ColumnOwner and differ only in the cache and queries used.
            const ColumnOwner& owner = ref.RefKind == ObjectRef::Kind::TableColumn
                                           ? TableColumn(ref.ID)
                                           : ViewColumn(ref.ID);
            // The texts are copied, so the reference does not depend on the cache afterwards.
            ref.OwnerID = owner.OwnerID;
            ref.OwnerName = owner.OwnerName;
            ref.Name = owner.ColumnName;
            break;
        }
        case ObjectRef::Kind::Routine: {
            const RoutineName& routine = StoredProcedure(ref.ID);
            ref.Name = routine.Name;
            ref.IsFunction = routine.IsFunction;
            break;
        }
        // View and trigger references get only Name; OwnerID, OwnerName and IsFunction keep what
        // they held.
        case ObjectRef::Kind::View:
            ref.Name = ViewName(ref.ID);
            break;
        case ObjectRef::Kind::Trigger:
            ref.Name = TriggerName(ref.ID);
            break;
    }
}

}  // namespace vellumark::model
