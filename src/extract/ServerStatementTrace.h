#pragma once
// An observer of what the extraction sends to SQL Server: each connection it opens and each
// statement it runs on it, in order. The benchmark replays them to measure the server's share.

#include <cstddef>
#include <string>

namespace vellumark {

class ServerStatementTrace {
  public:
    virtual ~ServerStatementTrace() = default;
    virtual void ConnectionOpened(const std::string& connectionString) = 0;
    virtual void StatementSent(const std::string& statement) = 0;
    virtual void ConnectionClosed() = 0;
    // A request went to the server carrying this many statements (a round trip).
    virtual void RequestSent(std::size_t statements) { (void)statements; }
};

}  // namespace vellumark
