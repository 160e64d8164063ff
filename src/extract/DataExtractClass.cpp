/*
 * Runs one database's pass of a run. ExtractData builds the login request and opens the server
 * with five-second time-outs. If the open fails it logs and shows the failure; if it succeeds it
 * builds an ExtractionSession and runs the stages in a fixed order. PassTransaction commits the
 * DataStore rows after every stage. Quietly swallows the failure of any step, so the next step
 * still runs and the call always returns true. A StatementPipeline (when batching is on) and an
 * early start of the catalogue details, on their own connections, are attached to the session
 * before the stages begin. ExtractDatabaseSpecificContent only prepares a DataStore and hands the
 * server's msdb content to the free function of that name.
 */
#include "extract/DataExtractClass.h"

#include <utility>

#include "core/ErrorReporter.h"
#include "core/JobStop.h"
#include "core/LogFile.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "datastore/DataStoreClass.h"
#include "extract/DatabaseSpecificContent.h"
#include "extract/ExtractionStages.h"
#include "extract/ServerStatementTrace.h"
#include "server/ConnectionAnnouncement.h"
#include "server/ConnectionString.h"
#include "server/ServerConnection.h"

namespace vellumark {

namespace {

// A failing step inside ExtractData is skipped without a report: the next step runs.
template <typename Step>
void Quietly(Step&& step) {
    // Catches everything, including non-standard exceptions, and logs nothing here.
    try {
        step();
    } catch (...) {
    }
}

// Keeps a DataStore transaction open for the rows of one database's pass, one stage (a group
// of objects) at a time: between stages the rows so far are committed, so another job that
// waits to write waits for a stage, not for the whole database. A commit that fails is
// reported by the DataStore layer, so the pass counts as ended with an error.
class PassTransaction {
  public:
    // open_ is true only when a transaction is wanted and BeginTransaction succeeded, so a failed
    // begin is never committed. wanted_ is kept so that every stage tries again.
    PassTransaction(DataStoreClass& store, bool wanted)
        : store_(store), wanted_(wanted), open_(wanted && store.BeginTransaction()) {}
    // Commits the transaction that the last NextStage opened. That includes the case where a stop
    // request skipped the remaining stages, because a skipped stage never calls NextStage.
    ~PassTransaction() {
        if (open_) store_.CommitTransaction();
    }
    // Commits the stage's rows and opens the next stage's transaction.
    void NextStage() {
        if (open_) store_.CommitTransaction();
        // If this begin fails, the next stage writes without a transaction.
        open_ = wanted_ && store_.BeginTransaction();
    }
    PassTransaction(const PassTransaction&) = delete;
    PassTransaction& operator=(const PassTransaction&) = delete;

