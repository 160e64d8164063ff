/*
 * Wraps one libpq connection for the DataStore. A statement runs at once through Exec (raw text)
 * or Run (prepared text with values bound from an Sql's pieces). Queue instead sends it in
 * pipeline mode, and Settle reads all the answers together. Every immediate call settles the queue
 * first, so answers never interleave. prepared_ caches prepared-statement names by their text and
 * is cleared whenever the session is reset or closed. LoadColumnKinds records which columns use
 * the yesno and datetime types.
 */
#include "datastore/PgConnection.h"

#include "core/DataStoreLocation.h"
#include "core/Text.h"

namespace vellumark {

namespace {

// Trims trailing breaks and spaces, then turns inner newlines into spaces: "ERROR: x\nDETAIL: y\n"
// becomes "ERROR: x DETAIL: y".
std::string WithoutTrailingBreaks(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    // libpq's messages run over several lines ("ERROR: ...\nDETAIL: ..."); the logs take one.
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

bool Succeeded(const PGresult* r) {
    const ExecStatusType s = PQresultStatus(r);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// Ignores the server's notices (an "already exists, skipping" and the like).
void QuietNotice(void*, const PGresult*) {}

}  // namespace

std::string PgMessage(const PGconn* conn) {
    return WithoutTrailingBreaks(conn ? PQerrorMessage(conn) : "out of memory");
}

std::string PgMessage(const PGresult* result) {
    // Prefers the primary message field, which has no severity prefix or detail, and falls back to
    // the full message when that field is absent.
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    return WithoutTrailingBreaks(primary ? primary : PQresultErrorMessage(result));
}

PgConnection::~PgConnection() {
    Close();
}

bool PgConnection::Connect(const std::string& conninfo, std::string* error) {
    Close();
    // A DataStore of one process must not wait forever on a server that does not answer.
    const char* keys[] = {"dbname", "connect_timeout", "application_name", nullptr};
    const char* values[] = {conninfo.c_str(), "10", "vellumark", nullptr};
    // The final 1 lets conninfo, passed as dbname, be a whole connection string rather than only a
    // database name.
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        if (error)
            *error = "Cannot connect to " + MaskDataStoreLocation(conninfo) + ": " +
                     MaskDataStoreLocation(PgMessage(conn_));
        Close();
        return false;
    }
    PQsetNoticeReceiver(conn_, QuietNotice, nullptr);
    return true;
}

void PgConnection::Close() {
    // Pending pipelined statements are answered, and rerun if they failed, before the session
    // ends.
    if (conn_ && !queued_.empty()) Settle();
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    prepared_.clear();
}

PgResult PgConnection::Exec(const std::string& text, std::string* error) {
    if (!conn_) {
        if (error) *error = "The DataStore is not open.";
        return nullptr;
    }
    // Settle also leaves pipeline mode, which PQexec needs.
    Settle();
    PgResult r(PQexec(conn_, text.c_str()));
    if (!r || !Succeeded(r.get())) {
        if (error) *error = r ? PgMessage(r.get()) : PgMessage(conn_);
        return nullptr;
    }
    return r;
}

bool PgConnection::ExecOk(const std::string& text, std::string* error) {
    return Exec(text, error) != nullptr;
}

namespace {

// The statement's values as libpq takes them: text, or null.
class BoundValues {
  public:
    // Plain string pieces are the statement's own SQL and carry no value. Every other piece
    // becomes the next parameter, in the order the pieces appear.
    explicit BoundValues(const Sql& statement) {
        for (const Sql::Piece& piece : statement.Pieces()) {
            if (std::holds_alternative<std::string>(piece)) continue;
            if (auto* t = std::get_if<SqlText>(&piece)) {
                Add(t->value);
            } else if (auto* n = std::get_if<SqlNumber>(&piece)) {
                Add(std::to_string(n->value));
            } else if (auto* b = std::get_if<SqlBool>(&piece)) {
                Add(b->value ? "1" : "0");
            } else {
                // Any other piece kind is sent as SQL NULL: an empty text flagged as null.
                texts_.emplace_back();
                nulls_.push_back(true);
            }
        }
        // The pointers are taken only once texts_ has stopped growing, because a push_back can
        // move the strings and leave earlier c_str() pointers dangling.
        values_.resize(texts_.size());
        for (std::size_t i = 0; i < texts_.size(); ++i)
            values_[i] = nulls_[i] ? nullptr : texts_[i].c_str();
    }
    int Count() const { return static_cast<int>(values_.size()); }
    const char* const* Values() const { return values_.data(); }

