/*
 * Holds one static list of the x_ catalogue tables, each with its column definitions and the
 * schema addition that creates it. Everything else is derived from that list: the table names,
 * each table's column names parsed from the definition text, the plain and the PostgreSQL CREATE
 * statements for one addition, and a DELETE of selected parses' rows from every table. The list is
 * built on first use and shared by all callers. Its order sets the order of the names and of the
 * statements.
 */
#include "datastore/CatalogueDetailsSchema.h"

#include <algorithm>
#include <map>

#include "datastore/DataStoreClass.h"
#include "datastore/QuietStatements.h"

namespace vellumark {

namespace {

// One table. Columns is SQL text that the builders place after the two key columns they prepend.
// Addition picks the statement batch; it defaults to 7, so only the later tables state 8.
struct DetailsTable {
    const char* name;
    const char* columns;  // after fk_ParseID and fk_DatabaseID
    int addition = 7;     // the schema addition that makes the table
};

// A function-local static is built once on the first call, and its initialisation is thread-safe
// under C++11. It lives for the rest of the program, so references into it stay valid.
const std::vector<DetailsTable>& Tables() {
    static const std::vector<DetailsTable> tables = {
        {"x_ColumnDetails",
         "fk_ColumnID INTEGER NOT NULL DEFAULT 0, ParentKind TEXT NOT NULL, SchemaName TEXT NOT "
         "NULL, ObjectName TEXT NOT NULL, ColumnName TEXT NOT NULL, ColumnOrdinal INTEGER, "
         "TypeName TEXT, BaseTypeName TEXT, MaxLengthBytes INTEGER, MaxLengthChars INTEGER, "
         "NumericPrecision INTEGER, NumericScale INTEGER, CollationName TEXT, IsNullable "
         "INTEGER, DefaultName TEXT, IsDefaultSystemNamed INTEGER, DefaultDefinition TEXT, "
         "ComputedDefinition TEXT, "
         "IsPersisted INTEGER, IdentitySeed TEXT, IdentityIncrement TEXT, IsSparse INTEGER, "
         "MaskingFunction TEXT, GeneratedAlways TEXT, IsHidden INTEGER, IsRowGuidCol INTEGER, "
         "IsFileStream INTEGER, XmlCollection TEXT"},
        {"x_ConstraintDetails",
         "ParentKind TEXT NOT NULL, SchemaName TEXT NOT NULL, TableName TEXT NOT NULL, "
         "ConstraintName TEXT NOT NULL, ConstraintType TEXT NOT NULL, ColumnNames TEXT, "
         "Definition TEXT, IsClustered INTEGER, IsEnabled INTEGER, IsTrusted INTEGER, "
         "NotForReplication INTEGER, OnDelete TEXT, OnUpdate TEXT, ReferencedTable TEXT, "
         "ReferencedColumns TEXT, IsSystemNamed INTEGER"},
        {"x_IndexDetails",
         "fk_IndexID INTEGER NOT NULL DEFAULT 0, ParentKind TEXT NOT NULL, SchemaName TEXT NOT "
         "NULL, TableName TEXT NOT NULL, IndexName TEXT NOT NULL, IndexType TEXT, IsUnique "
         "INTEGER, IsPrimaryKey INTEGER, IsUniqueConstraint INTEGER, KeyColumns TEXT, "
         "IncludedColumns TEXT, FilterDefinition TEXT, DataSpace TEXT, DataSpaceKind TEXT, "
         "PartitionColumn TEXT, IndexFillFactor INTEGER, Compression TEXT, IsDisabled INTEGER, "
         "BucketCount INTEGER"},
        {"x_TableDetails",
         "fk_TableID INTEGER NOT NULL DEFAULT 0, SchemaName TEXT NOT NULL, TableName TEXT NOT "
         "NULL, StorageKind TEXT, TemporalType TEXT, HistoryTable TEXT, TemporalTable TEXT, "
         "PeriodStartColumn TEXT, PeriodEndColumn TEXT, IsMemoryOptimized INTEGER, Durability "
         "TEXT, PartitionScheme TEXT, PartitionFunction TEXT, PartitionColumn TEXT, "
         "LockEscalation TEXT, CreateDate TEXT, ModifyDate TEXT"},
        {"x_CatalogueObjects",
         "ObjectType TEXT NOT NULL, SchemaName TEXT NOT NULL, ObjectName TEXT NOT NULL, "
         "BaseType TEXT, Definition TEXT, StartValue TEXT, IncrementValue TEXT, MinimumValue "
         "TEXT, MaximumValue TEXT, IsCycling INTEGER, CacheSize TEXT, Parts TEXT, IsNullable "
         "INTEGER, IsDefault INTEGER, IsDisabled INTEGER, IsMemoryOptimized INTEGER"},
        {"x_ExtendedProperties",
         "PropertyClass TEXT NOT NULL, ObjectType TEXT, SchemaName TEXT, ObjectName TEXT, "
         "PartName TEXT, PropertyName TEXT NOT NULL, PropertyValue TEXT"},
        {"x_CatalogueWarnings", "Warning TEXT NOT NULL"},
        // Who may do what and how big things are (addition 8). PropertyClass is SERVER,
        // DATABASE or SIZE.
        {"x_DatabaseProperties",
         "PropertyClass TEXT NOT NULL, PropertyName TEXT NOT NULL, PropertyValue TEXT", 8},
        {"x_TableSizes",
         "fk_TableID INTEGER NOT NULL DEFAULT 0, SchemaName TEXT NOT NULL, TableName TEXT NOT "
         "NULL, TableRows INTEGER, ReservedKB INTEGER, UsedKB INTEGER",
         8},
        {"x_Principals",
         "PrincipalName TEXT NOT NULL, PrincipalType TEXT NOT NULL, LoginName TEXT, "
         "DefaultSchema TEXT, AuthenticationType TEXT, OwnerName TEXT, IsFixedRole INTEGER, "
         "CreateDate TEXT",
         8},
        {"x_RoleMembers", "RoleName TEXT NOT NULL, MemberName TEXT NOT NULL", 8},
        {"x_Permissions",
         "SecurableClass TEXT NOT NULL, ObjectType TEXT, SchemaName TEXT, ObjectName TEXT, "
         "ColumnName TEXT, PermissionName TEXT NOT NULL, PermissionState TEXT NOT NULL, Grantee "
         "TEXT NOT NULL, Grantor TEXT",
         8},
        {"x_SecurityPolicies",
         "SchemaName TEXT NOT NULL, PolicyName TEXT NOT NULL, IsEnabled INTEGER, IsSchemaBound "
         "INTEGER, PredicateType TEXT, Operation TEXT, TargetSchema TEXT, TargetName TEXT, "
         "Definition TEXT",
         8},
        {"x_SensitivityClassifications",
         "SchemaName TEXT NOT NULL, TableName TEXT NOT NULL, ColumnName TEXT NOT NULL, Label "
         "TEXT, LabelID TEXT, InformationType TEXT, InformationTypeID TEXT, SensitivityRank TEXT",
         8},
    };
    return tables;
}

}  // namespace

// Copies the names once, in list order; callers get a reference to this one vector.
const std::vector<std::string>& CatalogueDetailsTables() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& t : Tables()) n.push_back(t.name);
        return n;
    }();
    return names;
}

