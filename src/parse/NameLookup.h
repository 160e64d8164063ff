#pragma once
// The names behind the ids that relationships and dependency rows hold (the table and column
// behind a column id, the name of a procedure, view or trigger); part of the parse reader. The
// first lookup of a kind reads every row of that kind in the parse with one query; an id that is
// not among them is looked up on its own with the single-value query, so the texts are exactly what
// those queries give ("" for an id that matches nothing).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "datastore/DataStoreClass.h"
#include "parse/Model.h"

namespace vellumark::model {

class NameLookup {
  public:
    NameLookup(DataStoreClass& dataStore, std::int32_t parseId)
        : dataStore_(dataStore), parseId_(parseId) {}

    // The owner (table or view) of a column, as the id text, its name and the column's name.
    struct ColumnOwner {
        std::string OwnerID;
        std::string OwnerName;
        std::string ColumnName;
    };
    struct RoutineName {
        std::string Name;
        bool IsFunction = false;
    };

    // A t_TableColumns.ColumnID: TableID, TableName, ColumnName.
    const ColumnOwner& TableColumn(std::int64_t columnId);
    // A t_ViewColumns.ColumnID: ViewID, ViewName, ColumnName.
    const ColumnOwner& ViewColumn(std::int64_t columnId);
    const RoutineName& StoredProcedure(std::int64_t storedProcedureId);
    const std::string& ViewName(std::int64_t viewId);
    const std::string& TriggerName(std::int64_t triggerId);

    // Fills the names of a reference by its kind and id.
    void Resolve(ObjectRef& ref);
    // The references with their names filled, in the order given.
    std::vector<ObjectRef> Resolved(std::vector<ObjectRef> refs);

  private:
    DataStoreClass& dataStore_;
    std::int32_t parseId_;
    bool tableColumnsLoaded_ = false, viewColumnsLoaded_ = false, routinesLoaded_ = false,
         viewsLoaded_ = false, triggersLoaded_ = false;
    std::unordered_map<std::int64_t, ColumnOwner> tableColumns_, viewColumns_;
    std::unordered_map<std::int64_t, RoutineName> routines_;
    std::unordered_map<std::int64_t, std::string> views_, triggers_;
};

}  // namespace vellumark::model
