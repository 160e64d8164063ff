// Server-level extraction against the SQL Server stand-in: the packages, jobs, steps and
// schedules stored from msdb, the log of a pass, counting against storing, a failing msdb call
// and a server that cannot be reached.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/LogFile.h"
#include "core/Text.h"
#include "datastore/DataStoreClass.h"
#include "datastore/DataStoreSession.h"
#include "extract/DatabaseSpecificContent.h"
#include "support/Standin.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::ReadFile;
using testing::TestContext;

// Job and package ids are given so that the server's order (uniqueidentifier order) is known.
constexpr const char* kBackupJobId = "00000000-0000-0000-0000-000000000001";
// These ids reappear, quoted, in the logged sp_help_jobstep and sp_help_jobschedule statements.
constexpr const char* kReportJobId = "00000000-0000-0000-0000-000000000002";
constexpr const char* kEmptyJobId = "00000000-0000-0000-0000-000000000003";

// This is the catalogue the Standin reads: one login, two packages and three jobs. The first job
// lists its steps as 2, 1, 3, and the third job gives only a name, an id and dates. Schedule dates
// are YYYYMMDD and times HHMMSS integers, as msdb's schedule columns hold them. The raw string
// passes JSON's own escapes, such as the doubled backslashes, through unchanged.
constexpr const char* kCatalogue = R"json({
  "name": "SRV1", "version": "2005",
  "logins": [{"name": "reader", "password": "Secret99"}],
  "dts_packages": [
    {"name": "Load O'Neil Customers", "id": "00000000-0000-0000-0000-0000000000A1",
     "description": "Loads O'Neil's customer file", "owner": "DOMAIN\\etl",
     "createdate": "2003-07-14 10:20:30", "size": 12345},
    {"name": "Export Orders", "id": "00000000-0000-0000-0000-0000000000A2",
     "description": "", "owner": "sa", "createdate": "2004-01-02 03:04:05", "size": 678}
  ],
  "jobs": [
    {"name": "Nightly O'Brien Backup", "job_id": "00000000-0000-0000-0000-000000000001",
     "description": "Backs up O'Brien's data", "category": "Database Maintenance",
     "owner": "sa", "enabled": true, "start_step_id": 1,
     "date_created": "2024-03-05 14:30:00", "date_modified": "2024-03-06 08:15:45",
     "steps": [
       {"step_id": 2, "step_name": "Verify", "command": "RESTORE VERIFYONLY FROM DISK = 'C:\\Backups\\Sales.bak'",
        "on_success_action": 4, "on_success_step_id": 3, "on_fail_action": 2,
        "retry_attempts": 3, "retry_interval": 5},
       {"step_id": 1, "step_name": "Back up O'Brien", "command": "BACKUP DATABASE [Sales] TO DISK = 'C:\\Backups\\Sales.bak'",
        "on_success_action": 3, "on_fail_action": 2},
       {"step_id": 3, "step_name": "Tidy", "subsystem": "CmdExec", "command": "del C:\\Backups\\old*.bak",
        "on_success_action": 1, "on_fail_action": 1}
     ],
     "schedules": [
       {"schedule_id": 1, "name": "Every night", "freq_type": 4, "freq_interval": 1,
        "active_start_date": 20080523, "active_end_date": 99991231, "active_start_time": 20000,
        "active_end_time": 235959, "date_created": "2024-03-05 14:31:00"},
       {"schedule_id": 2, "name": "Mondays and Fridays", "enabled": false, "freq_type": 8,
        "freq_interval": 34, "active_start_date": 20240101, "active_end_date": 20241231,
        "active_start_time": 60000, "active_end_time": 235959, "date_created": "2024-03-05 14:32:00"}
     ]},
    {"name": "Month-end report", "job_id": "00000000-0000-0000-0000-000000000002",
     "description": "", "category": "Reports", "owner": "DOMAIN\\reporter", "enabled": false,
     "start_step_id": 1, "date_created": "2023-11-30 23:59:59", "date_modified": "2023-12-01 00:00:00",
     "steps": [
       {"step_id": 1, "step_name": "Run", "command": "EXEC dbo.MonthEnd @Who = 'O''Hara'",
        "on_success_action": 1, "on_fail_action": 2}
     ],
     "schedules": [
       {"schedule_id": 3, "name": "Last weekday", "freq_type": 32, "freq_interval": 9,
        "freq_relative_interval": 16, "freq_subday_type": 8, "freq_subday_interval": 2,
        "active_start_date": 20230101, "active_end_date": 20251231, "active_start_time": 90000,
        "active_end_time": 170000, "date_created": "2023-11-30 23:59:59"}
     ]},
    {"name": "Empty", "job_id": "00000000-0000-0000-0000-000000000003",
     "date_created": "2022-02-02 02:02:02", "date_modified": "2022-02-02 02:02:02"}
  ],
  "faults": [FAULTS]
})json";

