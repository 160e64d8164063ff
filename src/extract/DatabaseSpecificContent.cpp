/*
 * Copies or counts one server's msdb content. ExtractDatabaseSpecificContent builds a login
 * request for msdb and runs one ServerContentExtraction. Run opens the connection once, then
 * extracts DTS packages (sp_enum_dtspackages into t_Packages) and SQL Agent jobs (sp_help_job into
 * t_Jobs, each with its steps and schedules into t_JobSteps and t_JobSchedules) inside one
 * DataStore transaction. Each extractor calls OpenCheck first; the first call logs an open failure
 * once and marks msdb unavailable, so both extractors then stop. Guarded reports any unexpected
 * failure and lets the next step run. task_ names the step in progress, and every report carries
 * it together with the masked argument values.
 */
#include "extract/DatabaseSpecificContent.h"

#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "core/ErrorReporter.h"
#include "core/JobStop.h"
#include "core/LogFile.h"
#include "core/PasswordMask.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "datastore/Sql.h"
#include "extract/ExtractText.h"
#include "extract/JobSchedule.h"
#include "server/ConnectionAnnouncement.h"
#include "server/ConnectionString.h"
#include "server/ServerConnection.h"

namespace vellumark {

namespace {

constexpr const char* kModule = "DataExtractClass";
constexpr const char* kProcedure = "ExtractDatabaseSpecificContent";
// Nine names, in the order argumentValues_ gives the values. Both go with every report.
constexpr const char* kArgumentNames =
    "ProjectID As Long, ParseID As Long, CurrentConnectionID As Long, "
    "ConnectionDatabaseServer As String, ConnectionDatabaseUserName As String, "
    "ConnectionDatabasePassword As String, UseTrustedConnection As Boolean, "
    "UseConnectionString As Boolean, CustomConnectionString As String";
constexpr const char* kMsdb = "msdb";

// The database layer's own number and text for a field name a record set does not have.
constexpr int kItemNotFound = 3265;
constexpr const char* kItemNotFoundText =
    "Item cannot be found in the collection corresponding to the requested name or ordinal.";

// The run time's number for a failure that has no number of its own.
constexpr int kUnexpectedFailure = 5;

// The words the argument values use for the two flags.
const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}

// ---- One call: one server in one pass ----

class ServerContentExtraction {
  public:
    // request_ is declared before server_, so it is initialised first. server_ therefore binds to
    // the moved-in request's server name, not to the moved-from argument.
    ServerContentExtraction(AppContext& ctx, DataStoreClass& dataStore, int projectID, int parseID,
                            int connectionID, ServerLoginRequest request, bool countOnly)
        : ctx_(ctx),
          dataStore_(dataStore),
          parseID_(parseID),
          connectionID_(connectionID),
          request_(std::move(request)),
          server_(request_.server),
          countOnly_(countOnly) {
        // The password never appears, not even inside the user's own connection string.
        argumentValues_ = std::to_string(projectID) + ", " + std::to_string(parseID) + ", " +
                          std::to_string(connectionID) + ", \"" + request_.server + "\", \"" +
                          request_.userName + "\", \"" + kPasswordMask + "\", " +
                          TrueFalse(request_.trusted) + ", " +
                          TrueFalse(request_.useConnectionString) + ", \"" +
                          MaskSecret(request_.connectionString, request_.password) + "\"";
    }

    void Run();

  private:
    // Each report carries the task set most recently, so the same failure reads differently while
    // reading and while storing.
    void Report(int number, const std::string& description) {
        ReportError(ctx_, {number, description, kModule, kProcedure, kArgumentNames,
                           argumentValues_, task_});
    }
    // Runs one step; an unexpected failure inside it is reported and the next step runs.
    template <typename Step>
    void Guarded(Step&& step) {
        // A standard exception reports its own message and anything else reports fixed text, both
        // under kUnexpectedFailure.
        try {
            step();
        } catch (const std::exception& e) {
            Report(kUnexpectedFailure, e.what());
        } catch (...) {
            Report(kUnexpectedFailure, "Unexpected failure");
        }
    }
    void LogLine(int tabs, const std::string& text) {
        // tabs gives the number of leading tab characters; each line ends in CR LF.
        Log(ctx_, std::string(static_cast<std::size_t>(tabs), '\t') + text + kCrLf);
    }

    void OpenCheck();
    ServerRecordSet RunChecked(const std::string& statement);
    Value Read(const ServerRecordSet& rows, const char* field);

