#pragma once
// The extraction object of a run: ExtractData copies (or, in the counting pass, counts) one
// database's catalogue into the DataStore under the run's parse; ExtractDatabaseSpecificContent
// does the same for one server's packages and jobs.

#include <string>

#include "core/AppContext.h"
#include "extract/StatementPipeline.h"

namespace vellumark {

class ServerStatementTrace;

class DataExtractClass {
  public:
    explicit DataExtractClass(AppContext& ctx)
        : Batching(BatchLimitsFor(ctx.ExtractionBatching)), ctx_(ctx) {}

    // The DataStore the next calls write to.
    void SetDataStoreConnectionString(const std::string& connectionString) {
        DatabaseStoreConnectionString = connectionString;
    }

    // One database in one pass. Always returns true; what failed is in the log.
    bool ExtractData(int ProjectID, int ParseID, int DatabaseID,
                     const std::string& ConnectionDatabaseName,
                     const std::string& ConnectionDatabaseServer,
                     const std::string& ConnectionDatabaseUserName,
                     const std::string& ConnectionDatabasePassword, bool UseTrustedConnection,
                     bool UseConnectionString, const std::string& CustomConnectionString,
                     bool CountOnly);

    // One server's msdb in one pass. Always returns true.
    bool ExtractDatabaseSpecificContent(int ProjectID, int ParseID, int CurrentConnectionID,
                                        const std::string& ConnectionDatabaseServer,
                                        const std::string& ConnectionDatabaseUserName,
                                        const std::string& ConnectionDatabasePassword,
                                        bool UseTrustedConnection, bool UseConnectionString,
                                        const std::string& CustomConnectionString, bool CountOnly);

    std::string DatabaseStoreConnectionString;

    // Lookups of stored rows by name answered from what the call stored (same log lines and
    // results as the DataStore queries); off sends every lookup to the DataStore.
    bool AnswerLookupsFromMemory = true;
    // Each database's pass runs in one DataStore transaction; off commits statement by statement.
    bool OneTransactionPerDatabase = true;
    // How many catalogue statements go to the server in one request (read ahead of the stages
    // that run them); statements 1 or less sends each on its own. From the context's
    // ExtractionBatching.
    BatchLimits Batching;
    // Whether the catalogue details stage runs after the described stages (SQL Server 2005 and
    // later); the benchmark turns it off to measure what it adds.
    bool CatalogueDetails = true;
    // When set, sees every connection and statement sent to SQL Server.
    ServerStatementTrace* Trace = nullptr;

  private:
    AppContext& ctx_;
};

}  // namespace vellumark
