/*
 * Implements DataStoreSession, one connection to a DataStore that is either a SQLite file or a
 * PostgreSQL database, chosen at construction from the location. On SQLite, statements are
 * prepared once and kept in a per-text cache through Acquire and Release. Bind binds each
 * statement's value pieces as parameters. A busy handler waits for other processes' locks, with a
 * process-wide limit set by SetLockWait. On PostgreSQL the work goes through PgConnection:
 * transactions are only counted, and Settle is called on commit, rollback and close. Project holds
 * use PostgreSQL advisory locks or one-byte locks in a file beside the DataStore; free helpers
 * read a file's schema version, parse a connection string and create a new DataStore.
 */
#include "datastore/DataStoreSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <thread>

#include "core/DataStoreLocation.h"
#include "core/FileNames.h"
#include "core/JobStop.h"
#include "core/Text.h"
#include "datastore/NameCollation.h"
#include "datastore/PgConnection.h"
#include "datastore/PgDialect.h"
#include "datastore/PgSchema.h"
#include "datastore/RecordSet.h"
#include "datastore/SchemaAdditions.h"
#include "datastore/StoredOrder.h"

namespace vellumark {

namespace {

// String pieces are the SQL text itself and are skipped, so the first value piece goes to
// parameter 1, the second to 2, and so on; a piece that is not text, number or bool is bound as
// null. SQLITE_TRANSIENT makes SQLite copy the text, so the piece need not outlive the call.
bool Bind(sqlite3_stmt* s, const Sql& statement, std::string* error) {
    int index = 0;
    for (const Sql::Piece& p : statement.Pieces()) {
        if (std::holds_alternative<std::string>(p)) continue;
        ++index;
        int rc = SQLITE_OK;
        if (auto* t = std::get_if<SqlText>(&p))
            rc = sqlite3_bind_text(s, index, t->value.data(), static_cast<int>(t->value.size()),
                                   SQLITE_TRANSIENT);
        else if (auto* n = std::get_if<SqlNumber>(&p))
            rc = sqlite3_bind_int64(s, index, n->value);
        else if (auto* b = std::get_if<SqlBool>(&p))
            rc = sqlite3_bind_int(s, index, b->value ? 1 : 0);
        else
            rc = sqlite3_bind_null(s, index);
        if (rc != SQLITE_OK) {
            if (error) *error = sqlite3_errmsg(sqlite3_db_handle(s));
            return false;
        }
    }
    return true;
}

// The advisory lock space of project holds on PostgreSQL (the first of the two keys).
constexpr int kProjectLockSpace = 0x564D;  // "VM"

// Process-wide lock-wait settings shared by every session; the mutex is there because SetLockWait
// and WaitForLock may run on different threads.
struct LockWait {
    std::mutex mutex;
    int limitMs = DataStoreSession::kBusyTimeoutMs;
    std::function<void(const std::string&)> notice;
};

// A function-local static, so it is built on first use whatever the order of static
// initialisation.
LockWait& TheLockWait() {
    static LockWait wait;
    return wait;
}

}  // namespace

// Takes effect at the next busy wait of any session, since WaitForLock reads the settings on each
// call.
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
    // SQLite passes attempt 0 at the start of a new wait, which restarts the clock; waitTold_ is
    // never reset, so the one-second notice is given at most once per session.
    if (attempt == 0) s.waitStart_ = now;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - s.waitStart_).count();
    // The settings are copied under the lock and the notice is called after it is released, so a
    // slow notice never blocks SetLockWait or another session's wait.
    int limitMs;
    std::function<void(const std::string&)> notice;
    {
        LockWait& wait = TheLockWait();
        std::lock_guard<std::mutex> lock(wait.mutex);
        limitMs = wait.limitMs;
        notice = wait.notice;
    }
    // Returning 0 makes SQLite stop retrying, and the statement fails as busy.
    if (waited >= limitMs || JobStopRequested()) return 0;
    if (waited >= 1000 && !s.waitTold_) {
        s.waitTold_ = true;
        if (notice) notice(s.path_);
    }
    // Steps of 5 ms for the first ten attempts catch brief locks quickly, then 50 ms steps keep a
    // long wait cheap; returning 1 asks SQLite to try again.
    std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 10 ? 5 : 50));
    return 1;
}