// The brackets are added here, so an empty argument gives an empty fault list and a single fault
// object becomes a one-element list.
std::string CatalogueWithFaults(const std::string& faults) {
    return ReplaceAll(kCatalogue, "[FAULTS]", "[" + faults + "]");
}

class ServerContentTest : public ::testing::Test {
  protected:
    // Each test starts from a newly created data store, with enhanced logging off. The log file
    // sits in the logs folder, which is created so the log can be written there. Both packages and
    // jobs are documented by default. The progress view starts at 0 of 1000, so a test can read
    // how far a pass moved it.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CreateDataStore(t.ctx.DataStorePath(), &error)) << error;
        t.ctx.EnhancedLogging = false;
        t.ctx.CurrentLogFile = t.ctx.LogsFolder() + "/SRV_DataExtraction_Log.txt";
        std::filesystem::create_directories(t.ctx.LogsFolder());
        SetServerVersion(t.ctx, 3);  // a 2005-class server
        t.ctx.CurrentProject.DocumentDTSPackages = true;
        t.ctx.CurrentProject.DocumentJobs = true;
        t.view.maximum = 1000;
        t.view.value = 0;
    }

    // The catalogue is written in binary mode so its text reaches the Standin unchanged. An empty
    // Problem() means the Standin came up, and S then holds the address handed to the extraction.
    void StartStandin(const std::string& faults = "") {
        const std::string catalogue = t.home.Path() + "/catalogue.json";
        std::ofstream(catalogue, std::ios::binary) << CatalogueWithFaults(faults);
        standin_ = std::make_unique<testing::Standin>(catalogue);
        ASSERT_EQ(standin_->Problem(), "");
        S = standin_->Server();
    }

    // Every call uses a new DataStoreClass with project 4, parse 7, connection 12, the catalogue's
    // login and no trusted connection; countOnly picks the counting pass. The call is expected to
    // return true in every test, even when msdb cannot be opened. Failures therefore show only in
    // the log, the view and the store.
    void Extract(bool countOnly, const std::string& server, bool useConnectionString = false,
                 const std::string& customString = "") {
        DataStoreClass store(t.ctx);
        EXPECT_TRUE(ExtractDatabaseSpecificContent(
            t.ctx, store, kProjectID, kParseID, kConnectionID, server, "reader", "Secret99", false,
            useConnectionString, customString, countOnly));
    }

    std::string Log() const { return ReadFile(t.ctx.CurrentLogFile); }

    // Reads the named columns of every row the query returns, in the query's order. A NULL becomes
    // <Null> so it cannot be mistaken for empty text.
    std::vector<std::vector<std::string>> Rows(const char* sql, std::vector<std::string> columns) {
        DataStoreClass store(t.ctx);
        RecordSet rs = store.GetRecordSet(Sql::Raw(sql));
        std::vector<std::vector<std::string>> rows;
        for (; !rs.AtEnd(); rs.MoveNext()) {
            std::vector<std::string> row;
            for (const auto& c : columns) row.push_back(rs.IsNull(c) ? "<Null>" : rs.Text(c));
            rows.push_back(row);
        }
        return rows;
    }

    int Count(const char* table) {
        DataStoreClass store(t.ctx);
        return std::stoi(store.ExecuteSQLReturnSingleValue(
            Sql::Raw(std::string("SELECT COUNT(*) AS N FROM ") + table), "N"));
    }

    // The ids are distinct so each can be told apart where it shows up, both in the fk columns and
    // among the error record's argument values.
    static constexpr int kProjectID = 4;
    static constexpr int kParseID = 7;
    static constexpr int kConnectionID = 12;

    TestContext t;
    std::unique_ptr<testing::Standin> standin_;
    std::string S;
};

using Table = std::vector<std::vector<std::string>>;

