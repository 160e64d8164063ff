/*
 * Gives a test program one private PostgreSQL server and lets each test choose and prepare its
 * data store. Shared starts the server once through Start: it finds initdb, makes a temporary
 * folder, hands the folder to nobody when running as root, picks a free loopback port, runs initdb
 * and then pg_ctl start. The server lives in a function-local static pointer, and an exit handler
 * resets it so the destructor stops it. The reason for a failed start is kept in g_failure.
 * NewDatabase, MakeDataStore and RunOnDataStore build on that server, or on SQLite depending on
 * TestBackend.
 */
#include "support/Postgres.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "datastore/DataStoreSession.h"
#include "support/Programs.h"

namespace vellumark::testing {

namespace {

// Set once by the only call to Start; because Shared never retries, StartFailure keeps giving the
// same reason for the rest of the run.
std::string g_failure;

// Binding to port 0 makes the kernel choose an unused port, which getsockname then reads back. The
// result is 0 if any step fails.
int FreeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// The folder of initdb and pg_ctl: Debian keeps them under /usr/lib/postgresql/<version>/bin.
std::string FindBinFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string best;
    // With the error_code form, a missing /usr/lib/postgresql yields no entries and an empty
    // result rather than an exception.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const fs::path bin = entry.path() / "bin";
        // The greatest path by string comparison wins, e.g. /usr/lib/postgresql/16/bin over
        // /usr/lib/postgresql/15/bin.
        if (fs::exists(bin / "initdb", ec) && bin.string() > best) best = bin.string();
    }
    return best;
}

bool Run(const std::vector<std::string>& argv, const std::string& runAs, std::string* error) {
    std::vector<std::string> full;
    // runuser runs the rest of the command as `runAs` without a shell; it is not used when `runAs`
    // is empty.
    if (!runAs.empty()) full = {"runuser", "-u", runAs, "--"};
    full.insert(full.end(), argv.begin(), argv.end());
    RunResult r = RunProgram(full, RunOptions().WithLimit(120));
    if (r.status == 0) return true;
    // The message names argv.front(), the PostgreSQL tool, even when runuser was put in front of
    // it.
    if (error) *error = argv.front() + " failed: " + r.Describe();
    return false;
}

std::unique_ptr<PostgresServer>& Instance() {
    static std::unique_ptr<PostgresServer> server;
    return server;
}

}  // namespace

PostgresServer* PostgresServer::Shared() {
    // Set before starting, so a failed start is not retried by later calls; they return null.
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::unique_ptr<PostgresServer> server(new PostgresServer());
        // On failure `server` is destroyed at the end of this block, and its destructor removes
        // any temporary folder already made.
        if (server->Start(&g_failure)) Instance() = std::move(server);
        // Stopped when the program ends, also after a failed assertion.
        std::atexit([] { Instance().reset(); });
    }
    return Instance().get();
}

const std::string& PostgresServer::StartFailure() {
    return g_failure;
}

bool PostgresServer::Start(std::string* error) {
    binFolder_ = FindBinFolder();
    if (binFolder_.empty()) {
        *error = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb)";
        return false;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "vellumark-pg-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in `pattern` in place, which is why the same string is then kept
    // as the folder.
    if (!::mkdtemp(pattern.data())) {
        *error = "cannot make a temporary folder";
        return false;
    }
    folder_ = pattern;
    if (::geteuid() == 0) {
        // PostgreSQL refuses to run as root: the server runs as "nobody".
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) {
            *error = "running as root and there is no user nobody to run PostgreSQL as";
            return false;
        }
        runAs_ = "nobody";
        // Without this, nobody could not create the data folder or the socket inside a folder
        // owned by root.
        if (::chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            *error = "cannot hand " + folder_ + " to nobody";
            return false;
        }
    }
    port_ = FreeLoopbackPort();
    const std::string data = folder_ + "/data";
    // The superuser is vellumark with trust authentication, which is why the connection strings
    // carry no password. A C locale and UTF8 fix sorting and encoding for every test.
    if (!Run({binFolder_ + "/initdb", "-D", data, "-U", "vellumark", "--auth=trust", "-E", "UTF8",
              "--locale=C", "--no-sync"},
             runAs_, error))
        return false;
    // -k puts the Unix socket in the private folder; the server listens only on 127.0.0.1. Turning
    // off fsync and full-page writes trades durability, which a throwaway server does not need,
    // for speed.
    const std::string options = "-p " + std::to_string(port_) + " -k " + folder_ +
                                " -c listen_addresses=127.0.0.1 -c fsync=off"
                                " -c full_page_writes=off -c max_connections=60";
    // -w with -t 60 waits up to 60 seconds until the server accepts connections, so success means
    // it is ready.
    if (!Run({binFolder_ + "/pg_ctl", "-D", data, "-l", folder_ + "/server.log", "-o", options,
              "-w", "-t", "60", "start"},
             runAs_, error))
        return false;
    // Set only after a successful start, so Stop skips pg_ctl stop for a server that never ran but
    // still removes the folder.
    running_ = true;
    return true;
}