const std::vector<std::string>& CatalogueDetailsColumns(const std::string& table) {
    // Parses every table's column text once into a map keyed by table name.
    static const std::map<std::string, std::vector<std::string>> columns = [] {
        std::map<std::string, std::vector<std::string>> out;
        for (const auto& t : Tables()) {
            std::vector<std::string>& names = out[t.name];
            const std::string text = t.columns;
            // Takes each comma-separated entry's first word after leading spaces. This relies on
            // no definition in the list containing a comma of its own. Example: for "Warning TEXT
            // NOT NULL", comma is npos clamped to 21 and first is 0. The name runs to the space at
            // 7, giving "Warning", and start becomes 22, which ends the loop.
            for (std::size_t start = 0; start < text.size();) {
                // Clamping npos to the size keeps comma + 1 from wrapping to 0, which would
                // restart the walk forever.
                const std::size_t comma = std::min(text.find(',', start), text.size());
                std::size_t first = text.find_first_not_of(' ', start);
                names.push_back(text.substr(first, text.find(' ', first) - first));
                start = comma + 1;
            }
        }
        return out;
    }();
    // An unknown table name gets this empty list, so the returned reference is always valid.
    static const std::vector<std::string> none;
    auto found = columns.find(table);
    return found == columns.end() ? none : found->second;
}

// An addition that matches no table yields no statements. IF NOT EXISTS lets the same addition run
// again without error. The index leads with fk_ParseID, the column RemoveCatalogueDetails filters
// on.
std::vector<std::string> CatalogueDetailsStatements(int addition) {
    std::vector<std::string> statements;
    for (const auto& t : Tables()) {
        if (t.addition != addition) continue;
        statements.push_back(std::string("CREATE TABLE IF NOT EXISTS ") + t.name +
                             " (fk_ParseID INTEGER NOT NULL, fk_DatabaseID INTEGER NOT NULL, " +
                             t.columns + ")");
        statements.push_back(std::string("CREATE INDEX IF NOT EXISTS ") + t.name + "_Parse ON " +
                             t.name + " (fk_ParseID, fk_DatabaseID)");
    }
    return statements;
}

std::vector<std::string> CatalogueDetailsPgStatements(int addition) {
    std::vector<std::string> statements;
    for (const auto& t : Tables()) {
        if (t.addition != addition) continue;
        // Rewrites the types by text replacement; for example "Label TEXT, IsUnique INTEGER"
        // becomes "Label text, IsUnique bigint". Each search resumes after the inserted text, so a
        // replacement is never scanned again.
        std::string columns = t.columns;
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{" INTEGER", " bigint"}, {" TEXT", " text"}})
            for (std::size_t p = columns.find(from); p != std::string::npos;
                 p = columns.find(from, p + to.size()))
                columns.replace(p, from.size(), to);
        // Unlike the plain statements, these carry no IF NOT EXISTS. The identity column is filled
        // in by default, so inserts that name only the listed columns still work.
        statements.push_back(std::string("CREATE TABLE ") + t.name +
                             " (fk_ParseID bigint NOT NULL, fk_DatabaseID bigint NOT NULL, " +
                             columns +
                             ", rowid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY)");
        statements.push_back(std::string("CREATE INDEX ") + t.name + "_Parse ON " + t.name +
                             " (fk_ParseID, fk_DatabaseID)");
    }
    return statements;
}

// Deletes from every table in the list, whatever its addition, while QuietStatements is held for
// the whole loop. With parseFilter "= 7" one statement is "DELETE FROM x_Principals WHERE
// fk_ParseID = 7". ExecuteSQL comes first in the && so every table is still cleared after a
// failure, and ok ends false if any delete failed.
bool RemoveCatalogueDetails(AppContext& ctx, DataStoreClass& store, const Sql& parseFilter) {
    QuietStatements quiet(ctx);
    bool ok = true;
    for (const auto& t : Tables()) {
        Sql statement = Sql::Raw(std::string("DELETE FROM ") + t.name);
        if (!parseFilter.Empty()) statement = statement + " WHERE fk_ParseID " + parseFilter;
        ok = store.ExecuteSQL(statement) && ok;
    }
    return ok;
}

}  // namespace vellumark
