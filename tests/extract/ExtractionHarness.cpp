/*
 * Each test gets a program folder with a fresh DataStore and a fixed clock and recording view
 * wired into one AppContext. Setup calls write connections, projects and databases through the
 * program's own statements. Read-back calls (Query, Single, Count, LogText) look at the results,
 * and Query opens a session of its own each time. AddProject must come before AddDatabase and
 * Extract, because both use ctx.CurrentProject. The destructor drops the DataStore and only then
 * deletes the folder.
 */
#include "ExtractionHarness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Text.h"
#include "datastore/DataStoreSession.h"
#include "datastore/ProjectStatements.h"
#include "datastore/RecordSet.h"
#include "extract/ExtractionRun.h"
#include "support/Postgres.h"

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
        // mkdtemp replaces the XXXXXX in `pattern` in place with a unique name; if it fails the
        // folder is left empty.
        folder_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    } else {
        folder_ = relativeFolder;
        std::error_code ec;
        // Whatever an earlier run left behind is removed, so each run starts from an empty folder
        // under the same name; filesystem errors are ignored through `ec`.
        fs::remove_all(folder_, ec);
        fs::create_directories(folder_, ec);
    }
    // The settings take the folder first, and MakeDataStore creates the DataStore only after the
    // view and clock are in place.
    InitialiseSettings(ctx, folder_);
    ctx.SetView(&view);
    ctx.SetClock(&clock);
    std::string error;
    if (!testing::MakeDataStore(ctx, testing::TestBackend(), &error))
        ADD_FAILURE() << "no DataStore: " << error;
}

// Comparing lowered copies makes "fk_ConnectionID" and "fk_connectionid" the same key, so tests
// can index rows by mixed-case names on either backend.
bool ColumnNameLess::operator()(const std::string& a, const std::string& b) const {
    return ToLowerAscii(a) < ToLowerAscii(b);
}

void Harness::RefuseInserts(const std::string& table, const std::string& message) {
    std::string error;
    // The first statement is the SQLite form of the trigger (RAISE(ABORT) in a trigger body) and
    // the second the PostgreSQL form (a plpgsql function plus a row trigger).
    const bool ok = testing::RunOnDataStore(
        ctx,
        "CREATE TRIGGER refuse BEFORE INSERT ON " + table + " BEGIN SELECT RAISE(ABORT, '" +
            message + "'); END",
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION '" +
            message + "'; END $$; CREATE TRIGGER refuse BEFORE INSERT ON " + table +
            " FOR EACH ROW EXECUTE FUNCTION refuse()",
        &error);
    if (!ok) ADD_FAILURE() << error;
}

Harness::~Harness() {
    // The DataStore is released before the folder is deleted, so its file is no longer held when
    // remove_all runs.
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
    // The project is created with defaults and loaded back by name to get its ProjectID; `options`
    // changes are saved only when given, but the project becomes current either way.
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
    // The new id is read back as the highest DatabaseID; an empty result gives atoi 0.
    return std::atoi(Single("SELECT max(DatabaseID) FROM t_Databases").c_str());
}

int Harness::Extract() {
    return RunExtraction(ctx);
}

std::string Harness::LogText() const {
    // The log is read in binary mode, so the "\r\n" endings the tests look for come through
    // unchanged.
    std::ifstream in(ctx.CurrentLogFile, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    // Each PostgreSQL DataStore of the tests is a database of its own name; a file is always
    // DataStore.db in the (relative) program folder.
    if (ctx.DataStoreOnServer())
        return ReplaceAll(s.str(), ctx.DataStoreConnectionString, "<DataStore>");
    return s.str();
}

std::vector<Row> Harness::Query(const std::string& sql) const {
    std::vector<Row> rows;
    DataStoreSession session(DataStorePathFromConnectionString(ctx.DataStoreConnectionString));
    std::vector<std::string> errors;
    // If the session cannot open, the result is no rows, so Single gives "" and Count gives 0.
    if (!session.Open(&errors)) return rows;
    std::string error;
    RecordSet set = session.Query(Sql::Raw(sql), false, &error);
    // A failed query comes back as a single row with the key "error", so callers see the message
    // instead of silence.
    if (!set.IsOpen()) {
        Row row;
        row["error"] = error;
        rows.push_back(row);
        return rows;
    }
    const std::vector<std::string> names = set.ColumnNames();
    for (; !set.AtEnd(); set.MoveNext()) {
        Row row;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Value v = set.StoredValue(static_cast<int>(i));
            row[names[i]] = v.IsNull() ? std::string("<null>") : v.AsText();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string Harness::Single(const std::string& sql) const {
    auto rows = Query(sql);
    // Row is ordered by lowered column name, so begin() is the alphabetically first column, not
    // the first selected. With one column, as in "SELECT count(*)", the two are the same.
    if (rows.empty() || rows.front().empty()) return "";
    return rows.front().begin()->second;
}

int Harness::Count(const std::string& sql) const {
    // atoi turns "" or error text into 0, so a failed count reads as 0.
    return std::atoi(Single(sql).c_str());
}

}  // namespace vellumark::extract_test