// Packages keep catalogue order and carry parse 7 and connection 12. Apostrophes are stored
// single, since the doubling appears only in the log. An empty description stays empty, and create
// dates are stored as day, month, year with the time.
TEST_F(ServerContentTest, StoresPackagesWithTheirApostrophesAndConnection) {
    StartStandin();
    Extract(false, S);
    EXPECT_EQ(Rows("SELECT * FROM t_Packages ORDER BY PackageID",
                   {"fk_ParseID", "fk_ConnectionID", "PackageName", "PackageDescription",
                    "PackageOwner", "PackageCreateDate", "PackageSize"}),
              (Table{{"7", "12", "Load O'Neil Customers", "Loads O'Neil's customer file",
                      "DOMAIN\\etl", "14/07/2003 10:20:30", "12345"},
                     {"7", "12", "Export Orders", "", "sa", "02/01/2004 03:04:05", "678"}}));
}

// Enabled flags are stored as True or False. The third job's catalogue entry gives no description,
// category, owner, enabled flag or start step, and it is stored with the values shown on its row.
TEST_F(ServerContentTest, StoresJobsWithEnabledFlagsAndDates) {
    StartStandin();
    Extract(false, S);
    EXPECT_EQ(
        Rows("SELECT * FROM t_Jobs ORDER BY JobID",
             {"fk_ParseID", "fk_ConnectionID", "JobName", "JobDescription", "JobIsEnabled",
              "JobStartStepID", "JobCategory", "JobOwner", "JobCreateDate", "JobModifiedDate"}),
        (Table{{"7", "12", "Nightly O'Brien Backup", "Backs up O'Brien's data", "True", "1",
                "Database Maintenance", "sa", "05/03/2024 14:30:00", "06/03/2024 08:15:45"},
               {"7", "12", "Month-end report", "", "False", "1", "Reports", "DOMAIN\\reporter",
                "30/11/2023 23:59:59", "01/12/2023 00:00:00"},
               {"7", "12", "Empty", "No description available.", "True", "1",
                "[Uncategorized (Local)]", "sa", "02/02/2022 02:02:02", "02/02/2022 02:02:02"}}));
}

// Ordered by the store's JobStepID, the first job's steps come out as 1, 2, 3 although the
// catalogue lists them as 2, 1, 3. Steps without a subsystem show TSQL, and absent step targets
// and retries show 0. Each action id is stored next to its text, 3 being Go to the next step.
TEST_F(ServerContentTest, StoresStepsInStepOrderUnderTheirJob) {
    StartStandin();
    Extract(false, S);
    EXPECT_EQ(Rows("SELECT t_Jobs.JobName, t_JobSteps.* FROM t_JobSteps INNER JOIN t_Jobs ON "
                   "t_Jobs.JobID = t_JobSteps.fk_JobID ORDER BY JobStepID",
                   {"JobName", "JobStepSQLID", "JobStepName", "JobStepSubsystem", "JobStepCommand",
                    "JobStepOnSuccessSQLID", "JobStepOnFailSQLID", "JobStepRetryAttempts",
                    "JobStepRetryInterval", "JobStepOnSuccessActionID", "JobStepOnSuccessAction",
                    "JobStepOnFailActionID", "JobStepOnFailAction"}),
              (Table{{"Nightly O'Brien Backup", "1", "Back up O'Brien", "TSQL",
                      "BACKUP DATABASE [Sales] TO DISK = 'C:\\Backups\\Sales.bak'", "0", "0", "0",
                      "0", "3", "Go to the next step.", "2", "Quit the job reporting failure."},
                     {"Nightly O'Brien Backup", "2", "Verify", "TSQL",
                      "RESTORE VERIFYONLY FROM DISK = 'C:\\Backups\\Sales.bak'", "3", "0", "3", "5",
                      "4", "Go to step.", "2", "Quit the job reporting failure."},
                     {"Nightly O'Brien Backup", "3", "Tidy", "CmdExec", "del C:\\Backups\\old*.bak",
                      "0", "0", "0", "0", "1", "Quit the job reporting success.", "1",
                      "Quit the job reporting success."},
                     {"Month-end report", "1", "Run", "TSQL", "EXEC dbo.MonthEnd @Who = 'O''Hara'",
                      "0", "0", "0", "0", "1", "Quit the job reporting success.", "2",
                      "Quit the job reporting failure."}}));
}

