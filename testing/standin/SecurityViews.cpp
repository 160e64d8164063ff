/*
 * Builds the rows of the security and storage catalogue views from a loaded Database. SecurityView
 * picks a builder by view name and server version. Each builder declares its columns on a viewrows
 * Builder made from q, then adds one row per principal, membership, permission, policy, predicate,
 * classification, file or table/index, and returns the Relation. Names kept in the catalogue are
 * turned into ids here, and unresolved principals and schemas fall back to 1. LoginOfSid works the
 * other way, recomputing LoginSid for each known login until one matches.
 */
#include "SecurityViews.h"

#include <algorithm>

#include "Bytes.h"
#include "SecurityCatalogue.h"
#include "ViewRows.h"

namespace vellumark::standin {

namespace {

using namespace viewrows;

// A varchar column with OutColumn's default nullability, used for the fixed-width code columns
// such as type and state.
OutColumn Char(std::string name, int size) {
    return OutColumn{std::move(name), WireType::VarChar, size};
}

// An unknown name gives 1, dbo's id, instead of NULL.
int PrincipalId(const Database& db, const std::string& name) {
    const PrincipalDef* p = db.FindPrincipal(name);
    return p ? p->id : 1;
}

// An unknown schema gives 1.
int SchemaIdOf(const Database& db, const std::string& schema) {
    const SchemaDef* s = db.FindSchema(schema);
    return s ? s->id : 1;
}

// Database::Find signals absence with a negative index.
const DbObject* ObjectOf(const Database& db, const std::string& schema, const std::string& name) {
    int i = db.Find(schema, name);
    return i < 0 ? nullptr : &db.objects[static_cast<std::size_t>(i)];
}

// Same first-dot rule as the loader's SplitName; a bare name is taken as dbo.
const DbObject* ObjectOf(const Database& db, const std::string& qualified) {
    const std::size_t dot = qualified.find('.');
    if (dot == std::string::npos) return ObjectOf(db, "dbo", qualified);
    return ObjectOf(db, qualified.substr(0, dot), qualified.substr(dot + 1));
}

// Inverse of the loader's type letters. Anything but the six listed letters, that is X, reads as
// EXTERNAL_GROUPS.
std::string TypeDesc(const std::string& type) {
    if (type == "S") return "SQL_USER";
    if (type == "U") return "WINDOWS_USER";
    if (type == "G") return "WINDOWS_GROUP";
    if (type == "R") return "DATABASE_ROLE";
    if (type == "A") return "APPLICATION_ROLE";
    if (type == "E") return "EXTERNAL_USER";
    return "EXTERNAL_GROUPS";
}

// The permission's four-letter type, as sys.database_permissions gives it.
std::string PermissionType(const std::string& permission) {
    // Listed permissions get fixed codes. Any other name falls back to its first four characters,
    // so "IMPERSONATE" gives "IMPE".
    static const std::pair<const char*, const char*> codes[] = {{"SELECT", "SL"},
                                                                {"INSERT", "IN"},
                                                                {"UPDATE", "UP"},
                                                                {"DELETE", "DL"},
                                                                {"EXECUTE", "EX"},
                                                                {"REFERENCES", "RF"},
                                                                {"ALTER", "AL"},
                                                                {"CONTROL", "CL"},
                                                                {"CONNECT", "CO"},
                                                                {"VIEW DEFINITION", "VW"},
                                                                {"TAKE OWNERSHIP", "TO"},
                                                                {"CREATE TABLE", "CRTB"},
                                                                {"CREATE VIEW", "CRVW"},
                                                                {"CREATE PROCEDURE", "CRPR"},
                                                                {"CREATE FUNCTION", "CRFN"},
                                                                {"SHOWPLAN", "SPLN"},
                                                                {"UNMASK", "UMSK"},
                                                                {"VIEW DATABASE STATE", "VWDS"},
                                                                {"BACKUP DATABASE", "BADB"}};
    for (const auto& [name, code] : codes)
        if (permission == name) return code;
    return permission.substr(0, 4);
}

// authentication_type and its description are appended only for version 2012 and later.
Relation DatabasePrincipals(int version, const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(Sysname("name", false));
    b.Column(IntCol("principal_id"));
    b.Column(Char("type", 1));
    b.Column(NVar("type_desc", 60));
    b.Column(Sysname("default_schema_name"));
    b.Column(DateCol("create_date"));
    b.Column(DateCol("modify_date"));
    b.Column(IntCol("owning_principal_id"));
    // varbinary(85); the engine keeps the bytes for SUSER_SNAME but sends no binary values.
    b.Column(OutColumn{"sid", WireType::Image, 85});
    b.Column(BitCol("is_fixed_role"));
    if (version >= 2012) {
        b.Column(IntCol("authentication_type"));
        b.Column(NVar("authentication_type_desc", 60));
    }
    for (const PrincipalDef& p : db.principals) {
        const bool role = p.type == "R" || p.type == "A";
        // A sid is only sent for principals with a login, so dbo gets its owner's sid and roles
        // get NULL. create_date and modify_date are both the created value.
        Row r = {S(p.name),
                 I(p.id),
                 S(p.type),
                 S(TypeDesc(p.type)),
                 p.defaultSchema.empty() ? kNull : S(p.defaultSchema),
                 Date(p.created),
                 Date(p.created),
                 p.type == "R" && !p.owner.empty() ? I(PrincipalId(db, p.owner)) : kNull,
                 p.login.empty() ? kNull : S(LoginSid(p.login)),
                 B(p.fixedRole)};
        // Roles and the ids 2, 3 and 4 get 0, Windows users and groups get 3, SQL users without a
        // login get 0, and the rest get 1. dbo therefore gets 1 whenever the owner is non-empty.
        if (version >= 2012) {
            // NONE for roles and users without a login, INSTANCE for login users, WINDOWS for
            // Windows principals.
            int auth = role || p.id == 3 || p.id == 4 || p.id == 2 ? 0
                       : p.type == "U" || p.type == "G"            ? 3
                       : p.login.empty()                           ? 0
                                                                   : 1;
            const char* desc = auth == 0 ? "NONE" : auth == 3 ? "WINDOWS" : "INSTANCE";
            r.push_back(I(auth));
            r.push_back(S(desc));
        }
        b.Add(std::move(r));
    }
    return b.Take();
}

Relation RoleMembers(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(IntCol("role_principal_id"));
    b.Column(IntCol("member_principal_id"));
    // dbo is a member of db_owner in every database.
    b.Add({I(16384), I(1)});
    // Rows follow principal order and each role's member list; a member listed twice gives two
    // rows.
    for (const PrincipalDef& p : db.principals)
        for (const std::string& m : p.members) b.Add({I(p.id), I(PrincipalId(db, m))});
    return b.Take();
}

Relation DatabasePermissions(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(TinyCol("class"));
    b.Column(NVar("class_desc", 60));
    b.Column(IntCol("major_id"));
    b.Column(IntCol("minor_id"));
    b.Column(IntCol("grantee_principal_id"));
    b.Column(IntCol("grantor_principal_id"));
    b.Column(Char("type", 4));
    b.Column(Sysname("permission_name"));
    b.Column(Char("state", 1));
    b.Column(NVar("state_desc", 60));
    for (const PermissionDef& p : db.permissions) {
        std::int64_t major = 0, minor = 0;
        if (p.cls == 1) {
            const DbObject* o = ObjectOf(db, p.schema, p.object);
            // An object grant whose object cannot be found produces no row.
            if (!o) continue;
            major = o->objectId;
            // minor_id is the 1-based column position, so the third column gives 3; a whole-object
            // grant keeps 0.
            if (!p.column.empty()) minor = o->ColumnIndex(p.column) + 1;
        } else if (p.cls == 3) {
            major = SchemaIdOf(db, p.schema);
        }
        // Any class other than 0 or 1 reads as SCHEMA.
        const char* classDesc = p.cls == 0   ? "DATABASE"
                                : p.cls == 1 ? "OBJECT_OR_COLUMN"
                                             : "SCHEMA";
        const char* stateDesc = p.state == "D"   ? "DENY"
                                : p.state == "W" ? "GRANT_WITH_GRANT_OPTION"
                                                 : "GRANT";
        b.Add({I(p.cls), S(classDesc), I(major), I(minor), I(PrincipalId(db, p.grantee)),
               I(PrincipalId(db, p.grantor)), S(PermissionType(p.permission)), S(p.permission),
               S(p.state), S(stateDesc)});
    }
    return b.Take();
}

Relation SecurityPolicies(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(Sysname("name", false));
    b.Column(IntCol("object_id"));
    b.Column(IntCol("principal_id"));
    b.Column(IntCol("schema_id"));
    b.Column(IntCol("parent_object_id"));
    b.Column(Char("type", 2));
    b.Column(NVar("type_desc", 60));
    b.Column(DateCol("create_date"));
    b.Column(DateCol("modify_date"));
    b.Column(BitCol("is_ms_shipped"));
    b.Column(BitCol("is_enabled"));
    b.Column(BitCol("is_not_for_replication"));
    b.Column(BitCol("uses_database_collation"));
    b.Column(BitCol("is_schema_bound"));
    for (const SecurityPolicyDef& p : db.securityPolicies)
        b.Add({S(p.name), I(p.objectId), kNull, I(SchemaIdOf(db, p.schema)), I(0), S("SP"),
               S("SECURITY_POLICY"), Date(""), Date(""), B(false), B(p.enabled), B(false), B(true),
               B(p.schemaBound)});
    return b.Take();
}

Relation SecurityPredicates(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(IntCol("object_id"));
    b.Column(IntCol("security_predicate_id"));
    b.Column(IntCol("target_object_id"));
    b.Column(OutColumn{"predicate_definition", WireType::NVarCharMax, 0});
    b.Column(IntCol("predicate_type"));
    b.Column(NVar("predicate_type_desc", 60));
    b.Column(IntCol("operation"));
    b.Column(NVar("operation_desc", 60));
    for (const SecurityPolicyDef& p : db.securityPolicies) {
        int id = 0;
        // security_predicate_id restarts at 1 for each policy, and an unresolved table gives
        // target_object_id 0.
        for (const SecurityPredicateDef& d : p.predicates) {
            const DbObject* t = ObjectOf(db, d.table);
            static const char* operations[] = {"AFTER INSERT", "AFTER UPDATE", "BEFORE UPDATE",
                                               "BEFORE DELETE"};
            Value op = kNull, opDesc = kNull;
            // Maps an operation to its 1-based place in the list, so BEFORE UPDATE gives 3. Filter
            // predicates have an empty operation and keep NULL in both columns.
            for (int i = 0; i < 4; ++i)
                if (d.operation == operations[i]) {
                    op = I(i + 1);
                    opDesc = S(operations[i]);
                }
            b.Add({I(p.objectId), I(++id), I(t ? t->objectId : 0), S(d.definition),
                   I(d.type == "BLOCK" ? 1 : 0), S(d.type), op, opDesc});
        }
    }
    return b.Take();
}

Relation SensitivityClassifications(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(IntCol("class"));
    b.Column(Var("class_desc", 16));
    b.Column(IntCol("major_id"));
    b.Column(IntCol("minor_id"));
    b.Column(Sysname("label"));
    b.Column(Sysname("label_id"));
    b.Column(Sysname("information_type"));
    b.Column(Sysname("information_type_id"));
    b.Column(IntCol("rank"));
    b.Column(Sysname("rank_desc"));
    for (const ClassificationDef& c : db.classifications) {
        const DbObject* o = ObjectOf(db, c.schema, c.table);
        // A classification whose table cannot be found produces no row. minor_id is the 1-based
        // column position.
        if (!o) continue;
        auto text = [](const std::string& s) { return s.empty() ? kNull : S(s); };
        // Ranks 0 to 30 get their names and anything else reads CRITICAL. The loader only produces
        // those values, 40 or -1, and -1 is sent as NULL below.
        const char* rankDesc = c.rank == 0    ? "NONE"
                               : c.rank == 10 ? "LOW"
                               : c.rank == 20 ? "MEDIUM"
                               : c.rank == 30 ? "HIGH"
                                              : "CRITICAL";
        b.Add({I(1), S("OBJECT_OR_COLUMN"), I(o->objectId), I(o->ColumnIndex(c.column) + 1),
               text(c.label), text(c.labelId), text(c.informationType), text(c.informationTypeId),
               c.rank < 0 ? kNull : I(c.rank), c.rank < 0 ? kNull : S(rankDesc)});
    }
    return b.Take();
}

Relation DatabaseFiles(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(IntCol("file_id"));
    b.Column(TinyCol("type"));
    b.Column(NVar("type_desc", 60));
    b.Column(Sysname("name", false));
    b.Column(NVar("physical_name", 260));
    b.Column(NVar("state_desc", 60));
    b.Column(IntCol("size"));
    b.Column(IntCol("max_size"));
    b.Column(IntCol("growth"));
    // file_id counts from 1 in file order. The first file gets .mdf, later data files .ndf and
    // logs .ldf. max_size is -1 and growth is 10 for logs, 8192 otherwise.
    int id = 0;
    for (const DatabaseFileDef& f : db.files) {
        const bool log = f.type == "LOG";
        b.Add({I(++id), I(log ? 1 : 0), S(f.type), S(f.name),
               S("D:\\MSSQL\\DATA\\" + f.name + (log ? ".ldf" : (id == 1 ? ".mdf" : ".ndf"))),
               S("ONLINE"), I(f.sizePages), I(-1), I(log ? 10 : 8192)});
    }
    return b.Take();
}

// Pages for `rows` rows of about 200 bytes, and their extents.
std::int64_t UsedPages(std::int64_t rows, int rowsPerPage) {
    // Estimated pages are the row count divided by rows per page plus 2, so 1000 rows at 40 per
    // page give 27.
    return rows / rowsPerPage + 2;
}
std::int64_t Reserved(std::int64_t used) {
    // Rounds up to a multiple of 8 pages, so 27 becomes 32.
    return (used + 7) / 8 * 8;
}

// Skips memory-optimized tables and anything that is not a table. Each table gets a base row
// (index_id 1 with a clustered index, 0 for a heap), then one row per other index, leaving out xml
// and spatial ones.
Relation PartitionStats(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(BigCol("partition_id"));
    b.Column(IntCol("object_id"));
    b.Column(IntCol("index_id"));
    b.Column(IntCol("partition_number"));
    for (const char* c :
         {"in_row_data_page_count", "in_row_used_page_count", "in_row_reserved_page_count",
          "lob_used_page_count", "lob_reserved_page_count", "row_overflow_used_page_count",
          "row_overflow_reserved_page_count", "used_page_count", "reserved_page_count",
          "row_count"})
        b.Column(BigCol(c));
    // partition_id starts at a fixed value and grows by 65536 per row, so ids are unique within
    // one result.
    std::int64_t id = 72057594043301888LL;
    auto add = [&](const DbObject& o, int indexId, std::int64_t rows, std::int64_t used,
                   std::int64_t reserved) {
        // in_row_data_page_count is used minus one, not below 0. The lob and row-overflow counts
        // are 0, so the totals repeat used and reserved.
        b.Add({I(id), I(o.objectId), I(indexId), I(1), I(std::max<std::int64_t>(used - 1, 0)),
               I(used), I(reserved), I(0), I(0), I(0), I(0), I(used), I(reserved), I(rows)});
        id += 65536;
    };
    for (const DbObject& o : db.objects) {
        if (o.kind != ObjectKind::Table || o.memoryOptimized) continue;
        const IndexDef* clustered = nullptr;
        for (const IndexDef& ix : o.indexes)
            if (ix.clustered && ix.type != "columnstore") clustered = &ix;
        // A non-negative reservedPages means the catalogue gives sizes: the base row uses them
        // (used falls back to reserved) and other indexes get 0 pages. Otherwise pages are
        // estimated, so 4000 rows give a base of 102 used and 104 reserved, and each index 22 used
        // and 24 reserved.
        const bool given = o.reservedPages >= 0;
        const std::int64_t used =
            given ? (o.usedPages >= 0 ? o.usedPages : o.reservedPages) : UsedPages(o.rowCount, 40);
        add(o, clustered ? 1 : 0, o.rowCount, used, given ? o.reservedPages : Reserved(used));
        for (const IndexDef& ix : o.indexes) {
            if (&ix == clustered || ix.type == "xml" || ix.type == "spatial") continue;
            const std::int64_t u = given ? 0 : UsedPages(o.rowCount, 200);
            add(o, ix.indexId, o.rowCount, u, given ? 0 : Reserved(u));
        }
    }
    return b.Take();
}

}  // namespace

std::optional<Relation> SecurityView(int version, const Database& db, const std::string& name,
                                     const std::string& q) {
    // Views not listed, and the policy views below 2016 or classifications below 2019, return
    // nullopt.
    if (name == "database_principals") return DatabasePrincipals(version, db, q);
    if (name == "database_role_members") return RoleMembers(db, q);
    if (name == "database_permissions") return DatabasePermissions(db, q);
    if (name == "database_files") return DatabaseFiles(db, q);
    if (name == "dm_db_partition_stats") return PartitionStats(db, q);
    if (name == "security_policies" && version >= 2016) return SecurityPolicies(db, q);
    if (name == "security_predicates" && version >= 2016) return SecurityPredicates(db, q);
    if (name == "sensitivity_classifications" && version >= 2019)
        return SensitivityClassifications(db, q);
    return std::nullopt;
}

// Checks each database's owner and then its principals' logins, database by database, then the
// server logins, and returns the first match. Every candidate's sid is recomputed on each call,
// and only the name "sa" in any case yields the single byte 0x01.
std::optional<std::string> LoginOfSid(const Server& server, const std::string& sid) {
    for (const Database& db : server.databases) {
        if (sid == LoginSid(db.options.owner)) return db.options.owner;
        for (const PrincipalDef& p : db.principals)
            if (!p.login.empty() && LoginSid(p.login) == sid) return p.login;
    }
    for (const Login& l : server.logins)
        if (LoginSid(l.name) == sid) return l.name;
    return std::nullopt;
}

}  // namespace vellumark::standin
