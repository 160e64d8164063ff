#pragma once
// The named statements on the set-up tables (projects, parses, databases, connections and
// connection versions) that the windows and the command line run. Each goes through a
// DataStoreClass of the context, so failures are logged and reported like any other statement.

#include <map>
#include <string>
#include <vector>

#include "core/AppContext.h"

namespace vellumark {

// A list entry: a record id and the text shown for it.
struct IdAndName {
    int id = 0;
    std::string name;
};

// A t_Parses row as the parse list shows it.
struct ParseRow {
    int ParseID = 0;
    LocalTime ParseDate{};
    bool HasDate = false;
};

// A t_Connections row.
struct ConnectionRow {
    int ConnectionID = 0;
    std::string DatabaseServer;
    std::string DatabaseUserName;
    std::string DatabasePassword;
    bool UseTrustedConnection = false;
    bool UseConnectionString = false;
    std::string ConnectionString;
    int fk_ConnectionVersionID = 0;
};

// A database of an existing project that uses a connection.
struct ConnectionUse {
    std::string DatabaseName;
    std::string ProjectName;
};

// ---- Projects ----
// Project names in name order. `opened` (when given) says whether the query ran at all.
std::vector<std::string> ListProjectNames(AppContext& ctx, bool* opened = nullptr);
// Loads every row named `name` into `into` (the last row wins): ProjectID and every option of the
// options table (a Null column reads empty; see core/ProjectOptions.h), the name itself aside.
// Returns the number of rows read.
int LoadProjectByName(AppContext& ctx, const std::string& name, ProjectSettings& into);
// An option kept in x_ProjectOptions ("" when the project has none of that name), and saving it.
// LoadProjectByName reads, CreateProjectWithDefaults and SaveProjectSettings write every such
// option of the options table (on and off as "True" and "False"; a project made before the
// option has no row and reads it as off or empty).
std::string ReadProjectOption(AppContext& ctx, int projectId, const std::string& option);
bool SaveProjectOption(AppContext& ctx, int projectId, const std::string& option,
                       const std::string& value);
// "NewProject 5 Dec 9-7-3": day, short month, hour-minute-second without leading zeros.
std::string MakeNewProjectName(const LocalTime& when);
// Inserts a project with a new project's options; the new ProjectID, 0 on failure.
int CreateProjectWithDefaults(AppContext& ctx, const std::string& name);
// Saves the name and every option over the row settings.ProjectID.
bool SaveProjectSettings(AppContext& ctx, const ProjectSettings& settings);

// ---- Parses ----
// The project's parses, newest first.
std::vector<ParseRow> ListParses(AppContext& ctx, int projectId);
// The project a parse belongs to; 0 when there is no such parse.
int ParseProjectID(AppContext& ctx, int parseId);
// "11 December 2009 14:05:09": the parse list's text for a parse date.
std::string FormatParseEntry(const ParseRow& row);

// ---- How a parse's extraction ended (x_ParseOutcomes) ----
enum class ParseOutcome { NotFinished, Complete, EndedWithErrors, Interrupted };
struct ParseOutcomeRecord {
    ParseOutcome outcome = ParseOutcome::NotFinished;
    int errorCount = 0;
};
// Records (or replaces) how the parse ended. These statements stay out of the job log, which
// shows the described statements only.
bool RecordParseOutcome(AppContext& ctx, int parseId, const ParseOutcomeRecord& record);
// How each parse of the project ended, by ParseID; a parse without a record is not listed (it
// reads as NotFinished).
std::map<int, ParseOutcomeRecord> ReadParseOutcomes(AppContext& ctx, int projectId);
ParseOutcomeRecord ReadParseOutcome(AppContext& ctx, int parseId);
// "complete", "ended with 1 error", "ended with 3 errors", "interrupted", "not finished".
std::string DescribeParseOutcome(const ParseOutcomeRecord& record);

// ---- Databases of a project ----
std::vector<IdAndName> ListProjectDatabases(AppContext& ctx, int projectId);
std::string ReadDatabaseName(AppContext& ctx, int databaseId);
int ReadDatabaseConnectionID(AppContext& ctx, int databaseId);
bool AddDatabase(AppContext& ctx, const std::string& name, int projectId, int connectionId);
bool UpdateDatabase(AppContext& ctx, int databaseId, const std::string& name, int connectionId);
bool RemoveDatabase(AppContext& ctx, int databaseId, int projectId);

// ---- Connections ----
// Every connection by server name ("SELECT * FROM t_Connections ..."). `opened` (when given)
// says whether the query ran at all.
std::vector<IdAndName> ListConnections(AppContext& ctx, bool* opened = nullptr);
// The same list as the database editor reads it (only ConnectionID and DatabaseServer).
std::vector<IdAndName> ListConnectionServers(AppContext& ctx);
// One connection, read column by column.
ConnectionRow ReadConnection(AppContext& ctx, int connectionId);
// The new ConnectionID, 0 on failure.
int AddConnection(AppContext& ctx, const ConnectionRow& row);
bool UpdateConnection(AppContext& ctx, const ConnectionRow& row);
bool DeleteConnection(AppContext& ctx, int connectionId);
// The databases of existing projects that use the connection.
std::vector<ConnectionUse> ConnectionUsers(AppContext& ctx, int connectionId);

// ---- Connection versions ----
// Each row as (ConnectionVersionID, name + " " + number), in the table's stored order.
std::vector<IdAndName> ListConnectionVersions(AppContext& ctx);

}  // namespace vellumark
