#include "datastore/DataStoreSession.h"

#include <sys/stat.h>

#include <mutex>
#include <thread>

#include "core/FileNames.h"
#include "core/JobStop.h"
#include "core/Text.h"
#include "datastore/NameCollation.h"
#include "datastore/SchemaAdditions.h"

namespace vellumark {

namespace {

struct LockWait {
    std::mutex mutex;
    int limitMs = DataStoreSession::kBusyTimeoutMs;
    std::function<void(const std::string&)> notice;
};

LockWait& TheLockWait() {
    static LockWait wait;
    return wait;
}

}  // namespace

void DataStoreSession::SetLockWait(int limitMs, std::function<void(const std::string&)> notice) {
    LockWait& wait = TheLockWait();
    std::lock_guard<std::mutex> lock(wait.mutex);
    wait.limitMs = limitMs;
    wait.notice = std::move(notice);
}

// SQLite's busy handler: another process holds the lock. Waits in short steps up to the limit,
// tells once when the wait has lasted a second, and gives up at once when the job is asked to
// stop (the statement then fails as "database is locked").
int WaitForLock(void* session, int attempt) {
    auto& s = *static_cast<DataStoreSession*>(session);
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0) s.waitStart_ = now;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - s.waitStart_).count();
    int limitMs;
    std::function<void(const std::string&)> notice;
    {
        LockWait& wait = TheLockWait();
        std::lock_guard<std::mutex> lock(wait.mutex);
        limitMs = wait.limitMs;
        notice = wait.notice;
    }
    if (waited >= limitMs || JobStopRequested()) return 0;
    if (waited >= 1000 && !s.waitTold_) {
        s.waitTold_ = true;
        if (notice) notice(s.path_);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 10 ? 5 : 50));
    return 1;
}

DataStoreSession::DataStoreSession(std::string path) : path_(std::move(path)) {}

DataStoreSession::~DataStoreSession() {
    Close();
}

bool DataStoreSession::Open(std::vector<std::string>* errors) {
    if (db_) return true;
    auto fail = [&](const std::string& why) {
        if (errors) errors->push_back(why);
        if (db_) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
        return false;
    };
    if (!FileExists(path_)) return fail("Could not find file '" + path_ + "'.");
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return fail("Cannot open '" + path_ + "': " + why);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_handler(db_, WaitForLock, this);
    std::string collationFailure;
    if (!RegisterNameCollation(db_, &collationFailure))
        return fail("Cannot open '" + path_ + "': " + collationFailure);
    // Reading the schema proves the file is a database, and a DataStore.
    sqlite3_stmt* probe = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master WHERE name = 't_Projects'", -1,
                            &probe, nullptr);
    bool isDataStore = false;
    if (rc == SQLITE_OK && sqlite3_step(probe) == SQLITE_ROW)
        isDataStore = sqlite3_column_int(probe, 0) == 1;
    std::string why = sqlite3_errmsg(db_);
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK) return fail("Cannot open '" + path_ + "': " + why);
    if (!isDataStore)
        return fail("'" + path_ + "' is not a DataStore: it has no t_Projects table.");
    readOnly_ = DataStoreSchemaVersion(db_) > KnownDataStoreSchemaVersion();
    if (readOnly_) {
        // A newer build's file: read, never written, so nothing it added is lost or broken.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                             nullptr);
        if (rc != SQLITE_OK) return fail("Cannot open '" + path_ + "': " + sqlite3_errstr(rc));
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_handler(db_, WaitForLock, this);
        if (!RegisterNameCollation(db_, &collationFailure))
            return fail("Cannot open '" + path_ + "': " + collationFailure);
    }
    if (!readOnly_ && !sqlite3_db_readonly(db_, "main")) {
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        std::string additionFailure;
        if (!ApplySchemaAdditions(db_, &additionFailure))
            return fail("Cannot bring '" + path_ + "' up to date: " + additionFailure);
    }
    return true;
}

