/*
 * Creates, checks and upgrades the schema of a PostgreSQL DataStore. CreateServerDataStore
 * requires a UTF8 database with no relations in its current schema, runs PgSchemaStatements in one
 * transaction, then applies the additions. PrepareServerSession runs on each new connection: it
 * checks that t_projects exists, sets session options, reads the recorded version, and either
 * makes the session read-only for a newer version or applies the missing additions, learning the
 * column kinds afterwards in both cases. Additions run inside one transaction under an advisory
 * lock and the version is read again once the lock is held, so concurrent openers apply each
 * addition once.
 */
#include "datastore/PgSchema.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "core/DataStoreLocation.h"
#include "datastore/PgConnection.h"
#include "datastore/PgDialect.h"
#include "datastore/SchemaAdditions.h"

namespace vellumark {

namespace {

// Serialises schema changes of processes opening the same database at once.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(22093, 1)";

// This machine's time zone name (TZ, else the zone /etc/localtime points at), so that parse
// dates are local times as on SQLite; "" when unknown.
std::string LocalZoneName() {
    // A TZ value beginning with ':' has the colon removed and the rest used as the zone name.
    if (const char* tz = std::getenv("TZ"); tz && *tz) return *tz == ':' ? tz + 1 : tz;
    char target[PATH_MAX];
    // readlink does not add a terminating null, so its returned length bounds the string; one byte
    // is held back from the buffer.
    const ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
    if (n <= 0) return "";
    const std::string path(target, static_cast<std::size_t>(n));
    const std::string marker = "zoneinfo/";
    const std::size_t at = path.find(marker);
    // A link to "/usr/share/zoneinfo/Europe/Paris" gives "Europe/Paris"; a link that is not under
    // zoneinfo/ gives "".
    return at == std::string::npos ? "" : path.substr(at + marker.size());
}

std::string Literal(PgConnection& c, const std::string& text) {
    // The zone name is quoted and escaped by libpq for the SET statement; when that returns
    // nothing, the empty literal '' is used.
    char* quoted = PQescapeLiteral(c.Raw(), text.c_str(), text.size());
    std::string out = quoted ? quoted : "''";
    PQfreemem(quoted);
    return out;
}

bool ApplyServerAdditions(PgConnection& c, std::string* error) {
    // Checked before taking the lock, so a current DataStore opens without a transaction; the last
    // addition must carry the highest version.
    if (ServerSchemaVersion(c) >= DataStoreSchemaAdditions().back().version) return true;
    if (!c.ExecOk("BEGIN", error)) return false;
    // The transaction-scoped lock is held until COMMIT or ROLLBACK, so a second process waits here
    // until the first has committed its additions.
    bool ok = c.ExecOk(kSchemaLock, error);
    // Read again after the lock is granted, so additions committed by another process meanwhile
    // are skipped.
    const int have = ok ? ServerSchemaVersion(c) : 0;
    for (const SchemaAddition& addition : DataStoreSchemaAdditions()) {
        if (!ok) break;
        if (have >= addition.version) continue;
        for (const std::string& statement : addition.postgres)
            if (!(ok = c.ExecOk(statement, error))) break;
        // The version is raised after each addition inside the same transaction: all of the run's
        // additions and version updates commit together, or none.
        if (ok)
            ok = c.ExecOk(
                "UPDATE x_SchemaVersion SET Version = " + std::to_string(addition.version), error);
    }
    if (!ok) {
        // The rollback's own failure is ignored; `error` keeps the message of the statement that
        // failed.
        c.ExecOk("ROLLBACK");
        return false;
    }
    return c.ExecOk("COMMIT", error);
}

}  // namespace

int ServerSchemaVersion(PgConnection& c) {
    // The table is looked for first: a query of a missing table fails.
    PgResult present = c.Exec("SELECT to_regclass('x_schemaversion') IS NOT NULL", nullptr);
    // to_regclass gives NULL for a missing relation, so the test comes back as "t" or "f".
    if (!present || std::string(PQgetvalue(present.get(), 0, 0)) != "t") return 0;
    PgResult r = c.Exec("SELECT coalesce(max(version), 0) FROM x_schemaversion", nullptr);
    // A failed query gives 0, as does a table with no rows, through coalesce.
    return r ? std::atoi(PQgetvalue(r.get(), 0, 0)) : 0;
}

bool PrepareServerSession(PgConnection& c, std::string* error, int* schemaVersion) {
    std::string why;
    PgResult probe = c.Exec("SELECT to_regclass('t_projects') IS NOT NULL", &why);
    // A failed probe is reported apart from a database that answers but lacks t_projects.
    if (!probe) {
        if (error) *error = "Cannot read the DataStore's tables: " + why;
        return false;
    }
    if (std::string(PQgetvalue(probe.get(), 0, 0)) != "t") {
        if (error)
            *error = "'" + MaskDataStoreLocation(PQdb(c.Raw())) +
                     "' is not a DataStore: it has no t_Projects table.";
        return false;
    }
    // Each statement commits on its own; the server flushes its log a moment later, as SQLite's
    // synchronous=NORMAL does: a crash of the server may lose the last moment, never consistency.
    c.ExecOk("SET synchronous_commit = off");
    // When no zone is found the server's own TimeZone setting stays.
    if (const std::string zone = LocalZoneName(); !zone.empty())
        c.ExecOk("SET TimeZone = " + Literal(c, zone));
    int version = 0;
    // The CASE makes one query that gives 0 without touching a missing x_SchemaVersion table.
    PgResult recorded = c.Exec(
        "SELECT CASE WHEN to_regclass('x_schemaversion') IS NULL THEN 0 ELSE "
        "(SELECT coalesce(max(Version), 0) FROM x_SchemaVersion) END",
        &why);
    // A failed read leaves version 0, so the additions are then checked and applied.
    if (recorded) version = std::atoi(PQgetvalue(recorded.get(), 0, 0));
    if (schemaVersion) *schemaVersion = version;
    if (version > KnownDataStoreSchemaVersion()) {
        // A newer build's DataStore: read, never written, so nothing it added is lost or broken.
        c.ExecOk("SET default_transaction_read_only = on");
        c.LoadColumnKinds();
        return true;
    }
    if (!ApplyServerAdditions(c, &why)) {
        if (error) *error = "Cannot bring the DataStore up to date: " + why;
        return false;
    }
    c.LoadColumnKinds();
    return true;
}

bool CreateServerDataStore(const std::string& location, std::string* error) {
    PgConnection c;
    if (!c.Connect(location, error)) return false;
    std::string why;
    PgResult encoding = c.Exec(
        "SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE "
        "datname = current_database()",
        &why);
    // Only a successful query that names another encoding stops creation.
    if (encoding && std::string(PQgetvalue(encoding.get(), 0, 0)) != "UTF8") {
        if (error)
            *error = "The database " + std::string(PQdb(c.Raw())) +
                     " is not UTF8 (create it with: createdb -E UTF8 -T template0 " +
                     PQdb(c.Raw()) + ")";
        return false;
    }
    // Counts ordinary and partitioned tables, views and materialized views in the current schema.
    PgResult tables = c.Exec(
        "SELECT count(*) FROM pg_class WHERE relkind IN ('r', 'p', 'v', 'm') AND relnamespace = "
        "current_schema()::regnamespace",
        &why);
    if (!tables) {
        if (error) *error = "Cannot read the database's tables: " + why;
        return false;
    }
    if (std::string(PQgetvalue(tables.get(), 0, 0)) != "0") {
        if (error)
            *error = "The database " + std::string(PQdb(c.Raw())) +
                     " already holds tables; a DataStore is made only in an empty database.";
        return false;
    }
    bool ok = c.ExecOk("BEGIN", &why);
    // Once a statement fails, the rest are skipped and `why` keeps that failure's message.
    for (const std::string& statement : PgSchemaStatements())
        if (ok) ok = c.ExecOk(statement, &why);
    if (!ok || !c.ExecOk("COMMIT", &why)) {
        c.ExecOk("ROLLBACK");
        if (error) *error = "Cannot create the DataStore tables: " + why;
        return false;
    }
    // The additions run in their own transaction after the base tables are committed, so their
    // failure leaves those tables in place.
    if (!ApplyServerAdditions(c, &why)) {
        if (error) *error = "Cannot create the DataStore tables: " + why;
        return false;
    }
    return true;
}

}  // namespace vellumark
