#pragma once
// A PostgreSQL server of the tests' own: made with initdb in a temporary folder on first use (as
// an unprivileged user when the tests run as root), listening on a free loopback port, and
// stopped and removed when the test program ends. Each test takes a fresh, empty database.

#include <string>

#include "core/AppContext.h"

namespace vellumark::testing {

class PostgresServer {
  public:
    // The server of this test program, started when first asked for; null when it cannot be
    // started (the reason in StartFailure()).
    static PostgresServer* Shared();
    static const std::string& StartFailure();

    // A new empty UTF8 database; its libpq connection string ("" with `error` on failure).
    std::string NewDatabase(std::string* error = nullptr);
    // The connection string of the server's maintenance database.
    std::string AdminConnection() const;
    int Port() const { return port_; }

    ~PostgresServer();

  private:
    PostgresServer() = default;
    bool Start(std::string* error);
    void Stop();

    std::string folder_;
    std::string binFolder_;
    std::string runAs_;  // the user the server runs as ("" for this process's)
    int port_ = 0;
    int databases_ = 0;
    bool running_ = false;
};

// Which DataStore a test runs against.
enum class Backend { SQLite, PostgreSQL };
std::string BackendName(Backend backend);

// The backend of this test run: PostgreSQL when VELLUMARK_TEST_DATASTORE is "postgresql" (ctest
// runs the DataStore, extraction, documentation and history programs once more that way), else
// SQLite.
Backend TestBackend();

// Runs one statement written for the backend's own dialect on the context's DataStore (test
// set-up such as a trigger that refuses rows). False with the reason on failure.
bool RunOnDataStore(AppContext& ctx, const std::string& sqliteText, const std::string& postgresText,
                    std::string* error = nullptr);

// Points the context at a new, empty DataStore of the given kind and creates its tables: the file
// in the program folder, or a fresh PostgreSQL database. False with the reason on failure.
bool MakeDataStore(AppContext& ctx, Backend backend, std::string* error);

// Points the context at a new PostgreSQL database without tables (for init); its location.
std::string EmptyServerDatabase(std::string* error);

}  // namespace vellumark::testing
