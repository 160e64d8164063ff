// The catalogue details stage: after the described stages of a database, what the catalog views
// of SQL Server 2005 and later (the system tables of SQL Server 2000) add (column types with
// precision and scale, defaults, computed columns, constraints, index details, temporal and
// partitioned tables, sequences, synonyms, types, every extended property) in two requests: the
// version, then every statement at once (or as the extraction's batching limits cut them; one by
// one when batching is off). Those requests go on a connection of their own from the start of
// the database's extraction, so the server answers them while the described stages run; the
// stage itself only writes. It writes only x_ tables, quietly, and no log line: the job log is
// that of the described stages. A view it cannot read is one warning kept with the parse.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

#include "core/Text.h"
#include "datastore/QuietStatements.h"
#include "datastore/Sql.h"
#include "extract/CatalogueDetailsStatements.h"
#include "extract/DetailInsert.h"
#include "extract/ExtractionStages.h"
#include "extract/SecurityDetails.h"
#include "extract/ServerStatementTrace.h"

namespace vellumark {

namespace {

using Id = long long;

// One row of the "objects" answer, kept in objects_ under its object_id. The type is stored
// trimmed. Parent holds parent_object_id, and ofObject in WriteProperties reads 0 as "no parent".
struct ObjectRow {
    std::string schema, name, type;
    Id parent = 0;
    std::string created, modified;
};

// One row of the "types" answer, kept in types_ under its user_type_id. Nullable starts true and
// userDefined starts false until ReadTypes sets both from the row.
struct TypeRow {
    std::string name, schema;
    Id systemTypeId = 0;
    long long maxLength = 0, precision = 0, scale = 0;
    bool nullable = true, userDefined = false;
};

// Type codes are trimmed before they are compared, so tests such as == "U", == "PK" or == "PS"
// hold even when the server's text carries blanks around the code.
std::string TrimType(const std::string& type) {
    return Trim(type);
}

// The declared form of a system type: nvarchar(50), decimal(10,2), varchar(max), time(3).
std::string DeclaredType(const std::string& base, long long maxLength, long long precision,
                         long long scale) {
    // maxLength is in bytes, and a negative value stands for max. Example: varchar with 50 gives
    // varchar(50), and varbinary with -1 gives varbinary(max).
    if (base == "char" || base == "varchar" || base == "binary" || base == "varbinary")
        return base + "(" + (maxLength < 0 ? std::string("max") : std::to_string(maxLength)) + ")";
    // Each national character takes two bytes, so the length is halved. Example: nvarchar with
    // maxLength 100 gives nvarchar(50), and with -1 it gives nvarchar(max).
    if (base == "nchar" || base == "nvarchar")
        return base + "(" + (maxLength < 0 ? std::string("max") : std::to_string(maxLength / 2)) +
               ")";
    // Example: decimal with precision 10 and scale 2 gives decimal(10,2). maxLength plays no part
    // here.
    if (base == "decimal" || base == "numeric")
        return base + "(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    // These types carry only a fractional-seconds scale. Example: time with scale 3 gives time(3).
    if (base == "datetime2" || base == "time" || base == "datetimeoffset")
        return base + "(" + std::to_string(scale) + ")";
    // Any other base is returned as it is. An empty base, for a system type id that was not found,
    // stays empty.
    return base;
}

// Gives the length in characters for the MaxLengthChars column. Example: nvarchar with 100 bytes
// gives 50, while char and varchar keep the byte count. A negative (max) length stays -1. Any
// non-character type gives nullopt.
std::optional<long long> CharLength(const std::string& base, long long maxLength) {
    if (base == "char" || base == "varchar") return maxLength;
    if (base == "nchar" || base == "nvarchar") return maxLength < 0 ? -1 : maxLength / 2;
    return std::nullopt;
}

// The rows of one answer, or nothing when the view could not be read.
struct Answered {
    // Holds the rows of each view that could be read, under the query's key. A view that failed
    // has no entry, so Rows(key) returns null for it.
    std::map<std::string, ServerRows> rows;
    // Holds one message for each view that could not be read. DetailsWriter::Run writes these to
    // x_CatalogueWarnings.
    std::vector<std::string> warnings;
};

// Joins every error with spaces and lowercases the result for matching only. The tests run in a
// fixed order: a permission error on a view whose name begins with "sys.dm_" (rfind at 0 is a
// prefix test), then any other permission error, then "invalid object name", then anything else.
// Each message ends with the server's own text.
std::string WarningFor(const CatalogueQuery& q, const std::vector<std::string>& errors) {
    std::string all;
    for (const std::string& e : errors) all += (all.empty() ? "" : " ") + e;
    const std::string lower = ToLowerAscii(all);
    if (lower.find("permission") != std::string::npos && q.view.rfind("sys.dm_", 0) == 0)
        return "Catalogue view " + q.view +
               " was not read: the login lacks the VIEW DATABASE STATE permission (" + all + ")";
    if (lower.find("permission") != std::string::npos)
        return "Catalogue view " + q.view +
               " was not read: the login lacks the SELECT or VIEW DEFINITION permission on it (" +
               all + ")";
    if (lower.find("invalid object name") != std::string::npos)
        return "Catalogue view " + q.view + " was not read: this server has no such view (" + all +
               ")";
    return "Catalogue view " + q.view + " was not read: " + all;
}

// Where the stage's statements go: the extraction's own connection (through its read-ahead when
// it batches) or a connection of the stage's own, with the trace that hears of them.
struct Channel {
    // The connection the statements go to when there is no pipeline. AskAll also checks whether it
    // is still open.
    ServerConnection& server;
    // Null when the extraction does not batch. AskOne then sends each statement as its own
    // request.
    StatementPipeline* pipeline = nullptr;
    // May be null. AskOne and AskAll then tell no one of the statements.
    ServerStatementTrace* trace = nullptr;
};

// One statement's answer, as the session's own statements get theirs: through the read-ahead
// when the extraction batches its statements, else on its own request.
ServerConnection::Answer AskOne(Channel& c, const std::string& statement) {
    // The trace hears of every statement before it goes out. A request is counted here only when
    // there is no pipeline, one request per statement.
    if (c.trace) c.trace->StatementSent(statement);
    if (c.pipeline) return c.pipeline->Ask(statement);
    if (c.trace) c.trace->RequestSent(1);
    return c.server.Ask(statement);
}

// Sends the statements, many to a request when the extraction batches (all of them in one with
// the default limits), and reads their rows; a view that could not be read is a warning.
Answered AskAll(Channel& c, const std::vector<CatalogueQuery>& queries) {
    // Answers come back one by one in the order of queries, and each is filed under its query's
    // key.
    Answered out;
    std::vector<std::string> texts;
    for (const auto& q : queries) texts.push_back(q.sql);
    // Every text is handed to the pipeline before the first Ask, so the pipeline can send many of
    // them in one request.
    if (c.pipeline) c.pipeline->Ahead(texts);
    for (const CatalogueQuery& q : queries) {
        // Stops once the connection has closed, unless the pipeline already holds this statement's
        // answer. The queries left over then get neither rows nor a warning.
        if (!c.server.IsOpen() && !(c.pipeline && c.pipeline->Peek(q.sql))) break;
        ServerConnection::Answer answer = AskOne(c, q.sql);
        std::vector<std::string> errors;
        // Messages about a changed database context are not counted as failures, so a statement
        // that carries one still yields its rows.
        for (const std::string& e : answer.errors)
            if (ToLowerAscii(e).find("changed database context") == std::string::npos)
                errors.push_back(e);
        ServerRows rows;
        // Rows are decoded only when the answer had no error. Errors met while reading the rows
        // then count the same way, so a view that breaks off partway gives a warning and no rows.
        if (errors.empty()) {
            rows = ServerRows::ReadAll(answer.rows);
            errors = answer.rows.Errors();
        }
        // A failed view leaves no entry in rows, and every part of the writer that needs it is
        // skipped.
        if (!errors.empty()) {
            out.warnings.push_back(WarningFor(q, errors));
            continue;
        }
        out.rows[q.key] = std::move(rows);
    }
    // Drops whatever the pipeline still holds for these statements, including answers left unread
    // after the loop stopped early.
    if (c.pipeline) c.pipeline->Forget();
    return out;
}

// What the server answered: its version and the database's collation, and every view's rows.
struct Fetched {
    // Stays empty when the version statement faulted.
    ServerRows version;
    // A year of 0 means the version is unknown. Fetch then asks for no details, and
    // ExtractCatalogueDetails writes nothing.
    int year = 0;
    Answered answered;
};

// The version goes first because the detail statements depend on its year (and on security). The
// two requests cannot be merged.
Fetched Fetch(Channel& c, const std::string& db, bool security) {
    Fetched f;
    ServerConnection::Answer version = AskOne(c, CatalogueVersionStatement(db));
    // A faulted version answer leaves version empty, which gives year 0 on the next line.
    if (version.fault == ServerConnection::Fault::None)
        f.version = ServerRows::ReadAll(version.rows);
    f.year = f.version.Empty() ? 0 : CatalogueVersionYear(f.version.Text(0, "ProductVersion"));
    // Below 2000, answered stays empty and no detail statement is sent.
    if (f.year >= 2000) f.answered = AskAll(c, CatalogueDetailQueries(db, f.year, security));
    return f;
}

// What a fetch on a connection of its own sent, kept to be told to the extraction's trace
// when the stage takes the answers (a trace is not shared between threads).
class HeldTrace : public ServerStatementTrace {
  public:
    // Opening and closing are not recorded. Take tells them itself, around the replayed events,
    // with the connection string.
    void ConnectionOpened(const std::string&) override {}
    // A statement is stored with a count of 0.
    void StatementSent(const std::string& statement) override { events_.push_back({statement, 0}); }
    void ConnectionClosed() override {}
    // A request is stored with empty text and its statement count. The count is what TellTo uses
    // to tell the two kinds apart.
    void RequestSent(std::size_t statements) override { events_.push_back({"", statements}); }
    // Replays the events in the order they happened. Call it only after the worker thread has been
    // joined, since the events are not guarded.
    void TellTo(ServerStatementTrace& trace) const {
        for (const auto& [statement, request] : events_) {
            if (request)
                trace.RequestSent(request);
            else
                trace.StatementSent(statement);
        }
    }

