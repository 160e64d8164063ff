// bench_fleet --vellumark PATH --standin PATH --catalog FILE [--catalog FILE ...] [--delay MS]
//             [--jobs N] [--work DIR]
//
// A team's nightly run: one project per catalogue (each its own stand-in behind a loopback
// proxy that delays each direction by --delay ms, 2.5 by default), extracted
//   a) with `vellumark extract --all --jobs N` into a PostgreSQL DataStore (a server of its own,
//      started for the bench), and
//   b) one project after another (`vellumark extract P`) into a SQLite DataStore;
// then the first project's newest parse documented from each DataStore. Prints the seconds of
// each and the ratios.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../extract/DelayProxy.h"
#include "../extract/GeneratedCatalog.h"
#include "core/AppContext.h"
#include "core/Process.h"
#include "datastore/DataStoreSession.h"
#include "datastore/ProjectStatements.h"
#include "demo/StandinProcess.h"
#include "support/Postgres.h"

namespace fs = std::filesystem;
using namespace vellumark;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A DataStore at `location` with one project per catalogue, each on its own proxy port.
bool SetUp(const std::string& home, const std::string& location,
           const std::vector<std::string>& catalogs, const std::vector<int>& ports) {
    AppContext ctx;
    ctx.DataStoreLocation = location;
    InitialiseSettings(ctx, home);
    std::string error;
    // When the context reports a server DataStore the location string itself is created; otherwise
    // the file path the context derives from `home` is used, so the SQLite DataStore lands under
    // its own home directory.
    if (!CreateDataStore(ctx.DataStoreOnServer() ? location : ctx.DataStorePath(), &error)) {
        std::cerr << "bench_fleet: " << error << "\n";
        return false;
    }
    // `ports` must hold one entry per catalogue, in the same order: project i+1 (Fleet1 for i = 0)
    // connects to ports[i], so its extraction passes through catalogue i's delaying proxy.
    for (std::size_t i = 0; i < catalogs.size(); ++i) {
        ConnectionRow connection;
        connection.DatabaseServer = "127.0.0.1," + std::to_string(ports[i]);
        connection.DatabaseUserName = "vellumark";
        connection.DatabasePassword = "bench";
        connection.fk_ConnectionVersionID = 3;
        const int connectionID = AddConnection(ctx, connection);
        const std::string name = "Fleet" + std::to_string(i + 1);
        // The project is created with defaults and then loaded back by name, which fills in
        // p.ProjectID; AddDatabase below needs that ID.
        CreateProjectWithDefaults(ctx, name);
        ProjectSettings p;
        LoadProjectByName(ctx, name, p);
        p.ProjectName = name;
        p.DocumentDependencies = true;
        p.DocumentJobs = false;
        p.DocumentDTSPackages = false;
        SaveProjectSettings(ctx, p);
        // Each database name listed for the catalogue is attached to this project through the
        // connection just added.
        for (const std::string& db : GeneratedDatabaseNames(catalogs[i]))
            AddDatabase(ctx, db, p.ProjectID, connectionID);
    }
    return true;
}

