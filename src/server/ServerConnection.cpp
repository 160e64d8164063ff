/*
 * ServerConnection is a handle whose state lives in a shared ServerConnectionImpl: the ODBC
 * environment and connection handles, the open and lost flags, the error texts and fault of the
 * last operation, and the password used to mask those texts. Open builds the ODBC string, connects
 * with SQLDriverConnectW, and on failure classifies the driver's messages, possibly probing the
 * server's encryption to replace them with one line. Execute, Ask and AskAll run statements
 * through RunOdbcStatement and RunOdbcBatch and turn each driver message into a masked text and a
 * Fault. Each operation clears the previous one's errors and fault first.
 */
#include "server/ServerConnection.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstdint>

#include "core/PasswordMask.h"
#include "core/Text.h"
#include "server/ConnectionFailure.h"
#include "server/EncryptionDiagnosis.h"
#include "server/FreeTdsSections.h"
#include "server/OdbcConnectionString.h"
#include "server/OdbcDiagnostics.h"
#include "server/OdbcStatementReader.h"
#include "server/OdbcText.h"

namespace vellumark {

namespace {

// Raises `fault` to what one of the driver's messages says, the worst kept: a lost connection
// over a time-out over an error. Informational messages (class 01) are no fault.
void ClassifyFault(const OdbcDiagnostic& d, ServerConnection::Fault& fault, int& errorNumber) {
    using Fault = ServerConnection::Fault;
    // Class 08 wins over any earlier fault.
    if (d.sqlState.rfind("08", 0) == 0) {
        fault = Fault::ConnectionLost;
    } else if (d.sqlState == "HYT00" || d.sqlState == "HYT01") {
        // A time-out replaces Error but never ConnectionLost.
        if (fault == Fault::None || fault == Fault::Error) fault = Fault::TimedOut;
    } else if (d.sqlState.rfind("01", 0) != 0 && d.sqlState.rfind("00", 0) != 0) {
        // errorNumber comes only from the first error, and only while no other fault was seen. For
        // 42S02 then 08S01, the fault ends as ConnectionLost but keeps the 42S02 native number.
        if (fault == Fault::None) {
            fault = Fault::Error;
            errorNumber = static_cast<int>(d.nativeError);
        }
    }
}

}  // namespace

// Holds everything a ServerConnection knows. Errors and fault describe only the most recent
// operation.
class ServerConnectionImpl {
  public:
    ~ServerConnectionImpl() { Close(); }

    // The null checks make repeated calls harmless. The connection handle is freed before the
    // environment it was allocated from.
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

    // Notes a time-out, a lost connection or an error among the driver's messages.
    void Classify(const OdbcDiagnostic& d) {
        ClassifyFault(d, fault, errorNumber);
        // lost is only ever set here and in AskAll; Close alone clears it.
        if (fault == ServerConnection::Fault::ConnectionLost) lost = true;
    }

    std::string Describe(const OdbcDiagnostic& d) const { return MaskSecret(d.message, password); }

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool open = false;
    bool lost = false;  // open, but the connection is gone
    ServerConnection::Fault fault = ServerConnection::Fault::None;
    int errorNumber = 0;
    ServerConnection::Options options;
    std::string password;  // of the open string, to keep it out of error texts
    std::vector<std::string> errors;
    ConnectionFailure openFailure = ConnectionFailure::None;
    std::string openFailureText;  // the driver's message that tells the failure best
};

namespace {

// ODBC integer attributes travel by value inside the pointer argument.
SQLPOINTER Seconds(int seconds) {
    return reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(seconds));
}

// Overwrites the characters in place, so the connection text with its password is zeroed before
// the buffers are released.
template <typename Text>
void Wipe(Text& text) {
    std::fill(text.begin(), text.end(), typename Text::value_type{});
}

}  // namespace

ServerConnection::ServerConnection() : impl_(std::make_shared<ServerConnectionImpl>()) {}
ServerConnection::~ServerConnection() = default;