  private:
    // Each pair is a statement text and a request count. The count is 0 for a statement.
    std::vector<std::pair<std::string, std::size_t>> events_;
};

// Turns the answered catalogue rows into x_ rows, using the described rows of earlier stages for
// their foreign keys. It holds references to the session and the answers, so both must outlive it.
class DetailsWriter {
  public:
    DetailsWriter(ExtractionSession& s, Answered& a, const std::string& collation, int year)
        : s_(s), a_(a), databaseCollation_(collation), year_(year) {}

    // The order matters. The described ids and the object and type maps must be read before
    // anything is written. WriteColumns fills columnNames_, which the index, constraint, table and
    // property writers need to name columns. WriteOtherObjects fills ddlTriggers_, which
    // WriteProperties reads.
    void Run() {
        // Must run before the writers, which look up fk_ ids in the maps this fills.
        ReadDescribedRows();
        ReadObjects();
        ReadTypes();
        // Also records every column name, including those of objects with no owner kind.
        WriteColumns();
        // Runs for 2000 as well. It is the first caller of ReadIndexes, so the index maps get
        // loaded here.
        WriteConstraints();
        if (year_ >= 2005) {  // SQL Server 2000 keeps none of these in a form read here
            WriteIndexes();
            WriteTables();
        }
        // Runs for every year. Views the year does not have are simply absent from the answers.
        WriteOtherObjects();
        WriteProperties();
        // Security rows need the names gathered so far, so they come after every other writer.
        if (year_ >= 2005) WriteSecurityDetails(s_, a_.rows, Names());
        // Each warning becomes one x_CatalogueWarnings row, after all the detail rows.
        for (const std::string& w : a_.warnings) {
            Insert row("x_CatalogueWarnings");
            Start(row).Text("Warning", w);
            Write(row);
        }
    }

  private:
    // What the security and size rows need to name the things they are about.
    CatalogueNames Names() const {
        // Built from objects_, schemas_ and columnNames_, so it is only complete once WriteColumns
        // has run.
        CatalogueNames n;
        for (const auto& [id, o] : objects_) n.objects[id] = {o.schema, o.name, o.type};
        n.schemas = schemas_;
        n.columns = columnNames_;
        // Only user-defined types are passed on. System types are named through their declared
        // form.
        for (const auto& [id, t] : types_)
            if (t.userDefined) n.types[id] = {t.schema, t.name};
        // Captures this, so tables_ is read when the lookup is called. It gives 0 for a table with
        // no described row.
        n.tableId = [this](const std::string& schema, const std::string& table) {
            return Find(tables_, Key(schema, table));
        };
        return n;
    }

    // Returns null when the view failed or was not among the statements asked for this year. Every
    // caller checks for null before reading.
    const ServerRows* Rows(const std::string& key) const {
        auto it = a_.rows.find(key);
        return it == a_.rows.end() ? nullptr : &it->second;
    }

    // ---- the described rows the details add to

    static std::string Key(const std::string& a, const std::string& b) {
        // Lowercased so lookups ignore ASCII letter case. A separator byte between the parts keeps
        // ("ab","c") and ("a","bc") apart. Names that differ only in case share one key, and the
        // last row read wins.
        return ToLowerAscii(a) + '\x1f' + ToLowerAscii(b);
    }
    static std::string Key(const std::string& a, const std::string& b, const std::string& c) {
        // Example: Key("Sales","Orders","Id") is "sales", separator, "orders", separator, "id".
        return Key(a, b) + '\x1f' + ToLowerAscii(c);
    }

    // Maps each table, table column, view column and index the described stages stored for this
    // parse and database to its stored id. The writers put these ids in fk_ columns.
    void ReadDescribedRows() {
        const SqlNumber p = Num(s_.ParseID), d = Num(s_.DatabaseID);
        // A LEFT JOIN, so a table with no column rows still gets its entry in tables_.
        for (RecordSet r = s_.Store().GetRecordSet(
                 Sql("SELECT t_Tables.TableID, t_Tables.TableName, t_Tables.TableOwner, "
                     "t_TableColumns.ColumnID, t_TableColumns.ColumnName FROM t_Tables LEFT JOIN "
                     "t_TableColumns ON t_TableColumns.fk_TableID = t_Tables.TableID WHERE "
                     "t_Tables.fk_ParseID = ") +
                 p + " AND t_Tables.fk_DatabaseID = " + d);
             !r.AtEnd(); r.MoveNext()) {
            tables_[Key(r.Text("TableOwner"), r.Text("TableName"))] = r.Int("TableID");
            // ColumnID is null only for the row a column-less table gives through the LEFT JOIN.
            if (!r.IsNull("ColumnID"))
                tableColumns_[Key(r.Text("TableOwner"), r.Text("TableName"),
                                  r.Text("ColumnName"))] = r.Int("ColumnID");
        }
        // An inner join: only views that have described columns add anything.
        for (RecordSet r = s_.Store().GetRecordSet(
                 Sql("SELECT t_Views.ViewName, t_Views.ViewOwner, t_ViewColumns.ColumnID, "
                     "t_ViewColumns.ColumnName FROM t_Views INNER JOIN t_ViewColumns ON "
                     "t_ViewColumns.fk_ViewID = t_Views.ViewID WHERE t_Views.fk_ParseID = ") +
                 p + " AND t_Views.fk_DatabaseID = " + d);
             !r.AtEnd(); r.MoveNext())
            viewColumns_[Key(r.Text("ViewOwner"), r.Text("ViewName"), r.Text("ColumnName"))] =
                r.Int("ColumnID");
        // Only table indexes are described, so indexes_ has no entries for views.
        for (RecordSet r = s_.Store().GetRecordSet(
                 Sql("SELECT t_TableIndexes.IndexID, t_TableIndexes.IndexName, t_Tables.TableName, "
                     "t_Tables.TableOwner FROM t_TableIndexes INNER JOIN t_Tables ON "
                     "t_Tables.TableID = t_TableIndexes.fk_TableID WHERE t_Tables.fk_ParseID = ") +
                 p + " AND t_Tables.fk_DatabaseID = " + d);
             !r.AtEnd(); r.MoveNext())
            indexes_[Key(r.Text("TableOwner"), r.Text("TableName"), r.Text("IndexName"))] =
                r.Int("IndexID");
    }