    void ExtractPackages();
    void ExtractJobs();
    void StoreJob(const ServerRecordSet& jobs);
    void StoreSteps(std::int32_t jobID, const std::string& jobId);
    void StoreSchedules(std::int32_t jobID, const std::string& jobId);

    AppContext& ctx_;
    DataStoreClass& dataStore_;
    int parseID_;
    int connectionID_;
    ServerLoginRequest request_;
    const std::string& server_;  // S: the server's name as the connection gives it
    bool countOnly_;

    std::string argumentValues_;
    std::string task_;
    ServerConnection connection_;
    // Set by the first OpenCheck, so the open failure is logged once although both extractors
    // check.
    bool openChecked_ = false;
    // Once set it stays set for the rest of the run and ends both extractors at their start.
    bool msdbUnavailable_ = false;
    // Incremented in both passes, but added to JobObjectCount only in the counting pass.
    int packageCount_ = 0;
    int jobCount_ = 0;
};

void ServerContentExtraction::Run() {
    std::string connectionString;
    // If this throws, the failure is reported and connectionString stays empty for the open below.
    Guarded([&] {
        AnnounceConnection(ctx_, request_, ConnectionPurpose::ServerContent);
        connectionString = ChooseConnectionString(ctx_, request_);
    });
    UpdateCurrentItem(ctx_, "");
    dataStore_.SetConnectionString(dataStore_.DatabaseConnectionString());

    // Set before the open, so an open failure is reported under "Opening Database".
    task_ = "Opening Database";
    // msdb is opened with the access layer's default time-outs.
    Guarded([&] {
        ServerConnection::Options options;
        options.encryption = ctx_.CurrentDatabase.Encryption;
        options.odbc = ctx_.Odbc;
        // Success returns at once. Failure is reported with the server's first error, or fixed
        // text when there is none. Marking msdb unavailable is left to OpenCheck.
        if (connection_.Open(connectionString, options)) return;
        const auto& errors = connection_.Errors();
        Report(ErrorNumbers::ServerAccess,
               errors.empty() ? "Cannot open the SQL Server database msdb" : errors.front());
    });

    // The whole server's rows go in as one DataStore transaction.
    const bool inTransaction = !countOnly_ && dataStore_.BeginTransaction();
    // Packages come before jobs. The two are guarded separately, so a failure in one does not stop
    // the other.
    if (ctx_.CurrentProject.DocumentDTSPackages) Guarded([this] { ExtractPackages(); });
    if (ctx_.CurrentProject.DocumentJobs) Guarded([this] { ExtractJobs(); });
    // Committed only when the begin succeeded, so a counting pass or a failed begin commits
    // nothing.
    if (inTransaction) dataStore_.CommitTransaction();

    // Closed even when the open failed.
    connection_.Close();
    UpdateCurrentItem(ctx_, "");
    Log(ctx_, "**Data extraction completed for database specific content in server '" + server_ +
                  "'**" + kCrLf + kCrLf);
}

void ServerContentExtraction::OpenCheck() {
    if (openChecked_) return;
    openChecked_ = true;
    // An open connection is accepted without logging anything.
    if (connection_.IsOpen()) return;
    UpdateStatus(ctx_, std::string("Cannot open the SQL Server database ") + kMsdb);
    std::string lines = std::string("ERROR: Cannot open the SQL Server database ") + kMsdb +
                        " on server " + server_ + kCrLf;
    for (const std::string& e : connection_.Errors())
        lines += "\tERROR: SQL Server error: " + e + kCrLf;
    Log(ctx_, lines);
    msdbUnavailable_ = true;
}

ServerRecordSet ServerContentExtraction::RunChecked(const std::string& statement) {
    // The statement is logged before it runs, so a failing statement is still in the log.
    LogLine(1, "Executing SQL statement: " + statement);
    ServerRecordSet rows = connection_.Execute(statement);
    const std::vector<std::string> errors = connection_.Errors();
    // Only the error list decides; rows that came back alongside errors are discarded.
    if (errors.empty()) return rows;
    Report(ErrorNumbers::ServerAccess, errors.front());
    std::string lines = "\tERROR: Problem executing the SQL statement: " + statement + kCrLf;
    for (const std::string& e : errors) lines += "\tERROR: SQL Server error: " + e + kCrLf;
    Log(ctx_, lines);
    // The partial set is closed and a default-constructed set is returned in its place.
    rows.Close();
    return ServerRecordSet();
}

Value ServerContentExtraction::Read(const ServerRecordSet& rows, const char* field) {
    // A missing field is reported under the item-not-found number and read as Null, and the
    // remaining fields are still read.
    if (!FieldExists(rows, field)) {
        Report(kItemNotFound, kItemNotFoundText);
        return Value::Null();
    }
    return rows.Field(field);
}

void ServerContentExtraction::ExtractPackages() {
    task_ = "Extracting DTS Packages";
    if (countOnly_) {
        UpdateStatus(ctx_, "Counting DTS packages from server " + server_);
        LogLine(1, "Counting DTS packages from server '" + server_ + "'");
    } else {
        UpdateStatus(ctx_, "Extracting DTS packages from server " + server_);
        LogLine(1, "Extracting DTS packages from server '" + server_ + "'");
    }
    // The first extractor to run is the one that triggers the open check.
    OpenCheck();
    if (msdbUnavailable_) return;

    ServerRecordSet rows = RunChecked("EXEC msdb..sp_enum_dtspackages");
    for (; !rows.AtEnd(); rows.MoveNext()) {
        if (JobStopRequested()) break;  // between packages: each one is whole
        // The counting pass reads no fields and writes nothing; it only counts.
        if (!countOnly_) {
            const std::string name = Read(rows, "name").AsText();
            const std::string description = Read(rows, "description").AsText();
            const std::string owner = Read(rows, "owner").AsText();
            const std::string created = Read(rows, "createdate").AsText();
            const std::int64_t size = Read(rows, "size").AsInt();
            // The escaped name is used only for the log and the current item. The row stores the
            // raw name through Str.
            const std::string shownName = EscapeQuotes(name);
            LogLine(2, "Found DTS Package '" + shownName + "' in server '" + server_ + "'");
            UpdateCurrentItem(ctx_, server_ + ".." + shownName);
            // The new row's identity is not needed for packages and is ignored.
            dataStore_.ExecuteSQLReturnIdentity(
                Sql("INSERT INTO t_Packages (fk_ParseID, fk_ConnectionID, PackageName, "
                    "PackageDescription, PackageOwner, PackageCreateDate, PackageSize) VALUES (") +
                Num(parseID_) + ", " + Num(connectionID_) + ", " + Str(name) + ", " +
                Str(description) + ", " + Str(owner) + ", " + Str(created) + ", " + Num(size) +
                ")");
            // One progress step per stored package, only in the real pass.
            AdvanceProgress(ctx_, 1);
        }
        ++packageCount_;
    }
    if (countOnly_) ctx_.JobObjectCount += packageCount_;
}

void ServerContentExtraction::ExtractJobs() {
    task_ = "Extracting Jobs";
    // Unlike packages, the wording is the same in both passes.
    UpdateStatus(ctx_, "Extracting Jobs from server " + server_);
    LogLine(1, "Extracting Jobs from server '" + server_ + "'");
    OpenCheck();
    if (msdbUnavailable_) return;

    // The access layer reads every row before Execute returns, so the steps and schedules of
    // each job can be asked for while the job list is walked.
    ServerRecordSet jobs = RunChecked("EXEC msdb..sp_help_job");
    for (; !jobs.AtEnd(); jobs.MoveNext()) {
        if (JobStopRequested()) break;  // between jobs: each one is whole with its steps
        // Each job is guarded on its own, so a failing job is reported and the walk continues. The
        // job is still counted.
        if (!countOnly_) Guarded([&] { StoreJob(jobs); });
        ++jobCount_;
    }
    if (countOnly_) ctx_.JobObjectCount += jobCount_;
}

void ServerContentExtraction::StoreJob(const ServerRecordSet& jobs) {
    // Covers reading the job's fields and inserting it, until StoreSteps sets its own task.
    task_ = "Storing Job";
    const std::string name = Read(jobs, "name").AsText();
    const std::string description = Read(jobs, "description").AsText();
    const bool enabled = Read(jobs, "enabled").AsBool();
    const std::int64_t startStepId = Read(jobs, "start_step_id").AsInt();
    const std::string category = Read(jobs, "category").AsText();
    const std::string owner = Read(jobs, "owner").AsText();
    const std::string created = Read(jobs, "date_created").AsText();
    const std::string modified = Read(jobs, "date_modified").AsText();
    // The server's job_id text is what sp_help_jobstep and sp_help_jobschedule are asked for.
    // jobID below is the DataStore row that their rows point to.
    const std::string jobId = Read(jobs, "job_id").AsText();

    const std::string shownName = EscapeQuotes(name);
    LogLine(2, "Found Job '" + shownName + "' in server '" + server_ + "'");
    UpdateCurrentItem(ctx_, server_ + ".." + shownName);
    // The identity of the inserted t_Jobs row becomes fk_JobID for the steps and schedules.
    const std::int32_t jobID = dataStore_.ExecuteSQLReturnIdentity(
        Sql("INSERT INTO t_Jobs (fk_ParseID, fk_ConnectionID, JobName, JobDescription, "
            "JobIsEnabled, JobStartStepID, JobCategory, JobOwner, JobCreateDate, "
            "JobModifiedDate) VALUES (") +
        Num(parseID_) + ", " + Num(connectionID_) + ", " + Str(name) + ", " + Str(description) +
        ", " + Bool(enabled, BoolForm::TrueFalse) + ", " + Num(startStepId) + ", " + Str(category) +
        ", " + Str(owner) + ", " + Str(created) + ", " + Str(modified) + ")");

    LogLine(1, "Extracting Jobs Steps from server '" + server_ + "' for Job '" + shownName + "'");
    // If storing the steps throws, the schedules and the progress step of this job are skipped and
    // Guarded in ExtractJobs reports the failure.
    StoreSteps(jobID, jobId);

    LogLine(1,
            "Extracting Jobs Schedules from server '" + server_ + "' for Job '" + shownName + "'");
    StoreSchedules(jobID, jobId);

    // One progress step per job, after its steps and schedules.
    AdvanceProgress(ctx_, 1);
}

void ServerContentExtraction::StoreSteps(std::int32_t jobID, const std::string& jobId) {
    task_ = "Extracting Job Steps";
    // The job id is quoted and its quotes are escaped before it goes into the statement text.
    ServerRecordSet rows = RunChecked("EXEC msdb..sp_help_jobstep '" + EscapeQuotes(jobId) + "'");
    // Changed after the statement runs, so failures in reading the fields are reported as storing.
    task_ = "Storing Job Steps";
    for (; !rows.AtEnd(); rows.MoveNext()) {
        const std::int64_t stepId = Read(rows, "step_id").AsInt();
        const std::string stepName = Read(rows, "step_name").AsText();
        const std::string subsystem = Read(rows, "subsystem").AsText();
        const std::string command = Read(rows, "command").AsText();
        const std::int64_t onSuccessStep = Read(rows, "on_success_step_id").AsInt();
        const std::int64_t onFailStep = Read(rows, "on_fail_step_id").AsInt();
        const std::int64_t retryAttempts = Read(rows, "retry_attempts").AsInt();
        const std::int64_t retryInterval = Read(rows, "retry_interval").AsInt();
        // Each action is stored twice, as its number and as the wording from JobStepActionWording.
        // A number without wording stores an empty string.
        const std::int64_t onSuccessAction = Read(rows, "on_success_action").AsInt();
        const std::int64_t onFailAction = Read(rows, "on_fail_action").AsInt();
        dataStore_.ExecuteSQLReturnIdentity(
            Sql("INSERT INTO t_JobSteps (fk_JobID, JobStepSQLID, JobStepName, JobStepSubsystem, "
                "JobStepCommand, JobStepOnSuccessSQLID, JobStepOnFailSQLID, "
                "JobStepRetryAttempts, JobStepRetryInterval, JobStepOnSuccessActionID, "
                "JobStepOnSuccessAction, JobStepOnFailActionID, JobStepOnFailAction) VALUES (") +
            Num(jobID) + ", " + Num(stepId) + ", " + Str(stepName) + ", " + Str(subsystem) + ", " +
            Str(command) + ", " + Num(onSuccessStep) + ", " + Num(onFailStep) + ", " +
            Num(retryAttempts) + ", " + Num(retryInterval) + ", " + Num(onSuccessAction) + ", " +
            Str(JobStepActionWording(static_cast<int>(onSuccessAction))) + ", " +
            Num(onFailAction) + ", " + Str(JobStepActionWording(static_cast<int>(onFailAction))) +
            ")");
    }
}

void ServerContentExtraction::StoreSchedules(std::int32_t jobID, const std::string& jobId) {
    task_ = "Extracting Job Schedule";
    ServerRecordSet rows =
        RunChecked("EXEC msdb..sp_help_jobschedule '" + EscapeQuotes(jobId) + "'");
    task_ = "Storing Job Schedule";
    for (; !rows.AtEnd(); rows.MoveNext()) {
        const std::string name = Read(rows, "schedule_name").AsText();
        const std::string description = Read(rows, "schedule_description").AsText();
        const std::string created = Read(rows, "date_created").AsText();
        const std::string startDate = Read(rows, "active_start_date").AsText();
        const std::string endDate = Read(rows, "active_end_date").AsText();
        const std::string startTime = Read(rows, "active_start_time").AsText();
        const std::string endTime = Read(rows, "active_end_time").AsText();
        const bool enabled = Read(rows, "enabled").AsBool();

        // The frequency fields are gathered so that BuildScheduleFrequency can turn them into the
        // stored type and interval texts.
        ScheduleFrequencyFields fields;
        fields.freq_type = static_cast<int>(Read(rows, "freq_type").AsInt());
        fields.freq_interval = static_cast<int>(Read(rows, "freq_interval").AsInt());
        fields.freq_relative_interval =
            static_cast<int>(Read(rows, "freq_relative_interval").AsInt());
        fields.freq_subday_type = static_cast<int>(Read(rows, "freq_subday_type").AsInt());
        fields.freq_subday_interval = static_cast<int>(Read(rows, "freq_subday_interval").AsInt());
        // The formatted times feed the frequency texts and are also stored as the start and end
        // times.
        fields.startTime = ScheduleTimeText(startTime);
        fields.endTime = ScheduleTimeText(endTime);
        const ScheduleFrequencyTexts frequency = BuildScheduleFrequency(fields);

        // A schedule that ScheduleHasNoEnd reports as open-ended stores NULL for its end date.
        // Otherwise the formatted date is stored. The start date is always formatted.
        Sql endDateValue = ScheduleHasNoEnd(endDate) ? Sql() + NullValue()
                                                     : Sql() + Str(ScheduleDateText(endDate));
        dataStore_.ExecuteSQLReturnIdentity(
            Sql("INSERT INTO t_JobSchedules (fk_JobID, JobScheduleName, "
                "JobScheduleFrequencyType, JobScheduleFrequencyInterval, JobScheduleDescription, "
                "JobScheduleCreateDate, JobScheduleStartDate, JobScheduleEndDate, "
                "JobScheduleStartTime, JobScheduleEndTime, JobScheduleIsEnabled) VALUES (") +
            Num(jobID) + ", " + Str(name) + ", " + Str(frequency.type) + ", " +
            Str(frequency.interval) + ", " + Str(description) + ", " + Str(created) + ", " +
            Str(ScheduleDateText(startDate)) + ", " + endDateValue + ", " + Str(fields.startTime) +
            ", " + Str(fields.endTime) + ", " + Bool(enabled, BoolForm::TrueFalse) + ")");
    }
}

}  // namespace

