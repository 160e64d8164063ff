#pragma once
// The state of one database's extraction in one pass: the arguments, the open server
// connection, the counters and the stored rows so far, with the helpers every stage uses to
// log, show status and talk to the server (the statement check and the description lookup).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"
#include "extract/ServerRows.h"
#include "extract/StatementPipeline.h"
#include "extract/StoredRowIndex.h"
#include "server/ServerConnection.h"

namespace vellumark {

class ServerStatementTrace;
class CatalogueDetailsAhead;

class ExtractionSession {
  public:
    ExtractionSession(AppContext& context, DataStoreClass& store, ServerConnection& connection,
                      bool answerLookupsFromMemory);
    ExtractionSession(const ExtractionSession&) = delete;
    ExtractionSession& operator=(const ExtractionSession&) = delete;

    AppContext& ctx;
    ServerConnection& server;
    ServerStatementTrace* trace = nullptr;
    // When set, statements go through it (read ahead, many to a request); else one by one.
    StatementPipeline* pipeline = nullptr;

    int ProjectID = 0;
    int ParseID = 0;
    int DatabaseID = 0;
    std::string DB;
    bool CountOnly = false;
    bool CatalogueDetails = true;
    // The catalogue details being read on a connection of their own, if they are.
    std::shared_ptr<CatalogueDetailsAhead> detailsAhead;

    // Tables, views, procedures and functions, full-text catalogs counted in this call.
    int T = 0, V = 0, S = 0, C = 0;

    // What this call has stored, for the lookups by name.
    StoredRowIndex rows;

    const ProjectSettings& Options() const { return ctx.CurrentProject; }
    bool Sql2005() const { return ctx.IsSql2005Class(); }
    // Descriptions are looked up on 2005-class servers when the project asks for them.
    bool DescriptionsWanted() const {
        return Options().DocumentTableColumnDescriptions && Sql2005();
    }

    // One log line: `tabs` tab characters, the text, CR LF.
    void Log(int tabs, const std::string& text) const;
    // An empty line (CR LF alone).
    void LogEmptyLine() const;
    // The call's DataStore access object.
    DataStoreClass& Store() { return dataStore_; }
    void Status(const std::string& text) const;
    void Item(const std::string& text) const;

    // The statement check: logs the statement, runs it, and logs the errors the connection
    // reports; returns the rows, none when the statement failed.
    ServerRows Run(const std::string& statement, int tabs) { return Run(statement, tabs, tabs); }
    ServerRows Run(const std::string& statement, int statementTabs, int errorTabs);
    // Runs a statement without log line or error list test; its first record set. A statement
    // that fails (an error, a time-out, a lost connection) still counts and is logged as the
    // statement check logs it, with `errorTabs` tabs; messages alone are not logged.
    ServerRecordSet Send(const std::string& statement, int errorTabs = 1);

    // Read-ahead (see StatementPipeline.h): how many objects a stage plans for at a time (0:
    // none), the statements it will run for them, sent now, and the rows the statement check
    // will give a statement sent ahead (none when it failed; nothing when it was not sent).
    std::size_t ObjectsAhead() const;
    void ReadAhead(const std::vector<std::string>& statements);
    std::optional<ServerRows> RowsAhead(const std::string& statement) const;
    void ForgetReadAhead();

    // The description lookup: runs `statement` with the statement check (1 tab) and returns the
    // value of the last MS_Description row, logging `foundLine(value)` (2 tabs) for each.
    std::string LookupDescription(const std::string& statement,
                                  const std::function<std::string(const std::string&)>& foundLine);
    // The usual found-line of a kind ("table", "trigger", "view", "stored procedure").
    std::string LookupDescription(const std::string& statement, const std::string& kind,
                                  const std::string& objectName);

  private:
    // A failed statement is a fault, not a catalogue answer: it counts among the run's errors
    // (the parse's outcome, the command line's exit status). A time-out or a lost connection is
    // also reported (the errors box, the log); a lost connection once.
    void ReportServerFault(const std::string& statement, const std::vector<std::string>& errors,
                           ServerConnection::Fault fault);
    ServerConnection::Answer Ask(const std::string& statement);
    void LogErrors(const std::string& statement, const std::vector<std::string>& errors,
                   int errorTabs) const;

    DataStoreClass& dataStore_;
    bool connectionLostReported_ = false;
};

}  // namespace vellumark
