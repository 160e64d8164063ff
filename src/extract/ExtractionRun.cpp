/*
 * Runs the Extract Data job. It locks the view, holds the project against other runs, opens a log
 * and creates a parse row. It then makes two passes over the project's databases: one only counts
 * objects to size the progress bar, the other extracts, and the run's outcome is recorded. Every
 * step goes through Reported, so a failure is reported under the window command's name and the job
 * goes on with the next step. The project hold is released when RunExtraction returns.
 */
#include "extract/ExtractionRun.h"

#include <exception>
#include <set>
#include <vector>

#include "core/ErrorReporter.h"
#include "core/FileNames.h"
#include "core/JobStop.h"
#include "core/LogFile.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "datastore/ConnectionSettings.h"
#include "datastore/DataStoreClass.h"
#include "datastore/ProjectStatements.h"
#include "extract/DataExtractClass.h"

namespace vellumark {

namespace {

// The run's error context: the window command that starts it.
template <typename Step>
void Reported(AppContext& ctx, Step&& step) {
    // No exception leaves a step: each is reported as error 5 with the command's context and the
    // caller carries on, so a failed step leaves whatever it was assigning unchanged.
    try {
        step();
    } catch (const std::exception& e) {
        ReportError(ctx, {5, e.what(), "FormMain", "CommandExtractProjectData_Click", "", "", ""});
    } catch (...) {
        ReportError(ctx, {5, "Unexpected failure", "FormMain", "CommandExtractProjectData_Click",
                          "", "", ""});
    }
}

// One row of the project's database list, with the version of its connection.
struct DatabaseRow {
    DatabaseSettings database;
    int connectionVersionID = 0;
};

// The rows are the project's databases joined to their connections; each connection's encryption
// is looked up only after the record set is closed, one lookup per row.
std::vector<DatabaseRow> ReadDatabaseList(AppContext& ctx, DataStoreClass& dataStore,
                                          int projectID) {
    std::vector<DatabaseRow> list;
    RecordSet rows = dataStore.GetRecordSet(
        Sql("SELECT t_Databases.DatabaseID, t_Databases.DatabaseName, t_Connections.ConnectionID, "
            "t_Connections.DatabaseServer, t_Connections.DatabaseUsername, "
            "t_Connections.DatabasePassword, t_Connections.UseTrustedConnection, "
            "t_Connections.UseConnectionString, t_Connections.fk_ConnectionVersionID, "
            "t_Connections.ConnectionString FROM t_Databases INNER JOIN t_Connections ON "
            "t_Connections.ConnectionID = t_Databases.fk_ConnectionID WHERE fk_ProjectID = ") +
        Num(projectID));
    // Read whole before the pass starts: the pass writes to the same DataStore connection.
    for (; !rows.AtEnd(); rows.MoveNext()) {
        DatabaseRow row;
        DatabaseSettings& d = row.database;
        d.DatabaseID = static_cast<int>(rows.Int("DatabaseID"));
        d.DatabaseName = rows.Text("DatabaseName");
        d.ConnectionID = static_cast<int>(rows.Int("ConnectionID"));
        d.DatabaseServer = rows.Text("DatabaseServer");
        d.DatabaseUserName = rows.Text("DatabaseUserName");
        d.DatabasePassword = rows.Text("DatabasePassword");
        d.UseTrustedConnection = rows.Bool("UseTrustedConnection");
        d.UseConnectionString = rows.Bool("UseConnectionString");
        d.ConnectionString = rows.Text("ConnectionString");  // Null reads ""
        row.connectionVersionID = static_cast<int>(rows.Int("fk_ConnectionVersionID"));
        list.push_back(std::move(row));
    }
    rows.Close();
    for (DatabaseRow& row : list)
        row.database.Encryption =
            ReadConnectionEncryption(ctx, dataStore, row.database.ConnectionID);
    return list;
}

void RunPass(AppContext& ctx, DataExtractClass& extract, DataStoreClass& dataStore,
             bool countOnly) {
    std::vector<DatabaseRow> list;
    // If the read fails, the list stays empty and the pass does nothing.
    Reported(ctx, [&] { list = ReadDatabaseList(ctx, dataStore, ctx.CurrentProject.ProjectID); });
    // Server texts compare exactly: SRV1 and srv1 are two servers.
    std::set<std::string> seenServers;
    for (const DatabaseRow& row : list) {
        if (JobStopRequested()) return;  // between databases: every row written is whole
        ctx.CurrentDatabase = row.database;
        // d aliases ctx.CurrentDatabase, so the msdb assignment below also changes d.DatabaseName;
        // the log line that names the database is written before that.
        const DatabaseSettings& d = ctx.CurrentDatabase;
        Reported(ctx, [&] {
            SetServerVersion(ctx, row.connectionVersionID);
            extract.SetDataStoreConnectionString(ctx.DataStoreConnectionString);
            if (!countOnly)
                Log(ctx, "Extracting data from database '" + d.DatabaseName + "'" + kCrLf);
            extract.ExtractData(ctx.CurrentProject.ProjectID, ctx.CurrentParseID, d.DatabaseID,
                                d.DatabaseName, d.DatabaseServer, d.DatabaseUserName,
                                d.DatabasePassword, d.UseTrustedConnection, d.UseConnectionString,
                                d.ConnectionString, countOnly);
        });
        // Server-level content runs once per server per pass, since seenServers is local to the
        // pass: for databases on SRV1, SRV1 and SRV2 it runs with the first and third. A server is
        // marked seen even when its content step fails.
        if (seenServers.count(d.DatabaseServer) || JobStopRequested()) continue;
        Reported(ctx, [&] {
            LogBatch batch(ctx);
            if (!countOnly)
                Log(ctx, "Extracting database specific content from database '" + d.DatabaseName +
                             "'" + kCrLf);
            // Server-level content is read with msdb as the current database name.
            ctx.CurrentDatabase.DatabaseName = "msdb";
            extract.ExtractDatabaseSpecificContent(
                ctx.CurrentProject.ProjectID, ctx.CurrentParseID, d.ConnectionID, d.DatabaseServer,
                d.DatabaseUserName, d.DatabasePassword, d.UseTrustedConnection,
                d.UseConnectionString, d.ConnectionString, countOnly);
        });
        seenServers.insert(d.DatabaseServer);
    }
}

}  // namespace

int RunExtraction(AppContext& ctx) {
    DataExtractClass extract(ctx);
    return RunExtraction(ctx, extract);
}

// The job counters are reset before either pass, so the counting pass starts from zero and the
// outcome reflects only this run's errors.
int RunExtraction(AppContext& ctx, DataExtractClass& extract) {
    JobView& view = *ctx.View;
    Reported(ctx, [&] { view.LockForJob(); });
    Reported(ctx, [&] { view.ClearErrors(); });
    ctx.JobObjectCount = 0;
    ctx.JobErrorCount = 0;
    Reported(ctx, [&] { view.SetProgressValue(0); });

    DataStoreClass dataStore(ctx);
    Reported(ctx, [&] { dataStore.SetConnectionString(ctx.DataStoreConnectionString); });

    // One extraction of a project at a time, whichever process or machine starts it.
    ctx.JobRefusal.clear();
    std::string holdError;
    // Only a plain refusal (false with no error text) turns the run away; a hold that fails with
    // an error text lets the run go on.
    if (!dataStore.HoldProject(ctx.CurrentProject.ProjectID, &holdError) && holdError.empty()) {
        ctx.JobRefusal = "project '" + ctx.CurrentProject.ProjectName +
                         "' is being extracted by another process; try again when it has "
                         "finished";
        // The window shows it in a message box, the command line prints it once.
        Reported(ctx, [&] { view.ShowErrorMessage(ctx.AppTitle, ctx.JobRefusal); });
        Reported(ctx, [&] { view.UnlockAfterJob(); });
        // Returning 0, with CurrentParseID also 0, tells the caller no parse was made.
        ctx.CurrentParseID = 0;
        return 0;
    }
    // Releases the project on every return from here on, including an exception leaving the
    // function.
    struct Release {
        DataStoreClass& store;
        int project;
        ~Release() { store.ReleaseProject(project); }
    } release{dataStore, ctx.CurrentProject.ProjectID};

    Reported(ctx, [&] {
        EnsureFolder(ctx.ReportsFolder());
        SetOutputFolder(ctx);
        EnsureFolder(ctx.CurrentProject.OutputFolder);
    });
    Reported(ctx, [&] { MakeLogFile(ctx, "DataExtraction"); });

    // Cleared first, so a failed INSERT caught by Reported leaves 0 rather than an earlier parse
    // id.
    ctx.CurrentParseID = 0;
    Reported(ctx, [&] {
        ctx.CurrentParseID = dataStore.ExecuteSQLReturnIdentity(
            Sql("INSERT INTO t_Parses ( fk_ProjectID) values (") +
            Num(ctx.CurrentProject.ProjectID) + ")");
    });

    if (ctx.CurrentParseID > 0) {
        // The counting pass fills JobObjectCount; the bar's maximum is at least 1, so a project
        // with nothing to count gives a range of 1 instead of 0.
        RunPass(ctx, extract, dataStore, true);
        Reported(ctx,
                 [&] { view.SetProgressMaximum(ctx.JobObjectCount < 1 ? 1 : ctx.JobObjectCount); });
        RunPass(ctx, extract, dataStore, false);
        // How the run ended, for the parse lists and for choosing what to document.
        ParseOutcomeRecord outcome;
        outcome.errorCount = ctx.JobErrorCount;
        // A stop request outranks errors: a stopped run with 3 errors is Interrupted, not
        // EndedWithErrors.
        outcome.outcome = JobStopRequested()      ? ParseOutcome::Interrupted
                          : ctx.JobErrorCount > 0 ? ParseOutcome::EndedWithErrors
                                                  : ParseOutcome::Complete;
        if (outcome.outcome == ParseOutcome::Interrupted)
            Log(ctx, "**Data extraction interrupted; parse " + std::to_string(ctx.CurrentParseID) +
                         " is incomplete**" + kCrLf);
        Reported(ctx, [&] { RecordParseOutcome(ctx, ctx.CurrentParseID, outcome); });
    } else {
        // Rows stored under parse 0 would belong to no parse: nothing is extracted.
        Log(ctx, "ERROR: Cannot create a new parse for project '" + ctx.CurrentProject.ProjectName +
                     "'; no data was extracted" + kCrLf);
    }

    // These run on both branches, so the status is cleared, the progress bar reset and the view
    // unlocked before the parse id is returned.
    Reported(ctx, [&] { UpdateStatus(ctx, ""); });
    Reported(ctx, [&] { view.SetProgressValue(0); });
    Reported(ctx, [&] { view.UnlockAfterJob(); });
    return ctx.CurrentParseID;
}

}  // namespace vellumark