bool ServerConnection::Open(const std::string& connectionString, const Options& options) {
    ServerConnectionImpl& c = *impl_;
    // Close also clears lost, so a fresh Open starts from a clean state.
    c.Close();
    c.errors.clear();
    c.openFailure = ConnectionFailure::None;
    c.openFailureText.clear();
    c.options = options;

    OdbcDriverSetting setting = ChooseOdbcDriverSetting(options.odbc);
    if (setting.freeTds) setting.freeTdsCaFile = FindFreeTdsCaFile(options.odbc.CaFile);
    OdbcConnectionString odbc =
        ToOdbcConnectionString(connectionString, setting, options.encryption);
    c.password = odbc.password;
    // The FreeTDS section is published only when the string was built without a problem; a failure
    // to publish becomes that problem.
    if (odbc.problem.empty() && !odbc.freeTdsSectionName.empty())
        PublishFreeTdsSection(odbc.freeTdsSectionName, odbc.freeTdsSectionBody, &odbc.problem);
    if (!odbc.problem.empty()) {
        c.errors.push_back(odbc.problem);
        return false;
    }

    // The handle is reset to null so Close will not free a handle that was never allocated.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &c.env))) {
        c.env = SQL_NULL_HENV;
        c.errors.push_back("The ODBC driver manager could not be started.");
        return false;
    }
    // The ODBC version must be set on the environment before a connection handle can be allocated
    // from it.
    SQLSetEnvAttr(c.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, c.env, &c.dbc))) {
        c.dbc = SQL_NULL_HDBC;
        for (const OdbcDiagnostic& d : ReadOdbcDiagnostics(SQL_HANDLE_ENV, c.env))
            c.errors.push_back(c.Describe(d));
        if (c.errors.empty()) c.errors.push_back("The ODBC driver manager refused a connection.");
        c.Close();
        return false;
    }

    // A value of 0 or below takes the default, e.g. 0 gives 15 seconds.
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

    bool refusedLogin = false;  // a refused login or a time-out: not a matter of encryption
    std::vector<OpenDiagnostic> openDiagnostics;
    // Messages are read on SQL_SUCCESS_WITH_INFO as well, so a successful Open can still leave
    // informational texts in Errors().
    if (rc != SQL_SUCCESS)
        for (const OdbcDiagnostic& d : ReadOdbcDiagnostics(SQL_HANDLE_DBC, c.dbc)) {
            c.errors.push_back(c.Describe(d));
            openDiagnostics.push_back({d.sqlState, static_cast<long>(d.nativeError)});
            // A refused login or an unanswered connection says nothing about encryption, so the
            // probe below is skipped for these.
            refusedLogin = refusedLogin || d.sqlState == "28000" || d.sqlState == "42000" ||
                           d.sqlState.rfind("HYT", 0) == 0;  // or it did not answer in time
        }
    c.open = SQL_SUCCEEDED(rc);
    if (!c.open) {
        const OpenFailureFinding found = ClassifyOpenFailure(openDiagnostics);
        c.openFailure = found.failure;
        // openDiagnostics and errors are filled in step, so the index returned for the diagnostics
        // also picks the matching error text.
        if (found.telling >= 0)
            c.openFailureText = c.errors[static_cast<std::size_t>(found.telling)];
    }
    if (c.open) c.openFailure = ConnectionFailure::None;
    if (!c.open) {
        if (c.errors.empty()) c.errors.push_back("The connection could not be opened.");
        if (c.openFailure == ConnectionFailure::None) c.openFailure = ConnectionFailure::Other;
        // Handles are released before the probe, which opens its own connection to the host and
        // port.
        c.Close();
        // Only a setting that can be refused is worth asking the server about: "request"
        // without a certificate check takes whatever the server offers.
        const bool explainable =
            odbc.encryption.mode != EncryptionMode::Request || odbc.certificateChecked;
        if (!refusedLogin && !odbc.asTyped && explainable) {
            // The probe waits at most 5 seconds, e.g. a login time-out of 15 gives 5 and one of 3
            // gives 3.
            const int probeSeconds = std::min(loginTimeout, 5);
            const std::string line = ExplainEncryptionFailure(
                odbc.encryption, ProbeServerEncryption(odbc.host, odbc.port, probeSeconds),
                odbc.certificateChecked);
            if (!line.empty()) {
                // The server answered the probe: the setting, not the server, is the matter.
                c.errors = {line};
                c.openFailure = ConnectionFailure::Other;
                c.openFailureText = line;
            }
        }
    }
    return c.open;
}

// Only the steps before SQLDriverConnectW leave errors without setting openFailure.
ConnectionFailure ServerConnection::OpenFailure() const {
    // A failure before the driver was asked (the connection string, the driver manager).
    if (!impl_->open && impl_->openFailure == ConnectionFailure::None && !impl_->errors.empty())
        return ConnectionFailure::Other;
    return impl_->openFailure;
}

std::string ServerConnection::OpenFailureMessage() const {
    if (impl_->open) return "";
    // With a single error, openFailureText and the front error are the same text, so the choice
    // matters only when there are several.
    if (!impl_->openFailureText.empty() && impl_->errors.size() > 1) return impl_->openFailureText;
    return impl_->errors.empty() ? "" : impl_->errors.front();
}

bool ServerConnection::IsOpen() const {
    // A lost connection counts as closed while its handles are still held until Close.
    return impl_->open && !impl_->lost;
}

void ServerConnection::Close() {
    impl_->Close();
}