DataStoreSession::DataStoreSession(std::string location)
    : path_(std::move(location)), onServer_(IsServerDataStore(path_)) {}

DataStoreSession::~DataStoreSession() {
    laterFailure_ = nullptr;  // those who would be told may be gone
    Close();
}

std::string DataStoreSession::Shown() const {
    return onServer_ ? MaskDataStoreLocation(path_) : path_;
}

bool DataStoreSession::IsOpen() const {
    return onServer_ ? pg_ && pg_->IsOpen() : db_ != nullptr;
}

bool DataStoreSession::Open(std::vector<std::string>* errors) {
    if (IsOpen()) return true;
    return onServer_ ? OpenServer(errors) : OpenSqlite(errors);
}

// The connection is stored in pg_ only after the session is prepared, so any failure leaves the
// session closed and the unique_ptr frees the connection.
bool DataStoreSession::OpenServer(std::vector<std::string>* errors) {
    auto connection = std::make_unique<PgConnection>();
    std::string why;
    if (!connection->Connect(path_, &why)) {
        if (errors) errors->push_back(why);
        return false;
    }
    int version = 0;
    if (!PrepareServerSession(*connection, &why, &version)) {
        if (errors) errors->push_back(why);
        return false;
    }
    schemaVersion_ = version;
    // A version above the one this build knows makes the session read-only.
    readOnly_ = version > KnownDataStoreSchemaVersion();
    pg_ = std::move(connection);
    // The handler forwards to laterFailure_ at the time of the failure, so OnLaterFailure may be
    // set after opening; the destructor clears laterFailure_ before Close settles the connection.
    pg_->onQueuedFailure = [this](const Sql& statement, const std::string& error) {
        if (laterFailure_) laterFailure_(statement, error);
    };
    return true;
}

