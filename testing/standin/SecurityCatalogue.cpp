/*
 * Builds a Database's security and storage sections from one parsed JSON catalogue entry, after
 * seeding the built-in principals. LoadSecurityAndStorage works in a fixed order: options, files,
 * principals, role members, permissions, security policies, then sensitivity classifications. Each
 * stage looks up what earlier stages added, so principals exist before members and permissions are
 * checked, and tables must already be in db.objects before permissions, predicates and
 * classifications name them. Str, Flag and Number turn absent or null keys into defaults and throw
 * CatalogueError for a wrong JSON type. LoginSid derives a stable byte string from a login name,
 * so the views can map sids back to logins.
 */
#include "SecurityCatalogue.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <tuple>

#include "Bytes.h"
#include "Collation.h"

namespace vellumark::standin {

using json = nlohmann::json;

namespace {

// Returns def when j is not an object, lacks the key, or holds null. A JSON number is accepted and
// returned as its JSON text, so 42 gives "42"; booleans, arrays and objects throw.
std::string Str(const json& j, const char* key, const std::string& def = {}) {
    if (!j.is_object() || !j.contains(key) || j[key].is_null()) return def;
    if (j[key].is_string()) return j[key].get<std::string>();
    if (j[key].is_number()) return j[key].dump();
    throw CatalogueError(std::string("'") + key + "' must be a string");
}

// Only JSON true or false is accepted; "true" or 1 throws instead of being coerced.
bool Flag(const json& j, const char* key, bool def) {
    if (!j.is_object() || !j.contains(key) || j[key].is_null()) return def;
    if (!j[key].is_boolean())
        throw CatalogueError(std::string("'") + key + "' must be true or false");
    return j[key].get<bool>();
}

// Only integral JSON numbers pass, so 8.5 or "8" throws. Callers narrow the int64 themselves with
// static_cast.
std::int64_t Number(const json& j, const char* key, std::int64_t def) {
    if (!j.is_object() || !j.contains(key) || j[key].is_null()) return def;
    if (!j[key].is_number_integer())
        throw CatalogueError(std::string("'") + key + "' must be a number");
    return j[key].get<std::int64_t>();
}

// "schema.name" or "name" (dbo).
std::pair<std::string, std::string> SplitName(const std::string& text) {
    // Splits at the first dot, so "sales.orders.x" gives schema "sales" and name "orders.x".
    // Brackets and quotes are not handled.
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos) return {"dbo", text};
    return {text.substr(0, dot), text.substr(dot + 1)};
}

// Case-insensitive linear search of db.objects. The returned pointer points into the vector and is
// only good until db.objects grows.
const DbObject* FindObject(const Database& db, const std::string& text) {
    auto [schema, name] = SplitName(text);
    for (const DbObject& o : db.objects)
        if (IEquals(o.schema, schema) && IEquals(o.name, name)) return &o;
    return nullptr;
}

// Maps a catalogue spelling in any case to the one-letter code kept in PrincipalDef::type;
// "Windows_User" and "u" both give "U". Unknown text throws.
std::string PrincipalType(const std::string& text) {
    const std::string t = Lower(text);
    if (t == "sql_user" || t == "user" || t == "s") return "S";
    if (t == "windows_user" || t == "u") return "U";
    if (t == "windows_group" || t == "g") return "G";
    if (t == "role" || t == "database_role" || t == "r") return "R";
    if (t == "application_role" || t == "a") return "A";
    if (t == "external_user" || t == "e") return "E";
    if (t == "external_group" || t == "x") return "X";
    throw CatalogueError("unknown principal type '" + text + "'");
}

// Empty text means no rank and gives -1, which the classification view sends as NULL. Names map to
// steps of ten, so "medium" gives 20.
int Rank(const std::string& text) {
    const std::string t = Upper(text);
    if (t.empty()) return -1;
    if (t == "NONE") return 0;
    if (t == "LOW") return 10;
    if (t == "MEDIUM") return 20;
    if (t == "HIGH") return 30;
    if (t == "CRITICAL") return 40;
    throw CatalogueError("unknown sensitivity rank '" + text + "'");
}

// The principals every database has: public, dbo, guest, INFORMATION_SCHEMA, sys and the
// fixed database roles, with SQL Server's ids.
void AddBuiltInPrincipals(Database& db) {
    // Every built-in gets the same created stamp. Only dbo (type S, id 1) gets a login, the
    // database owner from options, so options must be read before this runs. guest defaults to
    // schema "guest", the other two built-in users to none, and every role is owned by dbo.
    auto add = [&](const char* name, const char* type, int id, bool fixed) {
        PrincipalDef p;
        p.name = name;
        p.type = type;
        p.id = id;
        p.fixedRole = fixed;
        p.created = "2003-04-08 09:10:42";
        if (p.type == "S" && id == 1) {
            p.login = db.options.owner;
            p.defaultSchema = "dbo";
        } else if (p.type == "S") {
            p.defaultSchema = id == 2 ? "guest" : "";
        }
        p.owner = p.type == "R" ? "dbo" : "";
        db.principals.push_back(p);
    };
    add("public", "R", 0, false);
    add("dbo", "S", 1, false);
    add("guest", "S", 2, false);
    add("INFORMATION_SCHEMA", "S", 3, false);
    add("sys", "S", 4, false);
    // fixed and ids are parallel arrays, so fixed[i] gets ids[i]. The loop bound 9 must match both
    // lengths.
    const char* fixed[] = {"db_owner",      "db_accessadmin",    "db_securityadmin",
                           "db_ddladmin",   "db_backupoperator", "db_datareader",
                           "db_datawriter", "db_denydatareader", "db_denydatawriter"};
    const int ids[] = {16384, 16385, 16386, 16387, 16389, 16390, 16391, 16392, 16393};
    for (int i = 0; i < 9; ++i) add(fixed[i], "R", ids[i], true);
}

}  // namespace

