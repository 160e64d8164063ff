/*
 * Carries out the server side of one database's extraction. Every statement goes through Ask,
 * which sends it through the read-ahead pipeline when one is set and straight to the connection
 * otherwise, telling the trace of each. Stages use Send or Run; both log failures and pass them to
 * ReportServerFault. That counts plain errors only in the extracting pass, reports time-outs each
 * time and reports a lost connection once per session. A full-text-not-enabled error is treated as
 * an answer about the catalogue, not as a fault.
 */
#include "extract/ExtractionSession.h"

#include "core/ErrorReporter.h"
#include "core/LogFile.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "extract/ServerStatementTrace.h"

namespace vellumark {

namespace {

// Full-Text Search is not enabled for the database: how the server says it has no full-text
// catalogs there, an answer about the catalogue rather than a failure.
constexpr int kFullTextNotEnabled = 15601;

// Only an Error fault carrying that number qualifies; a time-out is never a catalogue answer.
bool IsCatalogueAnswer(const ServerConnection::Answer& answer) {
    return answer.fault == ServerConnection::Fault::Error &&
           answer.errorNumber == kFullTextNotEnabled;
}

}  // namespace

// The store lambda reads dataStore_, which is initialised after rows because it is declared later,
// so rows must not call it while it is being constructed.
ExtractionSession::ExtractionSession(AppContext& context, DataStoreClass& store,
                                     ServerConnection& connection, bool answerLookupsFromMemory)
    : ctx(context),
      server(connection),
      rows(
          context, [this](const std::string& text) { vellumark::Log(ctx, text); },
          [this]() -> DataStoreClass& { return Store(); }, answerLookupsFromMemory),
      dataStore_(store) {}

void ExtractionSession::Log(int tabs, const std::string& text) const {
    vellumark::Log(ctx, std::string(static_cast<std::size_t>(tabs), '\t') + text + kCrLf);
}

void ExtractionSession::LogEmptyLine() const {
    vellumark::Log(ctx, kCrLf);
}

void ExtractionSession::Status(const std::string& text) const {
    UpdateStatus(ctx, text);
}

void ExtractionSession::Item(const std::string& text) const {
    UpdateCurrentItem(ctx, text);
}

ServerConnection::Answer ExtractionSession::Ask(const std::string& statement) {
    if (trace) trace->StatementSent(statement);
    if (pipeline) return pipeline->Ask(statement);
    // A request is recorded per statement only on the direct path; the pipeline sends statements
    // many to a request.
    if (trace) trace->RequestSent(1);
    return server.Ask(statement);
}

ServerRecordSet ExtractionSession::Send(const std::string& statement, int errorTabs) {
    ServerConnection::Answer answer = Ask(statement);
    // A catalogue answer passes through with whatever rows it carries; errors that arise while
    // those rows are read are not checked here, unlike in Run.
    if (answer.fault != ServerConnection::Fault::None && !IsCatalogueAnswer(answer)) {
        LogErrors(statement, answer.errors, errorTabs);
        ReportServerFault(statement, answer.errors, answer.fault);
        return ServerRecordSet();
    }
    return std::move(answer.rows);
}

void ExtractionSession::LogErrors(const std::string& statement,
                                  const std::vector<std::string>& errors, int errorTabs) const {
    const std::string indent(static_cast<std::size_t>(errorTabs), '\t');
    // All lines go to the log in one call: with 2 tabs and two errors that is three lines, each
    // starting with two tabs.
    std::string lines = indent + "ERROR: Problem executing the SQL statement: " + statement + kCrLf;
    for (const std::string& e : errors) lines += indent + "ERROR: SQL Server error: " + e + kCrLf;
    vellumark::Log(ctx, lines);
}

std::size_t ExtractionSession::ObjectsAhead() const {
    return pipeline ? pipeline->ObjectsAhead() : 0;
}

void ExtractionSession::ReadAhead(const std::vector<std::string>& statements) {
    if (pipeline) pipeline->Ahead(statements);
}

std::optional<ServerRows> ExtractionSession::RowsAhead(const std::string& statement) const {
    const ServerConnection::Answer* answer = pipeline ? pipeline->Peek(statement) : nullptr;
    if (!answer) return std::nullopt;
    // As the statement check reads them, from a copy that leaves the answer as it is.
    if (!answer->errors.empty()) return ServerRows();
    ServerRecordSet copy = answer->rows.Copy();
    ServerRows rows = ServerRows::ReadAll(copy);
    if (!copy.Errors().empty()) return ServerRows();
    return rows;
}

void ExtractionSession::ForgetReadAhead() {
    if (pipeline) pipeline->Forget();
}

ServerRows ExtractionSession::Run(const std::string& statement, int statementTabs, int errorTabs) {
    Log(statementTabs, "Executing SQL statement: " + statement);
    ServerConnection::Answer answer = Ask(statement);
    ServerRecordSet& result = answer.rows;
    std::vector<std::string> errors = answer.errors;
    ServerRows rows;
    if (errors.empty()) {
        rows = ServerRows::ReadAll(result);
        // A failure while the rows arrive (a time-out, a dropped connection) counts as the
        // statement's own: none of its rows are used.
        errors = result.Errors();
    }
    if (errors.empty()) return rows;
    LogErrors(statement, errors, errorTabs);
    // A catalogue answer is logged but neither counted nor reported.
    if (!IsCatalogueAnswer(answer)) ReportServerFault(statement, errors, answer.fault);
    return ServerRows();
}

void ExtractionSession::ReportServerFault(const std::string& statement,
                                          const std::vector<std::string>& errors,
                                          ServerConnection::Fault fault) {
    if (fault == ServerConnection::Fault::None) return;
    if (fault == ServerConnection::Fault::Error) {
        // The statement check's lines in the log are the report; the count makes the outcome
        // (once, in the extracting pass).
        if (CountOnly) return;
        ++ctx.JobErrorCount;
        ShowFailureLine(ctx, "database " + DB + " on server " + ctx.CurrentDatabase.DatabaseServer,
                        errors.empty() ? std::string("the statement failed") : errors.front());
        return;
    }
    std::string why;
    // With errors A and B the suffix is " (A; B)"; with none it stays empty.
    for (const std::string& e : errors) why += (why.empty() ? " (" : "; ") + e;
    if (!why.empty()) why += ")";
    std::string description;
    if (fault == ServerConnection::Fault::TimedOut) {
        description = "SQL Server did not answer in time in database " + DB + why +
                      "; the statement was stopped and the extraction went on";
    } else {
        // Any fault other than an error or a time-out is handled as a lost connection and reported
        // once per session, however many statements fail after it.
        if (connectionLostReported_) return;
        connectionLostReported_ = true;
        description = "The connection to SQL Server was lost while extracting database " + DB +
                      why + "; the rest of this database was not extracted";
    }
    ReportError(ctx, {ErrorNumbers::ServerAccess, description, "DataExtractClass", "ExtractData",
                      "SQLStatement As String", statement, "Executing SQL Statement"});
}

std::string ExtractionSession::LookupDescription(
    const std::string& statement, const std::function<std::string(const std::string&)>& foundLine) {
    std::string description;
    ServerRows found = Run(statement, 1);
    for (std::size_t i = 0; i < found.Count(); ++i) {
        // Names are compared in upper case, so ms_description matches. With two matching rows both
        // are logged and the later value is returned; with none, or a failed statement, the result
        // is empty.
        if (ToUpperAscii(found.Text(i, "name")) != "MS_DESCRIPTION") continue;
        description = found.Text(i, "value");
        Log(2, foundLine(description));
    }
    return description;
}

std::string ExtractionSession::LookupDescription(const std::string& statement,
                                                 const std::string& kind,
                                                 const std::string& objectName) {
    return LookupDescription(statement, [&](const std::string& value) {
        return "Found MS_Description extended property " + kind + " description '" + value +
               "' for " + kind + " '" + objectName + "'";
    });
}

}  // namespace vellumark
