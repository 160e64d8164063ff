#pragma once
// One connection to a PostgreSQL DataStore through libpq: statements prepared once per text and
// run with their values bound (sent as text, typed by the server from where they stand), results
// handed back whole.

#include <libpq-fe.h>

#include <cstdint>
#include <functional>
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
    // Sends `pgText` with the values of `statement` without waiting for its answer (libpq's
    // pipeline): a writer of many rows pays one round trip per few hundred of them instead of
    // one each. The answers are read by Settle, which every other call here makes first. False
    // (nothing sent) when the connection is not usable: the caller runs the statement with Run.
    bool Queue(const std::string& pgText, const Sql& statement);
    // Reads the answers to what Queue sent. The statements between two settlings are one
    // transaction on the server; when one of them failed, none was kept, so each is run again
    // on its own, and one that fails again goes to `onQueuedFailure` with the server's message.
    void Settle();
    bool HasQueued() const { return !queued_.empty(); }
    std::function<void(const Sql& statement, const std::string& error)> onQueuedFailure;
    // How many statements wait for their answers at most.
    static constexpr std::size_t kQueueLimit = 256;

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
    // The name a text is prepared under, preparing it (and waiting) when it is new.
    const std::string* Prepared(const std::string& pgText, std::string* error);
    std::string NextName() { return "v" + std::to_string(++statementsNamed_); }

    // A statement sent by Queue (or the preparing of its text, whose answer also comes back).
    struct Queued {
        bool prepare = false;
        std::string text;
        Sql statement;
    };

    PGconn* conn_ = nullptr;
    std::unordered_map<std::string, std::string> prepared_;  // text -> statement name
    std::uint64_t statementsNamed_ = 0;
    std::vector<Queued> queued_;
    std::set<std::uint64_t> yesNo_;
    std::set<std::uint64_t> dateTime_;
};

// libpq's message without the trailing line break.
std::string PgMessage(const PGconn* conn);
std::string PgMessage(const PGresult* result);

}  // namespace vellumark