bool DataStoreSession::OpenSqlite(std::vector<std::string>* errors) {
    // Every failure path records its reason and closes any half-open handle, leaving db_ null so
    // IsOpen stays false.
    auto fail = [&](const std::string& why) {
        if (errors) errors->push_back(why);
        if (db_) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
        return false;
    };
    // Checked first so a missing file gets its own message; without SQLITE_OPEN_CREATE the open
    // never creates one.
    if (!FileExists(path_)) return fail("Could not find file '" + path_ + "'.");
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and its message is then more
        // specific than the code's description.
        std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return fail("Cannot open '" + path_ + "': " + why);
    }
    sqlite3_extended_result_codes(db_, 1);
    // The handler gets this session as its context; Close closes the handle before the session
    // goes.
    sqlite3_busy_handler(db_, WaitForLock, this);
    std::string collationFailure;
    if (!RegisterNameCollation(db_, &collationFailure))
        return fail("Cannot open '" + path_ + "': " + collationFailure);
    // Reading the schema proves the file is a database, and a DataStore.
    sqlite3_stmt* probe = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master WHERE name = 't_Projects'", -1,
                            &probe, nullptr);
    bool isDataStore = false;
    // count(*) yields one row; a value of 1 means a table named t_Projects exists.
    if (rc == SQLITE_OK && sqlite3_step(probe) == SQLITE_ROW)
        isDataStore = sqlite3_column_int(probe, 0) == 1;
    // The message is taken before finalizing, which can change the handle's error state.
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
        // The read-only reopen registers the busy handler and the collation again, because both
        // belong to the handle.
        rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                             nullptr);
        if (rc != SQLITE_OK) return fail("Cannot open '" + path_ + "': " + sqlite3_errstr(rc));
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_handler(db_, WaitForLock, this);
        if (!RegisterNameCollation(db_, &collationFailure))
            return fail("Cannot open '" + path_ + "': " + collationFailure);
    }
    // Journal settings and schema additions change the file, so they run only on a writable
    // handle; sqlite3_db_readonly also catches a file the process cannot write. WAL lets readers
    // go on while one writer works.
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
    // Cached statements are finalized before their handle is closed.
    for (auto& [text, list] : cache_)
        for (sqlite3_stmt* s : list) sqlite3_finalize(s);
    cache_.clear();
    if (db_) {
        // An open outer transaction is rolled back, so closing without committing keeps none of
        // it.
        if (transactionDepth_ > 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    if (pg_) {
        pg_->Settle();
        pg_.reset();
    }
    // Closing a lock file's descriptor ends its project hold; server holds go with the PostgreSQL
    // session when the connection is dropped.
    for (auto& [project, fd] : heldProjects_)
        if (fd >= 0) ::close(fd);
    heldProjects_.clear();
    transactionDepth_ = 0;
}

sqlite3_stmt* DataStoreSession::Acquire(const std::string& sqlText, std::string* error) {
    if (!db_) {
        if (error) *error = "The DataStore is not open.";
        return nullptr;
    }
    // A cached statement is taken off its list, so two open record sets of the same text never
    // share one statement; a miss prepares a new one.
    auto it = cache_.find(sqlText);
    if (it != cache_.end() && !it->second.empty()) {
        sqlite3_stmt* s = it->second.back();
        it->second.pop_back();
        return s;
    }
    sqlite3_stmt* s = nullptr;
    const char* tail = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused.
    int rc = sqlite3_prepare_v3(db_, sqlText.c_str(), static_cast<int>(sqlText.size()),
                                SQLITE_PREPARE_PERSISTENT, &s, &tail);
    if (rc != SQLITE_OK) {
        if (error) *error = sqlite3_errmsg(db_);
        sqlite3_finalize(s);
        return nullptr;
    }
    // SQLite returns a null statement without an error for text that is only whitespace or
    // comments.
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
    // Reset and cleared so the next Acquire gets it with no bound values. Up to four statements
    // per text are kept and any more are finalized: a fifth record set of one query open at once
    // is not cached.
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

bool DataStoreSession::Execute(const Sql& statement, std::string* error, std::int64_t* changes,
                               std::int64_t* identity) {
    if (changes) *changes = 0;
    if (identity) *identity = 0;
    if (onServer_) {
        // The template becomes PostgreSQL text; when an identity is wanted and the insert target
        // has an identity column, RETURNING brings the new key back in the same round trip.
        std::string text = PgStatementText(statement.Template(), false);
        std::string key;
        if (identity) {
            key = PgIdentityColumn(InsertTarget(text));
            if (!key.empty()) text += " RETURNING " + key;
        }
        PgResult r = pg_ ? pg_->Run(text, statement, error) : nullptr;
        if (!r) {
            if (!pg_ && error) *error = "The DataStore is not open.";
            return false;
        }
        const char* affected = PQcmdTuples(r.get());
        // PQcmdTuples gives the affected count as text, empty for commands without one, which
        // counts as 0.
        const std::int64_t n = affected && *affected ? std::stoll(affected) : 0;
        if (changes) *changes = n;
        if (identity && !key.empty() && n > 0 && PQntuples(r.get()) > 0 &&
            !PQgetisnull(r.get(), 0, 0))
            *identity = std::stoll(PQgetvalue(r.get(), 0, 0));
        return true;
    }
    const std::string text = statement.Template();
    sqlite3_stmt* s = Acquire(text, error);
    if (!s) return false;
    bool ok = Bind(s, statement, error);
    if (ok) {
        int rc;
        // Any rows the statement returns are stepped through and ignored.
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            if (error) {
                *error = sqlite3_errmsg(db_);
                // SQLite waited kBusyTimeoutMs for another process's write lock: say whose file.
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED || (rc & 0xFF) == SQLITE_BUSY)
                    *error += " (the DataStore " + path_ +
                              " is in use by another process; try again when it is free)";
            }
            ok = false;
        }
    }
    Release(text, s);
    if (ok) {
        // The change count and the last row id belong to the handle, so they can be read after the
        // statement has gone back to the cache.
        const int n = sqlite3_changes(db_);
        if (changes) *changes = n;
        if (identity && n > 0) *identity = sqlite3_last_insert_rowid(db_);
    }
    return ok;
}