void DataStoreSession::Close() {
    for (auto& [text, list] : cache_)
        for (sqlite3_stmt* s : list) sqlite3_finalize(s);
    cache_.clear();
    if (db_) {
        if (transactionDepth_ > 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    transactionDepth_ = 0;
}

sqlite3_stmt* DataStoreSession::Acquire(const std::string& sqlText, std::string* error) {
    if (!db_) {
        if (error) *error = "The DataStore is not open.";
        return nullptr;
    }
    auto it = cache_.find(sqlText);
    if (it != cache_.end() && !it->second.empty()) {
        sqlite3_stmt* s = it->second.back();
        it->second.pop_back();
        return s;
    }
    sqlite3_stmt* s = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db_, sqlText.c_str(), static_cast<int>(sqlText.size()),
                                SQLITE_PREPARE_PERSISTENT, &s, &tail);
    if (rc != SQLITE_OK) {
        if (error) *error = sqlite3_errmsg(db_);
        sqlite3_finalize(s);
        return nullptr;
    }
    if (!s) {
        if (error) *error = "The statement is empty.";
        return nullptr;
    }
    if (tail && !Trim(tail).empty()) {
        // One statement per call, as the DataStore always ran them.
        if (error) *error = "Characters found after end of SQL statement.";
        sqlite3_finalize(s);
        return nullptr;
    }
    return s;
}

void DataStoreSession::Release(const std::string& sqlText, sqlite3_stmt* statement) {
    if (!statement) return;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (!db_) {
        sqlite3_finalize(statement);
        return;
    }
    auto& list = cache_[sqlText];
    if (list.size() < 4)
        list.push_back(statement);
    else
        sqlite3_finalize(statement);
}

bool DataStoreSession::BeginTransaction() {
    if (!db_) return false;
    if (transactionDepth_++ > 0) return true;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        transactionDepth_ = 0;
        return false;
    }
    return true;
}

bool DataStoreSession::CommitTransaction(std::string* error) {
    if (!db_ || transactionDepth_ == 0) {
        if (error) *error = "no transaction is open";
        return false;
    }
    if (--transactionDepth_ > 0) return true;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    if (error) *error = sqlite3_errmsg(db_);
    // SQLite may leave the transaction open after a failed COMMIT: none of it is kept.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

void DataStoreSession::RollbackTransaction() {
    if (!db_ || transactionDepth_ == 0) return;
    transactionDepth_ = 0;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

int DataStoreFileSchemaVersion(const std::string& path) {
    sqlite3* db = nullptr;
    int version = 0;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        version = DataStoreSchemaVersion(db);
    sqlite3_close_v2(db);
    return version;
}

std::string DataStorePathFromConnectionString(const std::string& cs) {
    for (const std::string& part : Split(cs, ';')) {
        auto eq = part.find('=');
        if (eq == std::string::npos) continue;
        if (EqualsIgnoreCase(Trim(part.substr(0, eq)), "Data Source"))
            return Trim(part.substr(eq + 1));
    }
    return Trim(cs);
}

bool CreateDataStore(const std::string& path, std::string* error) {
    if (FileExists(path) || FolderExists(path)) {
        if (error) *error = "A DataStore already exists at " + path + ".";
        return false;
    }
    mode_t old = umask(077);
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    umask(old);
    if (rc != SQLITE_OK) {
        if (error)
            *error = std::string("Cannot create ") + path + ": " +
                     (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return false;
    }
    ::chmod(path.c_str(), 0600);
    std::string failure;
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const std::string& statement : DataStoreSchemaStatements()) {
        char* message = nullptr;
        if (sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            failure = message ? message : "unknown error";
            sqlite3_free(message);
            break;
        }
    }
    sqlite3_exec(db, failure.empty() ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    if (failure.empty()) ApplySchemaAdditions(db, &failure);
    sqlite3_close_v2(db);
    if (!failure.empty()) {
        std::remove(path.c_str());
        if (error) *error = "Cannot create the DataStore tables: " + failure;
        return false;
    }
    return true;
}

}  // namespace vellumark