void PostgresServer::Stop() {
    if (running_)
        Run({binFolder_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"},
            runAs_, nullptr);
    running_ = false;
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

PostgresServer::~PostgresServer() {
    Stop();
}

std::string PostgresServer::AdminConnection() const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " user=vellumark dbname=postgres";
}

std::string PostgresServer::NewDatabase(std::string* error) {
    // The process id together with a per-server counter keeps the names distinct, e.g.
    // store_4242_1 and then store_4242_2.
    const std::string name =
        "store_" + std::to_string(::getpid()) + "_" + std::to_string(++databases_);
    PGconn* c = PQconnectdb(AdminConnection().c_str());
    std::string why;
    if (PQstatus(c) == CONNECTION_OK) {
        // PostgreSQL accepts an encoding and collation different from the default template only
        // when copying from template0.
        PGresult* r = PQexec(c, ("CREATE DATABASE " + name +
                                 " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
                                    .c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK) why = PQresultErrorMessage(r);
        PQclear(r);
    } else {
        why = PQerrorMessage(c);
    }
    // Called on both paths: libpq requires PQfinish even for a connection that failed.
    PQfinish(c);
    if (!why.empty()) {
        if (error) *error = why;
        return "";
    }
    return "host=127.0.0.1 port=" + std::to_string(port_) + " user=vellumark dbname=" + name;
}

Backend TestBackend() {
    // Any value other than exactly "postgresql", or none at all, selects SQLite.
    const char* chosen = std::getenv("VELLUMARK_TEST_DATASTORE");
    return chosen && std::string(chosen) == "postgresql" ? Backend::PostgreSQL : Backend::SQLite;
}

bool RunOnDataStore(AppContext& ctx, const std::string& sqliteText, const std::string& postgresText,
                    std::string* error) {
    DataStoreSession session(DataStorePathFromConnectionString(ctx.DataStoreConnectionString));
    std::vector<std::string> errors;
    if (!session.Open(&errors)) {
        if (error && !errors.empty()) *error = errors.front();
        return false;
    }
    // The session is opened only to learn which kind of store the context points at and to get the
    // SQLite handle.
    if (session.OnServer()) {
        PGconn* c = PQconnectdb(ctx.DataStoreLocation.c_str());
        PGresult* r = PQexec(c, postgresText.c_str());
        const bool ok =
            PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok && error) *error = PQresultErrorMessage(r);
        PQclear(r);
        PQfinish(c);
        return ok;
    }
    char* message = nullptr;
    const bool ok =
        sqlite3_exec(session.Handle(), sqliteText.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    // sqlite3_exec may leave `message` null, so an empty string is used then; sqlite3_free accepts
    // null.
    if (!ok && error) *error = message ? message : "";
    sqlite3_free(message);
    return ok;
}

std::string BackendName(Backend backend) {
    return backend == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

std::string EmptyServerDatabase(std::string* error) {
    PostgresServer* server = PostgresServer::Shared();
    if (!server) {
        if (error) *error = "cannot start PostgreSQL: " + PostgresServer::StartFailure();
        return "";
    }
    return server->NewDatabase(error);
}

bool MakeDataStore(AppContext& ctx, Backend backend, std::string* error) {
    if (backend == Backend::PostgreSQL) {
        const std::string location = EmptyServerDatabase(error);
        if (location.empty()) return false;
        // Set before InitialiseSettings, which runs next and may read it.
        ctx.DataStoreLocation = location;
    }
    InitialiseSettings(ctx, ctx.ProgramFolder);
    // Dropped so that no store opened earlier remains attached to the context before the new one
    // is created.
    ctx.DataStore.reset();
    return CreateDataStore(backend == Backend::SQLite ? ctx.DataStorePath() : ctx.DataStoreLocation,
                           error);
}

}  // namespace vellumark::testing
