/*
 * Wraps raw ODBC calls for the tests. The helpers build a FreeTDS connection string to a port on
 * the loopback address. OdbcConnection owns one environment handle and one connection handle: the
 * constructor allocates them and the destructor frees them. Exec runs a batch on a statement
 * handle of its own, walks every result with SQLMoreResults, describes the columns, and fetches
 * each cell as text in chunks. CollectDiags gathers the diagnostic records into the ExecResult.
 * Connect must succeed before Exec can reach the server; Connect keeps its diagnostics on the
 * object, while each Exec call returns its own.
 */
#include "OdbcClient.h"

#include <unistd.h>

namespace standin_test {

std::string TestCatalog() {
    // STANDIN_TEST_DIR is a preprocessor macro, so it must be defined when this file is compiled.
    return std::string(STANDIN_TEST_DIR) + "/catalog_test.json";
}

std::string DriverName() {
    const char* path = "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so";
    // A readable library file at that path is used directly, so no registered driver entry is
    // needed; otherwise the name is left for the driver manager to resolve.
    if (::access(path, R_OK) == 0) return path;
    return "FreeTDS";
}

std::string ConnectionString(int port, const std::string& user, const std::string& password,
                             const std::string& database, const std::string& tdsVersion) {
    std::string s = "Driver=" + DriverName() + ";Server=127.0.0.1;Port=" + std::to_string(port) +
                    ";UID=" + user + ";PWD=" + password + ";TDS_Version=" + tdsVersion + ";";
    // An empty database name leaves the attribute out, which leaves the choice of database to the
    // server.
    if (!database.empty()) s += "Database=" + database + ";";
    return s;
}

bool ExecResult::HasNative(int n) const {
    // Scans every record gathered during the call, including messages that came with later result
    // sets.
    for (const auto& d : diags)
        if (d.native == n) return true;
    return false;
}

std::string ExecResult::DiagText() const {
    std::string s;
    for (const auto& d : diags)
        s += "[" + d.state + "] (" + std::to_string(d.native) + ") " + d.text + "\n";
    return s;
}

static void CollectDiags(SQLSMALLINT type, SQLHANDLE h, std::vector<Diag>& out) {
    // Record numbers start at 1, and the loop stops at the first call that returns neither success
    // code, which is normally SQL_NO_DATA after the last record.
    for (SQLSMALLINT i = 1;; ++i) {
        // state holds the five-character SQLSTATE plus its terminator. The driver cuts any message
        // longer than the 2048-byte text buffer.
        SQLCHAR state[6] = {0}, text[2048] = {0};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        SQLRETURN r = SQLGetDiagRec(type, h, i, state, &native, text, sizeof text, &len);
        if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) break;
        std::string t(reinterpret_cast<char*>(text));
        // Drop the driver's "[FreeTDS][SQL Server]" prefix.
        std::size_t cut = t.rfind(']');
        // rfind takes the last ']', so "[FreeTDS][SQL Server]Login failed" becomes "Login failed".
        // A message with its own ']' is also cut at that bracket.
        if (cut != std::string::npos) t = t.substr(cut + 1);
        out.push_back({reinterpret_cast<char*>(state), static_cast<int>(native), t});
    }
}

OdbcConnection::OdbcConnection() {
    // The ODBC 3 version must be set on the environment before a connection handle can be
    // allocated from it, so these three calls must stay in this order.
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
}

OdbcConnection::~OdbcConnection() {
    // SQLDisconnect runs only after a Connect that succeeded. The handles are then freed in
    // reverse order of allocation, connection first.
    if (connected_) SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

bool OdbcConnection::Connect(const std::string& cs, int loginTimeoutSeconds) {
    // Cleared so that Diags() shows only the latest attempt.
    diags_.clear();
    // The login timeout must be set before SQLDriverConnect, because it governs that call.
    SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(loginTimeoutSeconds)), 0);
    SQLCHAR out[1024];
    SQLSMALLINT outLen = 0;
    // SQL_DRIVER_NOPROMPT means a missing attribute fails the call instead of opening a dialog.
    // The completed string written to out is not used afterwards.
    SQLRETURN r =
        SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(cs.c_str())),
                         SQL_NTS, out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
    // Records are gathered on success as well, because SQL_SUCCESS_WITH_INFO still carries
    // messages.
    CollectDiags(SQL_HANDLE_DBC, dbc_, diags_);
    // The destructor reads this flag to decide whether to call SQLDisconnect.
    connected_ = (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO);
    return connected_;
}