// freq_type 4 is Daily, and interval 1 with start time 20000, read as HHMMSS, gives every 1 day at
// 02:00:00. The weekly interval 34 is 2 + 32, Monday and Friday, and its interval text is only the
// time, with a leading space. Monthly relative interval 9 with relative 16 is Last Weekday, and
// subday type 8 with interval 2 adds every 2 hours between the start and end times. The open end
// date is stored as NULL, and a schedule without an enabled flag as True.
TEST_F(ServerContentTest, StoresSchedulesWithTheirTextsAndNullForNoEnd) {
    StartStandin();
    Extract(false, S);
    EXPECT_EQ(
        Rows("SELECT t_Jobs.JobName, t_JobSchedules.* FROM t_JobSchedules INNER JOIN t_Jobs ON "
             "t_Jobs.JobID = t_JobSchedules.fk_JobID ORDER BY JobScheduleID",
             {"JobName", "JobScheduleName", "JobScheduleFrequencyType",
              "JobScheduleFrequencyInterval", "JobScheduleCreateDate", "JobScheduleStartDate",
              "JobScheduleEndDate", "JobScheduleStartTime", "JobScheduleEndTime",
              "JobScheduleIsEnabled"}),
        (Table{
            {"Nightly O'Brien Backup", "Every night", "Daily", "Every 1 day(s) at 02:00:00",
             "05/03/2024 14:31:00", "2008-05-23", "<Null>", "02:00:00", "23:59:59", "True"},
            {"Nightly O'Brien Backup", "Mondays and Fridays", "Weekly on Monday, Friday",
             " At 06:00:00", "05/03/2024 14:32:00", "2024-01-01", "2024-12-31", "06:00:00",
             "23:59:59", "False"},
            {"Month-end report", "Last weekday", "Monthly relative",
             "Every Last Weekday. Every 2 hour(s)  between 09:00:00 and 17:00:00",
             "30/11/2023 23:59:59", "2023-01-01", "2025-12-31", "09:00:00", "17:00:00", "True"}}));
    // The server's own text, untouched.
    EXPECT_EQ(Rows("SELECT JobScheduleDescription FROM t_JobSchedules ORDER BY JobScheduleID",
                   {"JobScheduleDescription"})[0][0],
              "(Description not requested.)");
}

// An extracting pass logs the login, then each stage with its statement and one Found line per
// package. For each job it logs the Found line followed by its step and schedule statements, each
// quoting the job id. Names are written with apostrophes doubled and lines end in CR LF.
// Afterwards the status still names the jobs stage with the server unquoted, and no error is
// shown.
TEST_F(ServerContentTest, ExtractingPassLogsEveryObjectWithNamesApostrophesDoubled) {
    StartStandin();
    Extract(false, S);
    const std::string expected =
        "\tUsing SQL login 'reader' to connect to database 'msdb'\r\n"
        "\tExtracting DTS packages from server '" +
        S +
        "'\r\n"
        "\tExecuting SQL statement: EXEC msdb..sp_enum_dtspackages\r\n"
        "\t\tFound DTS Package 'Load O''Neil Customers' in server '" +
        S +
        "'\r\n"
        "\t\tFound DTS Package 'Export Orders' in server '" +
        S +
        "'\r\n"
        "\tExtracting Jobs from server '" +
        S +
        "'\r\n"
        "\tExecuting SQL statement: EXEC msdb..sp_help_job\r\n"
        "\t\tFound Job 'Nightly O''Brien Backup' in server '" +
        S +
        "'\r\n"
        "\tExtracting Jobs Steps from server '" +
        S +
        "' for Job 'Nightly O''Brien Backup'\r\n"
        "\tExecuting SQL statement: EXEC msdb..sp_help_jobstep '" +
        kBackupJobId +
        "'\r\n"
        "\tExtracting Jobs Schedules from server '" +
        S +
        "' for Job 'Nightly O''Brien Backup'\r\n"
        "\tExecuting SQL statement: EXEC msdb..sp_help_jobschedule '" +
        kBackupJobId +
        "'\r\n"
        "\t\tFound Job 'Month-end report' in server '" +
        S +
        "'\r\n"
        "\tExtracting Jobs Steps from server '" +
        S +
        "' for Job 'Month-end report'\r\n"
        "\tExecuting SQL statement: EXEC msdb..sp_help_jobstep '" +
        kReportJobId +
        "'\r\n"
        "\tExtracting Jobs Schedules from server '" +
        S +
        "' for Job 'Month-end report'\r\n"
        "\tExecuting SQL statement: EXEC msdb..sp_help_jobschedule '" +
        kReportJobId +
        "'\r\n"
        "\t\tFound Job 'Empty' in server '" +
        S +
        "'\r\n"
        "\tExtracting Jobs Steps from server '" +
        S +
        "' for Job 'Empty'\r\n"
        "\tExecuting SQL statement: EXEC msdb..sp_help_jobstep '" +
        kEmptyJobId +
        "'\r\n"
        "\tExtracting Jobs Schedules from server '" +
        S +
        "' for Job 'Empty'\r\n"
        "\tExecuting SQL statement: EXEC msdb..sp_help_jobschedule '" +
        kEmptyJobId +
        "'\r\n"
        "**Data extraction completed for database specific content in server '" +
        S + "'**\r\n\r\n";
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(t.view.item, "");
    EXPECT_EQ(t.view.status, "Extracting Jobs from server " + S);
    EXPECT_EQ(t.view.errors, "");
}

