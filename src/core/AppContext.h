#pragma once
// The application settings and the global state that the windows and the two jobs share.
// One object holds them all; it is handed to every job so that tests can make their own.

#include <array>
#include <memory>
#include <string>

#include "core/Clock.h"
#include "core/ConnectionEncryption.h"
#include "core/JobView.h"
#include "core/OdbcSettings.h"

namespace vellumark {

class DataStoreSession;

// The selected project's t_Projects row (and its x_ProjectOptions rows) in memory. Every option
// below has its row in the options table (core/ProjectOptions.h), which the DataStore
// statements, the command line and the project editor go by.
struct ProjectSettings {
    int ProjectID = 0;
    std::string ProjectName;

    bool HTMLOutput = false;
    bool HTMLHelpOutput = false;
    bool TextOutput = false;
    bool RTFOutput = false;
    bool RTFShowDescriptions = false;
    bool ColourCodeSource = false;
    bool DocumentTableColumnDescriptions = false;
    bool DocumentJobs = false;
    bool DocumentDTSPackages = false;
    bool DocumentStoredProcedures = false;
    bool DocumentFullTextCatalogs = false;
    bool DocumentTriggers = false;
    bool DocumentIndexes = false;
    bool DocumentTables = false;
    bool DocumentViews = false;
    bool DocumentDependencies = false;
    // The modern site (site/ beside the classic pages), kept in x_ProjectOptions: on for new
    // projects, off for those made before it.
    bool ModernSite = false;
    // A folder of descriptions kept in Git (an overlay), kept in x_ProjectOptions; "" for none.
    std::string OverlayFolder;
    // The extended properties the new outputs show as descriptions, separated by commas; empty
    // (a project made before the option) reads as MS_Description.
    std::string DescriptionProperties;
    // Whether the extraction reads the database's principals, role memberships, permissions and
    // security policies (x_ProjectOptions): on for new projects, off for those made before it.
    bool DocumentSecurity = false;

    std::string ReportTableHeaderBGColour;
    std::string ReportTableBodyBGColour;
    std::string ReportTableHeaderFGColour;
    std::string ReportTableBodyFGColour;
    std::string ReportHeaderHTML;
    std::string ReportFooterHTML;

    // Program folder + "/Reports/" + the project name made safe for the file system.
    std::string OutputFolder;
};

// The database the extraction run is working on.
struct DatabaseSettings {
    int DatabaseID = 0;
    std::string DatabaseName;
    int ConnectionID = 0;
    std::string DatabaseServer;
    std::string DatabaseUserName;
    std::string DatabasePassword;
    bool UseTrustedConnection = false;
    bool UseConnectionString = false;
    std::string ConnectionString;
    ConnectionEncryption Encryption;  // x_ConnectionSettings of the connection
};

struct AppContext {
    // Reads the settings the user gives through the environment (see ReadEnvironmentSettings).
    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // ---- Application settings (fixed by InitialiseSettings) ----
    std::string AppTitle = "Vellumark";
    std::string AppVersion = "8.3";
    int AppVersionMajor = 8;
    int AppVersionMinor = 3;
    std::string AppShortCode = "Vemko";
    std::string AppDescription = "Documents Microsoft SQL Server databases";
    // The maker's web server; every web address is built on it.
    std::string WebHost = "https://www.vellumark.example";
    std::string ProductWebAddress;
    std::string UpdateCheckAddress;
    // Where the DataStore lives: "Data Source=" + the file's path + ";" for a SQLite file, the
    // libpq connection string (or URI) for a PostgreSQL database.
    std::string DataStoreConnectionString;
    // What the user chose (--datastore, else $VELLUMARK_DATASTORE): a path, or a PostgreSQL
    // connection string. Empty: DataStore.db in the program folder.
    std::string DataStoreLocation;
    bool EnhancedLogging = true;
    // The HTML Help compiler to run; empty: "chmcmd" on PATH.
    std::string HTMLHelpCompiler;
    // How connections to SQL Server are made.
    OdbcSettings Odbc;
    // How the extraction batches its catalogue statements: "" or "on" (the defaults), "off", or
    // the number of statements per request.
    std::string ExtractionBatching;