ExecResult OdbcConnection::Exec(const std::string& sql, int queryTimeoutSeconds) {
    ExecResult res;
    SQLHSTMT st = SQL_NULL_HSTMT;
    // A new statement handle for each call, freed at the end, so no cursor or pending result
    // carries over into the next Exec.
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
    // Zero or a negative value leaves the attribute unset.
    if (queryTimeoutSeconds > 0)
        SQLSetStmtAttr(st, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(queryTimeoutSeconds)), 0);
    // res.rc starts as the execute result. A failed fetch, or SQL_ERROR from SQLMoreResults, can
    // overwrite it later.
    res.rc = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    // The first result's records are read now, before SQLMoreResults moves past them.
    CollectDiags(SQL_HANDLE_STMT, st, res.diags);
    SQLRETURN r = res.rc;
    // When SQLExecDirect returns SQL_NO_DATA or an error, the loop never runs and no sets are
    // read. The loop also ends once SQLMoreResults returns SQL_NO_DATA or SQL_ERROR.
    while (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) {
        SQLSMALLINT ncols = 0;
        SQLNumResultCols(st, &ncols);
        // A result with no columns, such as a row count, adds nothing, so sets holds only results
        // that return rows.
        if (ncols > 0) {
            ResultSetData set;
            for (SQLSMALLINT c = 1; c <= ncols; ++c) {
                SQLCHAR name[256];
                SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
                SQLULEN size = 0;
                // Names are cut at 255 bytes. Size, digits and nullability are read but discarded.
                SQLDescribeCol(st, c, name, sizeof name, &nameLen, &type, &size, &digits,
                               &nullable);
                // columns and types stay parallel by index.
                set.columns.emplace_back(reinterpret_cast<char*>(name));
                set.types.push_back(type);
            }
            SQLRETURN f;
            while ((f = SQLFetch(st)) == SQL_SUCCESS || f == SQL_SUCCESS_WITH_INFO) {
                std::vector<std::optional<std::string>> row;
                for (SQLSMALLINT c = 1; c <= ncols; ++c) {
                    std::string value;
                    bool isNull = false;
                    // With SQL_C_CHAR, each call returns at most 4095 characters plus a
                    // terminator, and it returns SQL_SUCCESS_WITH_INFO while more data remains. A
                    // 5000-character value therefore arrives as 4095 characters and then 905.
                    for (;;) {
                        char buf[4096];
                        SQLLEN ind = 0;
                        // Columns are read in ascending order within each row.
                        SQLRETURN g = SQLGetData(st, c, SQL_C_CHAR, buf, sizeof buf, &ind);
                        // SQL_NO_DATA means the whole value has already been read.
                        if (g == SQL_NO_DATA) break;
                        // On an error, the records are added and the text read so far becomes the
                        // cell: an empty string, not NULL, if nothing was read.
                        if (g != SQL_SUCCESS && g != SQL_SUCCESS_WITH_INFO) {
                            CollectDiags(SQL_HANDLE_STMT, st, res.diags);
                            break;
                        }
                        // The null indicator shows up on the first call, before anything has been
                        // appended.
                        if (ind == SQL_NULL_DATA) {
                            isNull = true;
                            break;
                        }
                        // The append stops at the chunk's first zero byte.
                        value += buf;
                        // SQL_SUCCESS marks the last chunk; SQL_SUCCESS_WITH_INFO means the value
                        // was truncated and the loop must call again.
                        if (g == SQL_SUCCESS) break;
                    }
                    // SQL NULL becomes nullopt, while an empty value stays a present empty string.
                    row.push_back(isNull ? std::nullopt : std::optional<std::string>(value));
                }
                set.rows.push_back(std::move(row));
            }
            // Any other return code means the fetch failed. The rows fetched so far are kept, and
            // rc takes the failure code.
            if (f != SQL_NO_DATA) {
                CollectDiags(SQL_HANDLE_STMT, st, res.diags);
                res.rc = f;
            }
            // The set is kept even when its fetch stopped early.
            res.sets.push_back(std::move(set));
        }
        // Moves to the next result. Its messages belong to that result, so they are gathered here.
        r = SQLMoreResults(st);
        if (r == SQL_SUCCESS_WITH_INFO || r == SQL_ERROR)
            CollectDiags(SQL_HANDLE_STMT, st, res.diags);
        // A failure in a later result marks the whole call failed, even though earlier sets were
        // read. SQL_ERROR also ends the loop.
        if (r == SQL_ERROR) res.rc = SQL_ERROR;
    }
    // Reached on every path, so the statement handle is always freed.
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return res;
}

}  // namespace standin_test