ServerRecordSet ServerConnection::Execute(const std::string& sql) {
    ServerConnectionImpl& c = *impl_;
    c.errors.clear();
    c.fault = Fault::None;
    c.errorNumber = 0;
    if (!c.open) {
        c.fault = Fault::Error;
        c.errors.push_back("Operation is not allowed when the object is closed.");
        return ServerRecordSet();
    }
    if (c.lost) {
        c.fault = Fault::ConnectionLost;
        c.errors.push_back("The connection to the server was lost.");
        return ServerRecordSet();
    }
    // A value of 0 or below gives 30 seconds.
    const int timeout = c.options.commandTimeoutSeconds > 0 ? c.options.commandTimeoutSeconds
                                                            : kDefaultCommandTimeoutSeconds;
    OdbcStatementResult result = RunOdbcStatement(c.dbc, sql, timeout);
    for (const OdbcDiagnostic& d : result.executeMessages) {
        c.errors.push_back(c.Describe(d));
        c.Classify(d);
    }
    // Read errors are listed both on the connection and on the record set, which may outlive this
    // call.
    for (const OdbcDiagnostic& d : result.readErrors) {
        c.errors.push_back(c.Describe(d));
        result.rows->errors.push_back(c.Describe(d));
        c.Classify(d);
    }
    return ServerRecordSet(std::move(result.rows));
}

ServerConnection::Answer ServerConnection::Ask(const std::string& sql) {
    Answer answer;
    answer.rows = Execute(sql);
    // The texts are copied because the next operation clears impl_->errors.
    answer.errors = impl_->errors;
    answer.fault = impl_->fault;
    answer.errorNumber = impl_->errorNumber;
    return answer;
}

ServerConnection::Answers ServerConnection::AskAll(const std::vector<std::string>& statements) {
    ServerConnectionImpl& c = *impl_;
    c.errors.clear();
    c.fault = Fault::None;
    c.errorNumber = 0;
    Answers out;
    out.answers.resize(statements.size());
    std::vector<std::optional<Answer>>& answers = out.answers;
    // Each Ask fills its answer with the closed or lost message and overwrites the connection's
    // errors and fault. Afterwards they are those of the last statement; with no statements they
    // stay empty.
    if (!c.open || c.lost) {
        for (std::size_t i = 0; i < statements.size(); ++i) answers[i] = Ask(statements[i]);
        return out;
    }
    const int timeout = c.options.commandTimeoutSeconds > 0 ? c.options.commandTimeoutSeconds
                                                            : kDefaultCommandTimeoutSeconds;
    OdbcBatchResult batch = RunOdbcBatch(c.dbc, statements, timeout);
    for (std::size_t i = 0; i < statements.size(); ++i) {
        // An answer the batch could not tell exactly stays empty.
        if (!batch.answers[i]) continue;
        OdbcStatementResult& result = *batch.answers[i];
        Answer& answer = answers[i].emplace();
        // As Execute classifies the messages of one statement.
        auto classify = [&answer](const OdbcDiagnostic& d) {
            ClassifyFault(d, answer.fault, answer.errorNumber);
        };
        for (const OdbcDiagnostic& d : result.executeMessages) {
            answer.errors.push_back(c.Describe(d));
            classify(d);
        }
        for (const OdbcDiagnostic& d : result.readErrors) {
            answer.errors.push_back(c.Describe(d));
            result.rows->errors.push_back(c.Describe(d));
            classify(d);
        }
        answer.rows = ServerRecordSet(std::move(result.rows));
    }
    out.brokeAt = batch.brokeAt;
    // A lost connection takes precedence over a time-out and makes later Execute calls refuse to
    // run until the next Open.
    if (batch.connectionLost) {
        c.lost = true;
        c.fault = Fault::ConnectionLost;
    } else if (batch.timedOut) {
        c.fault = Fault::TimedOut;
    }
    return out;
}

const std::vector<std::string>& ServerConnection::Errors() const {
    return impl_->errors;
}

ServerConnection::Fault ServerConnection::LastFault() const {
    return impl_->fault;
}

std::optional<bool> ServerConnection::SessionEncrypted() {
    ServerRecordSet rows =
        Execute("SELECT encrypt_option FROM sys.dm_exec_connections WHERE session_id = @@SPID");
    // A failed query, such as one without permission, leaves no open record set and no row, which
    // gives nothing.
    if (!rows.IsOpen() || rows.AtEnd()) return std::nullopt;
    const std::string value = Trim(rows.Text("encrypt_option"));
    // The value is compared after trimming and without regard to case; any other text gives
    // nothing.
    if (EqualsIgnoreCase(value, "TRUE")) return true;
    if (EqualsIgnoreCase(value, "FALSE")) return false;
    return std::nullopt;
}

}  // namespace vellumark