    // Gives 0 when there is no described row. The fk_ columns are then written as 0.
    static long long Find(const std::unordered_map<std::string, long long>& map,
                          const std::string& key) {
        auto it = map.find(key);
        return it == map.end() ? 0 : it->second;
    }

    // ---- objects, schemas and types

    void ReadObjects() {
        // Maps schema ids to names. Schema properties and XML collection rows are named through
        // it.
        if (const ServerRows* r = Rows("schemas"))
            for (std::size_t i = 0; i < r->Count(); ++i)
                schemas_[r->Int(i, "schema_id")] = r->Text(i, "name");
        // Keyed by object_id. objects_ is ordered, so WriteTables visits tables in id order.
        if (const ServerRows* r = Rows("objects"))
            for (std::size_t i = 0; i < r->Count(); ++i)
                objects_[r->Int(i, "object_id")] = {
                    r->Text(i, "schema_name"),    r->Text(i, "name"),
                    TrimType(r->Text(i, "type")), r->Int(i, "parent_object_id"),
                    r->Text(i, "create_date"),    r->Text(i, "modify_date")};
        // A table type's columns hang on its own object id. This maps that object to the type's
        // user_type_id, so OwnerOf can name the columns after the type.
        if (const ServerRows* r = Rows("tabletypes"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                tableTypeObjects_[r->Int(i, "type_table_object_id")] = r->Int(i, "user_type_id");
                if (r->Int(i, "is_memory_optimized"))
                    memoryTypes_.insert(r->Int(i, "user_type_id"));
            }
    }

    // Returns without filling anything when the types view could not be read. TypeName then falls
    // back to empty names.
    void ReadTypes() {
        const ServerRows* r = Rows("types");
        if (!r) return;
        for (std::size_t i = 0; i < r->Count(); ++i) {
            TypeRow t;
            t.name = r->Text(i, "name");
            t.schema = r->Text(i, "schema_name");
            t.systemTypeId = r->Int(i, "system_type_id");
            t.maxLength = r->Int(i, "max_length");
            t.precision = r->Int(i, "precision");
            t.scale = r->Int(i, "scale");
            t.nullable = r->Int(i, "is_nullable") != 0;
            // The key is user_type_id. For a system type's own row it equals system_type_id.
            Id user = r->Int(i, "user_type_id");
            // SQL Server 2000's user types come after sysname (256).
            t.userDefined =
                r->HasColumn("is_user_defined") ? r->Int(i, "is_user_defined") != 0 : user > 256;
            // Only a system type's own row, whose user id equals its system id, gives the name for
            // that system id. A type whose ids differ never replaces it.
            if (!t.userDefined && user == t.systemTypeId) systemNames_[t.systemTypeId] = t.name;
            types_[user] = t;
        }
    }

    // Gives an empty string for an unknown system id. DeclaredType then returns it unchanged.
    std::string SystemName(Id systemTypeId) const {
        auto it = systemNames_.find(systemTypeId);
        return it == systemNames_.end() ? std::string() : it->second;
    }

    // The name a column or parameter of this type shows: the type's own (with its schema when
    // not dbo) for user types, else the declared form of the system type.
    std::string TypeName(Id userTypeId, Id systemTypeId, long long maxLength, long long precision,
                         long long scale) const {
        // Example: a user type Phone in schema crm shows as "crm.Phone". In dbo, or with no
        // schema, it shows as "Phone".
        auto it = types_.find(userTypeId);
        if (it != types_.end() && it->second.userDefined)
            return (it->second.schema.empty() || it->second.schema == "dbo"
                        ? std::string()
                        : it->second.schema + ".") +
                   it->second.name;
        // For a system type, the name comes from its own types_ row when there is one, else from
        // the system id.
        std::string base = it != types_.end() ? it->second.name : SystemName(systemTypeId);
        // sysname shows bare, without the nvarchar length it stands for.
        if (base == "sysname") return base;
        return DeclaredType(base, maxLength, precision, scale);
    }

    // The owner of an object's columns: a table, view, function or table type.
    struct Owner {
        // The kind is one of "table", "view", "function" or "table type". It goes into the
        // ParentKind columns.
        std::string kind, schema, name;
    };
    // Table types are looked up first, because their columns hang on an object that is not a
    // table. A table type whose type row is missing gives nullopt.
    std::optional<Owner> OwnerOf(Id objectId) const {
        auto tt = tableTypeObjects_.find(objectId);
        if (tt != tableTypeObjects_.end()) {
            auto t = types_.find(tt->second);
            if (t == types_.end()) return std::nullopt;
            return Owner{"table type", t->second.schema, t->second.name};
        }
        auto o = objects_.find(objectId);
        if (o == objects_.end()) return std::nullopt;
        const std::string& type = o->second.type;
        // Only U, V, IF, TF and FN have an owner kind. Every other object gives nullopt, and its
        // columns, indexes and constraints are skipped.
        std::string kind = type == "U"                                    ? "table"
                           : type == "V"                                  ? "view"
                           : type == "IF" || type == "TF" || type == "FN" ? "function"
                                                                          : "";
        if (kind.empty()) return std::nullopt;
        return Owner{kind, o->second.schema, o->second.name};
    }

    // Gives an empty string for an unknown pair, for example when the columns view could not be
    // read.
    std::string ColumnName(Id objectId, long long columnId) const {
        auto it = columnNames_.find({objectId, columnId});
        return it == columnNames_.end() ? std::string() : it->second;
    }

    // Gives "schema.name", or an empty string when the object is not in objects_.
    std::string QualifiedName(Id objectId) const {
        auto o = objects_.find(objectId);
        if (o == objects_.end()) return {};
        return o->second.schema + "." + o->second.name;
    }

    // ---- columns

    void WriteColumns() {
        // Without the columns view nothing is written, and columnNames_ stays empty for the later
        // writers.
        const ServerRows* r = Rows("columns");
        if (!r) return;
        // The side views are each keyed by (object, column), so a column finds its computed,
        // identity and masking facts directly.
        std::map<std::pair<Id, long long>, std::pair<std::string, bool>> computed;
        if (const ServerRows* c = Rows("computed"))
            for (std::size_t i = 0; i < c->Count(); ++i)
                computed[{c->Int(i, "object_id"), c->Int(i, "column_id")}] = {
                    c->Text(i, "definition"), c->Int(i, "is_persisted") != 0};
        std::map<std::pair<Id, long long>, std::pair<std::string, std::string>> identity;
        if (const ServerRows* c = Rows("identity"))
            for (std::size_t i = 0; i < c->Count(); ++i)
                identity[{c->Int(i, "object_id"), c->Int(i, "column_id")}] = {
                    c->Text(i, "seed_value"), c->Text(i, "increment_value")};
        std::map<std::pair<Id, long long>, std::string> masked;
        if (const ServerRows* c = Rows("masked"))
            for (std::size_t i = 0; i < c->Count(); ++i)
                masked[{c->Int(i, "object_id"), c->Int(i, "column_id")}] =
                    c->Text(i, "masking_function");
        // Defaults are keyed by the default constraint's own object id, which each column row
        // names in default_object_id.
        struct Default {
            std::string name, definition;
            bool systemNamed = false;
        };
        std::unordered_map<Id, Default> defaults;
        if (const ServerRows* c = Rows("defaults"))
            for (std::size_t i = 0; i < c->Count(); ++i)
                defaults[c->Int(i, "object_id")] = {c->Text(i, "name"), c->Text(i, "definition"),
                                                    c->Int(i, "is_system_named") != 0};
        std::unordered_map<Id, std::string> xmlCollections;
        if (const ServerRows* c = Rows("xmlcollections"))
            for (std::size_t i = 0; i < c->Count(); ++i)
                xmlCollections[c->Int(i, "xml_collection_id")] = c->Text(i, "name");

        for (std::size_t i = 0; i < r->Count(); ++i) {
            const Id objectId = r->Int(i, "object_id");
            const long long columnId = r->Int(i, "column_id");
            const std::string name = r->Text(i, "name");
            // Recorded before the owner check, so constraints, periods and properties on any
            // object can still name their columns.
            columnNames_[{objectId, columnId}] = name;
            std::optional<Owner> owner = OwnerOf(objectId);
            if (!owner) continue;
            const Id systemType = r->Int(i, "system_type_id");
            const long long maxLength = r->Int(i, "max_length");
            const long long precision = r->Int(i, "precision");
            const long long scale = r->Int(i, "scale");
            const std::string base = SystemName(systemType);
            // Only table and view columns have described rows. Function and table type columns get
            // 0.
            long long described = 0;
            if (owner->kind == "table")
                described = Find(tableColumns_, Key(owner->schema, owner->name, name));
            else if (owner->kind == "view")
                described = Find(viewColumns_, Key(owner->schema, owner->name, name));
            Insert row("x_ColumnDetails");
            Start(row)
                .Number("fk_ColumnID", described)
                .Text("ParentKind", owner->kind)
                .Text("SchemaName", owner->schema)
                .Text("ObjectName", owner->name)
                .Text("ColumnName", name)
                .Number("ColumnOrdinal", columnId)
                .Text("TypeName",
                      TypeName(r->Int(i, "user_type_id"), systemType, maxLength, precision, scale))
                .Text("BaseTypeName", DeclaredType(base, maxLength, precision, scale))
                .Number("MaxLengthBytes", maxLength)
                .OptionalNumber("MaxLengthChars", CharLength(base, maxLength))
                .Number("NumericPrecision", precision)
                .Number("NumericScale", scale);
            // Non-character columns typically give an empty collation, passed as it is.
            const std::string collation = r->Text(i, "collation_name");
            row.OptionalText("CollationName", collation)
                .Number("IsNullable", r->Int(i, "is_nullable") != 0);
            // A column with no default has a default_object_id that is not in defaults, so the
            // default fields are passed as empty text and 0.
            auto def = defaults.find(r->Int(i, "default_object_id"));
            const bool hasDefault = def != defaults.end();
            row.OptionalText("DefaultName", hasDefault ? def->second.name : "")
                .Number("IsDefaultSystemNamed", hasDefault && def->second.systemNamed)
                .OptionalText("DefaultDefinition", hasDefault ? def->second.definition : "");
            auto comp = computed.find({objectId, columnId});
            row.OptionalText("ComputedDefinition", comp == computed.end() ? "" : comp->second.first)
                .Number("IsPersisted", comp != computed.end() && comp->second.second);
            auto id = identity.find({objectId, columnId});
            row.OptionalText("IdentitySeed", id == identity.end() ? "" : id->second.first)
                .OptionalText("IdentityIncrement", id == identity.end() ? "" : id->second.second)
                .Number("IsSparse", r->Int(i, "is_sparse") != 0);
            auto mask = masked.find({objectId, columnId});
            row.OptionalText("MaskingFunction", mask == masked.end() ? "" : mask->second);
            // 1 gives "ROW START", 2 gives "ROW END", and any other value gives an empty string.
            const long long generated = r->Int(i, "generated_always_type");
            row.OptionalText("GeneratedAlways", generated == 1   ? "ROW START"
                                                : generated == 2 ? "ROW END"
                                                                 : "")
                .Number("IsHidden", r->Int(i, "is_hidden") != 0)
                .Number("IsRowGuidCol", r->Int(i, "is_rowguidcol") != 0)
                .Number("IsFileStream", r->Int(i, "is_filestream") != 0);
            auto xml = xmlCollections.find(r->Int(i, "xml_collection_id"));
            row.OptionalText("XmlCollection", xml == xmlCollections.end() ? "" : xml->second);
            Write(row);
        }
    }

    // Every row of this stage carries the parse and database ids first.
    Insert& Start(Insert& row) const {
        return row.Number("fk_ParseID", s_.ParseID).Number("fk_DatabaseID", s_.DatabaseID);
    }
    // Each row is its own statement on the store. Nothing is batched here.
    void Write(Insert& row) { s_.Store().ExecuteSQL(row.Statement()); }

    // ---- indexes (read before constraints name their columns)

    struct IndexRow {
        Id objectId = 0;
        long long indexId = 0;
        std::string name, typeDesc;
        bool unique = false, primaryKey = false, uniqueConstraint = false, disabled = false;
        long long dataSpace = 0, fillFactor = 0;
        std::string filter;
        // Key columns are stored in the order of the rows, with " DESC" appended where descending.
        // Example: "OrderDate DESC", "Id" is joined as "OrderDate DESC, Id".
        std::vector<std::string> keys, included;
        // Holds the column whose partition_ordinal is 1. WriteIndexes and WriteTables use it only
        // when the data space is a partition scheme.
        std::string partitionColumn;
    };

    // Runs once, guarded by indexesRead_. Four writers call it, and whichever runs first loads it.
    // It needs columnNames_, so it must come after WriteColumns.
    void ReadIndexes() {
        if (indexesRead_) return;
        indexesRead_ = true;
        if (const ServerRows* r = Rows("indexes"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                IndexRow x;
                x.objectId = r->Int(i, "object_id");
                x.indexId = r->Int(i, "index_id");
                x.name = r->Text(i, "name");
                x.typeDesc = r->Text(i, "type_desc");
                x.unique = r->Int(i, "is_unique") != 0;
                x.primaryKey = r->Int(i, "is_primary_key") != 0;
                x.uniqueConstraint = r->Int(i, "is_unique_constraint") != 0;
                x.disabled = r->Int(i, "is_disabled") != 0;
                x.dataSpace = r->Int(i, "data_space_id");
                x.fillFactor = r->Int(i, "fill_factor");
                x.filter = r->Text(i, "filter_definition");
                indexRows_[{x.objectId, x.indexId}] = x;
            }
        if (const ServerRows* r = Rows("indexcolumns"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                // Column rows whose index was not read are skipped.
                auto it = indexRows_.find({r->Int(i, "object_id"), r->Int(i, "index_id")});
                if (it == indexRows_.end()) continue;
                std::string column = ColumnName(r->Int(i, "object_id"), r->Int(i, "column_id"));
                if (r->Int(i, "partition_ordinal") == 1) it->second.partitionColumn = column;
                // An included column never counts as a key. A column with key_ordinal 0 that is
                // not included is neither, though it may still be the partition column.
                if (r->Int(i, "is_included_column"))
                    it->second.included.push_back(column);
                else if (r->Int(i, "key_ordinal") > 0)
                    it->second.keys.push_back(column +
                                              (r->Int(i, "is_descending_key") ? " DESC" : ""));
            }
        // Stores each data space's name and trimmed type. The type "PS" marks a partition scheme.
        if (const ServerRows* r = Rows("dataspaces"))
            for (std::size_t i = 0; i < r->Count(); ++i)
                dataSpaces_[r->Int(i, "data_space_id")] = {r->Text(i, "name"),
                                                           TrimType(r->Text(i, "type"))};
        // Partition functions by id, used for table and scheme definitions.
        if (const ServerRows* r = Rows("functions"))
            for (std::size_t i = 0; i < r->Count(); ++i)
                functions_[r->Int(i, "function_id")] = r->Text(i, "name");
        // Maps each partition scheme's data space id to its function id.
        if (const ServerRows* r = Rows("schemes"))
            for (std::size_t i = 0; i < r->Count(); ++i)
                schemeFunctions_[r->Int(i, "data_space_id")] = r->Int(i, "function_id");
    }

    // Joins with ", ". An empty list gives an empty string.
    static std::string Joined(const std::vector<std::string>& items) {
        std::string out;
        for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
        return out;
    }

    // Loads bucket counts and compression by (object, index) so each index row can find them.
    void WriteIndexes() {
        ReadIndexes();
        std::map<std::pair<Id, long long>, long long> buckets;
        if (const ServerRows* r = Rows("hashindexes"))
            for (std::size_t i = 0; i < r->Count(); ++i)
                buckets[{r->Int(i, "object_id"), r->Int(i, "index_id")}] =
                    r->Int(i, "bucket_count");
        std::map<std::pair<Id, long long>, std::string> compression;
        if (const ServerRows* r = Rows("partitions"))
            for (std::size_t i = 0; i < r->Count(); ++i)
                compression[{r->Int(i, "object_id"), r->Int(i, "index_id")}] =
                    r->Text(i, "data_compression_desc");
        for (const auto& [key, x] : indexRows_) {
            // Index 0 is the heap, and its storage is written by WriteTables. Unnamed rows are
            // skipped as well.
            if (x.indexId == 0 || x.name.empty()) continue;  // a heap is a table fact
            std::optional<Owner> owner = OwnerOf(x.objectId);
            if (!owner) continue;
            auto space = dataSpaces_.find(x.dataSpace);
            bool scheme = space != dataSpaces_.end() && space->second.second == "PS";
            auto bucket = buckets.find(key);
            auto packed = compression.find(key);
            Insert row("x_IndexDetails");
            // Only tables have described indexes, so other owners get 0.
            Start(row)
                .Number("fk_IndexID", owner->kind == "table"
                                          ? Find(indexes_, Key(owner->schema, owner->name, x.name))
                                          : 0)
                .Text("ParentKind", owner->kind)
                .Text("SchemaName", owner->schema)
                .Text("TableName", owner->name)
                .Text("IndexName", x.name)
                .Text("IndexType", x.typeDesc)
                .Number("IsUnique", x.unique)
                .Number("IsPrimaryKey", x.primaryKey)
                .Number("IsUniqueConstraint", x.uniqueConstraint)
                .Text("KeyColumns", Joined(x.keys))
                .OptionalText("IncludedColumns", Joined(x.included))
                .OptionalText("FilterDefinition", x.filter)
                .OptionalText("DataSpace", space == dataSpaces_.end() ? "" : space->second.first)
                .OptionalText("DataSpaceKind", space == dataSpaces_.end() ? ""
                                               : scheme                   ? "PARTITION SCHEME"
                                                                          : "FILEGROUP")
                .OptionalText("PartitionColumn", scheme ? x.partitionColumn : "")
                .Number("IndexFillFactor", x.fillFactor)
                .OptionalText("Compression", packed == compression.end() ? "" : packed->second)
                .Number("IsDisabled", x.disabled)
                .OptionalNumber("BucketCount", bucket == buckets.end()
                                                   ? std::nullopt
                                                   : std::optional<long long>(bucket->second));
            Write(row);
        }
    }

    // ---- constraints

    void WriteConstraints() {
        // Loaded first so each key constraint can take its columns and clustering from its unique
        // index.
        ReadIndexes();
        if (const ServerRows* r = Rows("keys"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                const Id parent = r->Int(i, "parent_object_id");
                std::optional<Owner> owner = OwnerOf(parent);
                if (!owner) continue;
                // A key constraint's columns are those of its index, found through
                // unique_index_id.
                auto index = indexRows_.find({parent, r->Int(i, "unique_index_id")});
                // Any type other than PK is written as UNIQUE.
                bool primary = TrimType(r->Text(i, "type")) == "PK";
                Insert row("x_ConstraintDetails");
                Start(row)
                    .Text("ParentKind", owner->kind)
                    .Text("SchemaName", owner->schema)
                    .Text("TableName", owner->name)
                    .Text("ConstraintName", r->Text(i, "name"))
                    .Text("ConstraintType", primary ? "PRIMARY KEY" : "UNIQUE")
                    .Text("ColumnNames",
                          index == indexRows_.end() ? "" : Joined(index->second.keys))
                    .Number("IsClustered", index != indexRows_.end() &&
                                               index->second.typeDesc.rfind("CLUSTERED", 0) == 0)
                    .Number("IsEnabled", index == indexRows_.end() || !index->second.disabled)
                    .Number("IsTrusted", 1)
                    .Number("NotForReplication", 0)
                    .Number("IsSystemNamed", r->Int(i, "is_system_named") != 0);
                Write(row);
            }
        // A check's ColumnNames is its one parent column. A table-level check gives an empty name
        // through ColumnName.
        if (const ServerRows* r = Rows("checks"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                const Id parent = r->Int(i, "parent_object_id");
                std::optional<Owner> owner = OwnerOf(parent);
                if (!owner) continue;
                Insert row("x_ConstraintDetails");
                Start(row)
                    .Text("ParentKind", owner->kind)
                    .Text("SchemaName", owner->schema)
                    .Text("TableName", owner->name)
                    .Text("ConstraintName", r->Text(i, "name"))
                    .Text("ConstraintType", "CHECK")
                    .OptionalText("ColumnNames", ColumnName(parent, r->Int(i, "parent_column_id")))
                    .Text("Definition", r->Text(i, "definition"))
                    .Number("IsEnabled", r->Int(i, "is_disabled") == 0)
                    .Number("IsTrusted", r->Int(i, "is_not_trusted") == 0)
                    .Number("NotForReplication", r->Int(i, "is_not_for_replication") != 0)
                    .Number("IsSystemNamed", r->Int(i, "is_system_named") != 0);
                Write(row);
            }
        std::map<Id, std::pair<std::vector<std::string>, std::vector<std::string>>> fkColumns;
        std::map<Id, std::pair<Id, Id>> fkTables;
        // The first pass records each foreign key's two objects, so its column rows can be named
        // from the right side.
        if (const ServerRows* r = Rows("foreignkeys"))
            for (std::size_t i = 0; i < r->Count(); ++i)
                fkTables[r->Int(i, "object_id")] = {r->Int(i, "parent_object_id"),
                                                    r->Int(i, "referenced_object_id")};
        if (const ServerRows* r = Rows("foreignkeycolumns"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                // Column rows of constraints not in the foreign keys answer are skipped. Pairs
                // follow the order of the rows.
                auto t = fkTables.find(r->Int(i, "constraint_object_id"));
                if (t == fkTables.end()) continue;
                auto& cols = fkColumns[t->first];
                cols.first.push_back(ColumnName(t->second.first, r->Int(i, "parent_column_id")));
                cols.second.push_back(
                    ColumnName(t->second.second, r->Int(i, "referenced_column_id")));
            }
        // The second pass writes the rows, with the columns gathered above.
        if (const ServerRows* r = Rows("foreignkeys"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                const Id id = r->Int(i, "object_id");
                std::optional<Owner> owner = OwnerOf(r->Int(i, "parent_object_id"));
                if (!owner) continue;
                // Example: "SET_NULL" becomes "SET NULL", and "NO_ACTION" becomes "NO ACTION".
                auto action = [](std::string text) {
                    std::replace(text.begin(), text.end(), '_', ' ');
                    return text;
                };
                Insert row("x_ConstraintDetails");
                Start(row)
                    .Text("ParentKind", owner->kind)
                    .Text("SchemaName", owner->schema)
                    .Text("TableName", owner->name)
                    .Text("ConstraintName", r->Text(i, "name"))
                    .Text("ConstraintType", "FOREIGN KEY")
                    .Text("ColumnNames", Joined(fkColumns[id].first))
                    .Number("IsEnabled", r->Int(i, "is_disabled") == 0)
                    .Number("IsTrusted", r->Int(i, "is_not_trusted") == 0)
                    .Number("NotForReplication", r->Int(i, "is_not_for_replication") != 0)
                    .Text("OnDelete", action(r->Text(i, "delete_referential_action_desc")))
                    .Text("OnUpdate", action(r->Text(i, "update_referential_action_desc")))
                    .Text("ReferencedTable", QualifiedName(r->Int(i, "referenced_object_id")))
                    .Text("ReferencedColumns", Joined(fkColumns[id].second))
                    .Number("IsSystemNamed", r->Int(i, "is_system_named") != 0);
                Write(row);
            }
    }

    // ---- tables

    void WriteTables() {
        // Needs the index rows, data spaces and partition functions for storage and partitioning.
        ReadIndexes();
        struct TableFacts {
            std::string lockEscalation, durability, temporal;
            bool memory = false;
            Id history = 0;
        };
        std::unordered_map<Id, TableFacts> facts;
        std::unordered_map<Id, Id> temporalOf;  // history table -> its temporal table
        if (const ServerRows* r = Rows("tables"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                TableFacts f;
                f.lockEscalation = r->Text(i, "lock_escalation_desc");
                f.memory = r->Int(i, "is_memory_optimized") != 0;
                // Durability is kept only for memory-optimized tables.
                f.durability = f.memory ? r->Text(i, "durability_desc") : "";
                f.temporal = r->Text(i, "temporal_type_desc");
                f.history = r->Int(i, "history_table_id");
                // This reverse link lets the history table's own row name its temporal table.
                if (f.history) temporalOf[f.history] = r->Int(i, "object_id");
                facts[r->Int(i, "object_id")] = f;
            }
        std::unordered_map<Id, std::pair<long long, long long>> periods;
        if (const ServerRows* r = Rows("periods"))
            for (std::size_t i = 0; i < r->Count(); ++i)
                periods[r->Int(i, "object_id")] = {r->Int(i, "start_column_id"),
                                                   r->Int(i, "end_column_id")};
        // Covers every U object, in id order. operator[] gives default facts to a table the tables
        // view had no row for, so it is written as a HEAP with no lock escalation or temporal
        // type.
        for (const auto& [id, o] : objects_) {
            if (o.type != "U") continue;
            const TableFacts& f = facts[id];
            std::string storage = f.memory ? "MEMORY OPTIMIZED" : "HEAP";
            const IndexRow* base = nullptr;
            // Looks at index 0 (heap) and then 1 (clustered), and base ends on the last one found.
            // A clustered index gives the storage its type_desc, unless the table is
            // memory-optimized.
            for (long long k : {0LL, 1LL}) {
                auto it = indexRows_.find({id, k});
                if (it != indexRows_.end()) base = &it->second;
                if (it != indexRows_.end() && k == 1 && !f.memory) storage = it->second.typeDesc;
            }
            std::string scheme, function, column;
            if (base) {
                auto space = dataSpaces_.find(base->dataSpace);
                // Partitioning is read only from the base index's data space, and only when that
                // space is a partition scheme.
                if (space != dataSpaces_.end() && space->second.second == "PS") {
                    scheme = space->second.first;
                    // operator[] gives function id 0 to a scheme with no recorded function. The
                    // function name is left empty when that id is not found.
                    auto fn = functions_.find(schemeFunctions_[base->dataSpace]);
                    if (fn != functions_.end()) function = fn->second;
                    column = base->partitionColumn;
                }
            }
            std::string temporal;
            // Only these two temporal types get a word. Any other text leaves TemporalType empty.
            if (f.temporal == "SYSTEM_VERSIONED_TEMPORAL_TABLE") temporal = "SYSTEM VERSIONED";
            if (f.temporal == "HISTORY_TABLE") temporal = "HISTORY";
            auto period = periods.find(id);
            auto of = temporalOf.find(id);
            Insert row("x_TableDetails");
            Start(row)
                .Number("fk_TableID", Find(tables_, Key(o.schema, o.name)))
                .Text("SchemaName", o.schema)
                .Text("TableName", o.name)
                .Text("StorageKind", storage)
                .OptionalText("TemporalType", temporal)
                .OptionalText("HistoryTable", f.history ? QualifiedName(f.history) : "")
                .OptionalText("TemporalTable",
                              of == temporalOf.end() ? "" : QualifiedName(of->second))
                .OptionalText("PeriodStartColumn",
                              period == periods.end() ? "" : ColumnName(id, period->second.first))
                .OptionalText("PeriodEndColumn",
                              period == periods.end() ? "" : ColumnName(id, period->second.second))
                .Number("IsMemoryOptimized", f.memory)
                .OptionalText("Durability", f.durability)
                .OptionalText("PartitionScheme", scheme)
                .OptionalText("PartitionFunction", function)
                .OptionalText("PartitionColumn", column)
                .OptionalText("LockEscalation", f.lockEscalation)
                .OptionalText("CreateDate", o.created)
                .OptionalText("ModifyDate", o.modified);
            Write(row);
        }
    }

    // ---- sequences, synonyms, types, partitioning, filegroups, DDL triggers

    Insert Other(const char* type, const std::string& schema, const std::string& name) const {
        // The same parse and database ids as Start, with the kind, schema and name that every
        // catalogue object row carries.
        Insert row("x_CatalogueObjects");
        row.Number("fk_ParseID", s_.ParseID)
            .Number("fk_DatabaseID", s_.DatabaseID)
            .Text("ObjectType", type)
            .Text("SchemaName", schema)
            .Text("ObjectName", name);
        return row;
    }

    void WriteOtherObjects() {
        // Loaded for the data spaces, partition functions and scheme links the rows below use.
        ReadIndexes();
        {
            // The database itself, for its collation.
            Insert row = Other("DATABASE", "", s_.DB);
            // The collation comes from the version answer. The database row is written even when
            // it is empty.
            row.OptionalText("Definition", databaseCollation_);
            Write(row);
        }
        if (const ServerRows* r = Rows("sequences"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                // Sequences not in objects_ are skipped.
                auto o = objects_.find(r->Int(i, "object_id"));
                if (o == objects_.end()) continue;
                Id user = r->Int(i, "user_type_id");
                auto t = types_.find(user);
                Insert row = Other("SEQUENCE", o->second.schema, o->second.name);
                // A sequence has no max length, so 0 is passed and only precision and scale shape
                // the type.
                row.Text("BaseType", TypeName(user, t == types_.end() ? 0 : t->second.systemTypeId,
                                              0, r->Int(i, "precision"), r->Int(i, "scale")))
                    .Text("StartValue", r->Text(i, "start_value"))
                    .Text("IncrementValue", r->Text(i, "increment"))
                    .Text("MinimumValue", r->Text(i, "minimum_value"))
                    .Text("MaximumValue", r->Text(i, "maximum_value"))
                    .Number("IsCycling", r->Int(i, "is_cycling") != 0)
                    .Text("CacheSize", r->Int(i, "is_cached") == 0  ? "NO CACHE"
                                       : r->IsNull(i, "cache_size") ? "DEFAULT"
                                                                    : r->Text(i, "cache_size"));
                Write(row);
            }
        if (const ServerRows* r = Rows("synonyms"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                auto o = objects_.find(r->Int(i, "object_id"));
                if (o == objects_.end()) continue;
                Insert row = Other("SYNONYM", o->second.schema, o->second.name);
                row.Text("Definition", r->Text(i, "base_object_name"));
                Write(row);
            }
        std::set<Id> tableTypes;
        // Collects the user ids of table types, so each user type below can be told to be a table
        // type or an alias.
        for (const auto& [object, user] : tableTypeObjects_) tableTypes.insert(user);
        // types_ is ordered by user id, so the types are written in that order.
        for (const auto& [user, t] : types_) {
            if (!t.userDefined) continue;
            const bool table = tableTypes.count(user) > 0;
            Insert row = Other(table ? "TABLE TYPE" : "ALIAS TYPE", t.schema, t.name);
            // An alias type gets its declared base type and nullability. A table type gets only
            // its memory-optimized flag.
            if (!table)
                row.Text("BaseType", DeclaredType(SystemName(t.systemTypeId), t.maxLength,
                                                  t.precision, t.scale))
                    .Number("IsNullable", t.nullable);
            else
                row.Number("IsMemoryOptimized", memoryTypes_.count(user) > 0);
            Write(row);
        }
        if (const ServerRows* r = Rows("xmlcollections"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                // operator[] gives an empty schema name for an unknown schema id.
                Insert row = Other("XML SCHEMA COLLECTION", schemas_[r->Int(i, "schema_id")],
                                   r->Text(i, "name"));
                Write(row);
            }
        std::map<Id, std::vector<std::string>> boundaries;
        // Boundary values per function, in the order of the rows.
        if (const ServerRows* r = Rows("ranges"))
            for (std::size_t i = 0; i < r->Count(); ++i)
                boundaries[r->Int(i, "function_id")].push_back(r->Text(i, "value"));
        std::map<Id, std::string> functionTypes;
        // Holds one type per function. A later parameter row for the same function replaces an
        // earlier one.
        if (const ServerRows* r = Rows("functionparameters"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                Id user = r->Int(i, "user_type_id");
                auto t = types_.find(user);
                functionTypes[r->Int(i, "function_id")] =
                    TypeName(user, t == types_.end() ? 0 : t->second.systemTypeId,
                             r->Int(i, "max_length"), r->Int(i, "precision"), r->Int(i, "scale"));
            }
        if (const ServerRows* r = Rows("functions"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                Id id = r->Int(i, "function_id");
                // Partition functions have no schema, so it is left empty.
                Insert row = Other("PARTITION FUNCTION", "", r->Text(i, "name"));
                row.Text("BaseType", functionTypes[id])
                    .Text("Definition",
                          r->Int(i, "boundary_value_on_right") ? "RANGE RIGHT" : "RANGE LEFT")
                    .Text("Parts", Joined(boundaries[id]));
                Write(row);
            }
        std::map<Id, std::vector<std::string>> destinations;
        if (const ServerRows* r = Rows("destinations"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                // An unknown destination still adds an empty name, so later names keep their
                // positions.
                auto space = dataSpaces_.find(r->Int(i, "data_space_id"));
                destinations[r->Int(i, "partition_scheme_id")].push_back(
                    space == dataSpaces_.end() ? std::string() : space->second.first);
            }
        if (const ServerRows* r = Rows("dataspaces"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                Id id = r->Int(i, "data_space_id");
                // Every data space that is not "PS" is written as a FILEGROUP.
                bool scheme = TrimType(r->Text(i, "type")) == "PS";
                Insert row =
                    Other(scheme ? "PARTITION SCHEME" : "FILEGROUP", "", r->Text(i, "name"));
                if (scheme) {
                    // operator[] gives function id 0 to a scheme with no recorded function. The
                    // Definition is then empty when that id is not found.
                    auto fn = functions_.find(schemeFunctions_[id]);
                    row.Text("Definition", fn == functions_.end() ? "" : fn->second)
                        .Text("Parts", Joined(destinations[id]));
                }
                row.Number("IsDefault", r->Int(i, "is_default") != 0);
                Write(row);
            }
        std::map<Id, std::vector<std::string>> events;
        // The event types of each DDL trigger, joined into Parts.
        if (const ServerRows* r = Rows("ddlevents"))
            for (std::size_t i = 0; i < r->Count(); ++i)
                events[r->Int(i, "object_id")].push_back(r->Text(i, "type_desc"));
        if (const ServerRows* r = Rows("ddltriggers"))
            for (std::size_t i = 0; i < r->Count(); ++i) {
                Id id = r->Int(i, "object_id");
                // Recorded here because WriteProperties, which runs later, names the properties of
                // DDL triggers through this map. These triggers are not in objects_.
                ddlTriggers_[id] = r->Text(i, "name");
                Insert row = Other("DDL TRIGGER", "", r->Text(i, "name"));
                row.Text("Definition", r->Text(i, "definition"))
                    .Text("Parts", Joined(events[id]))
                    .Number("IsDisabled", r->Int(i, "is_disabled") != 0);
                Write(row);
            }
    }

    // ---- extended properties

    static const char* ObjectTypeWord(const std::string& type) {
        // Maps an object's type code to the word written in ObjectType. Any code not listed gives
        // "OBJECT".
        if (type == "U") return "TABLE";
        if (type == "V") return "VIEW";
        if (type == "P") return "PROCEDURE";
        if (type == "FN" || type == "IF" || type == "TF") return "FUNCTION";
        if (type == "TR") return "TRIGGER";
        if (type == "PK" || type == "UQ" || type == "F" || type == "C" || type == "D")
            return "CONSTRAINT";
        if (type == "SO") return "SEQUENCE";
        if (type == "SN") return "SYNONYM";
        return "OBJECT";
    }

    // Needs parameters and XML collections only to name a property's target. Class numbers pick
    // how the target is named.
    void WriteProperties() {
        const ServerRows* r = Rows("properties");
        if (!r) return;
        std::map<std::pair<Id, long long>, std::string> parameters;
        if (const ServerRows* p = Rows("parameters"))
            for (std::size_t i = 0; i < p->Count(); ++i)
                parameters[{p->Int(i, "object_id"), p->Int(i, "parameter_id")}] =
                    p->Text(i, "name");
        std::unordered_map<Id, std::string> xml;
        if (const ServerRows* p = Rows("xmlcollections"))
            for (std::size_t i = 0; i < p->Count(); ++i)
                xml[p->Int(i, "xml_collection_id")] = p->Text(i, "name");
        for (std::size_t i = 0; i < r->Count(); ++i) {
            const long long cls = r->Int(i, "class");
            const Id major = r->Int(i, "major_id");
            const long long minor = r->Int(i, "minor_id");
            std::string propertyClass, objectType, schema, object, part;
            // Fills objectType, schema and object for an object id. It returns false only when the
            // id is in neither objects_ nor ddlTriggers_.
            auto ofObject = [&](Id id) {
                auto o = objects_.find(id);
                if (o == objects_.end()) {
                    auto ddl = ddlTriggers_.find(id);
                    if (ddl == ddlTriggers_.end()) return false;
                    objectType = "DDL TRIGGER";
                    object = ddl->second;
                    return true;
                }
                objectType = ObjectTypeWord(o->second.type);
                // A constraint or trigger with a parent puts its own name in part and its parent's
                // names in schema and object.
                if (o->second.parent && (objectType == "CONSTRAINT" || objectType == "TRIGGER")) {
                    // A constraint or trigger is named under its table.
                    part = o->second.name;
                    auto parent = objects_.find(o->second.parent);
                    if (parent != objects_.end()) {
                        schema = parent->second.schema;
                        object = parent->second.name;
                        return true;
                    }
                    // A parent missing from objects_ is looked up through OwnerOf, which covers a
                    // table type's object.
                    std::optional<Owner> owner = OwnerOf(o->second.parent);
                    if (owner) {
                        schema = owner->schema;
                        object = owner->name;
                    }
                    // Counts as known even when no parent name was found, leaving schema and
                    // object empty.
                    return true;
                }
                schema = o->second.schema;
                object = o->second.name;
                return true;
            };
            bool known = true;
            switch (cls) {
                case 0:
                    propertyClass = "DATABASE";
                    break;
                case 1:
                    known = ofObject(major);
                    // minor 0 is the object itself. Otherwise minor is the column id within major.
                    propertyClass = minor == 0 ? "OBJECT" : "COLUMN";
                    if (minor != 0) part = ColumnName(major, minor);
                    break;
                case 2:
                    known = ofObject(major);
                    propertyClass = "PARAMETER";
                    // operator[] gives an empty name for an unknown parameter.
                    part = parameters[{major, minor}];
                    break;
                case 3:
                    propertyClass = "SCHEMA";
                    // operator[] gives an empty schema for an unknown id.
                    schema = schemas_[major];
                    break;
                case 6:
                case 8: {
                    propertyClass = cls == 6 ? "TYPE" : "TYPE COLUMN";
                    auto t = types_.find(major);
                    known = t != types_.end();
                    if (known) {
                        schema = t->second.schema;
                        object = t->second.name;
                        objectType = "TYPE";
                    }
                    // A table type's column lives on the type's own object, so that object is
                    // found first to name the column.
                    if (cls == 8)
                        for (const auto& [tableObject, user] : tableTypeObjects_)
                            if (user == major) part = ColumnName(tableObject, minor);
                    break;
                }
                case 7: {
                    known = ofObject(major);
                    propertyClass = "INDEX";
                    // The index is looked up by (object, index id). An unknown one leaves part
                    // empty.
                    auto x = indexRows_.find({major, minor});
                    part = x == indexRows_.end() ? std::string() : x->second.name;
                    break;
                }
                case 10:
                    propertyClass = "XML SCHEMA COLLECTION";
                    // operator[] gives an empty name for an unknown collection.
                    object = xml[major];
                    break;
                case 20: {
                    propertyClass = "DATA SPACE";
                    auto space = dataSpaces_.find(major);
                    object = space == dataSpaces_.end() ? std::string() : space->second.first;
                    break;
                }
                case 21: {
                    propertyClass = "PARTITION FUNCTION";
                    auto fn = functions_.find(major);
                    object = fn == functions_.end() ? std::string() : fn->second;
                    break;
                }
                // An unlisted class is written with raw numbers. Example: class 4, major 5, minor
                // 0 gives "CLASS 4", object "5" and an empty part.
                default:
                    propertyClass = "CLASS " + std::to_string(cls);
                    object = std::to_string(major);
                    part = minor ? std::to_string(minor) : "";
            }
            // Only classes 1, 2, 6, 7 and 8 can make known false.
            if (!known) continue;  // a property of something SQL Server ships
            Insert row("x_ExtendedProperties");
            Start(row)
                .Text("PropertyClass", propertyClass)
                .OptionalText("ObjectType", objectType)
                .OptionalText("SchemaName", schema)
                .OptionalText("ObjectName", object)
                .OptionalText("PartName", part)
                .Text("PropertyName", r->Text(i, "name"))
                .Text("PropertyValue", r->Text(i, "value"));
            Write(row);
        }
    }

    // The session gives the ids, the store and the database name.
    ExtractionSession& s_;
    // A reference to the fetched answers, which the caller keeps alive during Run.
    Answered& a_;
    std::string databaseCollation_;
    // Always set by the constructor. Run compares it with 2005.
    int year_ = 2005;
    // Maps Key(...) strings to the ids of described tables, table columns, view columns and
    // indexes, filled by ReadDescribedRows.
    std::unordered_map<std::string, long long> tables_, tableColumns_, viewColumns_, indexes_;
    std::unordered_map<Id, std::string> schemas_;
    std::map<Id, ObjectRow> objects_;
    std::map<Id, TypeRow> types_;  // by user_type_id, so the types are written in that order
    std::unordered_map<Id, std::string> systemNames_;
    // Table type columns are named through this map, and types are marked as table types from its
    // values.
    std::unordered_map<Id, Id> tableTypeObjects_;  // TT object -> user_type_id
    std::set<Id> memoryTypes_;
    // Holds (object id, column id) to column name for every column row, filled by WriteColumns.
    std::map<std::pair<Id, long long>, std::string> columnNames_;
    // Set by the first ReadIndexes call, so the index answers are read into the maps once.
    bool indexesRead_ = false;
    std::map<std::pair<Id, long long>, IndexRow> indexRows_;
    // name is first and trimmed type second, where "PS" marks a partition scheme.
    std::unordered_map<Id, std::pair<std::string, std::string>> dataSpaces_;  // name, type
    std::unordered_map<Id, std::string> functions_;
    std::unordered_map<Id, Id> schemeFunctions_;
    std::unordered_map<Id, std::string> ddlTriggers_;
};

}  // namespace

// Reads the details on a connection of its own on another thread, so that the server works on
// them (and the rows are decoded) while the described stages run.
class CatalogueDetailsAhead {
  public:
    // The thread starts in the member initializer. Members are built in declaration order, so
    // connectionString_, held_ and fetched_ exist before the lambda touches them.
    CatalogueDetailsAhead(std::function<bool(ServerConnection&)> open, BatchLimits limits,
                          std::string db, bool security, std::string connectionString)
        : connectionString_(std::move(connectionString)),
          worker_([this, open = std::move(open), limits, db = std::move(db), security] {
              ServerConnection server;
              // If the connection cannot be opened, nothing is fetched and Take returns nullopt.
              // ExtractCatalogueDetails then asks on the extraction's own connection.
              if (!open(server)) return;
              // The callback given to the pipeline always answers false.
              StatementPipeline pipeline(server, limits, [](ServerConnection&) { return false; });
              pipeline.SetTrace(&held_);
              // The pipeline carries the statements only when the limits turn batching on.
              // Otherwise each one is its own request, and held_ records both kinds.
              Channel c{server, limits.On() ? &pipeline : nullptr, &held_};
              Fetched f = Fetch(c, db, security);
              // A connection lost on the way leaves the answers to the extraction's own.
              if (server.IsOpen()) fetched_ = std::move(f);
              server.Close();
          }) {}
    // Joins, so the thread never outlives the members it writes, even when Take was never called.
    ~CatalogueDetailsAhead() {
        if (worker_.joinable()) worker_.join();
    }
    CatalogueDetailsAhead(const CatalogueDetailsAhead&) = delete;
    CatalogueDetailsAhead& operator=(const CatalogueDetailsAhead&) = delete;

    // The answers once the fetch has ended; nothing when it could not read them.
    std::optional<Fetched> Take(ServerStatementTrace* trace) {
        // Joining first means fetched_ and held_ are read only after the thread has stopped
        // writing them.
        if (worker_.joinable()) worker_.join();
        // The held events are replayed inside an open and close of the connection string, and only
        // when the fetch gave answers and a trace exists.
        if (fetched_ && trace) {
            trace->ConnectionOpened(connectionString_);
            held_.TellTo(*trace);
            trace->ConnectionClosed();
        }
        return std::move(fetched_);
    }

  private:
    std::string connectionString_;
    HeldTrace held_;
    std::optional<Fetched> fetched_;
    std::thread worker_;  // last: it starts once the members it uses are made
};

// The fetch begins as soon as this returns. The shared pointer lets the session hold it until
// ExtractCatalogueDetails takes the answers.
std::shared_ptr<CatalogueDetailsAhead> StartCatalogueDetails(
    std::function<bool(ServerConnection&)> open, BatchLimits limits, const std::string& db,
    bool security, const std::string& connectionString) {
    return std::make_shared<CatalogueDetailsAhead>(std::move(open), limits, db, security,
                                                   connectionString);
}

// Uses the answers fetched ahead when there are any, else asks on the extraction's own channel,
// then writes every detail row.
void ExtractCatalogueDetails(ExtractionSession& s) {
    // With the extraction's connection closed, nothing is written, even when answers were fetched
    // ahead.
    if (!s.server.IsOpen()) return;
    // Keeps the statements of this stage out of the log while quiet is alive.
    QuietStatements quiet(s.ctx);
    std::optional<Fetched> fetched;
    // Take waits for the worker to finish. Its held statements are then told to the session's
    // trace.
    if (s.detailsAhead) fetched = s.detailsAhead->Take(s.trace);
    // No answers from ahead, or no ahead at all: both requests go on the extraction's connection,
    // batched through its pipeline when there is one.
    if (!fetched) {
        Channel c{s.server, s.pipeline, s.trace};
        fetched = Fetch(c, s.DB, s.Options().DocumentSecurity);
    }
    // An unknown or pre-2000 version writes nothing, not even warnings.
    if (fetched->year < 2000) return;
    // The collation is read from the same row as the version, which exists here since the year was
    // found.
    DetailsWriter writer(s, fetched->answered, fetched->version.Text(0, "DatabaseCollation"),
                         fetched->year);
    writer.Run();
}

}  // namespace vellumark
