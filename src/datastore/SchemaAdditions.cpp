#include "datastore/SchemaAdditions.h"

namespace vellumark {

const std::vector<SchemaAddition>& DataStoreSchemaAdditions() {
    static const std::vector<SchemaAddition> additions = {
        {1,
         {"CREATE TABLE x_SchemaVersion (Version INTEGER NOT NULL)",
          "INSERT INTO x_SchemaVersion (Version) VALUES (0)"}},
        // How each parse's extraction ended. A parse without a row (made before this table, or
        // by a run that was killed) has not finished. The row goes with its parse.
        {2,
         {"CREATE TABLE IF NOT EXISTS x_ParseOutcomes (ParseID INTEGER PRIMARY KEY NOT NULL, "
          "Outcome TEXT NOT NULL CHECK (Outcome IN ('complete', 'errors', 'interrupted')), "
          "ErrorCount INTEGER NOT NULL DEFAULT 0)",
          "CREATE TRIGGER IF NOT EXISTS x_ParseOutcomes_Delete AFTER DELETE ON t_Parses BEGIN "
          "DELETE FROM x_ParseOutcomes WHERE ParseID = old.ParseID; END"}},
        // How each saved connection asks for encryption; a connection without a row takes the
        // defaults. The row goes with its connection.
        {3,
         {"CREATE TABLE IF NOT EXISTS x_ConnectionSettings (ConnectionID INTEGER PRIMARY KEY, "
          "Encrypt TEXT NOT NULL DEFAULT 'request', "
          "TrustServerCertificate INTEGER NOT NULL DEFAULT 0)",
          "CREATE TRIGGER IF NOT EXISTS x_ConnectionSettings_Forget AFTER DELETE ON t_Connections "
          "BEGIN "
          "DELETE FROM x_ConnectionSettings WHERE ConnectionID = OLD.ConnectionID; END"}},
        // Project options beyond the t_Projects columns, one row per project and option.
        {4,
         {"CREATE TABLE IF NOT EXISTS x_ProjectOptions (fk_ProjectID INTEGER NOT NULL, OptionName "
          "TEXT NOT NULL, "
          "OptionValue LONGTEXT, PRIMARY KEY (fk_ProjectID, OptionName))"}},
        // Each index key's place in its key and direction, beside t_TableIndexColumns (which
        // keeps the key columns without their direction). The rows go with their index.
        {5,
         {"CREATE TABLE IF NOT EXISTS x_IndexKeyOrder (fk_IndexID INTEGER NOT NULL, KeyOrdinal "
          "INTEGER NOT NULL, fk_ColumnID INTEGER NOT NULL, IsDescending INTEGER NOT NULL DEFAULT "
          "0, PRIMARY KEY (fk_IndexID, KeyOrdinal))",
          "CREATE TRIGGER IF NOT EXISTS x_IndexKeyOrder_Delete AFTER DELETE ON t_TableIndexes "
          "BEGIN DELETE FROM x_IndexKeyOrder WHERE fk_IndexID = old.IndexID; END"}},
    };
    return additions;
}

int KnownDataStoreSchemaVersion() {
    return DataStoreSchemaAdditions().back().version;
}

int DataStoreSchemaVersion(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(db, "SELECT max(Version) FROM x_SchemaVersion", -1, &s, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        version = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return version;
}

bool ApplySchemaAdditions(sqlite3* db, std::string* error) {
    auto exec = [&](const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
        if (error) *error = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        return false;
    };
    if (DataStoreSchemaVersion(db) >= DataStoreSchemaAdditions().back().version) return true;
    for (const SchemaAddition& addition : DataStoreSchemaAdditions()) {
        // IMMEDIATE: a second process opening the same old file waits, then sees the addition.
        if (!exec("BEGIN IMMEDIATE")) return false;
        if (DataStoreSchemaVersion(db) >= addition.version) {
            exec("COMMIT");
            continue;
        }
        bool ok = true;
        for (const std::string& statement : addition.statements)
            if (!(ok = exec(statement))) break;
        if (ok)
            ok = exec("UPDATE x_SchemaVersion SET Version = " + std::to_string(addition.version));
        if (!ok || !exec("COMMIT")) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    return true;
}

}  // namespace vellumark
