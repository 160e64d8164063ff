#pragma once
// Catalogue statements sent ahead of the stage that will run them, many in one request, so that
// a database's extraction costs few round trips to the server. Each answer waits, under its
// statement text, until the stage runs that statement; the stage itself (its log lines, rows,
// progress steps, error records) runs exactly as it does without read-ahead. A statement that
// was not sent ahead, or whose answer the request could not tell exactly (a time-out, an error
// that ended the request), runs on its own when the stage gets to it.
//
// Statements are only ever sent earlier than the stage runs them, never later, and each answer
// is the one the statement gives alone. What an earlier send could change is a lost
// connection: it is the answer of the statement it happened in. Until the stage gets to that
// statement, the statements it runs are still answered (on a second connection when they were
// not sent ahead); from that statement on the connection is lost for the stage, as it would
// have been.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/ServerConnection.h"

namespace vellumark {

class ServerStatementTrace;

struct BatchLimits {
    int statements = 0;     // per request; 1 or less: every statement on its own
    std::size_t bytes = 0;  // of a request's text; 0: no bound
    bool On() const { return statements > 1; }
};

// The limits a batching setting asks for (AppContext::ExtractionBatching, from VELLUMARK_BATCH):
// "off" (or 0, 1) sends every statement on its own, a number N sends up to N statements per
// request; "" or "on", the defaults below.
BatchLimits BatchLimitsFor(const std::string& setting);
inline constexpr int kDefaultBatchStatements = 200;
inline constexpr std::size_t kDefaultBatchBytes = 64 * 1024;

class StatementPipeline {
  public:
    // `reopen` opens a second connection like the first (for the statements still due after a
    // loss while reading ahead); false when it could not.
    StatementPipeline(ServerConnection& server, BatchLimits limits,
                      std::function<bool(ServerConnection&)> reopen);
    ~StatementPipeline();
    StatementPipeline(const StatementPipeline&) = delete;
    StatementPipeline& operator=(const StatementPipeline&) = delete;

    bool On() const { return limits_.On(); }
    // How many objects a stage reads ahead for at a time.
    std::size_t ObjectsAhead() const {
        return On() ? static_cast<std::size_t>(limits_.statements) : 0;
    }

    // Sends these statements now, in requests within the limits; nothing when off.
    void Ahead(const std::vector<std::string>& statements);
    // The answer waiting for this statement, if any, without taking it.
    const ServerConnection::Answer* Peek(const std::string& statement) const;
    // The statement's answer: the one waiting for it, else the server's now.
    ServerConnection::Answer Ask(const std::string& statement);
    // Lets every waiting answer go.
    void Forget();

    void SetTrace(ServerStatementTrace* trace) { trace_ = trace; }

  private:
    void Keep(const std::string& statement, ServerConnection::Answer answer);
    ServerConnection::Answer Direct(ServerConnection& connection, const std::string& statement);

    ServerConnection& server_;
    BatchLimits limits_;
    std::function<bool(ServerConnection&)> reopen_;
    ServerStatementTrace* trace_ = nullptr;
    std::unordered_map<std::string, std::deque<ServerConnection::Answer>> waiting_;

    // A connection lost while reading ahead: the statement it happened in and its answer.
    bool lostAhead_ = false;
    bool lostReached_ = false;  // the stage got to that statement
    std::string lostStatement_;
    ServerConnection::Answer lostAnswer_;
    std::unique_ptr<ServerConnection> second_;
    bool secondTried_ = false;
};

}  // namespace vellumark
