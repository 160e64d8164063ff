/*
 * Answers SELECT statements against the in-memory catalogue. RunSelect gets a relation for the
 * FROM source from Source, joins further sources onto it, filters rows by WHERE, projects the
 * select list, sorts by ORDER BY and drops duplicates for DISTINCT. Source maps a name to a
 * generated relation, such as system tables, catalog views, sys.databases, sys.extended_properties
 * or fn_listextendedproperty, choosing by the name, its schema and whether the server is
 * 2005-class. Eval and Truth evaluate expressions with three-valued logic, nullopt standing for
 * UNKNOWN. Errors travel as QueryError and are caught in RunSelect, which then returns that
 * message and no result set.
 */
#include "QueryEngine.h"

#include <algorithm>
#include <unordered_map>

#include "Bytes.h"
#include "CatalogViews.h"
#include "ExtendedProperties.h"
#include "SecurityCatalogue.h"
#include "SecurityViews.h"
#include "SqlLexer.h"

namespace vellumark::standin {

namespace {

// Carries a message out of any depth of evaluation; apart from RunSelect, only JoinRelations
// catches it, to try the ON columns the other way round.
struct QueryError {
    Message message;
};

// Every thrown message has state 1; severity varies: 15 for syntax, variable and function errors,
// 14 for an offline database, 16 for the rest.
[[noreturn]] void Throw(int number, int severity, std::string text) {
    Message m;
    m.number = number;
    m.severity = severity;
    m.state = 1;
    m.text = std::move(text);
    throw QueryError{m};
}

const Value kNull = Value{Null{}};

// Arguments must be literals or DEFAULT; DEFAULT and any literal that is neither string nor
// integer become nullopt, which later means match everything at that level.
std::optional<std::string> ArgValue(const ExprPtr& e) {
    if (e->isDefault) return std::nullopt;
    if (e->kind != Expr::Kind::Literal) Throw(102, 15, "Incorrect syntax near '" + e->text + "'.");
    if (auto s = std::get_if<std::string>(&e->literal)) return *s;
    if (auto i = std::get_if<std::int64_t>(&e->literal)) return std::to_string(*i);
    return std::nullopt;
}

// ---------------------------------------------------------------- fn_listextendedproperty

Relation ListExtendedProperty(const QueryContext& ctx, const Database& db,
                              const std::vector<ExprPtr>& args, const std::string& alias) {
    // All seven arguments are required; fewer or more is error 216.
    if (args.size() != 7)
        Throw(216, 16, "Parameters were not supplied for the function 'fn_listextendedproperty'.");
    // a[0] filters property names, a[1]/a[2] are the level-0 type and name, a[3]/a[4] level 1,
    // a[5]/a[6] level 2.
    std::optional<std::string> a[7];
    for (int i = 0; i < 7; ++i) a[i] = ArgValue(args[static_cast<std::size_t>(i)]);
    // Held while properties are copied, so a concurrent procedure call cannot change the vectors
    // being read.
    std::lock_guard<std::mutex> hold(ExtendedPropertyLock());
    Relation rel;
    std::string q = alias.empty() ? "fn_listextendedproperty" : alias;
    rel.columns = {{q, Sysname("objtype")},
                   {q, Sysname("objname")},
                   {q, Sysname("name")},
                   {q, OutColumn{"value", WireType::Variant, 8009}}};
    // Adds one row per property of the list, filtered by a[0] through IEquals; objtype and objname
    // come from the level the caller is at.
    auto emit = [&](Value objtype, Value objname, const std::vector<ExtProp>& props) {
        for (const auto& p : props) {
            if (a[0] && !IEquals(p.name, *a[0])) continue;
            rel.rows.push_back({objtype, objname, Value{p.name}, Value{p.value}});
        }
    };
    // With no level-0 type only database properties are listed, with NULL objtype and objname,
    // whatever the later arguments say.
    if (!a[1]) {  // database level
        emit(kNull, kNull, db.props);
        return rel;
    }
    std::string l0 = Upper(*a[1]);
    bool is2005 = ctx.server.Is2005Class();
    // An unknown level-0 type gives an empty result rather than an error; SCHEMA counts only on
    // 2005-class servers.
    if (!(l0 == "USER" || (l0 == "SCHEMA" && is2005))) return rel;
    std::vector<const SchemaDef*> schemas;
    for (const auto& s : db.schemas)
        if (!a[2] || IEquals(s.name, *a[2])) schemas.push_back(&s);
    if (!a[3]) {
        // The objtype column carries l0, the level-0 type after Upper, not the caller's spelling.
        for (const SchemaDef* s : schemas) emit(Value{l0}, Value{s->name}, s->props);
        return rel;
    }
    std::string l1 = Upper(*a[3]);
    auto kindMatches = [&](const DbObject& o) {
        if (l1 == "TABLE") return o.kind == ObjectKind::Table;
        if (l1 == "VIEW") return o.kind == ObjectKind::View;
        if (l1 == "PROCEDURE") return o.kind == ObjectKind::Procedure;
        if (l1 == "FUNCTION") return o.IsFunction();
        return false;
    };
    // With a level-1 name each schema contributes at most the single object Find returns, and only
    // when its kind matches the level-1 type.
    std::vector<const DbObject*> objects;
    for (const SchemaDef* s : schemas) {
        if (a[4]) {
            int i = db.Find(s->name, *a[4]);
            if (i >= 0 && kindMatches(db.objects[static_cast<std::size_t>(i)]))
                objects.push_back(&db.objects[static_cast<std::size_t>(i)]);
        } else {
            for (const auto& o : db.objects)
                if (IEquals(o.schema, s->name) && kindMatches(o)) objects.push_back(&o);
        }
    }
    if (!a[5]) {
        for (const DbObject* o : objects) emit(Value{l1}, Value{o->name}, o->props);
        return rel;
    }
    // Level 2 knows COLUMN, PARAMETER, TRIGGER, INDEX and CONSTRAINT; any other type adds no rows.
    std::string l2 = Upper(*a[5]);
    for (const DbObject* o : objects) {
        if (l2 == "COLUMN") {
            for (const auto& c : o->columns)
                if (!a[6] || IEquals(c.name, *a[6])) emit(Value{l2}, Value{c.name}, c.props);
        } else if (l2 == "PARAMETER") {
            for (const auto& p : o->params)
                if (!a[6] || IEquals(p.name, *a[6])) emit(Value{l2}, Value{p.name}, p.props);
        } else if (l2 == "TRIGGER") {
            // Triggers holds positions in db.objects, so each trigger's own name and properties
            // are read from there.
            for (int t : o->triggers) {
                const DbObject& tr = db.objects[static_cast<std::size_t>(t)];
                if (!a[6] || IEquals(tr.name, *a[6])) emit(Value{l2}, Value{tr.name}, tr.props);
            }
        } else if (l2 == "INDEX") {
            // Primary-key and unique-key indexes belong to CONSTRAINT below, so the two branches
            // split o->indexes between them.
            for (const auto& ix : o->indexes)
                if (!ix.primaryKey && !ix.uniqueKey && (!a[6] || IEquals(ix.name, *a[6])))
                    emit(Value{l2}, Value{ix.name}, ix.props);
        } else if (l2 == "CONSTRAINT") {
            for (const auto& ix : o->indexes)
                if ((ix.primaryKey || ix.uniqueKey) && (!a[6] || IEquals(ix.name, *a[6])))
                    emit(Value{l2}, Value{ix.name}, ix.props);
            for (const auto& fk : o->foreignKeys)
                if (!a[6] || IEquals(fk.name, *a[6])) emit(Value{l2}, Value{fk.name}, fk.props);
        }
    }
    return rel;
}

// SERVERPROPERTY('ProductVersion') of each version (a build of its last service pack).
std::string ProductVersion(int version) {
    // The version compares as a year: 2010 is below 2012 and so gets the third string.
    if (version < 2005) return "8.00.2039";
    if (version < 2008) return "9.00.5000.00";
    if (version < 2012) return "10.0.5500.0";
    if (version < 2014) return "11.0.7001.0";
    if (version < 2016) return "12.0.6024.0";
    if (version < 2017) return "13.0.6300.2";
    if (version < 2019) return "14.0.3456.2";
    if (version < 2022) return "15.0.4312.2";
    return "16.0.4085.2";
}

// SERVERPROPERTY('ProductLevel') of each version: the service pack of ProductVersion's build.
std::string ProductLevel(int version) {
    // Years before 2014 give SP4, 2014 up to 2016 give SP3, 2017 on give RTM.
    if (version < 2014) return "SP4";
    if (version < 2017) return "SP3";
    return "RTM";
}

// ---------------------------------------------------------------- catalog views

Relation SysSchemas(const Database& db, const std::string& q) {
    // One row per catalogue schema, in catalogue order.
    Relation rel;
    rel.columns = {
        {q, Sysname("name", false)}, {q, IntCol("schema_id")}, {q, IntCol("principal_id")}};
    for (const auto& s : db.schemas)
        rel.rows.push_back(
            {Value{s.name}, Value{std::int64_t{s.id}}, Value{std::int64_t{s.principalId}}});
    return rel;
}

Relation SysExtendedProperties(const Database& db, const std::string& q) {
    Relation rel;
    rel.columns = {{q, TinyCol("class")},       {q, NVar("class_desc", 60)},
                   {q, IntCol("major_id")},     {q, IntCol("minor_id")},
                   {q, Sysname("name", false)}, {q, OutColumn{"value", WireType::Variant, 8009}}};
    // Read under the same lock the extended-property procedures hold while they change properties
    // and call BuildExtendedPropertyList.
    std::lock_guard<std::mutex> hold(ExtendedPropertyLock());
    for (const auto& p : db.flatProps)
        rel.rows.push_back({Value{std::int64_t{p.cls}}, Value{p.classDesc},
                            Value{std::int64_t{p.majorId}}, Value{std::int64_t{p.minorId}},
                            Value{p.name}, Value{p.value}});
    return rel;
}

// Only the asking connection's row: the stand-in does not share its sessions' state.
Relation SysDmExecConnections(const QueryContext& ctx, const std::string& q) {
    Relation rel;
    rel.columns = {{q, IntCol("session_id")},
                   {q, NVar("net_transport", 40)},
                   {q, NVar("protocol_type", 40)},
                   {q, NVar("encrypt_option", 40)},
                   {q, NVar("auth_scheme", 40)}};
    // Only encrypt_option depends on the connection, through ctx.encrypted; the transport,
    // protocol and scheme are fixed.
    rel.rows.push_back(
        {Value{std::int64_t{ctx.spid}}, Value{std::string("TCP")}, Value{std::string("TSQL")},
         Value{std::string(ctx.encrypted ? "TRUE" : "FALSE")}, Value{std::string("SQL")}});
    return rel;
}

// The database ids SQL Server gives: the system databases 1 to 4, the others from 5 on in the
// order the catalogue lists them.
std::vector<std::pair<const Database*, int>> DatabaseIds(const Server& server) {
    std::vector<std::pair<const Database*, int>> ids;
    // Next advances only for non-system databases: catalogue order master, Sales, tempdb, Stock
    // gives ids 1, 5, 2, 6.
    int next = 5;
    for (const auto& d : server.databases) {
        int id = next;
        if (IEquals(d.name, "master"))
            id = 1;
        else if (IEquals(d.name, "tempdb"))
            id = 2;
        else if (IEquals(d.name, "model"))
            id = 3;
        else if (IEquals(d.name, "msdb"))
            id = 4;
        else
            ++next;
        ids.emplace_back(&d, id);
    }
    return ids;
}

// master.dbo.sysdatabases (every database's sys.sysdatabases from 2005 on): one row per
// database; status has 512 for an offline one.
Relation SysDatabasesTable(const Server& server, const std::string& q) {
    Relation rel;
    rel.columns = {{q, Sysname("name", false)},
                   {q, SmallCol("dbid")},
                   {q, IntCol("status")},
                   {q, TinyCol("cmptlevel")}};
    // Every row shows the same level, 80 before 2005, 90 before 2008, 100 after; unlike
    // sys.databases, a database's own compatibilityLevel is not consulted.
    const std::int64_t level = server.version < 2005 ? 80 : server.version < 2008 ? 90 : 100;
    for (const auto& [d, id] : DatabaseIds(server))
        rel.rows.push_back({Value{d->name}, Value{std::int64_t{id}},
                            Value{std::int64_t{d->online ? 0 : 512}}, Value{level}});
    return rel;
}

// sys.databases (2005-class servers). A catalogue database without a compatibility level of
// its own shows 90 on 2005 and 100 later.
Relation SysDatabasesView(const Server& server, const std::string& q) {
    Relation rel;
    rel.columns = {{q, Sysname("name", false)},
                   {q, IntCol("database_id")},
                   {q, TinyCol("state")},
                   {q, NVar("state_desc", 60)},
                   {q, TinyCol("compatibility_level")},
                   {q, OutColumn{"owner_sid", WireType::Image, 85}},
                   {q, OutColumn{"create_date", WireType::DateTime, 8}},
                   {q, Sysname("collation_name")},
                   {q, NVar("recovery_model_desc", 60)},
                   {q, NVar("snapshot_isolation_state_desc", 60)},
                   {q, BitCol("is_read_committed_snapshot_on")}};
    // The column only exists from 2012, and each row appends its value at the end to keep the
    // widths equal.
    if (server.version >= 2012) rel.columns.push_back({q, NVar("containment_desc", 60)});
    const std::int64_t level = server.version < 2008 ? 90 : 100;
    for (const auto& [d, id] : DatabaseIds(server)) {
        const DatabaseOptions& o = d->options;
        SqlDateTime created;
        // An empty or unparsable created value falls back to the fixed date written here.
        if (!ParseDateTime(o.created, created)) ParseDateTime("2006-01-01 00:00:00", created);
        std::vector<Value> row = {
            Value{d->name},
            Value{std::int64_t{id}},
            Value{std::int64_t{d->online ? 0 : 6}},
            Value{std::string(d->online ? "ONLINE" : "OFFLINE")},
            Value{o.compatibilityLevel ? std::int64_t{o.compatibilityLevel} : level},
            Value{LoginSid(o.owner)},
            Value{created},
            Value{d->collation},
            Value{IEquals(d->name, "tempdb") || IEquals(d->name, "master") ? std::string("SIMPLE")
                                                                           : o.recoveryModel},
            Value{std::string(o.snapshotIsolation ? "ON" : "OFF")},
            Value{std::int64_t{o.readCommittedSnapshot ? 1 : 0}}};
        if (server.version >= 2012) row.push_back(Value{o.containment});
        rel.rows.push_back(std::move(row));
    }
    return rel;
}

const Database& DatabaseOf(const QueryContext& ctx, const std::vector<std::string>& parts,
                           std::size_t schemaIndexFromEnd, const std::string& display) {
    // parts: [db].[schema].name — the database part stands two places before the name.
    (void)schemaIndexFromEnd;
    if (parts.size() >= 3 && !parts[parts.size() - 3].empty()) {
        const Database* d = ctx.server.FindDatabase(parts[parts.size() - 3]);
        if (!d)
            Throw(911, 16,
                  "Database '" + parts[parts.size() - 3] +
                      "' does not exist. Make sure that the name is entered correctly.");
        if (!d->online)
            Throw(942, 14, "Database '" + d->name + "' cannot be opened because it is offline.");
        return *d;
    }
    (void)display;
    return ctx.db;
}

Relation Source(const QueryContext& ctx, const TableSource& src) {
    const auto& p = src.nameParts;
    // Both are taken through Lower and compared with lower-case names below; a one-part name has
    // an empty schema.
    std::string last = Lower(p.back());
    std::string schema = p.size() >= 2 ? Lower(p[p.size() - 2]) : "";
    bool is2005 = ctx.server.Is2005Class();
    std::string display;
    for (std::size_t i = 0; i < p.size(); ++i) display += (i ? "." : "") + p[i];
    // Four or more parts is error 208, like any unknown name.
    if (p.size() > 3) Throw(208, 16, "Invalid object name '" + display + "'.");
    const Database& db = DatabaseOf(ctx, p, 1, display);
    std::string qualifier = src.alias.empty() ? p.back() : src.alias;
    if (src.isFunction) {
        // Found unqualified or under sys or dbo; before 2005 only when src.colonColon is set.
        if (last == "fn_listextendedproperty" &&
            (schema.empty() || schema == "sys" || schema == "dbo") && (src.colonColon || is2005))
            return ListExtendedProperty(ctx, db, src.args, qualifier);
        Throw(208, 16, "Invalid object name '" + display + "'.");
    }
    // sysdatabases lives in master on SQL Server 2000; later releases show it everywhere.
    if (last == "sysdatabases" &&
        (schema.empty() || schema == "dbo" || (is2005 && schema == "sys")) &&
        (is2005 || IEquals(db.name, "master")))
        return SysDatabasesTable(ctx.server, qualifier);
    // Tried before the sys views, so a name SystemTable knows shadows a sys view of the same name.
    if (schema.empty() || schema == "dbo" || (is2005 && schema == "sys"))
        if (auto table = SystemTable(db, last, qualifier)) return std::move(*table);
    // These views need both a 2005-class server and an explicit sys schema; anything not found
    // ends in error 208.
    if (is2005 && schema == "sys") {
        if (last == "databases") return SysDatabasesView(ctx.server, qualifier);
        if (last == "schemas") return SysSchemas(db, qualifier);
        if (last == "extended_properties") return SysExtendedProperties(db, qualifier);
        if (last == "dm_exec_connections") return SysDmExecConnections(ctx, qualifier);
        if (auto view = CatalogView(ctx.server.version, db, last, qualifier))
            return std::move(*view);
    }
    Throw(208, 16, "Invalid object name '" + display + "'.");
}

// ---------------------------------------------------------------- expressions

// Where each column reference of a statement was found in the relation it reads: looked up by
// name once, then by position for every row.
using ColumnPositions = std::unordered_map<const Expr*, int>;

// Everything Eval needs for one row; rel is null when the query has no FROM, and then any column
// reference is error 207.
struct Scope {
    const Relation* rel = nullptr;
    const std::vector<Value>* row = nullptr;
    const QueryContext* ctx = nullptr;
    ColumnPositions* positions = nullptr;  // shared by the scopes over one relation
};

// Matches the last part against column names and the part before it, if any, against qualifiers;
// parts further left are ignored. With columns o.id and c.id, "o.id" finds o's column, while "id"
// alone is error 209.
int FindColumn(const Relation& rel, const std::vector<std::string>& parts) {
    const std::string& name = parts.back();
    std::string qual = parts.size() >= 2 ? parts[parts.size() - 2] : "";
    int found = -1;
    for (std::size_t i = 0; i < rel.columns.size(); ++i) {
        if (!IEquals(rel.columns[i].meta.name, name)) continue;
        if (!qual.empty() && !IEquals(rel.columns[i].qualifier, qual)) continue;
        if (found >= 0) Throw(209, 16, "Ambiguous column name '" + name + "'.");
        found = static_cast<int>(i);
    }
    if (found < 0) {
        std::string full;
        for (std::size_t i = 0; i < parts.size(); ++i) full += (i ? "." : "") + parts[i];
        // A known table or alias without that column is an invalid column, as SQL Server says.
        bool knownQualifier = false;
        for (const auto& c : rel.columns)
            knownQualifier = knownQualifier || IEquals(c.qualifier, qual);
        if (!qual.empty() && !knownQualifier)
            Throw(4104, 16, "The multi-part identifier \"" + full + "\" could not be bound.");
        Throw(207, 16, "Invalid column name '" + name + "'.");
    }
    return found;
}

// Only trailing spaces go, so 'abc ' and 'abc' compare equal below.
std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// -1, 0, 1; nullopt when either side is NULL.
std::optional<int> CompareValues(const Value& a, const Value& b) {
    if (IsNull(a) || IsNull(b)) return std::nullopt;
    auto ai = std::get_if<std::int64_t>(&a);
    auto bi = std::get_if<std::int64_t>(&b);
    // Two integers compare numerically.
    if (ai && bi) return *ai < *bi ? -1 : (*ai > *bi ? 1 : 0);
    auto text = [](const Value& v) -> std::string {
        if (auto s = std::get_if<std::string>(&v)) return *s;
        if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
        return {};
    };
    // An integer against a string converts the string with stoll, so '10' is greater than 9; a
    // string stoll cannot read is error 245, quoting that string.
    if (ai || bi) {
        try {
            std::int64_t x = ai ? *ai : std::stoll(text(a));
            std::int64_t y = bi ? *bi : std::stoll(text(b));
            return x < y ? -1 : (x > y ? 1 : 0);
        } catch (...) {
            Throw(245, 16,
                  "Conversion failed when converting the nvarchar value '" +
                      (ai ? text(b) : text(a)) + "' to data type int.");
        }
    }
    // Otherwise both sides compare as text through Lower with trailing spaces trimmed.
    std::string x = Lower(TrimRight(text(a))), y = Lower(TrimRight(text(b)));
    return x < y ? -1 : (x > y ? 1 : 0);
}

Value Eval(const ExprPtr& e, const Scope& sc);

// Returns true, false or nullopt for UNKNOWN; both sides of AND and OR are always evaluated, so an
// error on either side is raised even when the other decides the result.
std::optional<bool> Truth(const ExprPtr& e, const Scope& sc) {
    switch (e->kind) {
        case Expr::Kind::And: {
            auto l = Truth(e->args[0], sc), r = Truth(e->args[1], sc);
            // FALSE on either side wins even over UNKNOWN; TRUE with UNKNOWN stays UNKNOWN.
            if ((l && !*l) || (r && !*r)) return false;
            if (l && r) return true;
            return std::nullopt;
        }
        case Expr::Kind::Or: {
            auto l = Truth(e->args[0], sc), r = Truth(e->args[1], sc);
            // TRUE on either side wins; FALSE with UNKNOWN stays UNKNOWN.
            if ((l && *l) || (r && *r)) return true;
            if (l && r) return false;
            return std::nullopt;
        }
        case Expr::Kind::Not: {
            auto v = Truth(e->args[0], sc);
            if (!v) return std::nullopt;
            return !*v;
        }
        case Expr::Kind::Compare: {
            auto c = CompareValues(Eval(e->args[0], sc), Eval(e->args[1], sc));
            if (!c) return std::nullopt;
            const std::string& op = e->op;
            if (op == "=") return *c == 0;
            if (op == "<>" || op == "!=") return *c != 0;
            if (op == "<") return *c < 0;
            if (op == ">") return *c > 0;
            if (op == "<=") return *c <= 0;
            // Any operator not matched above is treated as >=.
            return *c >= 0;
        }
        case Expr::Kind::Like: {
            Value v = Eval(e->args[0], sc), p = Eval(e->args[1], sc);
            if (IsNull(v) || IsNull(p)) return std::nullopt;
            auto text = [](const Value& x) {
                if (auto s = std::get_if<std::string>(&x)) return *s;
                if (auto i = std::get_if<std::int64_t>(&x)) return std::to_string(*i);
                return std::string();
            };
            bool m = SqlLike(text(v), text(p));
            return e->negated ? !m : m;
        }
        // x IN (1, NULL) is TRUE when x is 1 and UNKNOWN otherwise; NOT IN with a NULL in the list
        // is never TRUE.
        case Expr::Kind::In: {
            Value v = Eval(e->args[0], sc);
            if (IsNull(v)) return std::nullopt;
            bool sawNull = false;
            for (std::size_t i = 1; i < e->args.size(); ++i) {
                auto c = CompareValues(v, Eval(e->args[i], sc));
                if (!c)
                    sawNull = true;
                else if (*c == 0)
                    return !e->negated;
            }
            if (sawNull) return std::nullopt;
            return e->negated;
        }
        case Expr::Kind::IsNull: {
            bool n = IsNull(Eval(e->args[0], sc));
            return e->negated ? !n : n;
        }
        // A non-boolean expression that is NULL counts as UNKNOWN; any other value is error 4145.
        default: {
            Value v = Eval(e, sc);
            if (IsNull(v)) return std::nullopt;
            Throw(4145, 16,
                  "An expression of non-boolean type specified in a context where a condition is "
                  "expected.");
        }
    }
}

Value Eval(const ExprPtr& e, const Scope& sc) {
    switch (e->kind) {
        case Expr::Kind::Literal:
            return e->literal;
        case Expr::Kind::Column: {
            if (!sc.rel) Throw(207, 16, "Invalid column name '" + e->parts.back() + "'.");
            // Without a positions map the column is looked up by name on every call.
            if (!sc.positions)
                return (*sc.row)[static_cast<std::size_t>(FindColumn(*sc.rel, e->parts))];
            // Keyed by the Expr node's address, so each reference is resolved once and reused for
            // later rows; the map is only valid for the relation it was filled against.
            auto it = sc.positions->find(e.get());
            if (it == sc.positions->end())
                it = sc.positions->emplace(e.get(), FindColumn(*sc.rel, e->parts)).first;
            return (*sc.row)[static_cast<std::size_t>(it->second)];
        }
        case Expr::Kind::SystemVariable: {
            std::string v = Lower(e->parts[0]);
            const QueryContext& c = *sc.ctx;
            if (v == "@@spid") return Value{std::int64_t{c.spid}};
            if (v == "@@version") return Value{c.server.versionString};
            if (v == "@@servername") return Value{c.server.name};
            if (v == "@@language") return Value{std::string("us_english")};
            // These three are always 0.
            if (v == "@@trancount" || v == "@@error" || v == "@@rowcount")
                return Value{std::int64_t{0}};
            if (v == "@@microsoftversion")
                return Value{std::int64_t{c.server.version < 2005 ? 134219767 : 150995848}};
            if (v == "@@textsize") return Value{std::int64_t{2147483647}};
            Throw(137, 15, "Must declare the scalar variable \"" + e->parts[0] + "\".");
        }
        case Expr::Kind::Function: {
            std::string f = Lower(e->parts.back());
            const QueryContext& c = *sc.ctx;
            if (f == "db_name") return Value{c.db.name};
            if (f == "user_name" || f == "current_user") return Value{std::string("dbo")};
            // With one argument it looks up the login of that sid; a non-string argument or an
            // unknown sid gives NULL. Without arguments it falls to the current login below.
            if (f == "suser_sname" && e->args.size() == 1) {
                Value sid = Eval(e->args[0], sc);
                auto text = std::get_if<std::string>(&sid);
                if (!text) return kNull;
                std::optional<std::string> login = LoginOfSid(c.server, *text);
                return login ? Value{*login} : kNull;
            }
            if (f == "suser_sname" || f == "system_user") return Value{c.login.name};
            if (f == "schema_name") return Value{c.login.defaultSchema};
            // An unknown property or a non-string argument gives NULL.
            if (f == "serverproperty" && !e->args.empty()) {
                Value a = Eval(e->args[0], sc);
                std::string p =
                    Lower(std::holds_alternative<std::string>(a) ? std::get<std::string>(a) : "");
                if (p == "servername") return Value{c.server.name};
                if (p == "productversion") return Value{ProductVersion(c.server.version)};
                if (p == "collation") return Value{c.db.collation};
                if (p == "edition") return Value{std::string("Standard Edition")};
                if (p == "productlevel") return Value{ProductLevel(c.server.version)};
                return kNull;
            }
            // Only Collation is answered; other properties and unknown databases give NULL.
            if (f == "databasepropertyex" && e->args.size() == 2) {
                Value d = Eval(e->args[0], sc), p = Eval(e->args[1], sc);
                auto text = [](const Value& v) {
                    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                                                                  : std::string();
                };
                const Database* db = c.server.FindDatabase(text(d));
                if (!db) return kNull;
                if (Lower(text(p)) == "collation") return Value{db->collation};
                return kNull;
            }
            // The second argument is evaluated only when the first is NULL.
            if (f == "isnull" && e->args.size() == 2) {
                Value a = Eval(e->args[0], sc);
                return IsNull(a) ? Eval(e->args[1], sc) : a;
            }
            Throw(195, 15, "'" + e->parts.back() + "' is not a recognized built-in function name.");
        }
        // A condition used as a value becomes 1, 0 or NULL.
        default: {
            auto t = Truth(e, sc);
            if (!t) return kNull;
            return Value{std::int64_t{*t ? 1 : 0}};
        }
    }
}

// Derives a select-list column's metadata without evaluating anything: a column reference keeps
// its source's type and nullability and its name unless aliased; other kinds get fixed types.
OutColumn TypeOf(const ExprPtr& e, const Relation* rel, const std::string& heading) {
    OutColumn c;
    c.name = heading;
    if (e->kind == Expr::Kind::Column && rel) {
        c = rel->columns[static_cast<std::size_t>(FindColumn(*rel, e->parts))].meta;
        if (!heading.empty()) c.name = heading;
        return c;
    }
    if (e->kind == Expr::Kind::SystemVariable) {
        std::string v = Lower(e->parts[0]);
        if (v == "@@spid") return OutColumn{heading, WireType::SmallInt, 2};
        if (v == "@@version") return OutColumn{heading, WireType::NVarChar, 300};
        if (v == "@@servername" || v == "@@language")
            return OutColumn{heading, WireType::NVarChar, 128};
        return OutColumn{heading, WireType::Int, 4};
    }
    if (e->kind == Expr::Kind::Literal) {
        if (std::holds_alternative<std::int64_t>(e->literal))
            return OutColumn{heading, WireType::Int, 4};
        // Varchar of the literal's own length, at least 1: 'abc' gives 3 and '' gives 1.
        if (auto s = std::get_if<std::string>(&e->literal))
            return OutColumn{heading, WireType::VarChar,
                             std::max<int>(1, static_cast<int>(s->size()))};
        return OutColumn{heading, WireType::Int, 4};
    }
    // Every function is described as nvarchar(128), whatever it returns.
    if (e->kind == Expr::Kind::Function) return OutColumn{heading, WireType::NVarChar, 128};
    return OutColumn{heading, WireType::Int, 4};
}

// The right source's columns follow the left's; on a LEFT join they become nullable.
Relation JoinRelations(const QueryContext& ctx, Relation left, const JoinClause& j) {
    Relation right = Source(ctx, j.source);
    Relation out;
    out.columns = left.columns;
    for (auto c : right.columns) {
        if (j.leftOuter) c.meta.nullable = true;
        out.columns.push_back(c);
    }
    // Equality on one column of each side: hash join; anything else: nested loop.
    int li = -1, ri = -1;
    // The hash path needs ON to be an equality of two column references; left.col = right.col is
    // tried first, then swapped, and if neither binds the nested loop runs.
    if (j.on->kind == Expr::Kind::Compare && j.on->op == "=" &&
        j.on->args[0]->kind == Expr::Kind::Column && j.on->args[1]->kind == Expr::Kind::Column) {
        try {
            li = FindColumn(left, j.on->args[0]->parts);
            ri = FindColumn(right, j.on->args[1]->parts);
        } catch (const QueryError&) {
            try {
                li = FindColumn(left, j.on->args[1]->parts);
                ri = FindColumn(right, j.on->args[0]->parts);
            } catch (const QueryError&) {
                li = ri = -1;
            }
        }
    }
    std::vector<Value> nulls(right.columns.size(), kNull);
    if (li >= 0 && ri >= 0) {
        // Keys carry an 'i' or 's' prefix, so an integer key only meets integers and a string key
        // only strings; strings key on their trimmed Lower form, and NULLs are never indexed, so
        // they never match.
        auto key = [](const Value& v) -> std::string {
            if (auto i = std::get_if<std::int64_t>(&v)) return "i" + std::to_string(*i);
            if (auto s = std::get_if<std::string>(&v)) return "s" + Lower(TrimRight(*s));
            return {};
        };
        std::unordered_multimap<std::string, std::size_t> index;
        for (std::size_t r = 0; r < right.rows.size(); ++r) {
            const Value& v = right.rows[r][static_cast<std::size_t>(ri)];
            if (!IsNull(v)) index.emplace(key(v), r);
        }
        for (const auto& lrow : left.rows) {
            const Value& v = lrow[static_cast<std::size_t>(li)];
            std::vector<std::size_t> matches;
            if (!IsNull(v)) {
                auto range = index.equal_range(key(v));
                for (auto it = range.first; it != range.second; ++it) matches.push_back(it->second);
                // Sorting the matches keeps right rows in source order for each left row, as the
                // nested loop yields them.
                std::sort(matches.begin(), matches.end());
            }
            for (std::size_t r : matches) {
                auto row = lrow;
                row.insert(row.end(), right.rows[r].begin(), right.rows[r].end());
                out.rows.push_back(std::move(row));
            }
            if (matches.empty() && j.leftOuter) {
                auto row = lrow;
                row.insert(row.end(), nulls.begin(), nulls.end());
                out.rows.push_back(std::move(row));
            }
        }
        return out;
    }
    // A fresh map for out, whose column positions differ from both inputs.
    ColumnPositions positions;
    for (const auto& lrow : left.rows) {
        bool any = false;
        for (const auto& rrow : right.rows) {
            auto row = lrow;
            row.insert(row.end(), rrow.begin(), rrow.end());
            // ON is evaluated against the combined row, so it may refer to either side.
            Scope sc{&out, &row, &ctx, &positions};
            auto t = Truth(j.on, sc);
            if (t && *t) {
                out.rows.push_back(std::move(row));
                any = true;
            }
        }
        // A left row with no match on a LEFT join is kept once, with NULL in every right column.
        if (!any && j.leftOuter) {
            auto row = lrow;
            row.insert(row.end(), nulls.begin(), nulls.end());
            out.rows.push_back(std::move(row));
        }
    }
    return out;
}

}  // namespace

// Errors from any stage end the statement with that message and no result set; any other
// std::exception becomes message 50000 with its text.
CallOutput RunSelect(const QueryContext& ctx, const SelectStatement& s) {
    CallOutput out;
    try {
        Relation rel;
        bool hasFrom = s.from.has_value();
        if (hasFrom) {
            rel = Source(ctx, *s.from);
            for (const auto& j : s.joins) rel = JoinRelations(ctx, std::move(rel), j);
        } else {
            // A FROM-less SELECT thus yields exactly one row, which a false WHERE can still
            // remove.
            rel.rows.push_back({});  // one row, no columns
        }
        // One map serves WHERE, projection and ORDER BY, since all three read rel's rows.
        ColumnPositions positions;
        std::vector<std::vector<Value>> kept;
        for (auto& row : rel.rows) {
            if (s.where) {
                Scope sc{hasFrom ? &rel : nullptr, &row, &ctx, &positions};
                auto t = Truth(s.where, sc);
                // UNKNOWN drops the row just as FALSE does.
                if (!t || !*t) continue;
            }
            kept.push_back(std::move(row));
        }
        // Projection.
        ResultSet rs;
        // Column is set for * expansions, which copy the value straight from the row; expr is used
        // otherwise.
        struct Proj {
            int column = -1;
            ExprPtr expr;
        };
        std::vector<Proj> proj;
        for (const auto& item : s.items) {
            if (item.star) {
                if (!hasFrom) Throw(263, 16, "Must specify table to select from.");
                // Only the last part of a qualified star is matched, so dbo.t.* selects the
                // columns qualified t.
                std::string qual = item.starQualifier.empty() ? "" : item.starQualifier.back();
                bool any = false;
                for (std::size_t i = 0; i < rel.columns.size(); ++i) {
                    if (!qual.empty() && !IEquals(rel.columns[i].qualifier, qual)) continue;
                    rs.columns.push_back(rel.columns[i].meta);
                    proj.push_back({static_cast<int>(i), nullptr});
                    any = true;
                }
                if (!any) {
                    std::string full;
                    for (std::size_t i = 0; i < item.starQualifier.size(); ++i)
                        full += (i ? "." : "") + item.starQualifier[i];
                    Throw(4104, 16,
                          "The multi-part identifier \"" + full + "\" could not be bound.");
                }
                continue;
            }
            // An unaliased column takes its last name part as heading; other unaliased expressions
            // have an empty heading.
            std::string heading = item.alias;
            if (heading.empty() && item.expr->kind == Expr::Kind::Column)
                heading = item.expr->parts.back();
            rs.columns.push_back(TypeOf(item.expr, hasFrom ? &rel : nullptr, heading));
            proj.push_back({-1, item.expr});
        }
        std::vector<std::pair<std::vector<Value>, std::vector<Value>>>
            rows;  // projected, sort keys
        for (auto& row : kept) {
            Scope sc{hasFrom ? &rel : nullptr, &row, &ctx, &positions};
            std::vector<Value> r;
            for (const auto& p : proj)
                r.push_back(p.column >= 0 ? row[static_cast<std::size_t>(p.column)]
                                          : Eval(p.expr, sc));
            std::vector<Value> keys;
            // Keys are computed per row before sorting; an integer literal is a select-list
            // position, so ORDER BY 2 uses the second projected value, and anything else is
            // evaluated against the source row.
            for (const auto& [e, desc] : s.orderBy) {
                (void)desc;
                if (e->kind == Expr::Kind::Literal &&
                    std::holds_alternative<std::int64_t>(e->literal)) {
                    std::int64_t n = std::get<std::int64_t>(e->literal);
                    if (n < 1 || n > static_cast<std::int64_t>(r.size()))
                        Throw(108, 16,
                              "The ORDER BY position number " + std::to_string(n) +
                                  " is out of range of the number of items in the select list.");
                    keys.push_back(r[static_cast<std::size_t>(n - 1)]);
                } else {
                    keys.push_back(Eval(e, sc));
                }
            }
            rows.emplace_back(std::move(r), std::move(keys));
        }
        if (!s.orderBy.empty()) {
            // Stable, so rows with equal keys keep source order; NULL sorts before any value
            // ascending and after it descending.
            std::stable_sort(rows.begin(), rows.end(), [&](const auto& x, const auto& y) {
                for (std::size_t k = 0; k < s.orderBy.size(); ++k) {
                    const Value &a = x.second[k], &b = y.second[k];
                    int c;
                    if (IsNull(a) || IsNull(b))
                        c = IsNull(a) == IsNull(b) ? 0 : (IsNull(a) ? -1 : 1);
                    else
                        c = *CompareValues(a, b);
                    if (s.orderBy[k].second) c = -c;
                    if (c != 0) return c < 0;
                }
                return false;
            });
        }
        for (auto& r : rows) {
            // Each row is compared with every row already kept, two NULLs counting as equal; this
            // runs after sorting, so the first of each duplicate in sort order is the one kept.
            if (s.distinct) {
                bool dup = false;
                for (const auto& existing : rs.rows) {
                    bool same = existing.size() == r.first.size();
                    for (std::size_t k = 0; same && k < existing.size(); ++k) {
                        auto c = CompareValues(existing[k], r.first[k]);
                        same = c ? *c == 0 : IsNull(existing[k]) && IsNull(r.first[k]);
                    }
                    if (same) dup = true;
                }
                if (dup) continue;
            }
            rs.rows.push_back(std::move(r.first));
        }
        out.Add(std::move(rs));
    } catch (const QueryError& e) {
        out.Add(e.message);
    } catch (const std::exception& e) {
        Message m;
        m.number = 50000;
        m.severity = 16;
        m.text = std::string("stand-in: ") + e.what();
        out.Add(m);
    }
    return out;
}

}  // namespace vellumark::standin