// The counting pass adds to what is already counted rather than resetting it: 40 plus 2 packages
// and 3 jobs, with steps and schedules not counted. It stores nothing and leaves progress at 0.
// Although its jobs line reads Extracting, it runs no per-job statement and logs no Found line.
TEST_F(ServerContentTest, CountingAddsWhatStoringAdvancesAndStoresNothing) {
    StartStandin();
    t.ctx.JobObjectCount = 40;  // what the databases counted before
    Extract(true, S);
    EXPECT_EQ(t.ctx.JobObjectCount, 40 + 2 + 3);
    EXPECT_EQ(Count("t_Packages") + Count("t_Jobs") + Count("t_JobSteps") + Count("t_JobSchedules"),
              0);
    EXPECT_EQ(t.view.value, 0);
    EXPECT_EQ(Log(),
              "\tUsing SQL login 'reader' to connect to database 'msdb'\r\n"
              "\tCounting DTS packages from server '" +
                  S +
                  "'\r\n"
                  "\tExecuting SQL statement: EXEC msdb..sp_enum_dtspackages\r\n"
                  "\tExtracting Jobs from server '" +
                  S +
                  "'\r\n"
                  "\tExecuting SQL statement: EXEC msdb..sp_help_job\r\n"
                  "**Data extraction completed for database specific content in server '" +
                  S + "'**\r\n\r\n");

    Extract(false, S);
    EXPECT_EQ(t.view.value, 2 + 3);
    EXPECT_EQ(t.ctx.JobObjectCount, 45);  // the extracting pass counts nothing
}

// With packages off, only the 3 jobs are counted and stored. With jobs off, counting restarts from
// 0 and finds the 2 packages, and the jobs stored earlier stay because nothing clears the store
// between passes. The first Counting DTS line falls in the second half, so no sp_help_job may
// appear from there on.
TEST_F(ServerContentTest, OptionsChooseTheStages) {
    StartStandin();
    t.ctx.CurrentProject.DocumentDTSPackages = false;
    Extract(true, S);
    EXPECT_EQ(t.ctx.JobObjectCount, 3);
    Extract(false, S);
    EXPECT_EQ(Count("t_Packages"), 0);
    EXPECT_EQ(Count("t_Jobs"), 3);
    EXPECT_EQ(t.view.value, 3);

    t.ctx.CurrentProject.DocumentDTSPackages = true;
    t.ctx.CurrentProject.DocumentJobs = false;
    t.ctx.JobObjectCount = 0;
    Extract(true, S);
    EXPECT_EQ(t.ctx.JobObjectCount, 2);
    Extract(false, S);
    EXPECT_EQ(Count("t_Packages"), 2);
    EXPECT_EQ(Count("t_Jobs"), 3);
    EXPECT_EQ(Log().find("sp_help_job", Log().find("Counting DTS")), std::string::npos);
}