    // The folder that holds DataStore.db, Logs/, Reports/ and Error.log.
    std::string ProgramFolder;

    // ---- Shared global state ----
    ProjectSettings CurrentProject;
    int CurrentParseID = 0;
    DatabaseSettings CurrentDatabase;
    std::array<bool, 5> ServerVersionFlags{};
    int JobObjectCount = 0;
    // The errors the running job met: every reported error, and each database the extraction
    // could not open. Set to 0 when a job starts.
    int JobErrorCount = 0;
    // Why the last job did not start at all (another process extracting the same project): one
    // line for the user; "" when it started.
    std::string JobRefusal;
    std::string CurrentLogFile;
    // While a LogBatch is open (LogFile.h): the appends held for the file PendingLogPath.
    int LogBatchDepth = 0;
    std::string PendingLogPath;
    std::string PendingLogText;
    // A job log that could not be written (a full disk): reported once, then left alone.
    std::string UnwritableLogPath;

    // ---- Collaborators ----
    // Who shows status, progress and errors. Never null: a MemoryJobView until replaced.
    JobView* View = nullptr;
    // Where the local time comes from.
    const Clock* ClockSource = nullptr;
    // The DataStore connection shared by every DataStoreClass of this context.
    std::shared_ptr<DataStoreSession> DataStore;

    // ---- Helpers ----
    // True when flag 3 or 4 is set: a SQL Server 2005-class server (or later).
    bool IsSql2005Class() const { return ServerVersionFlags[3] || ServerVersionFlags[4]; }
    LocalTime Now() const { return ClockSource->Now(); }
    // The SQLite file (the chosen path, else DataStore.db in the program folder); "" when the
    // DataStore is a PostgreSQL database.
    std::string DataStorePath() const;
    bool DataStoreOnServer() const;
    // The DataStore as shown to the user: the path, or the connection with passwords masked.
    std::string DataStoreShown() const;
    std::string LogsFolder() const { return ProgramFolder + "/Logs"; }
    std::string ReportsFolder() const { return ProgramFolder + "/Reports"; }
    std::string ErrorLogPath() const { return ProgramFolder + "/Error.log"; }
    std::string HelpFilePath() const { return ProgramFolder + "/Scriptorix.chm"; }

    void SetView(JobView* view) { View = view ? view : &defaultView_; }
    void SetClock(const Clock* clock) { ClockSource = clock ? clock : &systemClock_; }

  private:
    MemoryJobView defaultView_;
    Clock systemClock_;
};

// The settings a user gives through the environment, read once when a context is made, so that
// nothing further down reads the environment:
//   VELLUMARK_HHC           HTMLHelpCompiler
//   VELLUMARK_ODBC_DRIVER   Odbc.Driver
//   VELLUMARK_TDS_VERSION   Odbc.TdsVersion
//   VELLUMARK_ODBC_OPTIONS  Odbc.ExtraOptions
//   VELLUMARK_TLS_CA_FILE   Odbc.CaFile
//   VELLUMARK_BATCH         ExtractionBatching
//   VELLUMARK_DATASTORE     DataStoreLocation
// A variable that is not set leaves its setting as it is; the ODBC ones are trimmed.
void ReadEnvironmentSettings(AppContext& ctx);

// Fixes every application setting for the given program folder and sets EnhancedLogging to True.
void InitialiseSettings(AppContext& ctx, const std::string& programFolder);

// DataStoreConnectionString for the current DataStoreLocation (after the location changes).
void UseDataStoreLocation(AppContext& ctx);

// The program folder: `homeOption` when given, else $VELLUMARK_HOME, else the executable's folder.
std::string ResolveProgramFolder(const std::string& homeOption, const char* argv0);

// Clears all five flags, then sets one from the connection version index (0, 2, 3, 4; else 1).
void SetServerVersion(AppContext& ctx, int index);

// A project's output folder: Reports/ + its name made safe for the file system.
std::string OutputFolderOf(const AppContext& ctx, const ProjectSettings& project);
// Loads CurrentProject.OutputFolder from ProjectName.
void SetOutputFolder(AppContext& ctx);

}  // namespace vellumark
