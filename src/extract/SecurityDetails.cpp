// Who may do what and how big things are. Principals are kept by name (the ids are the
// server's own and mean nothing in another parse); what a permission is on is named as the
// extended properties name it (class, object type, schema, object, column). Sizes come in 8 KB
// pages and are kept in KB.
#include "extract/SecurityDetails.h"

#include <algorithm>
#include <set>

#include "core/Text.h"
#include "extract/DetailInsert.h"

namespace vellumark {

namespace {

using Id = long long;

// Writes every x_ detail row in one pass through Run. It keeps references to the session, the
// answers and the names, so it must not outlive any of them.
class SecurityWriter {
  public:
    SecurityWriter(ExtractionSession& s, const std::map<std::string, ServerRows>& rows,
                   const CatalogueNames& names)
        : s_(s), rows_(rows), names_(names) {}

    // The order matters: ReadPrincipals fills principals_ and members_ before WritePrincipals and
    // WritePermissions turn ids into names. Both of those return early when no principals were
    // read.
    void Run() {
        WriteProperties();
        WriteTableSizes();
        ReadPrincipals();
        WritePrincipals();
        WritePermissions();
        WritePolicies();
        WriteClassifications();
    }

  private:
    // An answer that was not read gives null, and each writer then skips its whole part.
    const ServerRows* Rows(const std::string& key) const {
        auto it = rows_.find(key);
        return it == rows_.end() ? nullptr : &it->second;
    }
    // Every row starts with this parse's and this database's ids.
    Insert& Start(Insert& row) const {
        return row.Number("fk_ParseID", s_.ParseID).Number("fk_DatabaseID", s_.DatabaseID);
    }
    void Write(Insert& row) { s_.Store().ExecuteSQL(row.Statement()); }

    // Any nonzero flag reads "ON".
    static std::string OnOff(long long flag) { return flag ? "ON" : "OFF"; }

    // An empty value writes no row, so an answer column that came back empty leaves no property at
    // all instead of an empty one.
    void Property(const char* propertyClass, const char* name, const std::string& value) {
        if (value.empty()) return;
        Insert row("x_DatabaseProperties");
        Start(row)
            .Text("PropertyClass", propertyClass)
            .Text("PropertyName", name)
            .Text("PropertyValue", value);
        Write(row);
    }

    // ---- server and database properties, file sizes

    void WriteProperties() {
        // Only the first row of the server and database answers is used, and an empty answer
        // writes nothing.
        if (const ServerRows* r = Rows("server"); r && r->Count()) {
            Property("SERVER", "ServerName", r->Text(0, "ServerName"));
            Property("SERVER", "ProductVersion", r->Text(0, "ProductVersion"));
            Property("SERVER", "ProductLevel", r->Text(0, "ProductLevel"));
            Property("SERVER", "Edition", r->Text(0, "Edition"));
            Property("SERVER", "Collation", r->Text(0, "ServerCollation"));
        }
        if (const ServerRows* r = Rows("database"); r && r->Count()) {
            Property("DATABASE", "CompatibilityLevel", r->Text(0, "compatibility_level"));
            Property("DATABASE", "Collation", r->Text(0, "collation_name"));
            Property("DATABASE", "RecoveryModel", r->Text(0, "recovery_model_desc"));
            Property("DATABASE", "State", r->Text(0, "state_desc"));
            Property("DATABASE", "SnapshotIsolation", r->Text(0, "snapshot_isolation_state_desc"));
            Property("DATABASE", "ReadCommittedSnapshot",
                     OnOff(r->Int(0, "is_read_committed_snapshot_on")));
            // These two are written only when the answer has those columns.
            if (r->HasColumn("containment_desc"))
                Property("DATABASE", "Containment", r->Text(0, "containment_desc"));
            if (r->HasColumn("owner_name")) Property("DATABASE", "Owner", r->Text(0, "owner_name"));
            Property("DATABASE", "Created", r->Text(0, "create_date"));
        }
        // size counts 8 KB pages, so two data files of 128 pages each give DataFilesKB 2048 and
        // DataFiles 2. Any type_desc other than LOG counts as data.
        if (const ServerRows* r = Rows("files")) {
            long long data = 0, log = 0;
            int dataFiles = 0, logFiles = 0;
            for (std::size_t i = 0; i < r->Count(); ++i) {
                const bool isLog = r->Text(i, "type_desc") == "LOG";
                (isLog ? log : data) += r->Int(i, "size") * 8;
                ++(isLog ? logFiles : dataFiles);
            }
            Property("SIZE", "DataFilesKB", std::to_string(data));
            Property("SIZE", "LogFilesKB", std::to_string(log));
            Property("SIZE", "DataFiles", std::to_string(dataFiles));
            Property("SIZE", "LogFiles", std::to_string(logFiles));
        }
    }

