// Inserts catalogue rows (tables and their columns) through
// DataStoreClass::ExecuteSQLReturnIdentity with Enhanced Logging off, then the same rows through a
// bare SQLite loop (one prepared statement per table, one transaction), and prints rows per second
// for both, wall and CPU seconds, and the ratio to the bare loop (the floor).
//
//   bench_datastore [rows]     default 200000 rows (1 table row for every 9 column rows)
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchCommon.h"
#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"
#include "datastore/DataStoreSession.h"

using namespace vellumark;

namespace {

// Each table row is followed by up to nine column rows, so the default 200000 rows make 20000
// tables of ten rows each.
constexpr int kColumnsPerTable = 9;

constexpr const char* kUsage =
    "usage: bench_datastore [ROWS]\n"
    "  Inserts ROWS catalogue rows (default 200000) through DataStoreClass and through a bare\n"
    "  SQLite loop: rows per second, wall and CPU seconds, and the ratio of the two.\n"
    "  -h, --help  this text\n";

struct Timing {
    double wall = 0, cpu = 0;
};

// Times the rows written as SQL text through DataStoreClass, one table row and its columns at a
// time, inside a single transaction opened on the class.
Timing ThroughDataStoreClass(const std::string& folder, int rows) {
    AppContext ctx;
    InitialiseSettings(ctx, folder);
    // Set after InitialiseSettings, so whatever value it leaves is overridden for this run.
    ctx.EnhancedLogging = false;
    std::string error;
    if (!CreateDataStore(ctx.DataStorePath(), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    DataStoreClass ds(ctx);
    // Started after the store is created and the class is constructed, so only the inserts and the
    // commit are timed.
    vellumark::bench::Stopwatch watch;
    ds.BeginTransaction();
    int written = 0;
    // Both loops test written < rows, so the last table may get fewer columns. With 25 rows,
    // tables 0 and 1 take ten rows each, and table 2 gets its own row and four columns.
    for (int t = 0; written < rows; ++t) {
        // The identity of the new table row is the foreign key of its column rows.
        int tableId = ds.ExecuteSQLReturnIdentity(
            Sql("INSERT INTO t_Tables (fk_ParseID, fk_DatabaseID, TableName, TableOwner, "
                "PrimaryKeyName, TableDescription) VALUES (") +
            Num(1) + ", " + Num(1) + ", " + Str("Table" + std::to_string(t)) + ", " + Str("dbo") +
            ", " + Str("PK_Table" + std::to_string(t)) + ", " +
            Str("Holds the rows of table " + std::to_string(t)) + ")");
        ++written;
        for (int c = 0; c < kColumnsPerTable && written < rows; ++c, ++written) {
            ds.ExecuteSQLReturnIdentity(
                Sql("INSERT INTO t_TableColumns (fk_TableID, IsNullable, IsIdentity, IsPrimaryKey, "
                    "PrimaryKeySequence, Length, TypeName, ColumnName, ColumnDescription) VALUES "
                    "(") +
                Num(tableId) + ", " + Bool(c % 2 == 0, BoolForm::OneZero) + ", " +
                Bool(c == 0, BoolForm::OneZero) + ", " + Bool(c == 0, BoolForm::MinusOneZero) +
                ", " + Num(c == 0 ? 1 : 0) + ", " + Num(c * 10) + ", " + Str("nvarchar") + ", " +
                Str("Column" + std::to_string(c)) + ", " + Str("The column's meaning") + ")");
        }
    }
    ds.CommitTransaction();
    return {watch.Wall(), watch.Cpu()};
}

// Writes the same rows and values through SQLite itself: two statements prepared once, values
// bound per row, all in one transaction.
Timing BareLoop(const std::string& folder, int rows) {
    std::string path = folder + "/DataStore.db";
    std::string error;
    if (!CreateDataStore(path, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Write-ahead log and NORMAL sync for this connection, set before anything is written.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* table = nullptr;
    sqlite3_stmt* column = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO t_Tables (fk_ParseID, fk_DatabaseID, TableName, TableOwner, "
                       "PrimaryKeyName, TableDescription) VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &table, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO t_TableColumns (fk_TableID, IsNullable, IsIdentity, "
                       "IsPrimaryKey, PrimaryKeySequence, Length, TypeName, ColumnName, "
                       "ColumnDescription) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &column, nullptr);
    // Started after the statements are prepared, so preparing is left out of the time.
    vellumark::bench::Stopwatch watch;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    int written = 0;
    for (int t = 0; written < rows; ++t) {
        std::string name = "Table" + std::to_string(t), pk = "PK_Table" + std::to_string(t),
                    desc = "Holds the rows of table " + std::to_string(t);
        sqlite3_bind_int(table, 1, 1);
        sqlite3_bind_int(table, 2, 1);
        // Text that changes with each row is bound with SQLITE_TRANSIENT, which has SQLite copy
        // it. String literals live for the whole program and go as SQLITE_STATIC.
        sqlite3_bind_text(table, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(table, 4, "dbo", -1, SQLITE_STATIC);
        sqlite3_bind_text(table, 5, pk.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(table, 6, desc.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(table);
        // Reset after each step so the statement can run again; every position is bound anew on
        // the next row.
        sqlite3_reset(table);
        // Read after the table insert and before any column insert, so it is the new table's
        // rowid.
        sqlite3_int64 tableId = sqlite3_last_insert_rowid(db);
        ++written;
        for (int c = 0; c < kColumnsPerTable && written < rows; ++c, ++written) {
            std::string cname = "Column" + std::to_string(c);
            sqlite3_bind_int64(column, 1, tableId);
            sqlite3_bind_int(column, 2, c % 2 == 0);
            sqlite3_bind_int(column, 3, c == 0);
            sqlite3_bind_int(column, 4, c == 0);
            sqlite3_bind_int(column, 5, c == 0 ? 1 : 0);
            sqlite3_bind_int(column, 6, c * 10);
            sqlite3_bind_text(column, 7, "nvarchar", -1, SQLITE_STATIC);
            sqlite3_bind_text(column, 8, cname.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(column, 9, "The column's meaning", -1, SQLITE_STATIC);
            sqlite3_step(column);
            sqlite3_reset(column);
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Taken before finalizing and closing, so teardown stays out of the time.
    const Timing t{watch.Wall(), watch.Cpu()};
    sqlite3_finalize(table);
    sqlite3_finalize(column);
    sqlite3_close(db);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    vellumark::bench::AnswerHelp(argc, argv, kUsage);
    vellumark::bench::RefuseOptions(argc, argv, 1, 1, kUsage);
    int rows = argc > 1 ? vellumark::bench::NumberArgument(argv[1], kUsage, "ROWS") : 200000;
    // mkdtemp replaces the XXXXXX in place in the string's buffer and creates the folder; if it
    // fails, the program ends with status 1.
    std::string base = (std::filesystem::temp_directory_path() / "vellumark-bench-XXXXXX").string();
    if (!::mkdtemp(base.data())) return 1;
    // Each run gets its own folder and so its own DataStore file.
    std::filesystem::create_directories(base + "/class");
    std::filesystem::create_directories(base + "/bare");

    const Timing viaClass = ThroughDataStoreClass(base + "/class", rows);
    const Timing bare = BareLoop(base + "/bare", rows);
    // Both timings are already taken, so the folders are removed before anything is printed.
    std::filesystem::remove_all(base);

    std::printf("rows: %d\n", rows);
    std::printf("DataStoreClass::ExecuteSQLReturnIdentity: %.3f s (CPU %.3f s), %.0f rows/s\n",
                viaClass.wall, viaClass.cpu, rows / viaClass.wall);
    std::printf("bare SQLite loop (floor):                 %.3f s (CPU %.3f s), %.0f rows/s\n",
                bare.wall, bare.cpu, rows / bare.wall);
    // A ratio above 1 is the factor by which DataStoreClass is slower than the bare loop.
    std::printf(
        "ratio to the floor (DataStoreClass / bare): %.2fx, CPU %.2fx (target: at most 3x)\n",
        viaClass.wall / bare.wall, viaClass.cpu / bare.cpu);
    return 0;
}
