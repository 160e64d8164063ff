#pragma once
// One open connection to the DataStore file, shared by every DataStoreClass of a context for
// the length of a job, with its prepared statements kept for reuse.

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellumark {

class DataStoreSession : public std::enable_shared_from_this<DataStoreSession> {
  public:
    explicit DataStoreSession(std::string path);
    ~DataStoreSession();
    DataStoreSession(const DataStoreSession&) = delete;
    DataStoreSession& operator=(const DataStoreSession&) = delete;

    const std::string& Path() const { return path_; }

    // Opens the file when not open yet. The file must exist and be a DataStore: opening never
    // creates one. On failure `errors` receives the database layer's descriptions.
    bool Open(std::vector<std::string>* errors = nullptr);
    bool IsOpen() const { return db_ != nullptr; }
    // Open read-only because a newer build wrote the file (see KnownDataStoreSchemaVersion).
    bool OpenedReadOnly() const { return readOnly_; }
    void Close();
    sqlite3* Handle() const { return db_; }

    // A prepared statement for `sqlText`, from the cache when one is free. Null on failure,
    // with the description in `error`.
    sqlite3_stmt* Acquire(const std::string& sqlText, std::string* error);
    // Hands a statement back to the cache (reset and cleared).
    void Release(const std::string& sqlText, sqlite3_stmt* statement);

    // One transaction for a whole job step (an extraction pass of one database, say). Nested
    // calls are counted; only the outermost commits. A commit that fails (a full disk, an
    // I/O error) rolls the transaction back, so nothing of it is kept, and says why in `error`.
    bool BeginTransaction();
    bool CommitTransaction(std::string* error = nullptr);
    void RollbackTransaction();

    // How long a statement waits for a lock held by another process, unless set otherwise.
    static constexpr int kBusyTimeoutMs = 30000;
    // The wait for another process's lock, for every session from now on: its limit, and
    // what is told (once per session) when the wait has lasted a second.
    static void SetLockWait(int limitMs, std::function<void(const std::string& path)> notice);

  private:
    std::string path_;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> cache_;
    int transactionDepth_ = 0;
    bool readOnly_ = false;
    // The lock wait in progress (see WaitForLock in the source).
    std::chrono::steady_clock::time_point waitStart_;
    bool waitTold_ = false;
    friend int WaitForLock(void* session, int attempt);
};

// The schema version a DataStore file records, read without changing the file; 0 when it
// records none or cannot be read.
int DataStoreFileSchemaVersion(const std::string& path);

// Extracts the file path from "Data Source=<path>;" (or returns the text when it has no key).
std::string DataStorePathFromConnectionString(const std::string& connectionString);

// Creates a new, empty DataStore at `path` with every table and the connection versions.
// Refuses (false, with a reason) when a file is already there. The file is owner-only.
bool CreateDataStore(const std::string& path, std::string* error);

// The statements that make the schema, in order.
const std::vector<std::string>& DataStoreSchemaStatements();

}  // namespace vellumark