bool DataStoreSession::ExecuteLater(const Sql& statement, std::string* error) {
    // Queued only inside a counted transaction on PostgreSQL and when Queue accepts it; otherwise,
    // and on SQLite, the statement runs at once and its failure is returned directly.
    if (onServer_ && pg_ && transactionDepth_ > 0 &&
        pg_->Queue(PgStatementText(statement.Template(), false), statement))
        return true;
    return Execute(statement, error);
}

void DataStoreSession::OnLaterFailure(
    std::function<void(const Sql& statement, const std::string& error)> f) {
    laterFailure_ = std::move(f);
}

RecordSet DataStoreSession::Query(const Sql& statement, bool storedOrder, std::string* error) {
    if (onServer_) {
        const std::string text = PgStatementText(statement.Template(), storedOrder);
        PgResult r = pg_ ? pg_->Run(text, statement, error) : nullptr;
        if (!r) {
            if (!pg_ && error) *error = "The DataStore is not open.";
            return RecordSet();
        }
        // The record set holds a shared pointer to this session, which is null when the session is
        // not owned by a shared_ptr, and takes ownership of the released result.
        return RecordSet(weak_from_this().lock(), r.release(), pg_.get());
    }
    // The stored order rewrites the text, so the same query with and without it is cached under
    // different keys.
    const std::string text =
        storedOrder ? InStoredOrder(statement.Template()) : statement.Template();
    sqlite3_stmt* s = Acquire(text, error);
    if (!s) return RecordSet();
    if (!Bind(s, statement, error)) {
        Release(text, s);
        return RecordSet();
    }
    RecordSet rows(weak_from_this().lock(), text, s);
    // On a failed first step the record set is closed and an empty one is returned.
    if (!rows.Start(error)) {
        rows.Close();
        return RecordSet();
    }
    return rows;
}

bool DataStoreSession::BeginTransaction() {
    if (!IsOpen()) return false;
    // Only the outermost call starts a transaction: depth 0 to 1 begins, and a second call raises
    // it to 2 and returns at once. Nothing is sent on PostgreSQL. BEGIN IMMEDIATE takes the write
    // lock up front, so a busy wait happens here, not at the first write; on failure the depth
    // goes back to 0.
    if (transactionDepth_++ > 0) return true;
    if (onServer_) return true;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        transactionDepth_ = 0;
        return false;
    }
    return true;
}

