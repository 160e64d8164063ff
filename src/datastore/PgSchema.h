#pragma once
// A PostgreSQL DataStore's schema: made in an empty database, proved present when a session
// opens, and brought up to date with the x_ additions.

#include <string>

namespace vellumark {

class PgConnection;

// Readies a new connection: proves the database is a DataStore, applies the additions it lacks,
// sets the session's time zone to this machine's and learns the Yes/No and Date/Time columns.
// `schemaVersion` receives the version the database records; one newer than this build knows
// leaves the session read-only (every transaction), its tables as they are.
bool PrepareServerSession(PgConnection& connection, std::string* error,
                          int* schemaVersion = nullptr);

// Makes every table, the connection versions and the additions in the database `location`
// names, which must exist and hold no tables of its own.
bool CreateServerDataStore(const std::string& location, std::string* error);

// The version the DataStore records (0 when it has no x_SchemaVersion table).
int ServerSchemaVersion(PgConnection& connection);

}  // namespace vellumark
