#pragma once
// Access to a SQL Server through ODBC: open a connection string with time-outs, run a
// statement, read its record sets forward only by column name, and see the errors of the last
// operation as a list of descriptions.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ConnectionEncryption.h"
#include "core/OdbcSettings.h"
#include "core/Value.h"
#include "server/ConnectionFailure.h"

namespace vellumark {

class ServerConnectionImpl;
class ServerStatementImpl;

// The rows of one statement. Several record sets follow one another when the statement returns
// several; NextRecordSet moves on. A record set that is not open counts as one without rows.
class ServerRecordSet {
  public:
    ServerRecordSet();
    explicit ServerRecordSet(std::shared_ptr<ServerStatementImpl> impl);
    ~ServerRecordSet();
    ServerRecordSet(ServerRecordSet&&) noexcept;
    ServerRecordSet& operator=(ServerRecordSet&&) noexcept;

    // Another record set over the same rows, standing where this one stands; walking one
    // does not move the other.
    ServerRecordSet Copy() const;

    bool IsOpen() const;
    bool AtEnd() const;  // no current row (also when not open)
    void MoveNext();
    // Moves to the statement's next record set; false, and not open, when there is none.
    bool NextRecordSet();
    void Close();

    // Field names are matched without regard to letter case.
    bool FieldExists(std::string_view name) const;
    // The current row's field; Null when unknown or past the end. Dates and times come back as
    // text in the general date format; bit columns as Integer 1/0.
    Value Field(std::string_view name) const;
    std::string Text(std::string_view name) const { return Field(name).AsText(); }
    std::int64_t Int(std::string_view name) const { return Field(name).AsInt(); }
    bool IsNull(std::string_view name) const { return Field(name).IsNull(); }
    std::vector<std::string> ColumnNames() const;

    // Errors raised while the rows were read (a dropped connection, a time-out in the middle of
    // the rows); they are also among the connection's Errors() after Execute.
    const std::vector<std::string>& Errors() const;

  private:
    std::shared_ptr<ServerStatementImpl> impl_;
};

class ServerConnection {
  public:
    struct Options {
        // 0 takes the access layer's defaults: 15 seconds to log in, 30 for a command.
        int connectTimeoutSeconds = 0;
        int commandTimeoutSeconds = 0;
        // How the connection asks for encryption (the saved connection's setting).
        ConnectionEncryption encryption;
        // The driver and its settings (the context's Odbc); empty: FreeTDS as installed.
        OdbcSettings odbc;
    };
    static constexpr int kDefaultConnectTimeoutSeconds = 15;
    static constexpr int kDefaultCommandTimeoutSeconds = 30;

    ServerConnection();
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Opens the program's connection string (see OdbcConnectionString.h for the mapping). False,
    // with the reasons in Errors(), when the connection did not open. A failure that the
    // encryption setting explains (the server has no certificate, requires encryption, or its
    // certificate is not trusted) is one line in Errors() saying what to change.
    bool Open(const std::string& connectionString, const Options& options);
    bool IsOpen() const;
    // Why the last Open failed, as far as the driver's messages tell (None after a success). A
    // failure that the encryption setting explains counts as Other.
    ConnectionFailure OpenFailure() const;
    // The one of Errors() that tells why the last Open failed best ("Cannot open database ..."
    // rather than the "Login failed" that follows it); "" when it did not fail.
    std::string OpenFailureMessage() const;
    void Close();

    // Runs a statement; its first record set, not open when the statement failed or returned
    // no rows. Every row is read before Execute returns, so the next statement may run while
    // this record set is still being walked.
    ServerRecordSet Execute(const std::string& sql);

    // What the last operation (Open, Execute) reported, as the driver describes it: errors, and
    // the server's informational messages sent before the first rows ("Changed database
    // context to 'x'."). Passwords in these texts show as "******".
    const std::vector<std::string>& Errors() const;

    // What kind of failure the last Execute met, from the driver's SQLSTATEs: the command
    // time-out ran out (HYT00, HYT01; the connection stays usable), or the connection is gone
    // (class 08: the server closed it, the network failed). A lost connection counts as closed
    // from then on: IsOpen() is false and Execute runs nothing. Error: the server refused the
    // statement or ended it with an error (any SQLSTATE outside the informational class 01);
    // messages alone ("Changed database context ...") are no fault.
    enum class Fault { None, TimedOut, ConnectionLost, Error };
    Fault LastFault() const;

    // What one statement gave: its record sets, the errors and messages the connection listed
    // after it, and the kind of failure it met.
    struct Answer {
        ServerRecordSet rows;
        std::vector<std::string> errors;
        Fault fault = Fault::None;
        // The server's number of the first error (Fault::Error), 0 when none or unknown.
        int errorNumber = 0;
    };
    // Execute, with what Errors() and LastFault() say afterwards.
    Answer Ask(const std::string& sql);
    // Sends the statements as one request (a marker result after each tells where one ends and
    // the next begins) and reads every answer back. answers[i] is what Ask(statements[i]) would
    // have given, or empty where the request cannot tell that exactly: from the statement in
    // which a time-out ran out or an error ended the request, or where a statement's messages
    // came in a way that a request of its own might show differently. When reading broke off
    // in a statement (rows that could not be read, a lost connection), that statement has the
    // answer it would have had alone, brokeAt names it and nothing after it was read.
    // Errors() and LastFault() describe the request as a whole.
    struct Answers {
        std::vector<std::optional<Answer>> answers;
        std::optional<std::size_t> brokeAt;
    };
    Answers AskAll(const std::vector<std::string>& statements);

    // Whether the open session's traffic is encrypted, as the server reports it
    // (sys.dm_exec_connections.encrypt_option); nothing when the server cannot say (a server
    // older than SQL Server 2005, a login without VIEW SERVER STATE). Runs a statement, so
    // Errors() afterwards are its own.
    std::optional<bool> SessionEncrypted();

  private:
    std::shared_ptr<ServerConnectionImpl> impl_;
};

}  // namespace vellumark
