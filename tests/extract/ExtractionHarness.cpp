#include "ExtractionHarness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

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
    return TestsFolder() + "/extract/catalogs/" + name;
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

namespace {
std::string ReadWhole(const std::string& path, bool* exists) {
    std::ifstream in(path, std::ios::binary);
    *exists = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
// "diff -u" of two files, started without a shell.
std::string Diff(const std::string& a, const std::string& b) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const char* argv[] = {"diff", "-u", a.c_str(), b.c_str(), nullptr};
    pid_t pid = -1;
    const int rc =
        posix_spawnp(&pid, "diff", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while (rc == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0 && text.size() < 20000)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    if (rc == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    return text;
}

}  // namespace

std::string CompareWithGolden(const std::string& goldenCase, const std::string& file,
                              const std::string& received) {
    const std::string goldenPath = TestsFolder() + "/golden/" + goldenCase + "/" + file;
    const char* update = std::getenv("UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        fs::create_directories(fs::path(goldenPath).parent_path());
        std::ofstream(goldenPath, std::ios::binary) << received;
        return "";
    }
    bool exists = false;
    const std::string expected = ReadWhole(goldenPath, &exists);
    if (exists && expected == received) return "";
    const std::string receivedPath =
        std::string(VELLUMARK_BINARY_DIR) + "/golden-received/" + goldenCase + "/" + file;
    fs::create_directories(fs::path(receivedPath).parent_path());
    std::ofstream(receivedPath, std::ios::binary) << received;
    if (!exists)
        return "no golden file " + goldenPath + "; the received file is " + receivedPath +
               " (UPDATE_GOLDEN=1 writes it)";
    const std::string diff = Diff(goldenPath, receivedPath);
    return goldenPath + " differs from " + receivedPath + ":\n" + diff;
}

}  // namespace vellumark::extract_test
