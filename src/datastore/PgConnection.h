#pragma once
// One connection to a PostgreSQL DataStore through libpq: statements prepared once per text and
// run with their values bound (sent as text, typed by the server from where they stand), results
// handed back whole.

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "datastore/Sql.h"

namespace vellumark {

struct PgResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

class PgConnection {
  public:
    PgConnection() = default;
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Connects with `conninfo` (a URI or key=value string; the password from libpq's own
    // sources). False with libpq's description, passwords masked, on failure.
    bool Connect(const std::string& conninfo, std::string* error);
    bool IsOpen() const { return conn_ != nullptr; }
    void Close();
    PGconn* Raw() const { return conn_; }

    // Runs `pgText` with the values of `statement`, prepared and kept for the next call. Null with
    // the server's message in `error` when it fails.
    PgResult Run(const std::string& pgText, const Sql& statement, std::string* error);
    // Runs a text without values (no preparing): set-up statements, BEGIN, COMMIT.
    PgResult Exec(const std::string& text, std::string* error);
    bool ExecOk(const std::string& text, std::string* error = nullptr);

    // Whether a result column (by its table and column) is a Yes/No or a Date/Time column.
    bool IsYesNo(const PGresult* r, int column) const;
    bool IsDateTime(const PGresult* r, int column) const;
    // Learns which table columns are Yes/No and Date/Time (after the schema changed).
    void LoadColumnKinds();

  private:
    static std::uint64_t ColumnKey(const PGresult* r, int column);

    PGconn* conn_ = nullptr;
    std::unordered_map<std::string, std::string> prepared_;  // text -> statement name
    std::set<std::uint64_t> yesNo_;
    std::set<std::uint64_t> dateTime_;
};

// libpq's message without the trailing line break.
std::string PgMessage(const PGconn* conn);
std::string PgMessage(const PGresult* result);

}  // namespace vellumark