// Runs one command with its output sent to `log` and returns the wall time in seconds, process
// start-up included, or -1 when it did not start or exited non-zero; callers test for a value
// below zero.
double Run(const std::vector<std::string>& argv, const std::string& log) {
    ProcessOptions options;
    options.OutputFile = log;
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult r = RunProcess(argv, options);
    const double seconds = Seconds(start);
    if (!r.Started || r.ExitCode != 0) {
        std::cerr << "bench_fleet: failed (" << r.ExitCode << "):";
        for (const std::string& a : argv) std::cerr << " " << a;
        std::cerr << "\n  see " << log << "\n";
        return -1;
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::string vellumark, standin;
    std::vector<std::string> catalogs;
    std::string work = (fs::temp_directory_path() / "vellumark-bench-fleet").string();
    double delay = 2.5;
    int jobs = 4;
    // An unknown flag, or a flag given as the last argument with no value, prints usage and exits
    // with 2. atof and atoi turn a non-numeric value into 0.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--vellumark" && i + 1 < argc)
            vellumark = argv[++i];
        else if (a == "--standin" && i + 1 < argc)
            standin = argv[++i];
        else if (a == "--catalog" && i + 1 < argc)
            catalogs.push_back(argv[++i]);
        else if (a == "--delay" && i + 1 < argc)
            delay = std::atof(argv[++i]);
        else if (a == "--jobs" && i + 1 < argc)
            jobs = std::atoi(argv[++i]);
        else if (a == "--work" && i + 1 < argc)
            work = argv[++i];
        else {
            std::cerr << "usage: bench_fleet --vellumark PATH --standin PATH --catalog FILE "
                         "[--catalog FILE ...] [--delay MS] [--jobs N] [--work DIR]\n";
            return 2;
        }
    }
    if (vellumark.empty() || standin.empty() || catalogs.empty()) {
        std::cerr << "bench_fleet: --vellumark, --standin and --catalog are required\n";
        return 2;
    }
    // The error_code overloads keep a missing or busy work directory from throwing; their errors
    // are not checked.
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);

    std::vector<std::unique_ptr<StandinProcess>> servers;
    std::vector<std::unique_ptr<bench::DelayProxy>> proxies;
    std::vector<int> ports;
    for (const std::string& catalog : catalogs) {
        servers.push_back(std::make_unique<StandinProcess>());
        std::string problem;
        if (!servers.back()->Start(standin, catalog, &problem, 300)) {
            std::cerr << "bench_fleet: the stand-in did not start on " << catalog << ": " << problem
                      << "\n";
            return 1;
        }
        proxies.push_back(std::make_unique<bench::DelayProxy>(servers.back()->Port(), delay));
        ports.push_back(proxies.back()->Port());
    }
    std::string error;
    // An empty result means no database was made, with the reason in `error`.
    const std::string postgres = testing::EmptyServerDatabase(&error);
    if (postgres.empty()) {
        std::cerr << "bench_fleet: " << error << "\n";
        return 1;
    }
    const std::string pgHome = work + "/pg", liteHome = work + "/sqlite";
    fs::create_directories(pgHome, ec);
    fs::create_directories(liteHome, ec);
    // Both DataStores get the same projects over the same proxy ports. Because of the
    // short-circuit, the SQLite setup is skipped when the PostgreSQL setup fails.
    if (!SetUp(pgHome, postgres, catalogs, ports) || !SetUp(liteHome, "", catalogs, ports))
        return 1;

    std::printf("%zu project(s), %.1f ms each way, --jobs %d\n", catalogs.size(), delay, jobs);
    // A single process extracts every project from the PostgreSQL DataStore, `jobs` at a time.
    const double fleet = Run({vellumark, "--home", pgHome, "--datastore", postgres, "extract",
                              "--all", "--jobs", std::to_string(jobs)},
                             work + "/fleet.out");
    double serial = 0;
    // A failed run sets `serial` to -1, which ends the loop at once. For example, three projects
    // taking 4, 5 and 6 s give 15 s in total.
    for (std::size_t i = 0; i < catalogs.size() && serial >= 0; ++i) {
        const double s =
            Run({vellumark, "--home", liteHome, "extract", "Fleet" + std::to_string(i + 1)},
                work + "/serial" + std::to_string(i + 1) + ".out");
        serial = s < 0 ? -1 : serial + s;
    }
    if (fleet < 0 || serial < 0) return 1;
    std::printf("extract --all --jobs %d into PostgreSQL   %8.2f s\n", jobs, fleet);
    std::printf("one after another into SQLite           %8.2f s\n", serial);
    // A value below 1 means the parallel run was faster, e.g. 6 s against 15 s prints 0.40.
    std::printf("ratio (PostgreSQL fleet / SQLite serial) %7.2f\n", fleet / serial);

    // Fleet1 was extracted into both DataStores above, so both have a parse to document.
    const double docLite =
        Run({vellumark, "--home", liteHome, "document", "Fleet1"}, work + "/doc-sqlite.out");
    const double docPg =
        Run({vellumark, "--home", pgHome, "--datastore", postgres, "document", "Fleet1"},
            work + "/doc-pg.out");
    if (docLite < 0 || docPg < 0) return 1;
    std::printf("document Fleet1 from SQLite             %8.2f s\n", docLite);
    std::printf("document Fleet1 from PostgreSQL         %8.2f s\n", docPg);
    std::printf("ratio (PostgreSQL / SQLite)              %7.2f\n", docPg / docLite);
    // The work directory is removed only on this path. Earlier failure returns leave it in place,
    // along with the log files the error messages point to.
    fs::remove_all(work, ec);
    return 0;
}