  private:
    void Add(std::string text) {
        texts_.push_back(std::move(text));
        nulls_.push_back(false);
    }
    std::vector<std::string> texts_;
    std::vector<bool> nulls_;
    std::vector<const char*> values_;
};

}  // namespace

// Each distinct text is prepared once per session. A failed prepare is not cached, so the next
// call tries again.
const std::string* PgConnection::Prepared(const std::string& pgText, std::string* error) {
    auto it = prepared_.find(pgText);
    if (it == prepared_.end()) {
        const std::string name = NextName();
        PgResult p(PQprepare(conn_, name.c_str(), pgText.c_str(), 0, nullptr));
        if (!p || !Succeeded(p.get())) {
            if (error) *error = p ? PgMessage(p.get()) : PgMessage(conn_);
            return nullptr;
        }
        it = prepared_.emplace(pgText, name).first;
    }
    return &it->second;
}

PgResult PgConnection::Run(const std::string& pgText, const Sql& statement, std::string* error) {
    if (!conn_) {
        if (error) *error = "The DataStore is not open.";
        return nullptr;
    }
    Settle();
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The server went away (restarted, connection dropped): one new try, statements anew.
        PQreset(conn_);
        // After a reset the server no longer has the prepared statements, so their cached names
        // must go.
        prepared_.clear();
        if (PQstatus(conn_) != CONNECTION_OK) {
            if (error) *error = PgMessage(conn_);
            return nullptr;
        }
    }
    const std::string* name = Prepared(pgText, error);
    if (!name) return nullptr;
    const BoundValues values(statement);
    PgResult r(
        PQexecPrepared(conn_, name->c_str(), values.Count(), values.Values(), nullptr, nullptr, 0));
    if (!r || !Succeeded(r.get())) {
        if (error) *error = r ? PgMessage(r.get()) : PgMessage(conn_);
        return nullptr;
    }
    return r;
}

bool PgConnection::Queue(const std::string& pgText, const Sql& statement) {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return false;
    if (PQpipelineStatus(conn_) == PQ_PIPELINE_OFF && PQenterPipelineMode(conn_) != 1) return false;
    auto it = prepared_.find(pgText);
    if (it == prepared_.end()) {
        const std::string name = NextName();
        if (PQsendPrepare(conn_, name.c_str(), pgText.c_str(), 0, nullptr) != 1) {
            Settle();
            return false;
        }
        it = prepared_.emplace(pgText, name).first;
        // The prepare is queued too, because its answer arrives in the pipeline ahead of the
        // execute's and Settle must read it. The flag lets a failed batch drop its name from the
        // cache.
        queued_.push_back({true, pgText, Sql()});
    }
    const BoundValues values(statement);
    if (PQsendQueryPrepared(conn_, it->second.c_str(), values.Count(), values.Values(), nullptr,
                            nullptr, 0) != 1) {
        Settle();
        return false;
    }
    queued_.push_back({false, pgText, statement});
    if (queued_.size() >= kQueueLimit) Settle();
    return true;
}

void PgConnection::Settle() {
    if (queued_.empty()) {
        if (conn_ && PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) PQexitPipelineMode(conn_);
        return;
    }
    // The queue is moved out first because the rerun below calls Run, and Run calls Settle. With
    // queued_ empty, that inner call only leaves pipeline mode.
    std::vector<Queued> queued;
    queued.swap(queued_);
    // `failed` means the batch must be rerun. `broken` means the answers can no longer be read in
    // step, so reading stops.
    bool failed = PQpipelineSync(conn_) != 1;
    bool broken = failed;
    // Each statement's answer is one result and a null; then the sync's own result.
    for (std::size_t i = 0; !broken && i < queued.size(); ++i) {
        PgResult r(PQgetResult(conn_));
        if (!r) {
            broken = failed = true;
            break;
        }
        // A failed answer does not stop reading: the statements after it still answer up to the
        // sync, as not succeeded, and each answer must be consumed.
        if (!Succeeded(r.get())) failed = true;
        while (PGresult* more = PQgetResult(conn_)) PQclear(more);
    }
    if (!broken) {
        PgResult sync(PQgetResult(conn_));
        if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) broken = failed = true;
    }
    if (PQexitPipelineMode(conn_) != 1) {
        // The answers could not all be read (the connection broke): start afresh.
        PQreset(conn_);
        prepared_.clear();
    }
    if (!failed) return;
    // The server kept none of them: run each again on its own, in order, under new names.
    for (const Queued& q : queued)
        if (q.prepare) prepared_.erase(q.text);
    // Each rerun goes through Run on its own and reports its failure through onQueuedFailure when
    // that is set. Prepares are skipped because Run prepares the text again as needed.
    for (const Queued& q : queued) {
        if (q.prepare) continue;
        std::string error;
        if (!Run(q.text, q.statement, &error) && onQueuedFailure)
            onQueuedFailure(q.statement, error);
    }
}

// Puts the table OID above 16 bits and the column number in the low 16. For example, table 16384,
// column 3 gives (16384 << 16) | 3 = 1073741827.
std::uint64_t PgConnection::ColumnKey(const PGresult* r, int column) {
    return (static_cast<std::uint64_t>(PQftable(r, column)) << 16) |
           static_cast<std::uint64_t>(PQftablecol(r, column) & 0xFFFF);
}

// Columns with no source table, such as expressions, are never taken as yesno or datetime.
bool PgConnection::IsYesNo(const PGresult* r, int column) const {
    return PQftable(r, column) != InvalidOid && yesNo_.count(ColumnKey(r, column)) > 0;
}

bool PgConnection::IsDateTime(const PGresult* r, int column) const {
    return PQftable(r, column) != InvalidOid && dateTime_.count(ColumnKey(r, column)) > 0;
}

// Both sets are rebuilt from the current schema's user columns (attnum > 0). If the query fails,
// both stay empty.
void PgConnection::LoadColumnKinds() {
    yesNo_.clear();
    dateTime_.clear();
    PgResult r = Exec(
        "SELECT a.attrelid, a.attnum, t.typname FROM pg_attribute a JOIN pg_type t ON t.oid = "
        "a.atttypid JOIN pg_class c ON c.oid = a.attrelid WHERE t.typname IN ('yesno', "
        "'datetime') AND c.relnamespace = current_schema()::regnamespace AND a.attnum > 0",
        nullptr);
    if (!r) return;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        // Must build the key exactly as ColumnKey does, or lookups from results would miss.
        const std::uint64_t key =
            (std::stoull(PQgetvalue(r.get(), i, 0)) << 16) |
            (static_cast<std::uint64_t>(std::stoi(PQgetvalue(r.get(), i, 1))) & 0xFFFF);
        (std::string(PQgetvalue(r.get(), i, 2)) == "yesno" ? yesNo_ : dateTime_).insert(key);
    }
}

}  // namespace vellumark
