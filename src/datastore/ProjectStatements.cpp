/*
 * Reads and writes projects, parses, databases, connections and connection versions in the
 * DataStore. Each function makes its own DataStoreClass from the context's connection string,
 * builds an Sql from text joined with values through Str, Num, Bool and Secret, then runs it or
 * walks the rows of a RecordSet. Project settings are split by the ProjectOptions table between
 * t_Projects columns, whose places in INSERT and UPDATE come from insertAt and updateAt, and rows
 * of x_ProjectOptions holding text. Parse outcomes are kept as words in x_ParseOutcomes, where a
 * missing row stands for a parse not finished.
 */
#include "datastore/ProjectStatements.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/Clock.h"
#include "core/PasswordMask.h"
#include "core/ProjectOptions.h"
#include "core/Text.h"
#include "core/Value.h"
#include "datastore/DataStoreClass.h"
#include "datastore/QuietStatements.h"

namespace vellumark {

namespace {

// A fresh store per call: functions share nothing but the context.
DataStoreClass Store(AppContext& ctx) {
    DataStoreClass store(ctx);
    store.SetConnectionString(ctx.DataStoreConnectionString);
    return store;
}

// Base-10 parse of the leading digits: "123abc" gives 123, empty or non-numeric text gives 0.
int ToId(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

bool IsTrueText(const std::string& text) {
    return Value::Text(text).AsBool();
}

std::vector<IdAndName> ReadIdAndName(AppContext& ctx, const Sql& query, const char* idColumn,
                                     const char* nameColumn, bool* opened = nullptr) {
    std::vector<IdAndName> list;
    DataStoreClass store = Store(ctx);
    RecordSet rows = store.GetRecordSet(query);
    // `opened` lets a caller tell a query that failed to open from one that found no rows.
    if (opened) *opened = rows.IsOpen();
    for (; !rows.AtEnd(); rows.MoveNext())
        list.push_back({static_cast<int>(rows.Int(idColumn)), rows.Text(nameColumn)});
    return list;
}

// A custom connection string as a bound value; the statement's text (log lines, error records)
// shows its password values as "******", read the way every driver reads them.
SqlText ConnectionStringValue(const ConnectionRow& r) {
    return Secret(r.ConnectionString, MaskPasswords(r.ConnectionString));
}

}  // namespace

// ---- Projects ----

std::vector<std::string> ListProjectNames(AppContext& ctx, bool* opened) {
    std::vector<std::string> names;
    DataStoreClass store = Store(ctx);
    // SELECT * is read only for the ProjectName column, in name order.
    RecordSet rows = store.GetRecordSet("SELECT * FROM t_Projects ORDER BY ProjectName");
    if (opened) *opened = rows.IsOpen();
    for (; !rows.AtEnd(); rows.MoveNext()) names.push_back(rows.Text("ProjectName"));
    return names;
}

// Returns how many rows carry the name; when several do, the last row's values remain in `p`. With
// none, `p` is left untouched and no option rows are read.
int LoadProjectByName(AppContext& ctx, const std::string& name, ProjectSettings& p) {
    int count = 0;
    DataStoreClass store = Store(ctx);
    RecordSet rows = store.GetRecordSet(
        Sql("SELECT t_Projects.* FROM t_Projects WHERE ProjectName = ") + Str(name));
    for (; !rows.AtEnd(); rows.MoveNext()) {
        ++count;
        p.ProjectID = static_cast<int>(rows.Int("ProjectID"));
        // Each option's member pointer selects the field of ProjectSettings its column fills.
        for (const ProjectOption& o : ProjectOptions()) {
            if (o.store != OptionStore::ProjectsColumn) continue;
            if (o.kind == OptionKind::OnOff)
                p.*o.flag = rows.Bool(o.name);
            else
                p.*o.text = rows.Text(o.name);
        }
    }
    if (count == 0) return 0;
    for (const ProjectOption& o : ProjectOptions()) {
        if (o.store != OptionStore::OptionsTable) continue;
        std::optional<QuietStatements> quiet;
        // The QuietStatements lives for one loop pass, around the read of a quiet option only.
        if (o.quiet) quiet.emplace(ctx);
        const std::string value = ReadProjectOption(ctx, p.ProjectID, o.name);
        if (o.kind == OptionKind::OnOff)
            p.*o.flag = value == "True";
        else
            p.*o.text = value;
    }
    return count;
}

std::string ReadProjectOption(AppContext& ctx, int projectId, const std::string& option) {
    DataStoreClass store = Store(ctx);
    RecordSet rows =
        store.GetRecordSet(Sql("SELECT OptionValue FROM x_ProjectOptions WHERE fk_ProjectID = ") +
                           Num(projectId) + " AND OptionName = " + Str(option));
    // No row for the option gives an empty string.
    return rows.AtEnd() ? std::string() : rows.Text("OptionValue");
}

bool SaveProjectOption(AppContext& ctx, int projectId, const std::string& option,
                       const std::string& value) {
    DataStoreClass store = Store(ctx);
    // On PostgreSQL this INSERT OR REPLACE becomes an upsert on (fk_ProjectID, OptionName), so
    // saving again overwrites the value.
    return store.ExecuteSQL(
        Sql("INSERT OR REPLACE INTO x_ProjectOptions (fk_ProjectID, OptionName, OptionValue) "
            "VALUES (") +
        Num(projectId) + ", " + Str(option) + ", " + Str(value) + ")");
}

// Fields are not zero-padded: day 5 at 9:07:03 gives "NewProject 5 " + the first three characters
// of MonthName + " 9-7-3".
std::string MakeNewProjectName(const LocalTime& when) {
    return "NewProject " + std::to_string(when.tm_mday) + " " + MonthName(when).substr(0, 3) + " " +
           std::to_string(when.tm_hour) + "-" + std::to_string(when.tm_min) + "-" +
           std::to_string(when.tm_sec);
}

namespace {

// The t_Projects options in the order a statement names them (`at`: insertAt or updateAt).
std::vector<const ProjectOption*> ColumnsInOrder(int ProjectOption::*at) {
    // `at` is a member pointer to insertAt or updateAt; options with a position of zero or less
    // are left out of that statement, and the rest are sorted by position.
    std::vector<const ProjectOption*> columns;
    for (const ProjectOption& o : ProjectOptions())
        if (o.store == OptionStore::ProjectsColumn && o.*at > 0) columns.push_back(&o);
    std::sort(columns.begin(), columns.end(),
              [at](const ProjectOption* a, const ProjectOption* b) { return a->*at < b->*at; });
    return columns;
}

Sql ColumnValue(const ProjectOption& o, const ProjectSettings& p) {
    return o.kind == OptionKind::OnOff ? Sql(Bool(p.*o.flag)) : Sql(Str(p.*o.text));
}

// Writes every x_ProjectOptions option of `p`; stops at the first that fails.
bool SaveOptionRows(AppContext& ctx, int projectId, const ProjectSettings& p) {
    for (const ProjectOption& o : ProjectOptions()) {
        if (o.store != OptionStore::OptionsTable) continue;
        // On/off values become the same "True"/"False" words LoadProjectByName compares against.
        const std::string value =
            o.kind == OptionKind::OnOff ? (p.*o.flag ? "True" : "False") : p.*o.text;
        std::optional<QuietStatements> quiet;
        if (o.quiet) quiet.emplace(ctx);
        if (!SaveProjectOption(ctx, projectId, o.name, value)) return false;
    }
    return true;
}

}  // namespace

int CreateProjectWithDefaults(AppContext& ctx, const std::string& name) {
    ProjectSettings defaults;
    SetNewProjectValues(defaults);
    // The column names and their values are written from the same ordered list, so each value
    // lines up with its column.
    const std::vector<const ProjectOption*> columns = ColumnsInOrder(&ProjectOption::insertAt);
    Sql insert("INSERT INTO t_Projects ( ProjectName");
    for (const ProjectOption* o : columns) (insert += ", ") += o->name;
    (insert += " )  VALUES (") += Str(name);
    for (const ProjectOption* o : columns) (insert += ", ") += ColumnValue(*o, defaults);
    insert += " )";
    DataStoreClass store = Store(ctx);
    // A positive id means the row was inserted; only then are the option rows written, and the id
    // is returned whatever that writing gives.
    const int id = store.ExecuteSQLReturnIdentity(insert);
    if (id > 0) SaveOptionRows(ctx, id, defaults);
    return id;
}

bool SaveProjectSettings(AppContext& ctx, const ProjectSettings& p) {
    Sql update = Sql("update t_Projects set ProjectName = ") + Str(p.ProjectName);
    for (const ProjectOption* o : ColumnsInOrder(&ProjectOption::updateAt))
        (((update += ", ") += o->name) += " = ") += ColumnValue(*o, p);
    (update += " where ProjectID = ") += Num(p.ProjectID);
    DataStoreClass store = Store(ctx);
    // The && means option rows are written only after the t_Projects update succeeded.
    return store.ExecuteSQL(update) && SaveOptionRows(ctx, p.ProjectID, p);
}

// ---- Parses ----

std::vector<ParseRow> ListParses(AppContext& ctx, int projectId) {
    std::vector<ParseRow> list;
    DataStoreClass store = Store(ctx);
    // Newest parse first, by descending ParseID.
    RecordSet rows =
        store.GetRecordSet(Sql("SELECT t_Parses.* FROM t_Parses WHERE fk_ProjectID = ") +
                           Num(projectId) + " ORDER BY ParseID DESC");
    for (; !rows.AtEnd(); rows.MoveNext()) {
        ParseRow row;
        row.ParseID = static_cast<int>(rows.Int("ParseID"));
        // HasDate is false when the ParseDate text does not parse; FormatParseEntry then shows a
        // single space.
        row.HasDate = ParseGeneralDate(rows.Text("ParseDate"), row.ParseDate);
        list.push_back(row);
    }
    return list;
}

int ParseProjectID(AppContext& ctx, int parseId) {
    DataStoreClass store = Store(ctx);
    // The project id is read from the fk_ProjectID column of the row; text that is not a number
    // gives 0.
    return ToId(store.ExecuteSQLReturnSingleValue(
        Sql("SELECT t_Parses.* FROM t_Parses WHERE ParseID = ") + Num(parseId), "fk_ProjectID"));
}

std::string FormatParseEntry(const ParseRow& row) {
    if (!row.HasDate) return " ";
    return FormatLongDate(row.ParseDate) + " " + FormatLongTime(row.ParseDate);
}

// ---- How a parse's extraction ended ----

namespace {

// Outcome text other than the three known words leaves r.outcome at its default-constructed value.
ParseOutcomeRecord OutcomeFromRow(const std::string& outcome, std::int64_t errorCount) {
    ParseOutcomeRecord r;
    if (outcome == "complete") r.outcome = ParseOutcome::Complete;
    if (outcome == "errors") r.outcome = ParseOutcome::EndedWithErrors;
    if (outcome == "interrupted") r.outcome = ParseOutcome::Interrupted;
    r.errorCount = static_cast<int>(errorCount);
    return r;
}

}  // namespace

bool RecordParseOutcome(AppContext& ctx, int parseId, const ParseOutcomeRecord& record) {
    // Any value other than the three finished outcomes maps to no text, and the parse's row is
    // deleted.
    const char* outcome = record.outcome == ParseOutcome::Complete          ? "complete"
                          : record.outcome == ParseOutcome::EndedWithErrors ? "errors"
                          : record.outcome == ParseOutcome::Interrupted     ? "interrupted"
                                                                            : nullptr;
    QuietStatements quiet(ctx);
    DataStoreClass store = Store(ctx);
    if (!outcome)
        return store.ExecuteSQL(Sql("DELETE FROM x_ParseOutcomes WHERE ParseID = ") + Num(parseId));
    // On PostgreSQL this becomes an upsert on ParseID, so recording a parse again replaces its
    // outcome.
    return store.ExecuteSQL(
        Sql("INSERT OR REPLACE INTO x_ParseOutcomes ( ParseID, Outcome, ErrorCount ) VALUES ( ") +
        Num(parseId) + ", " + Str(outcome) + ", " + Num(record.errorCount) + " )");
}

// Keyed by ParseID; parses of the project without an outcome row are absent from the map.
std::map<int, ParseOutcomeRecord> ReadParseOutcomes(AppContext& ctx, int projectId) {
    std::map<int, ParseOutcomeRecord> outcomes;
    QuietStatements quiet(ctx);
    DataStoreClass store = Store(ctx);
    for (RecordSet rows = store.GetRecordSet(
             Sql("SELECT x_ParseOutcomes.* FROM x_ParseOutcomes INNER JOIN t_Parses ON "
                 "t_Parses.ParseID = x_ParseOutcomes.ParseID WHERE t_Parses.fk_ProjectID = ") +
             Num(projectId));
         !rows.AtEnd(); rows.MoveNext())
        outcomes[static_cast<int>(rows.Int("ParseID"))] =
            OutcomeFromRow(rows.Text("Outcome"), rows.Int("ErrorCount"));
    return outcomes;
}

ParseOutcomeRecord ReadParseOutcome(AppContext& ctx, int parseId) {
    QuietStatements quiet(ctx);
    DataStoreClass store = Store(ctx);
    RecordSet rows =
        store.GetRecordSet(Sql("SELECT * FROM x_ParseOutcomes WHERE ParseID = ") + Num(parseId));
    // No row gives a default-constructed record.
    if (rows.AtEnd()) return {};
    return OutcomeFromRow(rows.Text("Outcome"), rows.Int("ErrorCount"));
}

std::string DescribeParseOutcome(const ParseOutcomeRecord& r) {
    switch (r.outcome) {
        case ParseOutcome::Complete:
            return "complete";
        case ParseOutcome::EndedWithErrors:
            // One error reads "ended with 1 error", three read "ended with 3 errors".
            return "ended with " + std::to_string(r.errorCount) +
                   (r.errorCount == 1 ? " error" : " errors");
        case ParseOutcome::Interrupted:
            return "interrupted";
        case ParseOutcome::NotFinished:
            break;
    }
    // NotFinished breaks out of the switch to here, as does any value outside the listed cases.
    return "not finished";
}

// ---- Databases of a project ----

std::vector<IdAndName> ListProjectDatabases(AppContext& ctx, int projectId) {
    return ReadIdAndName(ctx,
                         Sql("SELECT * FROM t_Databases WHERE fk_ProjectID = ") + Num(projectId) +
                             " ORDER BY DatabaseName",
                         "DatabaseID", "DatabaseName");
}

std::string ReadDatabaseName(AppContext& ctx, int databaseId) {
    DataStoreClass store = Store(ctx);
    return store.ExecuteSQLReturnSingleValue(
        Sql("SELECT DatabaseName FROM t_Databases WHERE DatabaseID = ") + Num(databaseId),
        "DatabaseName");
}

int ReadDatabaseConnectionID(AppContext& ctx, int databaseId) {
    DataStoreClass store = Store(ctx);
    return ToId(store.ExecuteSQLReturnSingleValue(
        Sql("SELECT fk_ConnectionID FROM t_Databases WHERE DatabaseID = ") + Num(databaseId),
        "fk_ConnectionID"));
}

bool AddDatabase(AppContext& ctx, const std::string& name, int projectId, int connectionId) {
    DataStoreClass store = Store(ctx);
    return store.ExecuteSQL(
        Sql("INSERT INTO t_Databases ( DatabaseName, fk_ProjectID, fk_ConnectionID ) VALUES ( ") +
        Str(name) + ", " + Num(projectId) + ", " + Num(connectionId) + ") ");
}

bool UpdateDatabase(AppContext& ctx, int databaseId, const std::string& name, int connectionId) {
    // The connection id goes in as text between apostrophes; the column keeps it as a number.
    DataStoreClass store = Store(ctx);
    return store.ExecuteSQL(Sql("UPDATE t_Databases SET DatabaseName = ") + Str(name) +
                            ", fk_ConnectionID = " + Str(std::to_string(connectionId)) +
                            " WHERE DatabaseID = " + Num(databaseId));
}

bool RemoveDatabase(AppContext& ctx, int databaseId, int projectId) {
    DataStoreClass store = Store(ctx);
    // The project condition means an id belonging to another project deletes nothing.
    return store.ExecuteSQL(Sql("DELETE FROM t_Databases WHERE DatabaseID = ") + Num(databaseId) +
                            " AND fk_ProjectID = " + Num(projectId));
}

// ---- Connections ----

std::vector<IdAndName> ListConnections(AppContext& ctx, bool* opened) {
    // Reads the same two columns as ListConnectionServers, here from SELECT * and reporting
    // through `opened` whether the query opened.
    return ReadIdAndName(ctx, "SELECT * FROM t_Connections ORDER BY DatabaseServer", "ConnectionID",
                         "DatabaseServer", opened);
}

std::vector<IdAndName> ListConnectionServers(AppContext& ctx) {
    return ReadIdAndName(ctx,
                         "SELECT ConnectionID, DatabaseServer FROM t_Connections ORDER BY "
                         "DatabaseServer",
                         "ConnectionID", "DatabaseServer");
}

ConnectionRow ReadConnection(AppContext& ctx, int connectionId) {
    DataStoreClass store = Store(ctx);
    // Each column is read by its own single-value query for the same ConnectionID.
    auto read = [&](const char* query, const char* column) {
        return store.ExecuteSQLReturnSingleValue(Sql(query) + Num(connectionId), column);
    };
    ConnectionRow row;
    row.ConnectionID = connectionId;
    row.DatabaseServer =
        read("SELECT DatabaseServer FROM t_Connections WHERE ConnectionID = ", "DatabaseServer");
    row.DatabaseUserName = read("SELECT DatabaseUserName FROM t_Connections WHERE ConnectionID = ",
                                "DatabaseUserName");
    // The enhanced log line of a single-value read shows the value read: not for secrets.
    const bool enhanced = ctx.EnhancedLogging;
    // The flag is restored right after each secret column, so the other reads keep their enhanced
    // log lines.
    ctx.EnhancedLogging = false;
    row.DatabasePassword = read("SELECT DatabasePassword FROM t_Connections WHERE ConnectionID = ",
                                "DatabasePassword");
    ctx.EnhancedLogging = enhanced;
    // The flag columns are written as 1 or 0 by AddConnection and UpdateConnection and read back
    // through IsTrueText.
    row.UseTrustedConnection =
        IsTrueText(read("SELECT UseTrustedConnection FROM t_Connections WHERE ConnectionID = ",
                        "UseTrustedConnection"));
    row.UseConnectionString =
        IsTrueText(read("SELECT UseConnectionString FROM t_Connections WHERE ConnectionID = ",
                        "UseConnectionString"));
    ctx.EnhancedLogging = false;
    row.ConnectionString = read("SELECT ConnectionString FROM t_Connections WHERE ConnectionID = ",
                                "ConnectionString");
    ctx.EnhancedLogging = enhanced;
    row.fk_ConnectionVersionID =
        ToId(read("SELECT fk_ConnectionVersionID FROM t_Connections WHERE ConnectionID = ",
                  "fk_ConnectionVersionID"));
    return row;
}

int AddConnection(AppContext& ctx, const ConnectionRow& r) {
    DataStoreClass store = Store(ctx);
    // Returns the new row's id from ExecuteSQLReturnIdentity; the password goes in as a Secret
    // value and the flags in their 1/0 form.
    return store.ExecuteSQLReturnIdentity(
        Sql("INSERT INTO t_Connections ( DatabaseServer, DatabaseUserName, DatabasePassword, "
            "fk_ConnectionVersionID, UseTrustedConnection, UseConnectionString, ConnectionString "
            ") VALUES ( ") +
        Str(r.DatabaseServer) + ", " + Str(r.DatabaseUserName) + ", " + Secret(r.DatabasePassword) +
        ", " + Num(r.fk_ConnectionVersionID) + ", " +
        Bool(r.UseTrustedConnection, BoolForm::OneZero) + ", " +
        Bool(r.UseConnectionString, BoolForm::OneZero) + ", " + ConnectionStringValue(r) + " ) ");
}

bool UpdateConnection(AppContext& ctx, const ConnectionRow& r) {
    DataStoreClass store = Store(ctx);
    // Every editable column is rewritten, whether it changed or not.
    return store.ExecuteSQL(
        Sql("UPDATE t_Connections SET DatabaseServer = ") + Str(r.DatabaseServer) +
        ", DatabaseUserName = " + Str(r.DatabaseUserName) +
        ", DatabasePassword = " + Secret(r.DatabasePassword) +
        ", UseTrustedConnection = " + Bool(r.UseTrustedConnection, BoolForm::OneZero) +
        ", UseConnectionString = " + Bool(r.UseConnectionString, BoolForm::OneZero) +
        ", ConnectionString = " + ConnectionStringValue(r) + ", fk_ConnectionVersionID = " +
        Num(r.fk_ConnectionVersionID) + " WHERE ConnectionID = " + Num(r.ConnectionID));
}

bool DeleteConnection(AppContext& ctx, int connectionId) {
    DataStoreClass store = Store(ctx);
    return store.ExecuteSQL(Sql("DELETE FROM t_Connections WHERE ConnectionID = ") +
                            Num(connectionId));
}

std::vector<ConnectionUse> ConnectionUsers(AppContext& ctx, int connectionId) {
    std::vector<ConnectionUse> list;
    DataStoreClass store = Store(ctx);
    // One entry per database row that uses the connection, named with its project; the inner join
    // drops databases whose project row is missing.
    RecordSet rows = store.GetRecordSet(
        Sql("SELECT t_Databases.DatabaseName, t_Projects.ProjectName FROM t_Databases "
            "INNER JOIN t_Projects ON t_Databases.fk_ProjectID = t_Projects.ProjectID "
            "WHERE t_Databases.fk_ConnectionID = ") +
        Num(connectionId));
    for (; !rows.AtEnd(); rows.MoveNext())
        list.push_back({rows.Text("DatabaseName"), rows.Text("ProjectName")});
    return list;
}

// ---- Connection versions ----

std::vector<IdAndName> ListConnectionVersions(AppContext& ctx) {
    std::vector<IdAndName> list;
    DataStoreClass store = Store(ctx);
    // Each entry's name is the version name and number joined by a space.
    for (RecordSet rows = store.GetRecordSet("SELECT * FROM t_ConnectionVersions"); !rows.AtEnd();
         rows.MoveNext())
        list.push_back(
            {static_cast<int>(rows.Int("ConnectionVersionID")),
             rows.Text("ConnectionVersionName") + " " + rows.Text("ConnectionVersionNumber")});
    return list;
}

}  // namespace vellumark
