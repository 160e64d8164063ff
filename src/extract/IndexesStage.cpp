// The indexes of one stored table, with their key columns in key order.
#include <string_view>

#include "core/Text.h"
#include "datastore/IndexKeyOrder.h"
#include "datastore/Sql.h"
#include "extract/ExtractionStages.h"
#include "extract/ServerStatements.h"

namespace vellumark {

namespace {
// Removes leading and trailing blanks (spaces only).
std::string TrimBlanks(const std::string& text) {
    std::size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    std::size_t e = text.find_last_not_of(' ');
    return text.substr(b, e - b + 1);
}

// sp_helpindex marks a descending key with "(-)" after its name ("OrderDate(-)"); the column
// is the name without the mark.
struct KeyName {
    std::string column;
    bool descending = false;
};

KeyName ReadKeyName(const std::string& piece) {
    KeyName key{TrimBlanks(piece)};
    static constexpr std::string_view kDescending = "(-)";
    std::string& name = key.column;
    if (name.size() > kDescending.size() &&
        name.compare(name.size() - kDescending.size(), kDescending.size(), kDescending) == 0) {
        name = TrimBlanks(name.substr(0, name.size() - kDescending.size()));
        key.descending = true;
    }
    return key;
}
}  // namespace

void ExtractTableIndexes(ExtractionSession& s, const StoredTable& table) {
    s.Log(2, "Extracting indexes from database '" + s.DB + "' table '" + table.TableName + "'");
    ServerRows indexes =
        s.Run(ServerStatements::Indexes(s.DB, table.TableOwner, table.TableName), 2);
    for (std::size_t i = 0; i < indexes.Count(); ++i) {
        const std::string keys = indexes.Text(i, "index_keys");
        const int indexID = s.Store().ExecuteSQLReturnIdentity(
            Sql("INSERT INTO t_TableIndexes (fk_TableID, IndexName, IndexDescription) VALUES (") +
            Num(table.TableID) + ", " + Str(indexes.Text(i, "index_name")) + ", " +
            Str(indexes.Text(i, "index_description")) + ")");
        if (keys.empty()) continue;
        int ordinal = 0;
        for (const std::string& piece : Split(keys, ',')) {
            const KeyName key = ReadKeyName(piece);
            auto column = table.Columns.find(key.column);
            const int columnID = column == table.Columns.end() ? 0 : column->second;
            s.Store().ExecuteSQL(
                Sql("INSERT INTO t_TableIndexColumns (fk_IndexID, fk_ColumnID) VALUES (") +
                Num(indexID) + ", " + Num(columnID) + ")");
            // The direction goes beside the described row, without a line in the job log.
            if (indexID != 0)
                StoreIndexKeyOrder(s.ctx, s.Store(), indexID, ++ordinal, columnID, key.descending);
        }
    }
}

}  // namespace vellumark
