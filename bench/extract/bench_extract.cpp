// bench_extract --standin PATH --catalog FILE [--catalog FILE ...] [--work DIR] [--rounds N]
//               [--profile]
// bench_extract --standin PATH --catalog FILE --latency [--delays 0,0.5,2.5] [--runs 3]
//               [--batching on,off] [--batch-statements N] [--batch-kb K] [--work DIR]
// bench_extract --standin PATH --catalog FILE --details [--delays 0,2.5] [--runs 3] [--work DIR]
//
// For each catalogue: starts the stand-in on it, extracts its databases into a fresh DataStore
// (tables, views, procedures, triggers, indexes, full-text and dependencies on) and, in the same
// run, replays every connection and statement the extraction sent through the same ODBC layer,
// reading and discarding the rows: the baseline. Prints the seconds of both, the DataStore rows
// written per second and the ratio to the baseline; with two or more catalogues, the time of
// each relative to the first. --profile adds the baseline's time per kind of statement.
//
// --latency: extracts the first catalogue through a loopback proxy that delays each direction
// by each of the given milliseconds, with the statements batched and sent one by one, `runs`
// times each, and prints the minimum, median and maximum seconds of each cell with the
// statements sent and the requests (round trips) they took.
//
// --details: extracts the first catalogue without and with the catalogue details stage (the
// catalog views of SQL Server 2005 and later), directly and through the proxy at each delay,
// `runs` times each, and prints the median seconds of both, what the stage adds and whether it
// is within its bounds (10% with no delay, one second at 2.5 ms each way).

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DelayProxy.h"
#include "GeneratedCatalog.h"
#include "core/AppContext.h"
#include "datastore/DataStoreSession.h"
#include "datastore/ProjectStatements.h"
#include "demo/StandinProcess.h"
#include "extract/DataExtractClass.h"
#include "extract/ExtractionRun.h"
#include "extract/ServerStatementTrace.h"
#include "server/ServerConnection.h"

namespace fs = std::filesystem;
using namespace vellumark;

