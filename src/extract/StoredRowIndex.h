#pragma once
// The rows one database's extraction has stored, kept in memory by name, so that the lookups
// of stored rows by name (relationships, full-text links, dependencies) are answered without a
// DataStore query each. An answer writes the same log lines the DataStore would have written and
// gives the same value: names compare as the DataStore compares them (NameCollation.h) and
// several matches come in the order of their keys. Where memory cannot be sure (a parent key of
// 0, a DataStore that is not open) the real query runs.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"

namespace vellumark {

struct StoredRow {
    int id = 0;
    std::string name;
};

class StoredRowIndex {
  public:
    // `appendLog` writes to the job log; `store` gives the DataStore access object for the
    // queries that do run.
    StoredRowIndex(AppContext& ctx, std::function<void(const std::string&)> appendLog,
                   std::function<DataStoreClass&()> store, bool answerFromMemory);

    void AddTable(int tableID, const std::string& name);
    void AddTableColumn(int tableID, int columnID, const std::string& name);
    void AddView(int viewID, const std::string& name);
    void AddViewColumn(int viewID, int columnID, const std::string& name);
    void AddProcedure(int procedureID, const std::string& name);
    void AddTrigger(int triggerID, const std::string& name);

    // ExecuteSQLReturnSingleValue(statement, column) for a statement that selects the stored
    // table (or view) of this database and parse by name, or a stored column of a table (view)
    // by name: the key of the last match, "" when none.
    std::string TableByName(const Sql& statement, const std::string& column,
                            const std::string& name);
    std::string TableColumnByName(const Sql& statement, const std::string& column, int tableID,
                                  const std::string& name);
    std::string ViewByName(const Sql& statement, const std::string& column,
                           const std::string& name);
    std::string ViewColumnByName(const Sql& statement, const std::string& column, int viewID,
                                 const std::string& name);

    // GetRecordSet(statement) over every stored procedure (trigger, view) of this database and
    // parse, keeping the rows whose name equals `name` ignoring letter case. `idColumn` and
    // `nameColumn` name the fields read when the real query runs.
    std::vector<StoredRow> ProceduresNamed(const Sql& statement, const std::string& name);
    std::vector<StoredRow> TriggersNamed(const Sql& statement, const std::string& name);
    std::vector<StoredRow> ViewsNamed(const Sql& statement, const std::string& name);

  private:
    using NameMap = std::unordered_map<std::string, std::vector<StoredRow>>;

    bool MemoryUsable() const;
    std::string SingleValue(const Sql& statement, const std::string& column,
                            const std::vector<StoredRow>* matches);
    std::vector<StoredRow> Named(const Sql& statement, const NameMap& map, const std::string& name,
                                 const char* idColumn, const char* nameColumn);
    static const std::vector<StoredRow>* Find(const NameMap& map, const std::string& name);

    AppContext& ctx_;
    std::function<void(const std::string&)> appendLog_;
    std::function<DataStoreClass&()> store_;
    bool answerFromMemory_;
    NameMap tables_;
    NameMap views_;
    NameMap procedures_;
    NameMap triggers_;
    std::unordered_map<int, NameMap> tableColumns_;
    std::unordered_map<int, NameMap> viewColumns_;
};

}  // namespace vellumark
