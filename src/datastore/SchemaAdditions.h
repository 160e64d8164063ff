#pragma once
// Tables kept beside the described DataStore tables (their names start with x_): a parse's
// outcome, connection settings, extra project options. A file made by an older build lacks
// some of them; they are added when the file is opened for writing, and the one row of
// x_SchemaVersion says which additions a file has.

#include <sqlite3.h>

#include <string>
#include <vector>

namespace vellumark {

struct SchemaAddition {
    int version;                          // x_SchemaVersion.Version once it is applied
    std::vector<std::string> statements;  // run in order, in one transaction
    std::vector<std::string> postgres;    // the same on a PostgreSQL DataStore
};

// Every addition, in ascending version order. Append new ones at the end with the next number.
const std::vector<SchemaAddition>& DataStoreSchemaAdditions();

// The version a DataStore file records (0 when it has no x_SchemaVersion table).
int DataStoreSchemaVersion(sqlite3* db);
// The newest version this build knows. A file recording a higher one was written by a newer
// build: it is opened read-only, since this build would not keep what it added.
int KnownDataStoreSchemaVersion();

// Applies the additions the file lacks, each in a transaction of its own. False, with the
// database layer's description in `error`, when one fails (the file keeps what it had).
bool ApplySchemaAdditions(sqlite3* db, std::string* error);

}  // namespace vellumark