// Names compare case-insensitively and the first match wins.
const PrincipalDef* Database::FindPrincipal(const std::string& n) const {
    for (const auto& p : principals)
        if (IEquals(p.name, n)) return &p;
    return nullptr;
}

// sa gets the single byte 0x01, and every other login gets 16 bytes. Only the lower-cased name
// feeds the hash, so "Report" and "REPORT" share a sid, and the result is the same on every call,
// which LoginOfSid relies on.
std::string LoginSid(const std::string& login) {
    if (IEquals(login, "sa")) return std::string(1, '\x01');
    // FNV-1a over the lower-case name, twice with different seeds: 16 bytes.
    std::string sid;
    // The two passes differ only in their starting value. Each pass appends its 64-bit hash low
    // byte first, giving 8 bytes.
    for (std::uint64_t seed : {1469598103934665603ULL, 1099511628211ULL * 7}) {
        std::uint64_t h = seed;
        for (unsigned char c : Lower(login)) h = (h ^ c) * 1099511628211ULL;
        for (int i = 0; i < 8; ++i) sid += static_cast<char>((h >> (8 * i)) & 0xFF);
    }
    return sid;
}

// Options are read before AddBuiltInPrincipals because dbo's login is taken from db.options.owner.
void LoadSecurityAndStorage(const json& j, Database& db, const std::function<int()>& nextObjectId) {
    if (j.contains("options")) {
        const json& o = j["options"];
        // db.options is only overwritten when "options" is present; without it, the existing
        // values stay.
        db.options.compatibilityLevel = static_cast<int>(Number(o, "compatibility_level", 0));
        db.options.recoveryModel = Upper(Str(o, "recovery_model", "FULL"));
        db.options.snapshotIsolation = Flag(o, "snapshot_isolation", false);
        db.options.readCommittedSnapshot = Flag(o, "read_committed_snapshot", false);
        db.options.containment = Upper(Str(o, "containment", "NONE"));
        db.options.owner = Str(o, "owner", "sa");
        // When "created" is absent, the database keeps its current created value.
        db.options.created = Str(o, "created", db.options.created);
    }
    if (j.contains("files")) {
        for (const json& f : j["files"]) {
            DatabaseFileDef d;
            d.name = Str(f, "name");
            d.type = Upper(Str(f, "type", "ROWS"));
            if (d.type != "ROWS" && d.type != "LOG")
                throw CatalogueError("a database file's type must be rows or log");
            // Converts megabytes to 8 KB pages at 128 pages per MB, so the 8 MB default gives 1024
            // pages.
            d.sizePages = Number(f, "size_mb", 8) * 128;
            db.files.push_back(d);
        }
    } else {
        // Without "files", the database gets a data file named after it with 1024 pages (8 MB) and
        // a log file with 128 pages (1 MB).
        db.files.push_back({db.name, "ROWS", 1024});
        db.files.push_back({db.name + "_log", "LOG", 128});
    }

    AddBuiltInPrincipals(db);
    // File principals are numbered from 5, after the built-in ids 0 to 4. An explicit principal_id
    // moves the counter past it: unnumbered 5, explicit 20, then the next unnumbered gets 21.
    int nextId = 5;
    if (j.contains("principals")) {
        for (const json& pj : j["principals"]) {
            PrincipalDef p;
            p.name = Str(pj, "name");
            if (p.name.empty()) throw CatalogueError("a principal without a name");
            // The check also covers the built-ins, case-insensitively, so a file principal called
            // "DBO" is rejected.
            if (db.FindPrincipal(p.name))
                throw CatalogueError("principal '" + p.name + "' is listed twice");
            p.type = PrincipalType(Str(pj, "type", "sql_user"));
            p.id = static_cast<int>(Number(pj, "principal_id", nextId));
            nextId = std::max(nextId, p.id) + 1;
            const bool user = p.type != "R" && p.type != "A";
            // Windows and external users default to a login of their own name, and SQL users to
            // none, which leaves them without a sid. Database and application roles never get a
            // login.
            p.login = user ? Str(pj, "login", p.type == "S" ? "" : p.name) : "";
            // Users and application roles default to schema dbo; database roles get none.
            p.defaultSchema = user || p.type == "A" ? Str(pj, "default_schema", "dbo") : "";
            p.owner = p.type == "R" ? Str(pj, "owner", "dbo") : "";
            p.created = Str(pj, "created", p.created);
            if (pj.contains("members"))
                for (const json& m : pj["members"]) p.members.push_back(m.get<std::string>());
            db.principals.push_back(p);
        }
    }
    // Fixed roles may list members too ("db_datareader": ["ReportUser"]).
    if (j.contains("role_members"))
        for (const auto& [role, members] : j["role_members"].items()) {
            PrincipalDef* r = nullptr;
            // Names are unique case-insensitively by now, so at most one principal matches.
            for (auto& p : db.principals)
                if (IEquals(p.name, role)) r = &p;
            // Only database roles (type R) take members here; an application role or user name
            // throws.
            if (!r || r->type != "R") throw CatalogueError("'" + role + "' is not a role");
            for (const json& m : members) r->members.push_back(m.get<std::string>());
        }
    // Runs after both principals and role_members, so every member and owner listed in either
    // place is checked.
    for (const PrincipalDef& p : db.principals) {
        for (const std::string& m : p.members)
            if (!db.FindPrincipal(m))
                throw CatalogueError("role '" + p.name + "' has an unknown member '" + m + "'");
        if (!p.owner.empty() && !db.FindPrincipal(p.owner))
            throw CatalogueError("role '" + p.name + "' has an unknown owner '" + p.owner + "'");
    }

    // Users get CONNECT as CREATE USER gives it.
    for (const PrincipalDef& p : db.principals)
        if ((p.type != "R" && p.type != "A" && p.id >= 5) || p.id == 1)
            db.permissions.push_back({0, "CONNECT", "G", "", "", "", p.name, "dbo"});
    // The implicit CONNECT grants for dbo and users from id 5 are already in db.permissions, so
    // these file grants follow them in sys.database_permissions.
    if (j.contains("permissions")) {
        for (const json& g : j["permissions"]) {
            PermissionDef d;
            // If an entry has both keys, "grant" wins and "deny" is ignored.
            if (g.contains("grant")) {
                d.permission = Upper(Str(g, "grant"));
                // "W" marks a grant with grant option; the view shows it as
                // GRANT_WITH_GRANT_OPTION.
                d.state = Flag(g, "with_grant_option", false) ? "W" : "G";
            } else if (g.contains("deny")) {
                d.permission = Upper(Str(g, "deny"));
                d.state = "D";
            } else {
                throw CatalogueError("a permission needs 'grant' or 'deny'");
            }
            d.grantee = Str(g, "to");
            d.grantor = Str(g, "by", "dbo");
            // Both names must resolve. A missing "to" yields an empty name, which no principal
            // has, so it throws.
            for (const std::string& who : {d.grantee, d.grantor})
                if (!db.FindPrincipal(who))
                    throw CatalogueError("permission " + d.permission +
                                         " names unknown principal '" + who + "'");
            // With neither "on" nor "on_schema", cls keeps PermissionDef's default.
            if (g.contains("on")) {
                const DbObject* o = FindObject(db, Str(g, "on"));
                if (!o) throw CatalogueError("permission on unknown object '" + Str(g, "on") + "'");
                // Class 1 is object or column. Schema and name are copied from the found object,
                // so the stored spelling is used rather than the file's.
                d.cls = 1;
                d.schema = o->schema;
                d.object = o->name;
                d.column = Str(g, "column");
                if (!d.column.empty() && o->ColumnIndex(d.column) < 0)
                    throw CatalogueError("permission on unknown column '" + d.column + "'");
            } else if (g.contains("on_schema")) {
                d.cls = 3;
                // The schema is stored as written; the view resolves it to an id and uses 1 when
                // no schema matches.
                d.schema = Str(g, "on_schema");
            }
            db.permissions.push_back(d);
        }
    }

    if (j.contains("security_policies")) {
        for (const json& pj : j["security_policies"]) {
            SecurityPolicyDef p;
            p.name = Str(pj, "name");
            p.schema = Str(pj, "schema", "dbo");
            p.enabled = Flag(pj, "enabled", true);
            p.schemaBound = Flag(pj, "schema_bound", true);
            // Draws one object id per policy from the caller's counter, in file order.
            p.objectId = nextObjectId();
            if (pj.contains("predicates"))
                for (const json& q : pj["predicates"]) {
                    SecurityPredicateDef d;
                    d.type = Upper(Str(q, "type", "filter"));
                    if (d.type != "FILTER" && d.type != "BLOCK")
                        throw CatalogueError("a predicate's type must be filter or block");
                    // Only block predicates keep an operation. The view matches it against four
                    // names, and unrecognised text shows as NULL.
                    d.operation = d.type == "BLOCK" ? Upper(Str(q, "operation")) : "";
                    d.definition = Str(q, "definition");
                    d.table = Str(q, "table");
                    // The table may be "schema.name" or a bare name, which is read as dbo.
                    if (!FindObject(db, d.table))
                        throw CatalogueError("security predicate on unknown table '" + d.table +
                                             "'");
                    p.predicates.push_back(d);
                }
            db.securityPolicies.push_back(p);
        }
    }

    if (j.contains("sensitivity_classifications")) {
        for (const json& c : j["sensitivity_classifications"]) {
            ClassificationDef d;
            // The name is split, then rejoined for FindObject, so a bare "Customers" is looked up
            // as dbo.Customers.
            std::tie(d.schema, d.table) = SplitName(Str(c, "table"));
            d.column = Str(c, "column");
            const DbObject* o = FindObject(db, d.schema + "." + d.table);
            if (!o || o->ColumnIndex(d.column) < 0)
                throw CatalogueError("classification of unknown column '" + Str(c, "table") + "." +
                                     d.column + "'");
            d.label = Str(c, "label");
            d.labelId = Str(c, "label_id");
            d.informationType = Str(c, "information_type");
            d.informationTypeId = Str(c, "information_type_id");
            d.rank = Rank(Str(c, "rank"));
            db.classifications.push_back(d);
        }
    }
}

}  // namespace vellumark::standin
