/*
 * Holds the application context's setup and its derived settings. The constructor points View and
 * ClockSource at the context's own defaults before it reads the environment. InitialiseSettings
 * then fixes the application settings and the program folder, and derives the DataStore connection
 * string. The DataStore methods all branch on whether DataStoreLocation names a server database.
 * The connection string is stored, not computed, so UseDataStoreLocation has to run again whenever
 * the location changes.
 */
#include "core/AppContext.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/DataStoreLocation.h"
#include "core/FileNames.h"
#include "core/Text.h"

namespace vellumark {

AppContext::AppContext() {
    View = &defaultView_;
    ClockSource = &systemClock_;
    ReadEnvironmentSettings(*this);
}

AppContext::~AppContext() = default;

std::string AppContext::DataStorePath() const {
    // An empty location is checked first and means the file in the program folder, e.g.
    // "/opt/v/DataStore.db". A server location gives "", since there is no file.
    if (DataStoreLocation.empty()) return ProgramFolder + "/DataStore.db";
    if (DataStoreOnServer()) return "";
    // A relative path resolves against the working directory: "data/../x.db" run from /home/u
    // gives "/home/u/x.db".
    return std::filesystem::absolute(DataStoreLocation).lexically_normal().string();
}

bool AppContext::DataStoreOnServer() const {
    return IsServerDataStore(DataStoreLocation);
}

std::string AppContext::DataStoreShown() const {
    return DataStoreOnServer() ? MaskDataStoreLocation(DataStoreLocation) : DataStorePath();
}

void ReadEnvironmentSettings(AppContext& ctx) {
    auto read = [](const char* name, std::string& setting) {
        if (const char* value = std::getenv(name)) setting = value;
    };
    read("VELLUMARK_HHC", ctx.HTMLHelpCompiler);
    read("VELLUMARK_ODBC_DRIVER", ctx.Odbc.Driver);
    read("VELLUMARK_TDS_VERSION", ctx.Odbc.TdsVersion);
    read("VELLUMARK_ODBC_OPTIONS", ctx.Odbc.ExtraOptions);
    read("VELLUMARK_TLS_CA_FILE", ctx.Odbc.CaFile);
    read("VELLUMARK_BATCH", ctx.ExtractionBatching);
    read("VELLUMARK_DATASTORE", ctx.DataStoreLocation);
    // Trimming makes a value of only spaces empty, which then means the default DataStore.db.
    ctx.DataStoreLocation = Trim(ctx.DataStoreLocation);
    for (std::string* text :
         {&ctx.Odbc.Driver, &ctx.Odbc.TdsVersion, &ctx.Odbc.ExtraOptions, &ctx.Odbc.CaFile})
        *text = Trim(*text);
}

void InitialiseSettings(AppContext& ctx, const std::string& programFolder) {
    ctx.AppTitle = "Vellumark";
    ctx.AppVersion = "8.3";
    ctx.AppVersionMajor = 8;
    ctx.AppVersionMinor = 3;
    ctx.AppShortCode = "Vemko";
    ctx.AppDescription = "Documents Microsoft SQL Server databases";
    ctx.ProductWebAddress = ctx.WebHost + "/w/Products.Scriptorix.asp";
    // Built from WebHost, AppShortCode and AppVersion as they stand here, e.g. WebHost +
    // "/w/Upgrades.asp?Code=Vemko&Version=8.3".
    ctx.UpdateCheckAddress = ctx.WebHost + "/w/Upgrades.asp" + "?Code=" + ctx.AppShortCode +
                             "&Version=" + ctx.AppVersion;
    std::string folder = programFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    ctx.ProgramFolder = folder;
    // Must come after ProgramFolder is set, because an empty location's path is built from it.
    UseDataStoreLocation(ctx);
    ctx.EnhancedLogging = true;
}

void UseDataStoreLocation(AppContext& ctx) {
    ctx.DataStoreConnectionString = ctx.DataStoreOnServer()
                                        ? ctx.DataStoreLocation
                                        : "Data Source=" + ctx.DataStorePath() + ";";
}

std::string ResolveProgramFolder(const std::string& homeOption, const char* argv0) {
    namespace fs = std::filesystem;
    if (!homeOption.empty()) return fs::absolute(homeOption).lexically_normal().string();
    if (const char* env = std::getenv("VELLUMARK_HOME"); env && *env)
        return fs::absolute(env).lexically_normal().string();
    std::error_code ec;
    // If the link cannot be read, argv0 is made absolute instead. If that fails too, the result is
    // "".
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec && argv0) exe = fs::absolute(argv0, ec);
    return exe.parent_path().string();
}

void SetServerVersion(AppContext& ctx, int index) {
    // Clearing first leaves exactly one flag set. Index 1 and any other value, e.g. -1 or 7, set
    // flag 1.
    ctx.ServerVersionFlags.fill(false);
    switch (index) {
        case 0:
            ctx.ServerVersionFlags[0] = true;
            break;
        case 2:
            ctx.ServerVersionFlags[2] = true;
            break;
        case 3:
            ctx.ServerVersionFlags[3] = true;
            break;
        case 4:
            ctx.ServerVersionFlags[4] = true;
            break;
        default:
            ctx.ServerVersionFlags[1] = true;
            break;
    }
}

std::string OutputFolderOf(const AppContext& ctx, const ProjectSettings& project) {
    return ctx.ReportsFolder() + "/" + MakeSafeFileName(project.ProjectName);
}

void SetOutputFolder(AppContext& ctx) {
    ctx.CurrentProject.OutputFolder = OutputFolderOf(ctx, ctx.CurrentProject);
}

}  // namespace vellumark
