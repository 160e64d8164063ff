#include "extract/DatabaseSpecificContent.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "core/ErrorReporter.h"
#include "core/LogFile.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "datastore/Sql.h"
#include "extract/JobSchedule.h"
#include "server/ServerConnection.h"

namespace vellumark {

namespace {

constexpr const char* kModule = "DataExtractClass";
constexpr const char* kProcedure = "ExtractDatabaseSpecificContent";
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

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// ---- Placeholder until the connection-string rules land in src/server ----

std::string MaskPasswords(const std::string& connectionString) {
    std::string out;
    std::size_t start = 0;
    while (start <= connectionString.size()) {
        std::size_t end = connectionString.find(';', start);
        if (end == std::string::npos) end = connectionString.size();
        std::string piece = connectionString.substr(start, end - start);
        std::size_t eq = piece.find('=');
        if (eq != std::string::npos) {
            std::string key = Trim(piece.substr(0, eq));
            if (EqualsIgnoreCase(key, "pwd") || EqualsIgnoreCase(key, "password"))
                piece = piece.substr(0, eq + 1) + "******";
        }
        out += piece;
        if (end < connectionString.size()) out += ';';
        start = end + 1;
    }
    return out;
}

std::string BuildConnectionString(const AppContext& ctx, const std::string& server,
                                  const std::string& database, const std::string& userName,
                                  const std::string& password, bool trusted) {
    const bool sql2005 = ctx.IsSql2005Class();
    const std::string tail = "Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;";
    std::string s;
    if (trusted && sql2005) {
        s = "Driver={SQL Native Client};Trusted_Connection=yes;Server=" + server + ";";
        if (!database.empty()) s += "Database=" + database + ";";
    } else if (trusted) {
        s = "Driver={SQL Server};Trusted_Connection=yes;Server=" + server + ";";
        if (!database.empty()) s += "Initial Catalog=" + database + ";";
        s += tail;
    } else if (sql2005) {
        s = "Driver={SQL Native Client};Server=" + server + ";";
        if (!database.empty()) s += "Database=" + database + ";";
        s += "Uid=" + userName + ";Pwd=" + password + ";";
    } else {
        s = "Provider=SQLOLEDB.1;Persist Security Info=True;Data Source=" + server + ";" + tail;
        if (!database.empty()) s += "Initial Catalog=" + database + ";";
        s += "User Id=" + userName + ";PASSWORD=" + password + ";";
    }
    return s;
}

// ---- One call: one server in one pass ----

struct JobRow {
    std::string name, description, category, owner, dateCreated, dateModified, jobId;
    bool enabled = false;
    std::int64_t startStepId = 0;
};

class ServerContentExtraction {
public:
    ServerContentExtraction(AppContext& ctx, DataStoreClass& dataStore, int projectID,
                            int parseID, int connectionID, const std::string& server,
                            const std::string& userName, bool trusted, bool useConnectionString,
                            const std::string& customConnectionString, bool countOnly)
        : ctx_(ctx),
          dataStore_(dataStore),
          parseID_(parseID),
          connectionID_(connectionID),
          server_(server),
          userName_(userName),
          trusted_(trusted),
          useConnectionString_(useConnectionString),
          customConnectionString_(customConnectionString),
          countOnly_(countOnly) {
        // The password never appears, not even inside the custom connection string.
        argumentValues_ = std::to_string(projectID) + ", " + std::to_string(parseID) + ", " +
                          std::to_string(connectionID) + ", \"" + server + "\", \"" + userName +
                          "\", \"******\", " + TrueFalse(trusted) + ", " +
                          TrueFalse(useConnectionString) + ", \"" +
                          MaskPasswords(customConnectionString) + "\"";
    }

    void Run(const std::string& password);

private:
    void Report(int number, const std::string& description) {
        ReportError(ctx_, {number, description, kModule, kProcedure, kArgumentNames,
                           argumentValues_, task_});
    }
    // Runs one step; an unexpected failure inside it is reported and the next step runs.
    template <typename Step>
    void Guarded(Step&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            Report(kUnexpectedFailure, e.what());
        } catch (...) {
            Report(kUnexpectedFailure, "Unexpected failure");
        }
    }
    void LogLine(int tabs, const std::string& text) {
        Log(ctx_, std::string(static_cast<std::size_t>(tabs), '\t') + text + kCrLf);
    }