// Turns sp_help_jobstep's on_success_action or on_fail_action number into wording. Numbers 1 to 4
// have wording; any other number gives an empty string.
std::string JobStepActionWording(int action) {
    switch (action) {
        case 1:
            return "Quit the job reporting success.";
        case 2:
            return "Quit the job reporting failure.";
        case 3:
            return "Go to the next step.";
        case 4:
            return "Go to step.";
        default:
            return "";
    }
}

bool ExtractDatabaseSpecificContent(AppContext& ctx, DataStoreClass& dataStore, int ProjectID,
                                    int ParseID, int CurrentConnectionID,
                                    const std::string& ConnectionDatabaseServer,
                                    const std::string& ConnectionDatabaseUserName,
                                    const std::string& ConnectionDatabasePassword,
                                    bool UseTrustedConnection, bool UseConnectionString,
                                    const std::string& CustomConnectionString, bool CountOnly) {
    ServerLoginRequest request;
    request.server = ConnectionDatabaseServer;
    // The database is always msdb, whatever the connection was made for.
    request.database = kMsdb;
    request.userName = ConnectionDatabaseUserName;
    request.password = ConnectionDatabasePassword;
    request.trusted = UseTrustedConnection;
    request.useConnectionString = UseConnectionString;
    request.connectionString = CustomConnectionString;
    ServerContentExtraction extraction(ctx, dataStore, ProjectID, ParseID, CurrentConnectionID,
                                       std::move(request), CountOnly);
    extraction.Run();
    // Always true; failures are reported and logged inside Run.
    return true;
}

}  // namespace vellumark
