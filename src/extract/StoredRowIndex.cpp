/*
 * Remembers the DataStore IDs of the rows the extraction inserts, keyed by NameKey of their names,
 * so that later lookups by name can be answered from memory instead of querying the DataStore.
 * Each lookup takes the SQL it would otherwise run. When memory answering is off or the DataStore
 * is not open, it runs that SQL through store_. Otherwise it answers from the maps and, with
 * EnhancedLogging, appends log lines shaped like the DataStore's own. Column maps are nested under
 * the parent table or view ID, and the Add methods must be called as rows are inserted, before the
 * lookups meant to find them.
 */
#include "extract/StoredRowIndex.h"

#include "core/Text.h"
#include "datastore/DataStoreSession.h"
#include "datastore/NameCollation.h"

namespace vellumark {

namespace {
// This is the shared empty result for names that are not present; Find returns it rather than
// null, so null means only "ask the DataStore".
const std::vector<StoredRow> kNone;

void Add(std::unordered_map<std::string, std::vector<StoredRow>>& map, int id,
         const std::string& name) {
    if (id <= 0) return;  // the insert failed: the DataStore holds no such row
    // Rows with the same key are all kept, in insertion order.
    map[NameKey(name)].push_back({id, name});
}
}  // namespace

StoredRowIndex::StoredRowIndex(AppContext& ctx, std::function<void(const std::string&)> appendLog,
                               std::function<DataStoreClass&()> store, bool answerFromMemory)
    : ctx_(ctx),
      appendLog_(std::move(appendLog)),
      store_(std::move(store)),
      answerFromMemory_(answerFromMemory) {}

void StoredRowIndex::AddTable(int tableID, const std::string& name) {
    Add(tables_, tableID, name);
}
void StoredRowIndex::AddTableColumn(int tableID, int columnID, const std::string& name) {
    Add(tableColumns_[tableID], columnID, name);
}
void StoredRowIndex::AddView(int viewID, const std::string& name) {
    Add(views_, viewID, name);
}
void StoredRowIndex::AddViewColumn(int viewID, int columnID, const std::string& name) {
    Add(viewColumns_[viewID], columnID, name);
}
void StoredRowIndex::AddProcedure(int procedureID, const std::string& name) {
    Add(procedures_, procedureID, name);
}
void StoredRowIndex::AddTrigger(int triggerID, const std::string& name) {
    Add(triggers_, triggerID, name);
}

bool StoredRowIndex::MemoryUsable() const {
    // This is checked on each lookup, so a DataStore that is not open sends lookups to store_.
    return answerFromMemory_ && ctx_.DataStore && ctx_.DataStore->IsOpen();
}

const std::vector<StoredRow>* StoredRowIndex::Find(const NameMap& map, const std::string& name) {
    auto it = map.find(NameKey(name));
    return it == map.end() ? &kNone : &it->second;
}

std::string StoredRowIndex::SingleValue(const Sql& statement, const std::string& column,
                                        const std::vector<StoredRow>* matches) {
    // A null match list means memory has no answer for this lookup, so the statement runs on the
    // DataStore.
    if (!matches || !MemoryUsable()) return store_().ExecuteSQLReturnSingleValue(statement, column);
    std::string result;
    std::string lines;
    // With several matches the last ID wins and one log line is written for each, e.g. IDs 4 and 9
    // give "9" and two lines; with none the result is "" and nothing is logged.
    for (const StoredRow& row : *matches) {
        result = std::to_string(row.id);
        if (ctx_.EnhancedLogging)
            lines += "\tDATASTORE: ExecuteSQLReturnSingleValue(\"" + statement.Render() + "\", \"" +
                     column + "\") => COMMAND SUCCEEDED (RETURNED \"" + result + "\")" + kCrLf;
    }
    if (!lines.empty()) appendLog_(lines);
    return result;
}

std::string StoredRowIndex::TableByName(const Sql& statement, const std::string& column,
                                        const std::string& name) {
    return SingleValue(statement, column, Find(tables_, name));
}

std::string StoredRowIndex::TableColumnByName(const Sql& statement, const std::string& column,
                                              int tableID, const std::string& name) {
    // Rows whose table failed to store carry the key 0 and mix with other runs' orphans.
    if (tableID <= 0) return SingleValue(statement, column, nullptr);
    // A known table that never had a column added gives the empty result, not a query.
    auto it = tableColumns_.find(tableID);
    return SingleValue(statement, column,
                       it == tableColumns_.end() ? &kNone : Find(it->second, name));
}

std::string StoredRowIndex::ViewByName(const Sql& statement, const std::string& column,
                                       const std::string& name) {
    return SingleValue(statement, column, Find(views_, name));
}

std::string StoredRowIndex::ViewColumnByName(const Sql& statement, const std::string& column,
                                             int viewID, const std::string& name) {
    // As for tables, an ID of 0 or less goes to the DataStore, and a view with no columns added
    // gives the empty result.
    if (viewID <= 0) return SingleValue(statement, column, nullptr);
    auto it = viewColumns_.find(viewID);
    return SingleValue(statement, column,
                       it == viewColumns_.end() ? &kNone : Find(it->second, name));
}

std::vector<StoredRow> StoredRowIndex::Named(const Sql& statement, const NameMap& map,
                                             const std::string& name, const char* idColumn,
                                             const char* nameColumn) {
    // The memory path writes a single GetRecordSet log line and returns a copy of every match
    // under the name's key.
    if (MemoryUsable()) {
        if (ctx_.EnhancedLogging)
            appendLog_("\tDATASTORE: GetRecordSet(\"" + statement.Render() +
                       "\") => COMMAND SUCCEEDED" + kCrLf);
        return *Find(map, name);
    }
    std::vector<StoredRow> out;
    // The DataStore path reads every row the statement returns and keeps only those whose
    // nameColumn compares equal to name, with idColumn narrowed to int.
    RecordSet rows = store_().GetRecordSet(statement);
    for (; !rows.AtEnd(); rows.MoveNext()) {
        std::string rowName = rows.Text(nameColumn);
        if (CompareNames(rowName, name) == 0)
            out.push_back({static_cast<int>(rows.Int(idColumn)), rowName});
    }
    return out;
}

std::vector<StoredRow> StoredRowIndex::ProceduresNamed(const Sql& statement,
                                                       const std::string& name) {
    return Named(statement, procedures_, name, "StoredProcedureID", "StoredProcedureName");
}

std::vector<StoredRow> StoredRowIndex::TriggersNamed(const Sql& statement,
                                                     const std::string& name) {
    return Named(statement, triggers_, name, "TriggerID", "TriggerName");
}

std::vector<StoredRow> StoredRowIndex::ViewsNamed(const Sql& statement, const std::string& name) {
    return Named(statement, views_, name, "ViewID", "ViewName");
}

}  // namespace vellumark