    std::string ChooseAndAnnounceConnection(const std::string& password);
    void OpenCheck();
    ServerRecordSet RunChecked(const std::string& statement);
    Value Read(const ServerRecordSet& rows, const char* field);
    void ReportReadErrors(const ServerRecordSet& rows);

    void ExtractPackages();
    void ExtractJobs();
    void StoreJob(const JobRow& job);
    void StoreSteps(std::int32_t jobID, const std::string& jobId);
    void StoreSchedules(std::int32_t jobID, const std::string& jobId);

    AppContext& ctx_;
    DataStoreClass& dataStore_;
    int parseID_;
    int connectionID_;
    std::string server_;
    std::string userName_;
    bool trusted_;
    bool useConnectionString_;
    std::string customConnectionString_;
    bool countOnly_;

    std::string argumentValues_;
    std::string task_;
    ServerConnection connection_;
    bool openChecked_ = false;
    bool msdbUnavailable_ = false;
    int packageCount_ = 0;
    int jobCount_ = 0;
};

std::string ServerContentExtraction::ChooseAndAnnounceConnection(const std::string& password) {
    const std::string db = kMsdb;
    if (useConnectionString_) {
        UpdateStatus(ctx_, "Using user-specified connection string to connect to database " + db);
        LogLine(1, "Using user-specified connection string [" +
                       MaskPasswords(customConnectionString_) + "] to connect to database '" +
                       db + "'");
        return customConnectionString_;
    }
    if (trusted_) {
        UpdateStatus(ctx_, "Using trusted database connection to connect to " + db);
        LogLine(1, "Using trusted database connection to connect to database '" + db + "'");
        return BuildConnectionString(ctx_, server_, db, "", "", true);
    }
    UpdateStatus(ctx_, "Using SQL login '" + userName_ + "' to connect to database " + db);
    LogLine(1, "Using SQL login '" + userName_ + "' to connect to database '" + db + "'");
    return BuildConnectionString(ctx_, server_, db, userName_, password, false);
}

void ServerContentExtraction::Run(const std::string& password) {
    const std::string connectionString = ChooseAndAnnounceConnection(password);
    UpdateCurrentItem(ctx_, "");
    dataStore_.SetConnectionString(dataStore_.DatabaseConnectionString());

    task_ = "Opening Database";
    // msdb is opened with the driver's own time-outs.
    if (!connection_.Open(connectionString, ServerConnection::Options{})) {
        const auto& errors = connection_.Errors();
        Report(ErrorNumbers::ServerAccess,
               errors.empty() ? "Cannot open the SQL Server database msdb" : errors.front());
    }

    // The whole server's rows go in as one DataStore transaction.
    const bool inTransaction = !countOnly_ && dataStore_.BeginTransaction();
    if (ctx_.CurrentProject.DocumentDTSPackages) Guarded([this] { ExtractPackages(); });
    if (ctx_.CurrentProject.DocumentJobs) Guarded([this] { ExtractJobs(); });
    if (inTransaction) dataStore_.CommitTransaction();

    connection_.Close();
    UpdateCurrentItem(ctx_, "");
    Log(ctx_, "**Data extraction completed for database specific content in server '" + server_ +
                  "'**" + kCrLf + kCrLf);
}

void ServerContentExtraction::OpenCheck() {
    if (openChecked_) return;
    openChecked_ = true;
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
    LogLine(1, "Executing SQL statement: " + statement);
    ServerRecordSet rows = connection_.Execute(statement);
    const std::vector<std::string> errors = connection_.Errors();
    if (errors.empty()) return rows;
    Report(ErrorNumbers::ServerAccess, errors.front());
    std::string lines = "\tERROR: Problem executing the SQL statement: " + statement + kCrLf;
    for (const std::string& e : errors) lines += "\tERROR: SQL Server error: " + e + kCrLf;
    Log(ctx_, lines);
    rows.Close();
    return ServerRecordSet();
}

Value ServerContentExtraction::Read(const ServerRecordSet& rows, const char* field) {
    if (!rows.FieldExists(field)) {
        Report(kItemNotFound, kItemNotFoundText);
        return Value::Null();
    }
    return rows.Field(field);
}

void ServerContentExtraction::ReportReadErrors(const ServerRecordSet& rows) {
    for (const std::string& e : rows.Errors()) Report(ErrorNumbers::ServerAccess, e);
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
    OpenCheck();
    if (msdbUnavailable_) return;

    ServerRecordSet rows = RunChecked("EXEC msdb..sp_enum_dtspackages");
    for (; !rows.AtEnd(); rows.MoveNext()) {
        if (!countOnly_) {
            const std::string name = Read(rows, "name").AsText();
            const std::string description = Read(rows, "description").AsText();
            const std::string owner = Read(rows, "owner").AsText();
            const std::string created = Read(rows, "createdate").AsText();
            const std::int64_t size = Read(rows, "size").AsInt();
            const std::string shownName = DoubleApostrophes(name);
            LogLine(2, "Found DTS Package '" + shownName + "' in server '" + server_ + "'");
            UpdateCurrentItem(ctx_, server_ + ".." + shownName);
            dataStore_.ExecuteSQLReturnIdentity(
                Sql("INSERT INTO t_Packages (fk_ParseID, fk_ConnectionID, PackageName, "
                    "PackageDescription, PackageOwner, PackageCreateDate, PackageSize) VALUES (") +
                Num(parseID_) + ", " + Num(connectionID_) + ", " + Str(name) + ", " +
                Str(description) + ", " + Str(owner) + ", " + Str(created) + ", " + Num(size) +
                ")");
            AdvanceProgress(ctx_, 1);
        }
        ++packageCount_;
    }
    ReportReadErrors(rows);
    if (countOnly_) ctx_.JobObjectCount += packageCount_;
}

void ServerContentExtraction::ExtractJobs() {
    task_ = "Extracting Jobs";
    UpdateStatus(ctx_, "Extracting Jobs from server " + server_);
    LogLine(1, "Extracting Jobs from server '" + server_ + "'");
    OpenCheck();
    if (msdbUnavailable_) return;

    // The job list is read to its end before the steps and schedules of each job are asked for:
    // one connection carries one pending result at a time.
    std::vector<JobRow> jobs;
    {
        ServerRecordSet rows = RunChecked("EXEC msdb..sp_help_job");
        for (; !rows.AtEnd(); rows.MoveNext()) {
            JobRow job;
            if (!countOnly_) {
                task_ = "Storing Job";
                job.name = Read(rows, "name").AsText();
                job.description = Read(rows, "description").AsText();
                job.enabled = Read(rows, "enabled").AsBool();
                job.startStepId = Read(rows, "start_step_id").AsInt();
                job.category = Read(rows, "category").AsText();
                job.owner = Read(rows, "owner").AsText();
                job.dateCreated = Read(rows, "date_created").AsText();
                job.dateModified = Read(rows, "date_modified").AsText();
                job.jobId = Read(rows, "job_id").AsText();
            }
            jobs.push_back(std::move(job));
        }
        ReportReadErrors(rows);
    }

    for (const JobRow& job : jobs) {
        if (!countOnly_) Guarded([&] { StoreJob(job); });
        ++jobCount_;
    }
    if (countOnly_) ctx_.JobObjectCount += jobCount_;
}

void ServerContentExtraction::StoreJob(const JobRow& job) {
    task_ = "Storing Job";
    const std::string shownName = DoubleApostrophes(job.name);
    LogLine(2, "Found Job '" + shownName + "' in server '" + server_ + "'");
    UpdateCurrentItem(ctx_, server_ + ".." + shownName);
    const std::int32_t jobID = dataStore_.ExecuteSQLReturnIdentity(
        Sql("INSERT INTO t_Jobs (fk_ParseID, fk_ConnectionID, JobName, JobDescription, "
            "JobIsEnabled, JobStartStepID, JobCategory, JobOwner, JobCreateDate, "
            "JobModifiedDate) VALUES (") +
        Num(parseID_) + ", " + Num(connectionID_) + ", " + Str(job.name) + ", " +
        Str(job.description) + ", " + Bool(job.enabled, BoolForm::TrueFalse) + ", " +
        Num(job.startStepId) + ", " + Str(job.category) + ", " + Str(job.owner) + ", " +
        Str(job.dateCreated) + ", " + Str(job.dateModified) + ")");

    LogLine(1, "Extracting Jobs Steps from server '" + server_ + "' for Job '" + shownName + "'");
    StoreSteps(jobID, job.jobId);

    LogLine(1, "Extracting Jobs Schedules from server '" + server_ + "' for Job '" + shownName +
                   "'");
    StoreSchedules(jobID, job.jobId);

    AdvanceProgress(ctx_, 1);
}

void ServerContentExtraction::StoreSteps(std::int32_t jobID, const std::string& jobId) {
    task_ = "Extracting Job Steps";
    ServerRecordSet rows =
        RunChecked("EXEC msdb..sp_help_jobstep '" + DoubleApostrophes(jobId) + "'");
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
    ReportReadErrors(rows);
}

void ServerContentExtraction::StoreSchedules(std::int32_t jobID, const std::string& jobId) {
    task_ = "Extracting Job Schedule";
    ServerRecordSet rows =
        RunChecked("EXEC msdb..sp_help_jobschedule '" + DoubleApostrophes(jobId) + "'");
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

        ScheduleFrequencyFields fields;
        fields.freq_type = static_cast<int>(Read(rows, "freq_type").AsInt());
        fields.freq_interval = static_cast<int>(Read(rows, "freq_interval").AsInt());
        fields.freq_relative_interval =
            static_cast<int>(Read(rows, "freq_relative_interval").AsInt());
        fields.freq_subday_type = static_cast<int>(Read(rows, "freq_subday_type").AsInt());
        fields.freq_subday_interval = static_cast<int>(Read(rows, "freq_subday_interval").AsInt());
        fields.startTime = ScheduleTimeText(startTime);
        fields.endTime = ScheduleTimeText(endTime);
        const ScheduleFrequencyTexts frequency = BuildScheduleFrequency(fields);

        Sql endDateValue = ScheduleHasNoEnd(endDate) ? Sql() + NullValue()
                                                     : Sql() + Str(ScheduleDateText(endDate));
        dataStore_.ExecuteSQLReturnIdentity(
            Sql("INSERT INTO t_JobSchedules (fk_JobID, JobScheduleName, "
                "JobScheduleFrequencyType, JobScheduleFrequencyInterval, JobScheduleDescription, "
                "JobScheduleCreateDate, JobScheduleStartDate, JobScheduleEndDate, "
                "JobScheduleStartTime, JobScheduleEndTime, JobScheduleIsEnabled) VALUES (") +
            Num(jobID) + ", " + Str(name) + ", " + Str(frequency.type) + ", " +
            Str(frequency.interval) + ", " + Str(description) + ", " + Str(created) + ", " +
            Str(ScheduleDateText(startDate)) + ", " + endDateValue + ", " +
            Str(fields.startTime) + ", " + Str(fields.endTime) + ", " +
            Bool(enabled, BoolForm::TrueFalse) + ")");
    }
    ReportReadErrors(rows);
}

}  // namespace

std::string JobStepActionWording(int action) {
    switch (action) {
        case 1: return "Quit the job reporting success.";
        case 2: return "Quit the job reporting failure.";
        case 3: return "Go to the next step.";
        case 4: return "Go to step.";
        default: return "";
    }
}

bool ExtractDatabaseSpecificContent(AppContext& ctx, DataStoreClass& dataStore, int ProjectID,
                                    int ParseID, int CurrentConnectionID,
                                    const std::string& ConnectionDatabaseServer,
                                    const std::string& ConnectionDatabaseUserName,
                                    const std::string& ConnectionDatabasePassword,
                                    bool UseTrustedConnection, bool UseConnectionString,
                                    const std::string& CustomConnectionString, bool CountOnly) {
    ServerContentExtraction extraction(ctx, dataStore, ProjectID, ParseID, CurrentConnectionID,
                                       ConnectionDatabaseServer, ConnectionDatabaseUserName,
                                       UseTrustedConnection, UseConnectionString,
                                       CustomConnectionString, CountOnly);
    extraction.Run(ConnectionDatabasePassword);
    return true;
}

}  // namespace vellumark