    // ---- tables: rows (of the heap or clustered index) and the pages of all their indexes

    void WriteTableSizes() {
        const ServerRows* r = Rows("partitionstats");
        if (!r) return;
        struct Size {
            long long rows = 0, reserved = 0, used = 0;
        };
        std::map<Id, Size> sizes;
        for (std::size_t i = 0; i < r->Count(); ++i) {
            const Id object = r->Int(i, "object_id");
            auto o = names_.objects.find(object);
            // Rows for objects that are missing from names_.objects, or that are not of type U,
            // add nothing.
            if (o == names_.objects.end() || o->second.type != "U") continue;
            Size& size = sizes[object];
            // Only index_id below 2 adds rows, so a table with a clustered index and two more
            // indexes counts its rows once. Two partitions of 500 rows give 1000, while pages are
            // added for every index.
            if (r->Int(i, "index_id") < 2) size.rows += r->Int(i, "row_count");
            size.reserved += r->Int(i, "reserved_page_count");
            size.used += r->Int(i, "used_page_count");
        }
        for (const auto& [object, size] : sizes) {
            // at cannot throw here, because every key in sizes came from an object that was found
            // above.
            const CatalogueNames::Object& o = names_.objects.at(object);
            Insert row("x_TableSizes");
            Start(row)
                .Number("fk_TableID", names_.tableId ? names_.tableId(o.schema, o.name) : 0)
                .Text("SchemaName", o.schema)
                .Text("TableName", o.name)
                .Number("TableRows", size.rows)
                .Number("ReservedKB", size.reserved * 8)
                .Number("UsedKB", size.used * 8);
            Write(row);
        }
    }

    // ---- principals and role membership

    struct Principal {
        std::string name, type, login, defaultSchema, authentication, created;
        Id owner = 0;
        bool fixedRole = false;
    };

    // An id that is not among the read principals gives an empty name, which callers take to mean
    // that no such principal exists.
    std::string PrincipalName(Id id) const {
        auto it = principals_.find(id);
        return it == principals_.end() ? std::string() : it->second.name;
    }

    void ReadPrincipals() {
        const ServerRows* r = Rows("principals");
        if (!r) return;
        for (std::size_t i = 0; i < r->Count(); ++i) {
            Principal p;
            p.name = r->Text(i, "name");
            p.type = r->Text(i, "type_desc");
            p.login = r->Text(i, "login_name");
            p.defaultSchema = r->Text(i, "default_schema_name");
            if (r->HasColumn("authentication_type_desc"))
                p.authentication = r->Text(i, "authentication_type_desc");
            p.created = r->Text(i, "create_date");
            // -1 marks a null owner, so WritePrincipals writes no OwnerName; every read id, 0
            // included, is looked up.
            p.owner = r->IsNull(i, "owning_principal_id") ? -1 : r->Int(i, "owning_principal_id");
            p.fixedRole = r->Int(i, "is_fixed_role") != 0;
            // A repeated principal_id replaces the earlier entry.
            principals_[r->Int(i, "principal_id")] = p;
        }
        if (const ServerRows* m = Rows("rolemembers"))
            for (std::size_t i = 0; i < m->Count(); ++i)
                members_.emplace_back(m->Int(i, "role_principal_id"),
                                      m->Int(i, "member_principal_id"));
    }

    // The schemas INFORMATION_SCHEMA and sys own are no one's to document; a fixed role is
    // shown when it has members or permissions.
    bool Shown(Id id, const Principal& p) const {
        if (id == 3 || id == 4) return false;
        if (!p.fixedRole) return true;
        // used_ is filled at the start of WritePrincipals, so Shown called any earlier would hide
        // every fixed role.
        return used_.count(id) > 0;
    }

