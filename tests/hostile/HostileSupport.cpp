/*
 * Test helpers that run the vellumark executable against a throwaway folder tree and inspect what
 * it leaves behind. Scratch creates a unique temporary root with the home, working and io folders,
 * and removes it on destruction. Program borrows that Scratch, and every run it makes points
 * --home at Scratch's home and starts in its working folder. The remaining free functions build
 * faulty catalogue files, list output trees, and read or write the SQLite DataStore through a
 * separate connection.
 */
#include "HostileSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vellumark::hostile {

namespace fs = std::filesystem;

std::string CatalogPath(const std::string& name) {
    return std::string(VELLUMARK_SOURCE_DIR) + "/tests/data/catalogs/" + name;
}

// A missing or unreadable file yields an empty string rather than an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::size_t Occurrences(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    // Restarting one past each match counts overlapping hits: "aa" in "aaaa" matches at 0, 1 and
    // 2, giving 3; an empty piece counts text.size() + 1.
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

void WriteFile(const std::string& path, const std::string& text, bool executable) {
    // The temporary stream is flushed and closed at the end of this statement, so the permissions
    // below apply to the finished file; the mode granted is rwx for the owner and x for group and
    // others.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    if (executable)
        fs::permissions(path,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

Scratch::Scratch() {
    std::string pattern = (fs::temp_directory_path() / "vellumark-hostile-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in pattern's own buffer, so pattern then holds the created
    // folder's name.
    root_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    std::error_code ec;
    // create_directories also makes the intermediate sandbox/a/b folders; errors go into ec and
    // are not reported.
    fs::create_directories(Home(), ec);
    fs::create_directories(Cwd(), ec);
    fs::create_directories(Io(), ec);
}

Scratch::~Scratch() {
    // Setting VELLUMARK_KEEP_SCRATCH leaves the folder on disk for inspection after a test.
    if (std::getenv("VELLUMARK_KEEP_SCRATCH")) return;
    std::error_code ec;
    fs::remove_all(root_, ec);
}

RunResult Program::Run(std::vector<std::string> args, RunOptions options) const {
    if (options.cwd.empty()) options.cwd = scratch_.Cwd();
    // RunVellumark takes the home folder separately, unlike Start below.
    return testing::RunVellumark(scratch_.Home(), std::move(args), options);
}

std::unique_ptr<StartedProgram> Program::Start(std::vector<std::string> args,
                                               RunOptions options) const {
    // StartedProgram gets the whole command line, so the executable path and --home are prepended
    // here.
    args.insert(args.begin(), {testing::VellumarkPath(), "--home", scratch_.Home()});
    if (options.cwd.empty()) options.cwd = scratch_.Cwd();
    return std::make_unique<StartedProgram>(args, options);
}

std::string Program::SetUp(const std::string& server, const std::string& project,
                           const std::vector<std::string>& databases, const std::string& user,
                           const std::string& password) const {
    auto check = [](const char* what, const RunResult& r) {
        return r.status == 0 ? std::string() : std::string(what) + ": " + r.Describe();
    };
    // Each step runs only if every earlier one exited with status 0, and the first failure's
    // description is returned.
    std::string problem = check("init", Run({"init"}));
    if (!problem.empty()) return problem;
    RunOptions withPassword;
    // The password goes through the environment, not the arguments.
    withPassword.env = {"VELLUMARK_PASSWORD=" + password};
    problem = check("connection add",
                    Run({"connection", "add", "--server", server, "--user", user, "--version", "3"},
                        withPassword));
    if (!problem.empty()) return problem;
    std::vector<std::string> add = {"project", "add", project};
    for (const std::string& a : EveryOptionOn()) add.push_back(a);
    problem = check("project add", Run(add));
    for (const std::string& db : databases)
        if (problem.empty())
            problem =
                check("database add", Run({"database", "add", project, db, "--connection", "1"}));
    return problem;
}

std::string CatalogWithFaults(const std::string& catalogName, const std::string& faultsJson,
                              const std::string& folder) {
    nlohmann::json catalogue = nlohmann::json::parse(ReadFile(CatalogPath(catalogName)));
    // at() throws if the catalogue has no servers array or it is empty; ["faults"] replaces any
    // faults the first server already had.
    catalogue.at("servers").at(0)["faults"] = nlohmann::json::parse(faultsJson);
    const std::string path = folder + "/faulty-" + catalogName;
    WriteFile(path, catalogue.dump(1));
    return path;
}

std::vector<std::string> ListTree(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // An error from the iterator or relative() ends the walk early, and whatever was gathered so
    // far is still returned, sorted.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(fs::relative(it->path(), folder, ec).string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) out.push_back(it->path().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Row> Query(const std::string& dataStore, const std::string& sql, std::string* error) {
    std::vector<Row> rows;
    sqlite3* db = nullptr;
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no handle");
    };
    // The handle may be set even when opening fails, so fail() can read its message before it is
    // closed.
    if (sqlite3_open_v2(dataStore.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        fail("open");
        sqlite3_close(db);
        return rows;
    }
    // Waits up to 10 seconds on a lock held by a vellumark run instead of failing at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        fail("prepare");
    } else {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            Row row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const unsigned char* text = sqlite3_column_text(s, c);
                row[sqlite3_column_name(s, c)] =
                    text ? std::string(reinterpret_cast<const char*>(text),
                                       static_cast<std::size_t>(sqlite3_column_bytes(s, c)))
                         : std::string();
            }
            rows.push_back(std::move(row));
        }
        // Rows read before a failing step are still returned, with the error set.
        if (rc != SQLITE_DONE) fail("step");
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

std::string Single(const Program& vellumark, const std::string& sql) {
    std::string error;
    std::vector<Row> rows = Query(vellumark.DataStore(), sql, &error);
    // A failing query is a non-fatal test failure; the test continues with "" as the result.
    EXPECT_EQ(error, "") << sql;
    return rows.empty() || rows[0].empty() ? std::string() : rows[0].begin()->second;
}

void Write(const std::string& dataStore, const std::string& sql) {
    sqlite3* db = nullptr;
    // ASSERT_EQ returns from this void function when the open fails, so nothing is executed.
    ASSERT_EQ(sqlite3_open(dataStore.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

std::string IntegrityCheck(const std::string& dataStore) {
    std::string error;
    std::vector<Row> rows = Query(dataStore, "PRAGMA integrity_check", &error);
    if (!error.empty()) return error;
    std::string out;
    for (const Row& r : rows)
        for (const auto& [column, value] : r) out += (out.empty() ? "" : "; ") + value;
    return out;
}

std::vector<std::string> EveryOptionOn() {
    std::vector<std::string> out;
    for (const char* option :
         {"HTMLOutput", "HTMLHelpOutput", "TextOutput", "RTFOutput", "RTFShowDescriptions",
          "ColourCodeSource", "DocumentTableColumnDescriptions", "DocumentJobs",
          "DocumentDTSPackages", "DocumentStoredProcedures", "DocumentFullTextCatalogs",
          "DocumentTriggers", "DocumentIndexes", "DocumentTables", "DocumentViews",
          "DocumentDependencies"}) {
        out.push_back("--set");
        // Each option becomes the pair "--set", "Name=on".
        out.push_back(std::string(option) + "=on");
    }
    return out;
}

}  // namespace vellumark::hostile