// Only the step listing of the second job fails. That job is still stored, only the first job's
// three steps are stored, its schedules are still read, and progress still reaches 5, so the
// failed call skips only its own rows. The error record shows the password as asterisks, and its
// task line precedes the failure lines.
TEST_F(ServerContentTest, FailingStepListIsReportedAndTheJobKeptWithoutSteps) {
    StartStandin(std::string(R"({"procedure": "sp_help_jobstep", "contains": ")") + kReportJobId +
                 R"(", "error": {"number": 14262, "message": "The job is busy."}})");
    Extract(false, S);

    EXPECT_EQ(Count("t_Jobs"), 3);
    EXPECT_EQ(Rows("SELECT JobStepName FROM t_JobSteps ORDER BY JobStepID", {"JobStepName"}),
              (Table{{"Back up O'Brien"}, {"Verify"}, {"Tidy"}}));
    EXPECT_EQ(Count("t_JobSchedules"), 3);  // the schedules of the job are still read
    EXPECT_EQ(t.view.value, 5);

    const std::string log = Log();
    const std::string statement = std::string("EXEC msdb..sp_help_jobstep '") + kReportJobId + "'";
    const std::size_t failure =
        log.find("\tERROR: Problem executing the SQL statement: " + statement +
                 "\r\n\tERROR: SQL Server error: ");
    ASSERT_NE(failure, std::string::npos) << log;
    EXPECT_NE(log.find("The job is busy.", failure), std::string::npos);
    // The error record names this procedure and the step under way, never the password.
    EXPECT_NE(log.find("\tError Module: DataExtractClass\r\n"
                       "\tError Method: ExtractDatabaseSpecificContent\r\n"
                       "\tError Argument Names: ProjectID As Long, ParseID As Long, "
                       "CurrentConnectionID As Long, ConnectionDatabaseServer As String, "
                       "ConnectionDatabaseUserName As String, ConnectionDatabasePassword As "
                       "String, UseTrustedConnection As Boolean, UseConnectionString As Boolean, "
                       "CustomConnectionString As String\r\n"
                       "\tError Argument Values: 4, 7, 12, \"" +
                       S +
                       "\", \"reader\", \"******\", False, False, \"\"\r\n"
                       "\tError Task: Extracting Job Steps\r\n"),
              std::string::npos)
        << log;
    EXPECT_LT(log.find("\tError Task: Extracting Job Steps"), failure);
    EXPECT_NE(t.view.errors.find("in DataExtractClass.ExtractDatabaseSpecificContent()\r\n"
                                 "See log file for full details of this error.\r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(log.find("Secret99"), std::string::npos);
}

// With the job list failing, counting finds only the 2 packages. The storing pass stores those but
// no job, and logs the failed statement with the server's error.
TEST_F(ServerContentTest, FailingJobListCountsAndStoresNoJob) {
    StartStandin(
        R"({"procedure": "sp_help_job", "error": {"number": 50000, "message": "Agent is down."}})");
    Extract(true, S);
    EXPECT_EQ(t.ctx.JobObjectCount, 2);  // the packages only
    Extract(false, S);
    EXPECT_EQ(Count("t_Jobs"), 0);
    EXPECT_EQ(Count("t_Packages"), 2);
    EXPECT_NE(Log().find("\tERROR: Problem executing the SQL statement: EXEC msdb..sp_help_job\r\n"
                         "\tERROR: SQL Server error: "),
              std::string::npos);
}

// Splits a log into lines (without their CR LF).
std::vector<std::string> Lines(const std::string& text) {
    // Splits at each CR LF. A final CR LF adds no empty line, but the CR LF pair that ends a run
    // yields one empty line. A lone CR or LF stays inside its line.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// This is a counting pass through a custom connection string to a port where nothing listens, so
// nothing is counted. The password inside the string is masked wherever the string is logged. The
// server's error lines are split out, and only the text of the first one is reused below.
TEST_F(ServerContentTest, UnreachableServerIsLoggedAndTheCallGoesOn) {
    // Nothing listens on port 1 of this machine.
    const std::string server = "127.0.0.1,1";
    const std::string custom =
        "Driver={SQL Native Client};Server=127.0.0.1,1;Database=msdb;Uid=reader;Pwd=Secret99;";
    Extract(true, server, /*useConnectionString=*/true, custom);
    EXPECT_EQ(t.ctx.JobObjectCount, 0);

    std::vector<std::string> lines = Lines(Log());
    std::vector<std::string> serverErrors;
    std::vector<std::string> rest;
    for (const std::string& line : lines) {
        if (line.rfind("\tERROR: SQL Server error: ", 0) == 0)
            serverErrors.push_back(line);
        else
            rest.push_back(line);
    }
    ASSERT_FALSE(serverErrors.empty()) << Log();
    // 26 is the length of a tab plus "ERROR: SQL Server error: " with its trailing space, so what
    // is left is the server's description.
    const std::string description = serverErrors.front().substr(26);
    // The error record, set off by blank lines and naming the Opening Database task, comes before
    // the Counting line. The cannot-open line appears once even though both stages are on, and the
    // jobs stage then logs only its heading.
    const std::vector<std::string> expected{
        "\tUsing user-specified connection string [Driver={SQL Native Client};Server=127.0.0.1,1;"
        "Database=msdb;Uid=reader;Pwd=******;] to connect to database 'msdb'",
        "",
        "VELLUMARK APPLICATION ERROR:",
        "\tError Date: 5 December 2026",
        "\tError Time: 09:07:03",
        "\tError Number: -2147217843",
        "\tError Description: " + description,
        "\tError Module: DataExtractClass",
        "\tError Method: ExtractDatabaseSpecificContent",
        "\tError Argument Names: ProjectID As Long, ParseID As Long, CurrentConnectionID As Long, "
        "ConnectionDatabaseServer As String, ConnectionDatabaseUserName As String, "
        "ConnectionDatabasePassword As String, UseTrustedConnection As Boolean, "
        "UseConnectionString As Boolean, CustomConnectionString As String",
        "\tError Argument Values: 4, 7, 12, \"127.0.0.1,1\", \"reader\", \"******\", False, True, "
        "\"Driver={SQL Native Client};Server=127.0.0.1,1;Database=msdb;Uid=reader;Pwd=******;\"",
        "\tError Task: Opening Database",
        "",
        "\tCounting DTS packages from server '127.0.0.1,1'",
        "ERROR: Cannot open the SQL Server database msdb on server 127.0.0.1,1",
        "\tExtracting Jobs from server '127.0.0.1,1'",
        "**Data extraction completed for database specific content in server '127.0.0.1,1'**",
        "",
    };
    EXPECT_EQ(rest, expected) << Log();
    // The server's errors follow the cannot-open line.
    const std::size_t cannotOpen = Log().find("ERROR: Cannot open the SQL Server database msdb");
    // The first server error starts right after the CR LF that ends the cannot-open line.
    EXPECT_EQ(Log().find("\tERROR: SQL Server error: "), Log().find("\r\n", cannotOpen) + 2);

    // The jobs stage set the status after the package stage failed to open msdb, so the
    // cannot-open message no longer shows there.
    EXPECT_EQ(t.view.status, "Extracting Jobs from server 127.0.0.1,1");
    EXPECT_EQ(t.view.errors, "Error -2147217843: " + description +
                                 " in DataExtractClass.ExtractDatabaseSpecificContent()\r\n"
                                 "See log file for full details of this error.\r\n\r\n");
    EXPECT_EQ(Log().find("Secret99"), std::string::npos);
    EXPECT_EQ(t.view.errors.find("Secret99"), std::string::npos);
}

// With packages off, the jobs stage is the first to open msdb. The cannot-open line follows its
// heading once, and no statement is executed. Nothing is stored or advanced, and the status keeps
// the cannot-open message without the server name.
TEST_F(ServerContentTest, UnreachableServerWithJobsOnlyShowsTheCannotOpenLinesOnce) {
    t.ctx.CurrentProject.DocumentDTSPackages = false;
    Extract(false, "127.0.0.1,1");
    const std::string log = Log();
    const std::string cannotOpen =
        "\tExtracting Jobs from server '127.0.0.1,1'\r\n"
        "ERROR: Cannot open the SQL Server database msdb on server 127.0.0.1,1\r\n"
        "\tERROR: SQL Server error: ";
    const std::size_t at = log.find(cannotOpen);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("Cannot open the SQL Server database", at + cannotOpen.size()),
              std::string::npos);
    EXPECT_EQ(log.find("Executing SQL statement"), std::string::npos);
    EXPECT_EQ(Count("t_Jobs"), 0);
    EXPECT_EQ(t.view.value, 0);
    EXPECT_EQ(t.view.status, "Cannot open the SQL Server database msdb");
}

}  // namespace
}  // namespace vellumark
