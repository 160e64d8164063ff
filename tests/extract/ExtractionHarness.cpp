#include "ExtractionHarness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "datastore/DataStoreSession.h"
#include "datastore/ProjectStatements.h"
#include "extract/ExtractionRun.h"

namespace vellumark::extract_test {

namespace fs = std::filesystem;

std::string TestsFolder() {
    return std::string(VELLUMARK_SOURCE_DIR) + "/tests";
}

std::string CatalogPath(const std::string& name) {
    return TestsFolder() + "/data/catalogs/" + name;
}

Harness::Harness(const std::string& relativeFolder) {
    if (relativeFolder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "vellumark-extract-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    } else {
        folder_ = relativeFolder;
        std::error_code ec;
        fs::remove_all(folder_, ec);
        fs::create_directories(folder_, ec);
    }
    InitialiseSettings(ctx, folder_);
    ctx.SetView(&view);
    ctx.SetClock(&clock);
    std::string error;
    CreateDataStore(ctx.DataStorePath(), &error);
}

Harness::~Harness() {
    ctx.DataStore.reset();
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

int Harness::AddConnection(const std::string& server, int version, const std::string& user,
                           const std::string& password, bool trusted, bool useConnectionString,
                           const std::string& connectionString) {
    ConnectionRow row;
    row.DatabaseServer = server;
    row.DatabaseUserName = user;
    row.DatabasePassword = password;
    row.UseTrustedConnection = trusted;
    row.UseConnectionString = useConnectionString;
    row.ConnectionString = connectionString;
    row.fk_ConnectionVersionID = version;
    return vellumark::AddConnection(ctx, row);
}

int Harness::AddProject(const std::string& name,
                        const std::function<void(ProjectSettings&)>& options) {
    CreateProjectWithDefaults(ctx, name);
    ProjectSettings p;
    LoadProjectByName(ctx, name, p);
    p.ProjectName = name;
    if (options) {
        options(p);
        SaveProjectSettings(ctx, p);
    }
    ctx.CurrentProject = p;
    return p.ProjectID;
}

int Harness::AddDatabase(const std::string& name, int connectionID) {
    vellumark::AddDatabase(ctx, name, ctx.CurrentProject.ProjectID, connectionID);
    return std::atoi(Single("SELECT max(DatabaseID) FROM t_Databases").c_str());
}

int Harness::Extract() {
    return RunExtraction(ctx);
}

std::string Harness::LogText() const {
    std::ifstream in(ctx.CurrentLogFile, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<Row> Harness::Query(const std::string& sql) const {
    std::vector<Row> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(ctx.DataStorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            Row row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const unsigned char* v = sqlite3_column_text(s, i);
                row[sqlite3_column_name(s, i)] =
                    v ? reinterpret_cast<const char*>(v) : std::string("<null>");
            }
            rows.push_back(std::move(row));
        }
    } else {
        Row error;
        error["error"] = sqlite3_errmsg(db);
        rows.push_back(error);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

std::string Harness::Single(const std::string& sql) const {
    auto rows = Query(sql);
    if (rows.empty() || rows.front().empty()) return "";
    return rows.front().begin()->second;
}

int Harness::Count(const std::string& sql) const {
    return std::atoi(Single(sql).c_str());
}

}  // namespace vellumark::extract_test