    void WritePrincipals() {
        if (principals_.empty()) return;
        // Every role that has a member, and every grantee that has a permission, counts as used,
        // even when it is not a fixed role.
        for (const auto& [role, member] : members_) used_.insert(role);
        if (const ServerRows* r = Rows("permissions"))
            for (std::size_t i = 0; i < r->Count(); ++i)
                used_.insert(r->Int(i, "grantee_principal_id"));
        // Ordered by name, as the site lists them.
        std::vector<std::pair<Id, const Principal*>> ordered;
        for (const auto& [id, p] : principals_)
            if (Shown(id, p)) ordered.emplace_back(id, &p);
        // Lowercasing ASCII makes the order ignore case; because std::sort is not stable, names
        // that differ only in case may come out in either order.
        std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
            return ToLowerAscii(a.second->name) < ToLowerAscii(b.second->name);
        });
        for (const auto& [id, p] : ordered) {
            Insert row("x_Principals");
            Start(row)
                .Text("PrincipalName", p->name)
                .Text("PrincipalType", p->type)
                .OptionalText("LoginName", p->login)
                .OptionalText("DefaultSchema", p->defaultSchema)
                .OptionalText("AuthenticationType", p->authentication)
                .OptionalText("OwnerName", p->owner >= 0 ? PrincipalName(p->owner) : "")
                .Number("IsFixedRole", p->fixedRole ? 1 : 0)
                .OptionalText("CreateDate", p->created);
            Write(row);
        }
        std::vector<std::pair<std::string, std::string>> pairs;
        // A membership is kept only when both ids name a read principal, hidden ones included,
        // since principals_ holds every read row.
        for (const auto& [role, member] : members_) {
            std::string r = PrincipalName(role), m = PrincipalName(member);
            if (!r.empty() && !m.empty()) pairs.emplace_back(r, m);
        }
        // Pairs are sorted by role and then by member, ignoring case, so "Readers"/"amy" comes
        // before "readers"/"Bob".
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
            return std::make_pair(ToLowerAscii(a.first), ToLowerAscii(a.second)) <
                   std::make_pair(ToLowerAscii(b.first), ToLowerAscii(b.second));
        });
        for (const auto& [role, member] : pairs) {
            Insert row("x_RoleMembers");
            Start(row).Text("RoleName", role).Text("MemberName", member);
            Write(row);
        }
    }

    // ---- permissions

    static const char* ObjectTypeWord(const std::string& type) {
        // Any type code that is not listed becomes "OBJECT".
        if (type == "U") return "TABLE";
        if (type == "V") return "VIEW";
        if (type == "P") return "PROCEDURE";
        if (type == "FN" || type == "IF" || type == "TF") return "FUNCTION";
        if (type == "SO") return "SEQUENCE";
        if (type == "SN") return "SYNONYM";
        return "OBJECT";
    }

    void WritePermissions() {
        const ServerRows* r = Rows("permissions");
        // Without principals no grantee could be named, so no permission is written.
        if (!r || principals_.empty()) return;
        for (std::size_t i = 0; i < r->Count(); ++i) {
            const long long cls = r->Int(i, "class");
            const Id major = r->Int(i, "major_id");
            const long long minor = r->Int(i, "minor_id");
            std::string securable, objectType, schema, object, column;
            switch (cls) {
                case 0:
                    securable = "DATABASE";
                    break;
                case 1: {
                    auto o = names_.objects.find(major);
                    // continue inside the switch moves on to the next permission row and writes
                    // nothing for this one.
                    if (o == names_.objects.end()) continue;  // an object SQL Server ships
                    securable = minor ? "COLUMN" : "OBJECT";
                    objectType = ObjectTypeWord(o->second.type);
                    schema = o->second.schema;
                    object = o->second.name;
                    if (minor) {
                        auto c = names_.columns.find({major, minor});
                        // An unknown column id falls back to its number, so a minor_id of 3 gives
                        // ColumnName "3".
                        column = c == names_.columns.end() ? std::to_string(minor) : c->second;
                    }
                    break;
                }
                case 3: {
                    securable = "SCHEMA";
                    auto sc = names_.schemas.find(major);
                    // An unknown schema id is likewise written as its number.
                    schema = sc == names_.schemas.end() ? std::to_string(major) : sc->second;
                    break;
                }
                case 4:
                    securable = "DATABASE PRINCIPAL";
                    object = PrincipalName(major);
                    break;
                case 6: {
                    securable = "TYPE";
                    auto t = names_.types.find(major);
                    // A type that is missing from names_.types drops the row, unlike an unknown
                    // schema.
                    if (t == names_.types.end()) continue;
                    schema = t->second.first;
                    object = t->second.second;
                    break;
                }
                default:
                    // Any other class keeps the server's class_desc and uses the major id's number
                    // as the object name.
                    securable = r->Text(i, "class_desc");
                    object = std::to_string(major);
            }
            const std::string grantee = PrincipalName(r->Int(i, "grantee_principal_id"));
            // An unknown grantee drops the row; an unknown grantor only leaves Grantor empty.
            if (grantee.empty()) continue;
            Insert row("x_Permissions");
            Start(row)
                .Text("SecurableClass", securable)
                .OptionalText("ObjectType", objectType)
                .OptionalText("SchemaName", schema)
                .OptionalText("ObjectName", object)
                .OptionalText("ColumnName", column)
                .Text("PermissionName", r->Text(i, "permission_name"))
                .Text("PermissionState", r->Text(i, "state_desc"))
                .Text("Grantee", grantee)
                .OptionalText("Grantor", PrincipalName(r->Int(i, "grantor_principal_id")));
            Write(row);
        }
    }

    // ---- row-level security: one row per predicate (a policy without any: one row)

    void WritePolicies() {
        const ServerRows* r = Rows("policies");
        if (!r) return;
        const ServerRows* p = Rows("predicates");
        for (std::size_t i = 0; i < r->Count(); ++i) {
            const Id policy = r->Int(i, "object_id");
            // start builds a fresh row from the policy's fields on every call and returns it by
            // value, so each predicate row begins from the same policy columns.
            auto start = [&] {
                Insert row("x_SecurityPolicies");
                Start(row)
                    .Text("SchemaName", r->Text(i, "schema_name"))
                    .Text("PolicyName", r->Text(i, "name"))
                    .Number("IsEnabled", r->Int(i, "is_enabled") ? 1 : 0)
                    .Number("IsSchemaBound", r->Int(i, "is_schema_bound") ? 1 : 0);
                return row;
            };
            bool any = false;
            // The whole predicates answer is scanned for each policy, matching on object_id. When
            // that answer was not read, every policy gets its one bare row.
            for (std::size_t k = 0; p && k < p->Count(); ++k) {
                if (p->Int(k, "object_id") != policy) continue;
                any = true;
                auto target = names_.objects.find(p->Int(k, "target_object_id"));
                Insert row = start();
                row.Text("PredicateType", p->Text(k, "predicate_type_desc"))
                    .OptionalText("Operation", p->Text(k, "operation_desc"))
                    .OptionalText("TargetSchema",
                                  target == names_.objects.end() ? "" : target->second.schema)
                    .OptionalText("TargetName",
                                  target == names_.objects.end() ? "" : target->second.name)
                    .OptionalText("Definition", p->Text(k, "predicate_definition"));
                Write(row);
            }
            if (!any) {
                Insert row = start();
                Write(row);
            }
        }
    }

    // ---- sensitivity classifications of columns

    void WriteClassifications() {
        const ServerRows* r = Rows("classifications");
        if (!r) return;
        for (std::size_t i = 0; i < r->Count(); ++i) {
            const Id major = r->Int(i, "major_id");
            auto o = names_.objects.find(major);
            // A classification on an unknown object is dropped, while an unknown column id only
            // leaves ColumnName as empty text.
            if (o == names_.objects.end()) continue;
            auto c = names_.columns.find({major, r->Int(i, "minor_id")});
            Insert row("x_SensitivityClassifications");
            Start(row)
                .Text("SchemaName", o->second.schema)
                .Text("TableName", o->second.name)
                .Text("ColumnName", c == names_.columns.end() ? std::string() : c->second)
                .OptionalText("Label", r->Text(i, "label"))
                .OptionalText("LabelID", r->Text(i, "label_id"))
                .OptionalText("InformationType", r->Text(i, "information_type"))
                .OptionalText("InformationTypeID", r->Text(i, "information_type_id"))
                .OptionalText("SensitivityRank", r->Text(i, "rank_desc"));
            Write(row);
        }
    }

    // The answers and names are borrowed; principals_, members_ and used_ belong to this writer
    // and are filled by ReadPrincipals and WritePrincipals.
    ExtractionSession& s_;
    const std::map<std::string, ServerRows>& rows_;
    const CatalogueNames& names_;
    std::map<Id, Principal> principals_;
    std::vector<std::pair<Id, Id>> members_;
    std::set<Id> used_;
};

}  // namespace

void WriteSecurityDetails(ExtractionSession& s, const std::map<std::string, ServerRows>& rows,
                          const CatalogueNames& names) {
    // The writer is a temporary, so its principal maps last only for this call.
    SecurityWriter(s, rows, names).Run();
}

}  // namespace vellumark
