#pragma once
// Moving a DataStore: every table (the described ones and the x_ additions) copied row by row
// from one DataStore to a new one, SQLite or PostgreSQL either way, keeping every id; the row
// counts of both sides are compared table by table.

#include <functional>
#include <string>

namespace vellumark {

struct CopyReport {
    bool ok = false;
    std::string error;  // why it stopped ("" when ok)
    long long rows = 0;
};

// Copies `from` (an existing DataStore) into `to`, which is made first: a new file, or an empty
// PostgreSQL database. `progress` hears each table's name and row count as it is done.
CopyReport CopyDataStore(const std::string& from, const std::string& to,
                         const std::function<void(const std::string&, long long)>& progress = {});

}  // namespace vellumark