  private:
    DataStoreClass& store_;
    bool wanted_;
    bool open_;
};

// Stages run in this order. A counting pass runs only the tables and views, relationships,
// procedures and full-text catalogues. Description and schemas run only on a server that Sql2005
// reports as 2005 or later.
void RunStages(ExtractionSession& s, PassTransaction& transaction) {
    // A stage of ExtractData: skipped once the job is asked to stop (the stage before it has
    // written whole rows only), otherwise run like any other step; its rows are committed.
    auto Stage = [&transaction](auto&& step) {
        if (JobStopRequested()) return;
        Quietly(step);
        // Runs even when the step threw, so rows a failed stage wrote before failing are
        // committed.
        transaction.NextStage();
    };
    const ProjectSettings& o = s.Options();
    if (!s.CountOnly && s.Sql2005() && o.DocumentTableColumnDescriptions)
        Stage([&] { ExtractDatabaseDescription(s); });
    if (!s.CountOnly && s.Sql2005()) Stage([&] { ExtractSchemas(s); });
    Stage([&] { ExtractTablesAndViews(s); });
    if (o.DocumentTables) Stage([&] { ExtractTableRelationships(s); });
    if (o.DocumentStoredProcedures) Stage([&] { ExtractStoredProcedures(s); });
    if (o.DocumentFullTextCatalogs) Stage([&] { ExtractFullTextCatalogs(s); });
    if (s.CountOnly) return;
    if (o.DocumentDependencies) {
        // Runs whenever dependencies are documented, even if none of the four object kinds below
        // is.
        Stage([&] { AnnounceDependencies(s); });
        if (o.DocumentStoredProcedures) Stage([&] { ExtractProcedureDependencies(s); });
        if (o.DocumentTables) Stage([&] { ExtractTableDependencies(s); });
        if (o.DocumentViews) Stage([&] { ExtractViewDependencies(s); });
        if (o.DocumentTriggers) Stage([&] { ExtractTriggerDependencies(s); });
    }
    // The catalogue details come last, after every described stage.
    if (s.CatalogueDetails) Stage([&] { ExtractCatalogueDetails(s); });
}

}  // namespace

bool DataExtractClass::ExtractData(int ProjectID, int ParseID, int DatabaseID,
                                   const std::string& ConnectionDatabaseName,
                                   const std::string& ConnectionDatabaseServer,
                                   const std::string& ConnectionDatabaseUserName,
                                   const std::string& ConnectionDatabasePassword,
                                   bool UseTrustedConnection, bool UseConnectionString,
                                   const std::string& CustomConnectionString, bool CountOnly) {
    const std::string& DB = ConnectionDatabaseName;
    const ProjectSettings& o = ctx_.CurrentProject;
    // The call's log lines go out in a few large writes; the file is the same.
    LogBatch batch(ctx_);
    ServerLoginRequest request;
    request.server = ConnectionDatabaseServer;
    request.database = DB;
    request.userName = ConnectionDatabaseUserName;
    request.password = ConnectionDatabasePassword;
    request.trusted = UseTrustedConnection;
    request.useConnectionString = UseConnectionString;
    request.connectionString = CustomConnectionString;
    std::string connectionString;
    // If announcing or choosing throws, connectionString stays empty and Open below is given the
    // empty string.
    Quietly([&] {
        AnnounceConnection(ctx_, request, ConnectionPurpose::DatabaseCatalogue);
        connectionString = ChooseConnectionString(ctx_, request);
    });
    UpdateCurrentItem(ctx_, "");

    DataStoreClass dataStore(ctx_);
    dataStore.SetConnectionString(DatabaseStoreConnectionString);

    // The tables-and-views wording appears only when both are documented. Otherwise the step is
    // called opening the database.
    if (o.DocumentTables && o.DocumentViews) {
        UpdateStatus(ctx_, (CountOnly ? "Counting tables and views from database "
                                      : "Extracting tables and views from database ") +
                               DB);
        Log(ctx_, "\tExtracting tables and views from database '" + DB + "'" + kCrLf);
    } else {
        UpdateStatus(ctx_, "Opening database " + DB);
        Log(ctx_, "\tOpening database '" + DB + "'" + kCrLf);
    }

    ServerConnection server;
    ServerConnection::Options options;
    // Five-second connect and command time-outs. The msdb pass uses the access layer's defaults
    // instead.
    options.connectTimeoutSeconds = 5;
    options.commandTimeoutSeconds = 5;
    options.encryption = ctx_.CurrentDatabase.Encryption;
    options.odbc = ctx_.Odbc;
    Quietly([&] {
        // The trace sees the attempt before Open, so failed opens are traced too.
        if (Trace) Trace->ConnectionOpened(connectionString);
        server.Open(connectionString, options);
    });

    if (!server.IsOpen()) {
        // Only the real pass counts the error, so the counting pass adds none for the same
        // database.
        if (!CountOnly) ++ctx_.JobErrorCount;
        UpdateStatus(ctx_, "Cannot open the SQL Server database " + DB);
        std::string lines = "ERROR: Cannot open the SQL Server database " + DB + kCrLf;
        for (const std::string& e : server.Errors())
            lines += "\tERROR: SQL Server error: " + e + kCrLf;
        Log(ctx_, lines);
        // Uses OpenFailureMessage only when the server gave errors; otherwise the text is "no
        // reason given".
        ShowFailureLine(
            ctx_, "cannot open database " + DB + " on server " + ConnectionDatabaseServer,
            server.Errors().empty() ? std::string("no reason given") : server.OpenFailureMessage());
    } else {
        // Declared before the session and the pipeline, so it is destroyed after them and its
        // final commit comes once they are gone.
        PassTransaction transaction(dataStore, OneTransactionPerDatabase && !CountOnly);
        ExtractionSession session(ctx_, dataStore, server, AnswerLookupsFromMemory);
        session.trace = Trace;
        // The opener lets the pipeline open a second connection with the same string and options
        // when it needs one.
        StatementPipeline pipeline(server, Batching, [&](ServerConnection& second) {
            return second.Open(connectionString, options);
        });
        pipeline.SetTrace(Trace);
        // The pipeline is always built, but the session uses it only when batching is on.
        if (Batching.On()) session.pipeline = &pipeline;
        session.ProjectID = ProjectID;
        session.ParseID = ParseID;
        session.DatabaseID = DatabaseID;
        session.DB = DB;
        session.CountOnly = CountOnly;
        session.CatalogueDetails = CatalogueDetails;
        // Started before RunStages with its own connection opener, and kept in the session for the
        // details stage that runs last. Skipped in the counting pass, where RunStages never
        // reaches that stage.
        if (CatalogueDetails && !CountOnly)
            session.detailsAhead = StartCatalogueDetails(
                [&](ServerConnection& own) { return own.Open(connectionString, options); },
                Batching, DB, o.DocumentSecurity, connectionString);
        RunStages(session, transaction);
    }

    UpdateCurrentItem(ctx_, "");
    // Written whether or not the database opened.
    Log(ctx_, std::string(CountOnly ? "**Object counting completed for database '"
                                    : "**Data extraction completed for database '") +
                  DB + "'**" + kCrLf + kCrLf);
    // Closing is quiet, so a failure to close cannot change the result, which is always true.
    Quietly([&] {
        server.Close();
        if (Trace) Trace->ConnectionClosed();
    });
    return true;
}

bool DataExtractClass::ExtractDatabaseSpecificContent(
    int ProjectID, int ParseID, int CurrentConnectionID,
    const std::string& ConnectionDatabaseServer, const std::string& ConnectionDatabaseUserName,
    const std::string& ConnectionDatabasePassword, bool UseTrustedConnection,
    bool UseConnectionString, const std::string& CustomConnectionString, bool CountOnly) {
    // A fresh DataStore for each call. The connection string is set only when it differs from the
    // current one.
    DataStoreClass dataStore(ctx_);
    if (dataStore.DatabaseConnectionString() != DatabaseStoreConnectionString)
        dataStore.SetConnectionString(DatabaseStoreConnectionString);
    return vellumark::ExtractDatabaseSpecificContent(
        ctx_, dataStore, ProjectID, ParseID, CurrentConnectionID, ConnectionDatabaseServer,
        ConnectionDatabaseUserName, ConnectionDatabasePassword, UseTrustedConnection,
        UseConnectionString, CustomConnectionString, CountOnly);
}

}  // namespace vellumark
