#pragma once
// An observer of what the extraction sends to SQL Server: each connection it opens and each
// statement it runs on it, in order. The benchmark replays them to measure the server's share.

#include <string>

namespace vellumark {

class ServerStatementTrace {
  public:
    virtual ~ServerStatementTrace() = default;
    virtual void ConnectionOpened(const std::string& connectionString) = 0;
    virtual void StatementSent(const std::string& statement) = 0;
    virtual void ConnectionClosed() = 0;
};

}  // namespace vellumark
