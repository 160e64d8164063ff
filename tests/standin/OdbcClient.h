#pragma once
// A thin raw-ODBC client (unixODBC + FreeTDS) for the stand-in's tests that collects result
// sets and diagnostics.

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <vector>

namespace standin_test {

// The catalogue of these tests (catalog_test.json).
std::string TestCatalog();

// The FreeTDS driver, by path when the usual one exists, else by its registered name.
std::string DriverName();
std::string ConnectionString(int port, const std::string& user, const std::string& password,
                             const std::string& database, const std::string& tdsVersion = "7.4");

struct Diag {
    std::string state;
    int native = 0;
    std::string text;
};

struct ResultSetData {
    std::vector<std::string> columns;
    std::vector<SQLSMALLINT> types;
    std::vector<std::vector<std::optional<std::string>>> rows;
};

struct ExecResult {
    SQLRETURN rc = SQL_SUCCESS;
    std::vector<ResultSetData> sets;
    std::vector<Diag> diags;
    bool Ok() const {
        return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA;
    }
    bool HasNative(int n) const;
    std::string DiagText() const;
};

class OdbcConnection {
  public:
    OdbcConnection();
    ~OdbcConnection();
    // Returns false and fills Diags() when the connection is refused.
    bool Connect(const std::string& connectionString, int loginTimeoutSeconds = 5);
    ExecResult Exec(const std::string& sql, int queryTimeoutSeconds = 0);
    const std::vector<Diag>& Diags() const { return diags_; }

  private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    std::vector<Diag> diags_;
};

}  // namespace standin_test
