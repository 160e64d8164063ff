/*
 * Loads the catalogue details a parse stored in its x_ tables and answers lookups on them by name.
 * ReadCatalogueDetails groups each table's rows by database id into one CatalogueDetails, keeping
 * each row as name/value pairs without its key columns. Once every row is loaded, BuildLookups
 * maps composite name keys to positions in the row vectors, and the keyed lookups read through
 * those maps with Pick. Because the maps hold positions, BuildLookups must run again after any
 * change to a vector it indexes. DescriptionPropertyNames and DescriptionFrom choose which
 * extended property serves as an object's description.
 */
#include "parse/CatalogueDetails.h"

#include "core/Text.h"
#include "datastore/CatalogueDetailsSchema.h"
#include "datastore/DataStoreClass.h"
#include "datastore/QuietStatements.h"

namespace vellumark::model {

namespace {

// Get and Property return this by reference when nothing matches, so it needs static storage.
const std::string kEmpty;

// Parts are joined with the 0x1f separator so that ("ab","c") and ("a","bc") give different keys.
// The defaults fill unused parts with "", so Key("dbo","Orders") equals Key("dbo","Orders","","").
std::string Key(const std::string& a, const std::string& b, const std::string& c = "",
                const std::string& d = "") {
    const char sep = '\x1f';
    return a + sep + b + sep + c + sep + d;
}

// These are the parse, database and described-row ids that the row's own fields leave out.
bool IsKeyColumn(const std::string& name) {
    return name == "fk_ParseID" || name == "fk_DatabaseID" || name == "fk_ColumnID" ||
           name == "fk_IndexID" || name == "fk_TableID";
}

// Returns pointers into `rows` in stored order, or an empty vector when the key is absent. The
// pointers are valid only while `rows` keeps its storage.
std::vector<const DetailRecord*> Pick(
    const std::vector<DetailRecord>& rows,
    const std::unordered_map<std::string, std::vector<std::size_t>>& map, const std::string& key) {
    std::vector<const DetailRecord*> out;
    auto found = map.find(key);
    if (found != map.end())
        for (std::size_t i : found->second) out.push_back(&rows[i]);
    return out;
}

}  // namespace

// Linear scan in which the first field with this exact name wins. The match is case-sensitive, so
// `name` must be spelled as the column was created.
const std::string& DetailRecord::Get(std::string_view name) const {
    for (const auto& [field, value] : Fields)
        if (field == name) return value;
    return kEmpty;
}

// A missing field or "0" gives false, and any other non-empty value such as "1" gives true.
bool DetailRecord::Flag(std::string_view name) const {
    const std::string& v = Get(name);
    return !v.empty() && v != "0";
}

// Each map is cleared before it is refilled, so calling this again rebuilds it rather than
// appending. Key parts keep the case as stored, so lookups must pass the same case.
void CatalogueDetails::BuildLookups() {
    auto index = [](const std::vector<DetailRecord>& rows, auto keyOf,
                    std::unordered_map<std::string, std::vector<std::size_t>>& map) {
        map.clear();
        for (std::size_t i = 0; i < rows.size(); ++i) map[keyOf(rows[i])].push_back(i);
    };
    // ParentKind leads the key so that a table and a view with the same schema and name do not
    // share a list.
    index(
        Columns,
        [](const DetailRecord& r) {
            return Key(r.Get("ParentKind"), r.Get("SchemaName"), r.Get("ObjectName"));
        },
        columns_);
    index(
        Constraints,
        [](const DetailRecord& r) {
            return Key(r.Get("ParentKind"), r.Get("SchemaName"), r.Get("TableName"));
        },
        constraints_);
    index(
        Indexes,
        [](const DetailRecord& r) {
            return Key(r.Get("ParentKind"), r.Get("SchemaName"), r.Get("TableName"));
        },
        indexes_);
    // Tables, sizes and permissions are keyed without a kind, and lookups on them pass only schema
    // and name.
    index(
        Tables, [](const DetailRecord& r) { return Key(r.Get("SchemaName"), r.Get("TableName")); },
        tables_);
    // An object's own properties have PartName "" and are found with part "".
    index(
        Properties,
        [](const DetailRecord& r) {
            return Key(r.Get("SchemaName"), r.Get("ObjectName"), r.Get("PartName"));
        },
        properties_);
    index(
        TableSizes,
        [](const DetailRecord& r) { return Key(r.Get("SchemaName"), r.Get("TableName")); }, sizes_);
    index(
        Permissions,
        [](const DetailRecord& r) { return Key(r.Get("SchemaName"), r.Get("ObjectName")); },
        permissions_);
    index(
        Classifications,
        [](const DetailRecord& r) {
            return Key(r.Get("SchemaName"), r.Get("TableName"), r.Get("ColumnName"));
        },
        classifications_);
}

// Linear scan over every database property, returning the first row with this class and name.
const std::string& CatalogueDetails::Property(const std::string& propertyClass,
                                              const std::string& name) const {
    for (const DetailRecord& r : DatabaseProperties)
        if (r.Get("PropertyClass") == propertyClass && r.Get("PropertyName") == name)
            return r.Get("PropertyValue");
    return kEmpty;
}

const DetailRecord* CatalogueDetails::TableSize(const std::string& schema,
                                                const std::string& table) const {
    // When several rows share a key, the first stored row is used.
    std::vector<const DetailRecord*> rows = Pick(TableSizes, sizes_, Key(schema, table));
    return rows.empty() ? nullptr : rows.front();
}

std::vector<const DetailRecord*> CatalogueDetails::PermissionsOn(const std::string& schema,
                                                                 const std::string& object) const {
    std::vector<const DetailRecord*> out;
    // Rows under the same schema and object key with any other SecurableClass are dropped.
    for (const DetailRecord* r : Pick(Permissions, permissions_, Key(schema, object)))
        if (r->Get("SecurableClass") == "OBJECT" || r->Get("SecurableClass") == "COLUMN")
            out.push_back(r);
    return out;
}

const DetailRecord* CatalogueDetails::Classification(const std::string& schema,
                                                     const std::string& table,
                                                     const std::string& column) const {
    std::vector<const DetailRecord*> rows =
        Pick(Classifications, classifications_, Key(schema, table, column));
    return rows.empty() ? nullptr : rows.front();
}

// The column name is compared ignoring case, unlike the kind, schema and object parts of the key.
const DetailRecord* CatalogueDetails::Column(const std::string& kind, const std::string& schema,
                                             const std::string& object,
                                             const std::string& column) const {
    for (const DetailRecord* r : ColumnsOf(kind, schema, object))
        if (EqualsIgnoreCase(r->Get("ColumnName"), column)) return r;
    return nullptr;
}

std::vector<const DetailRecord*> CatalogueDetails::ColumnsOf(const std::string& kind,
                                                             const std::string& schema,
                                                             const std::string& object) const {
    return Pick(Columns, columns_, Key(kind, schema, object));
}

std::vector<const DetailRecord*> CatalogueDetails::ConstraintsOf(const std::string& kind,
                                                                 const std::string& schema,
                                                                 const std::string& table) const {
    return Pick(Constraints, constraints_, Key(kind, schema, table));
}

std::vector<const DetailRecord*> CatalogueDetails::IndexesOf(const std::string& kind,
                                                             const std::string& schema,
                                                             const std::string& table) const {
    return Pick(Indexes, indexes_, Key(kind, schema, table));
}

const DetailRecord* CatalogueDetails::Index(const std::string& schema, const std::string& table,
                                            const std::string& index) const {
    // Only indexes whose ParentKind is "table" are searched.
    for (const DetailRecord* r : IndexesOf("table", schema, table))
        if (EqualsIgnoreCase(r->Get("IndexName"), index)) return r;
    return nullptr;
}

const DetailRecord* CatalogueDetails::Table(const std::string& schema,
                                            const std::string& table) const {
    std::vector<const DetailRecord*> rows = Pick(Tables, tables_, Key(schema, table));
    return rows.empty() ? nullptr : rows.front();
}

// No map backs this, so each call scans every object and compares the type exactly.
std::vector<const DetailRecord*> CatalogueDetails::ObjectsOfType(const std::string& type) const {
    std::vector<const DetailRecord*> out;
    for (const DetailRecord& r : Objects)
        if (r.Get("ObjectType") == type) out.push_back(&r);
    return out;
}

std::vector<const DetailRecord*> CatalogueDetails::PropertiesOf(const std::string& schema,
                                                                const std::string& object,
                                                                const std::string& part) const {
    return Pick(Properties, properties_, Key(schema, object, part));
}

std::unordered_map<std::int32_t, CatalogueDetails> ReadCatalogueDetails(DataStoreClass& store,
                                                                        std::int32_t parseId) {
    // Kept for the whole function so that every statement below runs under it.
    QuietStatements quiet(store.Context());
    std::unordered_map<std::int32_t, CatalogueDetails> out;
    const std::vector<std::string>& tables = CatalogueDetailsTables();
    // Maps each table name to the member that receives its rows. A table that is listed but
    // missing from this map, other than x_CatalogueWarnings, is read and then discarded.
    const std::unordered_map<std::string, std::vector<DetailRecord> CatalogueDetails::*> members = {
        {"x_ColumnDetails", &CatalogueDetails::Columns},
        {"x_ConstraintDetails", &CatalogueDetails::Constraints},
        {"x_IndexDetails", &CatalogueDetails::Indexes},
        {"x_TableDetails", &CatalogueDetails::Tables},
        {"x_CatalogueObjects", &CatalogueDetails::Objects},
        {"x_ExtendedProperties", &CatalogueDetails::Properties},
        {"x_DatabaseProperties", &CatalogueDetails::DatabaseProperties},
        {"x_TableSizes", &CatalogueDetails::TableSizes},
        {"x_Principals", &CatalogueDetails::Principals},
        {"x_RoleMembers", &CatalogueDetails::RoleMembers},
        {"x_Permissions", &CatalogueDetails::Permissions},
        {"x_SecurityPolicies", &CatalogueDetails::SecurityPolicies},
        {"x_SensitivityClassifications", &CatalogueDetails::Classifications}};
    for (std::size_t t = 0; t < tables.size(); ++t) {
        // Stored order: the order the stage wrote them in.
        RecordSet rows = store.GetRecordSet(Sql::Raw("SELECT * FROM " + tables[t]) +
                                            " WHERE fk_ParseID = " + Num(parseId));
        // When a table's record set is not open, the table is skipped and the matching member
        // stays empty.
        if (!rows.IsOpen()) continue;
        // By the names they were created with: the column names a DataStore gives back differ
        // in case between SQLite and PostgreSQL.
        const std::vector<std::string>& names = CatalogueDetailsColumns(tables[t]);
        for (; !rows.AtEnd(); rows.MoveNext()) {
            // operator[] creates the entry on the first row for a database, so a database with no
            // rows in any table has no entry.
            CatalogueDetails& details = out[static_cast<std::int32_t>(rows.Int("fk_DatabaseID"))];
            details.Present = true;
            // Warnings are kept as plain strings from the Warning column rather than as records.
            if (tables[t] == "x_CatalogueWarnings") {
                details.Warnings.push_back(rows.Text("Warning"));
                continue;
            }
            DetailRecord record;
            for (const std::string& name : names)
                if (!IsKeyColumn(name)) record.Fields.emplace_back(name, rows.Text(name));
            auto member = members.find(tables[t]);
            if (member != members.end()) (details.*(member->second)).push_back(std::move(record));
        }
    }
    // Runs only after every row is pushed, so each map's positions match the final vectors.
    for (auto& [id, details] : out) details.BuildLookups();
    return out;
}

std::vector<std::string> DescriptionPropertyNames(DataStoreClass& store, std::int64_t projectId) {
    QuietStatements quiet(store.Context());
    std::string value = store.ExecuteSQLReturnSingleValue(
        Sql("SELECT OptionValue FROM x_ProjectOptions WHERE fk_ProjectID = ") + Num(projectId) +
            " AND OptionName = 'DescriptionProperties'",
        "OptionValue");
    std::vector<std::string> names;
    std::string current;
    // The appended comma flushes the last name. For example, " MS_Description, Caption ,," gives
    // {"MS_Description","Caption"}, with the empty entries dropped after trimming.
    for (char c : value + ",") {
        if (c != ',') {
            current += c;
            continue;
        }
        current = Trim(current);
        if (!current.empty()) names.push_back(current);
        current.clear();
    }
    // A value that yields no names falls back to the single default.
    if (names.empty()) names.push_back("MS_Description");
    return names;
}

// The order of `names` decides the winner, not the order of the properties. An empty value counts
// as none, so with names {"Caption","MS_Description"} and an empty Caption, MS_Description's value
// is returned. Property names are compared ignoring case.
std::string DescriptionFrom(const CatalogueDetails& details, const std::vector<std::string>& names,
                            const std::string& schema, const std::string& object,
                            const std::string& part) {
    const std::vector<const DetailRecord*> props = details.PropertiesOf(schema, object, part);
    for (const std::string& name : names)
        for (const DetailRecord* p : props)
            if (EqualsIgnoreCase(p->Get("PropertyName"), name) && !p->Get("PropertyValue").empty())
                return p->Get("PropertyValue");
    return "";
}

}  // namespace vellumark::model
