#include "datastore/PgConnection.h"

#include "core/DataStoreLocation.h"
#include "core/Text.h"

namespace vellumark {

namespace {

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
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    prepared_.clear();
}

PgResult PgConnection::Exec(const std::string& text, std::string* error) {
    if (!conn_) {
        if (error) *error = "The DataStore is not open.";
        return nullptr;
    }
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

PgResult PgConnection::Run(const std::string& pgText, const Sql& statement, std::string* error) {
    if (!conn_) {
        if (error) *error = "The DataStore is not open.";
        return nullptr;
    }
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The server went away (restarted, connection dropped): one new try, statements anew.
        PQreset(conn_);
        prepared_.clear();
        if (PQstatus(conn_) != CONNECTION_OK) {
            if (error) *error = PgMessage(conn_);
            return nullptr;
        }
    }
    auto it = prepared_.find(pgText);
    if (it == prepared_.end()) {
        const std::string name = "v" + std::to_string(prepared_.size() + 1);
        PgResult p(PQprepare(conn_, name.c_str(), pgText.c_str(), 0, nullptr));
        if (!p || !Succeeded(p.get())) {
            if (error) *error = p ? PgMessage(p.get()) : PgMessage(conn_);
            return nullptr;
        }
        it = prepared_.emplace(pgText, name).first;
    }
    std::vector<std::string> texts;
    std::vector<bool> nulls;
    for (const Sql::Piece& piece : statement.Pieces()) {
        if (std::holds_alternative<std::string>(piece)) continue;
        if (auto* t = std::get_if<SqlText>(&piece)) {
            texts.push_back(t->value);
            nulls.push_back(false);
        } else if (auto* n = std::get_if<SqlNumber>(&piece)) {
            texts.push_back(std::to_string(n->value));
            nulls.push_back(false);
        } else if (auto* b = std::get_if<SqlBool>(&piece)) {
            texts.push_back(b->value ? "1" : "0");
            nulls.push_back(false);
        } else {
            texts.emplace_back();
            nulls.push_back(true);
        }
    }
    std::vector<const char*> values(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        values[i] = nulls[i] ? nullptr : texts[i].c_str();
    PgResult r(PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(values.size()),
                              values.data(), nullptr, nullptr, 0));
    if (!r || !Succeeded(r.get())) {
        if (error) *error = r ? PgMessage(r.get()) : PgMessage(conn_);
        return nullptr;
    }
    return r;
}

std::uint64_t PgConnection::ColumnKey(const PGresult* r, int column) {
    return (static_cast<std::uint64_t>(PQftable(r, column)) << 16) |
           static_cast<std::uint64_t>(PQftablecol(r, column) & 0xFFFF);
}

bool PgConnection::IsYesNo(const PGresult* r, int column) const {
    return PQftable(r, column) != InvalidOid && yesNo_.count(ColumnKey(r, column)) > 0;
}

bool PgConnection::IsDateTime(const PGresult* r, int column) const {
    return PQftable(r, column) != InvalidOid && dateTime_.count(ColumnKey(r, column)) > 0;
}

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
        const std::uint64_t key =
            (std::stoull(PQgetvalue(r.get(), i, 0)) << 16) |
            (static_cast<std::uint64_t>(std::stoi(PQgetvalue(r.get(), i, 1))) & 0xFFFF);
        (std::string(PQgetvalue(r.get(), i, 2)) == "yesno" ? yesNo_ : dateTime_).insert(key);
    }
}

}  // namespace vellumark
