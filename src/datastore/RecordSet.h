#pragma once
// The rows of a DataStore query: read forward only, one at a time, each field by its column name
// (without regard to letter case). A record set that is not open counts as one without rows.

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"

namespace vellumark {

class DataStoreSession;
class PgConnection;

class RecordSet {
  public:
    RecordSet() = default;  // not open
    RecordSet(std::shared_ptr<DataStoreSession> session, std::string sqlText,
              sqlite3_stmt* statement);
    // The rows of a PostgreSQL query, read whole; the record set owns `result`. `server` tells
    // the Yes/No and Date/Time columns.
    RecordSet(std::shared_ptr<DataStoreSession> session, PGresult* result,
              const PgConnection* server);
    ~RecordSet();
    RecordSet(RecordSet&& other) noexcept;
    RecordSet& operator=(RecordSet&& other) noexcept;
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    bool IsOpen() const { return statement_ != nullptr || result_ != nullptr; }
    // True when there is no current row (also when not open).
    bool AtEnd() const { return !IsOpen() || !hasRow_; }
    void MoveNext();
    // Lets the rows go; the record set is not open afterwards.
    void Close();

    bool FieldExists(std::string_view name) const;
    // The named field of the current row; Null when the name is unknown or there is no row.
    Value Field(std::string_view name) const;
    std::string Text(std::string_view name) const { return Field(name).AsText(); }
    std::int64_t Int(std::string_view name) const { return Field(name).AsInt(); }
    bool Bool(std::string_view name) const { return Field(name).AsBool(); }
    bool IsNull(std::string_view name) const { return Field(name).IsNull(); }

    std::vector<std::string> ColumnNames() const;
    // The current row's value of a column as stored (by position; no Yes/No or date reading):
    // what a copy of the table writes.
    Value StoredValue(int column) const;
    // The step's failure after the first row, if any ("" when none).
    const std::string& Error() const { return error_; }

    // Used by the DataStore layer: the first step, run when the query starts.
    bool Start(std::string* error);

  private:
    int ColumnIndex(std::string_view name) const;
    Value ColumnValue(int index) const;

    std::shared_ptr<DataStoreSession> session_;
    std::string sqlText_;
    sqlite3_stmt* statement_ = nullptr;
    PGresult* result_ = nullptr;
    int row_ = 0;
    std::vector<int> kinds_;  // PostgreSQL: how each column reads (see ColumnValue)
    bool hasRow_ = false;
    std::vector<std::string> lowerNames_;
    std::vector<bool> yesNo_;
    std::vector<bool> dateTime_;
    std::string error_;
};

}  // namespace vellumark
