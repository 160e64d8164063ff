#pragma once
// One open connection to the DataStore, shared by every DataStoreClass of a context for the
// length of a job: a SQLite file with its prepared statements kept for reuse, or a PostgreSQL
// database (chosen by the location: a path, or a PostgreSQL connection string).

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "datastore/Sql.h"

namespace vellumark {

class PgConnection;
class RecordSet;

class DataStoreSession : public std::enable_shared_from_this<DataStoreSession> {
  public:
    explicit DataStoreSession(std::string location);
    ~DataStoreSession();
    DataStoreSession(const DataStoreSession&) = delete;
    DataStoreSession& operator=(const DataStoreSession&) = delete;

    // The file's path, or the PostgreSQL connection string.
    const std::string& Path() const { return path_; }
    // What the user is shown of the location (passwords masked).
    std::string Shown() const;
    bool OnServer() const { return onServer_; }

    // Opens the DataStore when not open yet. It must exist and be a DataStore: opening never
    // creates one. On failure `errors` receives the database layer's descriptions.
    bool Open(std::vector<std::string>* errors = nullptr);
    bool IsOpen() const;
    // Open read-only because a newer build wrote the file (see KnownDataStoreSchemaVersion).
    bool OpenedReadOnly() const { return readOnly_; }
    // The schema version a PostgreSQL DataStore records (0 for a file: see
    // DataStoreFileSchemaVersion).
    int SchemaVersion() const { return schemaVersion_; }
    void Close();
    // The SQLite handle (null on PostgreSQL).
    sqlite3* Handle() const { return db_; }
    PgConnection* Server() const { return pg_.get(); }

    // Runs a statement that returns no rows. `changes`: rows it changed; `identity`: for an
    // INSERT into a table with an autonumber key, the new key (0 when none).
    bool Execute(const Sql& statement, std::string* error, std::int64_t* changes = nullptr,
                 std::int64_t* identity = nullptr);
    // Runs a query; `storedOrder` adds the stored order to a query of one table without one.
    // A record set that is not open, with the reason in `error`, on failure.
    RecordSet Query(const Sql& statement, bool storedOrder, std::string* error);

    // A prepared statement for `sqlText`, from the cache when one is free (SQLite). Null on
    // failure, with the description in `error`.
    sqlite3_stmt* Acquire(const std::string& sqlText, std::string* error);
    // Hands a statement back to the cache (reset and cleared).
    void Release(const std::string& sqlText, sqlite3_stmt* statement);

    // Execute, for a writer that needs to know only of a failure: inside a transaction on
    // PostgreSQL the statement is sent without waiting for its answer (many rows, one round
    // trip; see PgConnection::Queue) and true is returned, a failure found later going to the
    // handler below; anywhere else it is Execute.
    bool ExecuteLater(const Sql& statement, std::string* error);
    // What is told of a statement sent by ExecuteLater that failed (set once, kept).
    void OnLaterFailure(std::function<void(const Sql& statement, const std::string& error)> f);
    bool HasLaterFailureHandler() const { return static_cast<bool>(laterFailure_); }

    // One transaction for a whole job step (an extraction pass of one database, say). Nested
    // calls are counted; only the outermost commits. A commit that fails (a full disk, an
    // I/O error) rolls the transaction back, so nothing of it is kept, and says why in `error`.
    // On PostgreSQL every statement commits on its own (other writers go on meanwhile), so
    // these only count.
    bool BeginTransaction();
    bool CommitTransaction(std::string* error = nullptr);
    void RollbackTransaction();

    // Holds the project for this session's extraction: false when another process (on any
    // machine using the same DataStore) holds it. Let go by ReleaseProject or on closing.
    bool TryHoldProject(int projectID, std::string* error);
    void ReleaseProject(int projectID);

    // How long a statement waits for a lock held by another process, unless set otherwise.
    static constexpr int kBusyTimeoutMs = 30000;
    // The wait for another process's lock, for every session from now on: its limit, and
    // what is told (once per session) when the wait has lasted a second.
    static void SetLockWait(int limitMs, std::function<void(const std::string& path)> notice);

  private:
    bool OpenSqlite(std::vector<std::string>* errors);
    bool OpenServer(std::vector<std::string>* errors);

    std::string path_;
    bool onServer_ = false;
    sqlite3* db_ = nullptr;
    std::unique_ptr<PgConnection> pg_;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> cache_;
    std::unordered_map<int, int> heldProjects_;  // project -> lock file descriptor (SQLite)
    int transactionDepth_ = 0;
    std::function<void(const Sql&, const std::string&)> laterFailure_;
    bool readOnly_ = false;
    int schemaVersion_ = 0;
    // The lock wait in progress (see WaitForLock in the source).
    std::chrono::steady_clock::time_point waitStart_;
    bool waitTold_ = false;
    friend int WaitForLock(void* session, int attempt);
};

// The schema version a DataStore file records, read without changing the file; 0 when it
// records none or cannot be read.
int DataStoreFileSchemaVersion(const std::string& path);

// Extracts the location from "Data Source=<path>;" (or returns the text when it has no key).
std::string DataStorePathFromConnectionString(const std::string& connectionString);

// Creates a new, empty DataStore at `location` with every table and the connection versions.
// A file: refuses (false, with a reason) when one is already there; the file is owner-only.
// A PostgreSQL database: it must exist and hold no tables.
bool CreateDataStore(const std::string& location, std::string* error);

// The statements that make the schema, in order (SQLite).
const std::vector<std::string>& DataStoreSchemaStatements();

}  // namespace vellumark