namespace {

using Clock = std::chrono::steady_clock;

// Wall seconds since `from`, on the steady clock, so a change to the system clock cannot distort a
// timing.
double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// User and system seconds this process has used so far.
double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    // The microsecond parts are added before dividing, so user 0.6 s plus system 0.7 s correctly
    // gives 1.3 s.
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// What the extraction sent: connections with their statements, in order.
class Recorder : public ServerStatementTrace {
  public:
    // One connection as the extraction opened it; Baseline reopens it with the same string and
    // sends its statements in the same order.
    struct Connection {
        std::string connectionString;
        std::vector<std::string> statements;
    };
    // Each opened connection starts a new entry, so every later statement attaches to the most
    // recently opened one.
    void ConnectionOpened(const std::string& cs) override { connections.push_back({cs, {}}); }
    void StatementSent(const std::string& s) override {
        // A statement sent before any connection was recorded as open is dropped.
        if (!connections.empty()) connections.back().statements.push_back(s);
    }
    void ConnectionClosed() override {}
    // Requests are counted apart from statements because, with batching, several statements can
    // travel in one request.
    void RequestSent(std::size_t) override { ++requests; }
    std::size_t requests = 0;
    // Total statements over all connections, printed beside the request count.
    std::size_t Statements() const {
        std::size_t n = 0;
        for (const Connection& c : connections) n += c.statements.size();
        return n;
    }
    std::vector<Connection> connections;
};

// The kind of a statement for the profile: the procedure it runs, or its first words.
std::string StatementKind(const std::string& statement) {
    // For a statement such as "EXEC db..sp_x 'T'", the kind is the text after the two dots up to
    // the first space or quote, here "sp_x".
    const std::size_t dots = statement.find("..");
    if (dots != std::string::npos) {
        const std::size_t end = statement.find_first_of(" '", dots + 2);
        return statement.substr(dots + 2,
                                end == std::string::npos ? std::string::npos : end - dots - 2);
    }
    // With no "..", the kind is the first 40 characters, or the whole statement if it is shorter.
    return statement.substr(0, std::min<std::size_t>(statement.size(), 40));
}

// Accumulated baseline seconds and number of calls for one statement kind.
struct KindTime {
    double seconds = 0;
    long calls = 0;
};
// Set to the current catalogue's map only with --profile; Baseline records nothing while it is
// null.
std::map<std::string, KindTime>* g_profile = nullptr;

// Sends the recorded statements on the same connections, reading and dropping every row.
double Baseline(const Recorder& trace, double* cpu) {
    // Both clocks start before any connection is opened, so connecting counts in the baseline as
    // it does in the extraction.
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds();
    ServerConnection::Options options;
    options.connectTimeoutSeconds = 5;
    options.commandTimeoutSeconds = 5;
    std::size_t rows = 0;
    for (const Recorder::Connection& c : trace.connections) {
        ServerConnection server;
        server.Open(c.connectionString, options);
        for (const std::string& statement : c.statements) {
            const auto sent = Clock::now();
            ServerRecordSet rs = server.Execute(statement);
            // Every result set of each statement is walked and every field of every row read, so
            // the baseline pays the fetching cost the extraction pays, but writes nothing.
            do {
                for (; !rs.AtEnd(); rs.MoveNext()) {
                    for (const std::string& name : rs.ColumnNames()) (void)rs.Field(name);
                    ++rows;
                }
            } while (rs.NextRecordSet());
            // A kind's time covers executing the statement and reading all of its rows.
            if (g_profile) {
                KindTime& k = (*g_profile)[StatementKind(statement)];
                k.seconds += Seconds(sent);
                ++k.calls;
            }
        }
        server.Close();
    }
    (void)rows;
    *cpu = CpuSeconds() - cpuStart;
    return Seconds(start);
}

// One extraction: its wall and CPU seconds and the DataStore rows it left behind.
struct Extraction {
    double seconds = 0;
    double cpu = 0;
    long long rows = 0;
};

// Opens the DataStore read-only and sums the row counts of the listed tables; a table whose count
// cannot be prepared or stepped adds nothing to the total.
long long CountRows(const std::string& dataStore) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(dataStore.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    long long total = 0;
    for (const char* table :
         {"t_Schemas", "t_Tables", "t_TableColumns", "t_TableIndexes", "t_TableIndexColumns",
          "t_Triggers", "t_Views", "t_ViewColumns", "t_TableRelationships", "t_StoredProcedures",
          "t_StoredProcedureColumns", "t_FullTextCatalogs", "t_FullTextCatalogsTables",
          "t_FullTextCatalogsTableColumns", "t_Dependencies"}) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, (std::string("SELECT count(*) FROM ") + table).c_str(), -1, &s,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            total += sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return total;
}

// The batching VELLUMARK_BATCH asks for, as a context made now reads it.
BatchLimits EnvironmentBatching() {
    // Used as Extract's default argument, so it is evaluated at each call and reflects the
    // environment at that moment.
    AppContext ctx;
    return BatchLimitsFor(ctx.ExtractionBatching);
}

// Builds a fresh home, DataStore, connection, project and database list, then times only
// RunExtraction; the folder is wiped at each call, so every round starts from an empty DataStore.
Extraction Extract(const std::string& folder, int port, const std::vector<std::string>& databases,
                   Recorder* trace, const BatchLimits& batching = EnvironmentBatching(),
                   bool details = true) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    AppContext ctx;
    InitialiseSettings(ctx, folder);
    std::string error;
    CreateDataStore(ctx.DataStorePath(), &error);

    ConnectionRow connection;
    connection.DatabaseServer = "127.0.0.1," + std::to_string(port);
    connection.DatabaseUserName = "vellumark";
    connection.DatabasePassword = "bench";
    connection.fk_ConnectionVersionID = 3;
    const int connectionID = AddConnection(ctx, connection);
    CreateProjectWithDefaults(ctx, "Bench");
    ProjectSettings p;
    LoadProjectByName(ctx, "Bench", p);
    p.ProjectName = "Bench";
    p.DocumentDependencies = true;
    p.DocumentJobs = false;  // server-level content is not part of this measurement
    p.DocumentDTSPackages = false;
    SaveProjectSettings(ctx, p);
    ctx.CurrentProject = p;
    // Every generated database is added to the project under the one connection.
    for (const std::string& db : databases) AddDatabase(ctx, db, p.ProjectID, connectionID);