bool DataStoreSession::CommitTransaction(std::string* error) {
    if (!IsOpen() || transactionDepth_ == 0) {
        if (error) *error = "no transaction is open";
        return false;
    }
    // Inner commits only decrement: at depth 2 the first commit leaves 1 and returns true, and the
    // second reaches 0 and commits.
    if (--transactionDepth_ > 0) return true;
    if (onServer_) {
        if (pg_) pg_->Settle();
        return true;
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    if (error) *error = sqlite3_errmsg(db_);
    // SQLite may leave the transaction open after a failed COMMIT: none of it is kept.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

void DataStoreSession::RollbackTransaction() {
    if (!IsOpen() || transactionDepth_ == 0) return;
    // The depth drops to 0 at once, so a rollback inside nested calls ends the whole transaction,
    // and later inner commits report that no transaction is open.
    transactionDepth_ = 0;
    if (onServer_) {
        pg_->Settle();  // each statement is kept on PostgreSQL, as if sent on its own
        return;
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool DataStoreSession::TryHoldProject(int projectID, std::string* error) {
    // A hold this session already has is reported again as true, without a second lock.
    if (heldProjects_.count(projectID)) return true;
    if (onServer_) {
        if (!pg_) {
            if (error) *error = "The DataStore is not open.";
            return false;
        }
        std::string why;
        PgResult r = pg_->Exec("SELECT pg_try_advisory_lock(" + std::to_string(kProjectLockSpace) +
                                   ", " + std::to_string(projectID) + ")",
                               &why);
        if (!r) {
            if (error) *error = why;
            return false;
        }
        // pg_try_advisory_lock does not wait; anything but "t" means another session holds the
        // lock, and false is returned with no error set.
        if (std::string(PQgetvalue(r.get(), 0, 0)) != "t") return false;
        // -1 marks a server hold, which ReleaseProject ends with pg_advisory_unlock rather than by
        // closing a descriptor.
        heldProjects_[projectID] = -1;
        return true;
    }
    // One byte per project in a lock file beside the DataStore; the lock belongs to this open
    // file (not the whole process) and goes when the process ends, however it ends.
    const std::string lockPath = path_ + "-extract.lock";
    // The umask makes a newly created lock file owner-only, and the previous mask is restored
    // right after.
    const mode_t old = umask(077);
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    umask(old);
    if (fd < 0) {
        if (error) *error = "Cannot open " + lockPath;
        return false;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // The project id is the byte offset, so each project locks its own byte and different projects
    // never block each other.
    lock.l_start = projectID;
    lock.l_len = 1;
    // F_OFD_SETLK fails at once instead of waiting when another open file holds the byte; the
    // descriptor is closed, since it holds nothing.
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return false;
    }
    heldProjects_[projectID] = fd;
    return true;
}

void DataStoreSession::ReleaseProject(int projectID) {
    auto it = heldProjects_.find(projectID);
    // An id that is not held is ignored; without a PostgreSQL connection a server hold is only
    // forgotten.
    if (it == heldProjects_.end()) return;
    if (it->second >= 0) {
        ::close(it->second);
    } else if (pg_) {
        pg_->ExecOk("SELECT pg_advisory_unlock(" + std::to_string(kProjectLockSpace) + ", " +
                    std::to_string(projectID) + ")");
    }
    heldProjects_.erase(it);
}

int DataStoreFileSchemaVersion(const std::string& path) {
    sqlite3* db = nullptr;
    int version = 0;
    // 0 is also returned when the open fails; the handle is closed either way, since SQLite may
    // allocate one even on a failed open.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        version = DataStoreSchemaVersion(db);
    sqlite3_close_v2(db);
    return version;
}

std::string DataStorePathFromConnectionString(const std::string& cs) {
    if (IsServerDataStore(cs)) return Trim(cs);
    // For "Data Source = /x/a.db; Mode=1" the key matches case-insensitively after trimming and
    // "/x/a.db" is returned; a PostgreSQL string is returned whole.
    for (const std::string& part : Split(cs, ';')) {
        auto eq = part.find('=');
        if (eq == std::string::npos) continue;
        if (EqualsIgnoreCase(Trim(part.substr(0, eq)), "Data Source"))
            return Trim(part.substr(eq + 1));
    }
    return Trim(cs);
}

bool CreateDataStore(const std::string& path, std::string* error) {
    if (IsServerDataStore(path)) return CreateServerDataStore(path, error);
    if (FileExists(path) || FolderExists(path)) {
        if (error) *error = "A DataStore already exists at " + path + ".";
        return false;
    }
    // The umask covers the file's creation, and chmod sets 0600 once more afterwards.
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
    // All schema statements run in one transaction: the first failure stops the loop and they are
    // all rolled back.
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
    // The additions run only after the base schema has committed.
    if (failure.empty()) ApplySchemaAdditions(db, &failure);
    sqlite3_close_v2(db);
    if (!failure.empty()) {
        // On any failure the new file is removed, so a half-made DataStore is not left at the
        // path.
        std::remove(path.c_str());
        if (error) *error = "Cannot create the DataStore tables: " + failure;
        return false;
    }
    return true;
}

}  // namespace vellumark
