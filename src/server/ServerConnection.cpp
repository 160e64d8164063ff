#include "server/ServerConnection.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstdint>

#include "server/OdbcConnectionString.h"
#include "server/OdbcDiagnostics.h"
#include "server/OdbcStatementReader.h"
#include "server/OdbcText.h"
#include "core/PasswordMask.h"

namespace vellumark {

class ServerConnectionImpl {
public:
    ~ServerConnectionImpl() { Close(); }

    void Close() {
        if (dbc != SQL_NULL_HDBC) {
            if (open) SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            dbc = SQL_NULL_HDBC;
        }
        if (env != SQL_NULL_HENV) {
            SQLFreeHandle(SQL_HANDLE_ENV, env);
            env = SQL_NULL_HENV;
        }
        open = false;
        lost = false;
    }

    // Notes a time-out or a lost connection among the driver's messages.
    void Classify(const OdbcDiagnostic& d) {
        if (d.sqlState.rfind("08", 0) == 0) {
            fault = ServerConnection::Fault::ConnectionLost;
            lost = true;
        } else if ((d.sqlState == "HYT00" || d.sqlState == "HYT01") &&
                   fault == ServerConnection::Fault::None) {
            fault = ServerConnection::Fault::TimedOut;
        }
    }

    std::string Describe(const OdbcDiagnostic& d) const { return MaskSecret(d.message, password); }

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool open = false;
    bool lost = false;  // open, but the connection is gone
    ServerConnection::Fault fault = ServerConnection::Fault::None;
    ServerConnection::Options options;
    std::string password;  // of the open string, to keep it out of error texts
    std::vector<std::string> errors;
};

namespace {

SQLPOINTER Seconds(int seconds) {
    return reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(seconds));
}

template <typename Text>
void Wipe(Text& text) {
    std::fill(text.begin(), text.end(), typename Text::value_type{});
}

}  // namespace

ServerConnection::ServerConnection() : impl_(std::make_shared<ServerConnectionImpl>()) {}
ServerConnection::~ServerConnection() = default;

bool ServerConnection::Open(const std::string& connectionString, const Options& options) {
    ServerConnectionImpl& c = *impl_;
    c.Close();
    c.errors.clear();
    c.options = options;

    OdbcConnectionString odbc =
        ToOdbcConnectionString(connectionString, CurrentOdbcDriverSetting());
    c.password = odbc.password;
    if (!odbc.problem.empty()) {
        c.errors.push_back(odbc.problem);
        return false;
    }

    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &c.env))) {
        c.env = SQL_NULL_HENV;
        c.errors.push_back("The ODBC driver manager could not be started.");
        return false;
    }
    SQLSetEnvAttr(c.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, c.env, &c.dbc))) {
        c.dbc = SQL_NULL_HDBC;
        for (const OdbcDiagnostic& d : ReadOdbcDiagnostics(SQL_HANDLE_ENV, c.env))
            c.errors.push_back(c.Describe(d));
        if (c.errors.empty()) c.errors.push_back("The ODBC driver manager refused a connection.");
        c.Close();
        return false;
    }

    const int loginTimeout = options.connectTimeoutSeconds > 0 ? options.connectTimeoutSeconds
                                                               : kDefaultConnectTimeoutSeconds;
    SQLSetConnectAttr(c.dbc, SQL_ATTR_LOGIN_TIMEOUT, Seconds(loginTimeout), 0);
    SQLSetConnectAttr(c.dbc, SQL_ATTR_CONNECTION_TIMEOUT, Seconds(loginTimeout), 0);

    SqlWideString wide = Utf8ToSqlWide(odbc.text);
    SQLSMALLINT outLength = 0;
    SQLRETURN rc =
        SQLDriverConnectW(c.dbc, nullptr, wide.data(), static_cast<SQLSMALLINT>(wide.size()),
                          nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
    Wipe(wide);
    Wipe(odbc.text);

    if (rc != SQL_SUCCESS)
        for (const OdbcDiagnostic& d : ReadOdbcDiagnostics(SQL_HANDLE_DBC, c.dbc))
            c.errors.push_back(c.Describe(d));
    c.open = SQL_SUCCEEDED(rc);
    if (!c.open) {
        if (c.errors.empty()) c.errors.push_back("The connection could not be opened.");
        c.Close();
    }
    return c.open;
}

bool ServerConnection::IsOpen() const {
    return impl_->open && !impl_->lost;
}

void ServerConnection::Close() {
    impl_->Close();
}

ServerRecordSet ServerConnection::Execute(const std::string& sql) {
    ServerConnectionImpl& c = *impl_;
    c.errors.clear();
    c.fault = Fault::None;
    if (!c.open) {
        c.errors.push_back("Operation is not allowed when the object is closed.");
        return ServerRecordSet();
    }
    if (c.lost) {
        c.fault = Fault::ConnectionLost;
        c.errors.push_back("The connection to the server was lost.");
        return ServerRecordSet();
    }
    const int timeout = c.options.commandTimeoutSeconds > 0 ? c.options.commandTimeoutSeconds
                                                            : kDefaultCommandTimeoutSeconds;
    OdbcStatementResult result = RunOdbcStatement(c.dbc, sql, timeout);
    for (const OdbcDiagnostic& d : result.executeMessages) {
        c.errors.push_back(c.Describe(d));
        c.Classify(d);
    }
    for (const OdbcDiagnostic& d : result.readErrors) {
        c.errors.push_back(c.Describe(d));
        result.rows->errors.push_back(c.Describe(d));
        c.Classify(d);
    }
    return ServerRecordSet(std::move(result.rows));
}

const std::vector<std::string>& ServerConnection::Errors() const {
    return impl_->errors;
}

ServerConnection::Fault ServerConnection::LastFault() const {
    return impl_->fault;
}

}  // namespace vellumark