    DataExtractClass extract(ctx);
    extract.Trace = trace;
    extract.Batching = batching;
    extract.CatalogueDetails = details;
    // The clocks start after all setup, so DataStore creation and project settings are not in the
    // measured time.
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds();
    RunExtraction(ctx, extract);
    Extraction result;
    result.seconds = Seconds(start);
    result.cpu = CpuSeconds() - cpuStart;
    // The context drops its DataStore before CountRows opens the file with its own read-only
    // connection.
    ctx.DataStore.reset();
    result.rows = CountRows(ctx.DataStorePath());
    return result;
}

// Splits on commas and converts each piece with atof, so "0,0.5,2.5" gives {0, 0.5, 2.5} and a
// piece that is not a number gives 0.
std::vector<double> NumberList(const std::string& text) {
    std::vector<double> out;
    std::stringstream in(text);
    std::string piece;
    while (std::getline(in, piece, ',')) out.push_back(std::atof(piece.c_str()));
    return out;
}

// The latency table: delay each way x batching on/off.
int Latency(const std::string& standin, const std::string& catalog, const std::string& work,
            const std::vector<double>& delays, int runs, const std::vector<bool>& batchings,
            int batchStatements, std::size_t batchBytes) {
    StandinProcess server;
    std::string problem;
    if (!server.Start(standin, catalog, &problem, 120)) {
        std::cerr << "bench_extract: the stand-in did not start on " << catalog << ": " << problem
                  << "\n";
        return 1;
    }
    const std::vector<std::string> databases = GeneratedDatabaseNames(catalog);
    std::printf("%s, %zu database(s); %d run(s) per cell\n", catalog.c_str(), databases.size(),
                runs);
    std::printf("%-10s %-9s %9s %9s %9s %11s %9s %9s\n", "each way", "batching", "min s",
                "median s", "max s", "statements", "requests", "rows");
    // Each delay is crossed with each batching setting; the default three delays and on,off give
    // six rows.
    for (double delay : delays) {
        for (bool on : batchings) {
            BatchLimits limits;
            // Off means one statement per batch; the byte limit is batchBytes whether batching is
            // on or off.
            limits.statements = on ? batchStatements : 1;
            limits.bytes = batchBytes;
            std::vector<double> seconds;
            std::size_t statements = 0, requests = 0;
            long long rows = 0;
            for (int r = 0; r < runs; ++r) {
                // A new proxy per run, so no connection or queued data carries over; leaving the
                // loop body destroys it and joins its threads.
                bench::DelayProxy proxy(server.Port(), delay);
                Recorder trace;
                Extraction e = Extract(work + "/home", proxy.Port(), databases, &trace, limits);
                seconds.push_back(e.seconds);
                // Statements, requests and rows printed for a cell come from its last run.
                statements = trace.Statements();
                requests = trace.requests;
                rows = e.rows;
            }
            // After sorting, front is the minimum and back the maximum; index size/2 is the
            // median, index 1 for three runs and the upper middle value for an even count.
            std::sort(seconds.begin(), seconds.end());
            // The delay label is the first four characters of std::to_string, e.g. 0.5 gives
            // "0.500000" and then "0.50 ms"; the batching label is statements/kilobytes.
            std::printf("%-10s %-9s %9.2f %9.2f %9.2f %11zu %9zu %9lld\n",
                        (std::to_string(delay).substr(0, 4) + " ms").c_str(),
                        on ? (std::to_string(batchStatements) + "/" +
                              std::to_string(batchBytes / 1024) + "K")
                                 .c_str()
                           : "off",
                        seconds.front(), seconds[seconds.size() / 2], seconds.back(), statements,
                        requests, rows);
            std::fflush(stdout);
        }
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}

// What the catalogue details stage adds: each delay, without and with it.
int Details(const std::string& standin, const std::string& catalog, const std::string& work,
            const std::vector<double>& delays, int runs) {
    StandinProcess server;
    std::string problem;
    if (!server.Start(standin, catalog, &problem, 120)) {
        std::cerr << "bench_extract: the stand-in did not start on " << catalog << ": " << problem
                  << "\n";
        return 1;
    }
    const std::vector<std::string> databases = GeneratedDatabaseNames(catalog);
    std::printf("%s, %zu database(s); %d run(s) each, medians\n", catalog.c_str(), databases.size(),
                runs);
    std::printf("%-10s %12s %12s %10s %8s %12s %9s\n", "each way", "without s", "with s", "added s",
                "added", "bound", "requests+");
    bool within = true;
    for (double delay : delays) {
        double median[2] = {0, 0};
        std::size_t requests[2] = {0, 0};
        for (int with = 0; with < 2; ++with) {
            std::vector<double> seconds;
            for (int r = 0; r < runs; ++r) {
                std::unique_ptr<bench::DelayProxy> proxy;
                int port = server.Port();
                if (delay > 0) {
                    proxy = std::make_unique<bench::DelayProxy>(server.Port(), delay);
                    port = proxy->Port();
                }
                Recorder trace;
                Extraction e = Extract(work + "/home", port, databases, &trace,
                                       EnvironmentBatching(), with == 1);
                seconds.push_back(e.seconds);
                // Requests come from the last run of each side; the requests+ column is what the
                // stage added.
                requests[with] = trace.requests;
            }
            std::sort(seconds.begin(), seconds.end());
            median[with] = seconds[seconds.size() / 2];
            std::printf("%-10s %-8s min %.3f  median %.3f  max %.3f s\n",
                        (std::to_string(delay).substr(0, 4) + " ms").c_str(),
                        with ? "with" : "without", seconds.front(), median[with], seconds.back());
        }
        const double added = median[1] - median[0];
        // With a delay the stage may add at most one second; without, at most 10% of the median
        // without it, e.g. 2.0 s without allows up to 0.20 s added.
        const bool ok = delay > 0 ? added <= 1.0 : added <= 0.10 * median[0];
        within = within && ok;
        const std::string bound =
            (delay > 0 ? std::string("<= 1 s") : std::string("<= 10%")) + (ok ? " ok" : " NO");
        std::printf("%-10s %12.3f %12.3f %10.3f %7.1f%% %12s %9zu\n",
                    (std::to_string(delay).substr(0, 4) + " ms").c_str(), median[0], median[1],
                    added, 100.0 * added / median[0], bound.c_str(), requests[1] - requests[0]);
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    // Exit status 1 if any delay missed its bound, so a calling script can fail on it.
    return within ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string standin;
    std::vector<std::string> catalogs;
    // Default working folder under the system temporary directory; every mode removes it when it
    // finishes.
    std::string work = (fs::temp_directory_path() / "vellumark-bench-extract").string();
    int rounds = 2;
    bool profile = false;
    bool latency = false, details = false, delaysGiven = false;
    std::vector<double> delays = {0, 0.5, 2.5};
    std::vector<bool> batchings = {true, false};
    int runs = 3;
    // The batch size starts from what VELLUMARK_BATCH asks for; if that is one statement or fewer,
    // batching is off there, so the default size is used for the batched cells.
    int batchStatements = EnvironmentBatching().statements;
    std::size_t batchBytes = kDefaultBatchBytes;
    if (batchStatements <= 1) batchStatements = kDefaultBatchStatements;
    // An option that needs a value but is last on the line falls to the usage branch and exits
    // with status 2.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--standin" && i + 1 < argc)
            standin = argv[++i];
        else if (a == "--catalog" && i + 1 < argc)
            catalogs.push_back(argv[++i]);
        else if (a == "--work" && i + 1 < argc)
            work = argv[++i];
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--profile")
            profile = true;
        else if (a == "--details")
            details = true;
        else if (a == "--latency")
            latency = true;
        else if (a == "--delays" && i + 1 < argc)
            delays = NumberList(argv[++i]), delaysGiven = true;
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--batch-statements" && i + 1 < argc)
            batchStatements = std::max(2, std::atoi(argv[++i]));
        else if (a == "--batch-kb" && i + 1 < argc)
            batchBytes = static_cast<std::size_t>(std::max(1, std::atoi(argv[++i]))) * 1024;
        else if (a == "--batching" && i + 1 < argc) {
            // --batching replaces the default list; any piece other than "on" counts as off.
            batchings.clear();
            std::stringstream in(argv[++i]);
            std::string piece;
            while (std::getline(in, piece, ',')) batchings.push_back(piece == "on");
        } else {
            std::cerr << "usage: bench_extract --standin PATH --catalog FILE [--catalog FILE ...] "
                         "[--work DIR] [--rounds N] [--profile]\n"
                         "       bench_extract --standin PATH --catalog FILE --latency "
                         "[--delays 0,0.5,2.5] [--runs 3] [--batching on,off] "
                         "[--batch-statements N] [--batch-kb K] [--work DIR]\n"
                         "       bench_extract --standin PATH --catalog FILE --details "
                         "[--delays 0,2.5] [--runs 3] [--work DIR]\n";
            return 2;
        }
    }
    if (standin.empty() || catalogs.empty()) {
        std::cerr << "bench_extract: --standin and --catalog are required\n";
        return 2;
    }
    // --details is checked before --latency, so it wins when both are given; both modes use only
    // the first catalogue, and --details defaults to delays 0 and 2.5 unless --delays was given.
    if (details)
        return Details(standin, catalogs.front(), work,
                       delaysGiven ? delays : std::vector<double>{0, 2.5}, runs);
    if (latency)
        return Latency(standin, catalogs.front(), work, delays, runs, batchings, batchStatements,
                       batchBytes);

    std::vector<double> times, baselines;
    bool withinTarget = true;
    for (const std::string& catalog : catalogs) {
        StandinProcess server;
        std::string problem;
        if (!server.Start(standin, catalog, &problem, 120)) {
            std::cerr << "bench_extract: the stand-in did not start on " << catalog << ": "
                      << problem << "\n";
            return 1;
        }
        const std::vector<std::string> databases = GeneratedDatabaseNames(catalog);
        std::map<std::string, KindTime> kinds;
        // Each catalogue gets its own map, so a printed profile covers that catalogue only, summed
        // over all its rounds.
        g_profile = profile ? &kinds : nullptr;
        double best = 1e30, bestBaseline = 1e30, cpu = 0, baselineCpu = 0;
        long long rows = 0;
        std::size_t statements = 0;
        // Extraction and baseline each keep their fastest round independently; each CPU figure is
        // taken from the same round as its fastest wall time.
        for (int r = 0; r < rounds; ++r) {
            Recorder trace;
            Extraction e = Extract(work + "/home", server.Port(), databases, &trace);
            double thisBaselineCpu = 0;
            const double baseline = Baseline(trace, &thisBaselineCpu);
            if (e.seconds < best) best = e.seconds, cpu = e.cpu;
            if (baseline < bestBaseline) bestBaseline = baseline, baselineCpu = thisBaselineCpu;
            rows = e.rows;
            statements = trace.Statements();
        }
        times.push_back(best);
        baselines.push_back(bestBaseline);
        const double ratio = best / bestBaseline;
        // The exit status becomes 1 if any catalogue's extraction takes more than 1.5 times its
        // baseline.
        withinTarget = withinTarget && ratio <= 1.5;
        // Rows per second use the best time, e.g. 300000 rows in 12 s print 25000 rows/s.
        std::printf(
            "%s\n  extraction %.3f s (%.3f s of processor), %lld DataStore rows, %.0f rows/s, "
            "%zu statements\n"
            "  baseline   %.3f s (%.3f s of processor; same statements, rows discarded)\n"
            "  ratio      %.2f (target 1.5)\n",
            catalog.c_str(), best, cpu, rows, rows / best, statements, bestBaseline, baselineCpu,
            ratio);
        if (profile) {
            std::vector<std::pair<std::string, KindTime>> sorted(kinds.begin(), kinds.end());
            std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
                return a.second.seconds > b.second.seconds;
            });
            std::printf("  baseline time by statement (all rounds):\n");
            for (const auto& [kind, t] : sorted)
                std::printf("    %-42s %8ld calls %8.3f s %8.1f us/call\n", kind.c_str(), t.calls,
                            t.seconds, 1e6 * t.seconds / static_cast<double>(t.calls));
        }
    }
    // Times are relative to the first catalogue, e.g. 30 s against 10 s prints 3.00; with one
    // catalogue nothing is printed.
    for (std::size_t i = 1; i < times.size(); ++i)
        std::printf("time of catalogue %zu relative to the first: %.2f (baseline %.2f)\n", i + 1,
                    times[i] / times[0], baselines[i] / baselines[0]);
    std::error_code ec;
    fs::remove_all(work, ec);
    return withinTarget ? 0 : 1;
}
