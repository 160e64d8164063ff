#pragma once
// What the catalogue details stage kept beside a database's described rows (the x_ tables):
// column, constraint, index and table details, the other objects (sequences, synonyms, types,
// partitioning, filegroups, DDL triggers), every extended property and the views that could not
// be read. Each row is kept as its fields by column name, in column order, so the outputs that
// list them all (JSON, changes) need no list of their own; the site asks for the fields it shows.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vellumark {
class DataStoreClass;
}

namespace vellumark::model {

// One row: (column name, value as text; "" for Null) in column order, without the keys of its
// parse and database and the ids of the described rows.
struct DetailRecord {
    std::vector<std::pair<std::string, std::string>> Fields;
    // The field's value; "" when the row has no such field.
    const std::string& Get(std::string_view name) const;
    bool Flag(std::string_view name) const;  // a 0/1 field
};

struct CatalogueDetails {
    // Whether the stage ran for this database (a parse made before it, or of SQL Server 2000,
    // has no rows).
    bool Present = false;
    std::vector<DetailRecord> Columns;      // x_ColumnDetails
    std::vector<DetailRecord> Constraints;  // x_ConstraintDetails
    std::vector<DetailRecord> Indexes;      // x_IndexDetails
    std::vector<DetailRecord> Tables;       // x_TableDetails
    std::vector<DetailRecord> Objects;      // x_CatalogueObjects
    std::vector<DetailRecord> Properties;   // x_ExtendedProperties
    std::vector<std::string> Warnings;      // x_CatalogueWarnings
    // Who may do what and how big things are.
    std::vector<DetailRecord> DatabaseProperties;  // x_DatabaseProperties
    std::vector<DetailRecord> TableSizes;          // x_TableSizes
    std::vector<DetailRecord> Principals;          // x_Principals, by name
    std::vector<DetailRecord> RoleMembers;         // x_RoleMembers, by role and member
    std::vector<DetailRecord> Permissions;         // x_Permissions
    std::vector<DetailRecord> SecurityPolicies;    // x_SecurityPolicies, one row per predicate
    std::vector<DetailRecord> Classifications;     // x_SensitivityClassifications

    // Lookups by name (case as stored). `kind` is the ParentKind: "table", "view", "function",
    // "table type".
    const DetailRecord* Column(const std::string& kind, const std::string& schema,
                               const std::string& object, const std::string& column) const;
    std::vector<const DetailRecord*> ColumnsOf(const std::string& kind, const std::string& schema,
                                               const std::string& object) const;
    std::vector<const DetailRecord*> ConstraintsOf(const std::string& kind,
                                                   const std::string& schema,
                                                   const std::string& table) const;
    std::vector<const DetailRecord*> IndexesOf(const std::string& kind, const std::string& schema,
                                               const std::string& table) const;
    const DetailRecord* Index(const std::string& schema, const std::string& table,
                              const std::string& index) const;
    const DetailRecord* Table(const std::string& schema, const std::string& table) const;
    // The other objects of one ObjectType ("SEQUENCE", "SYNONYM", "ALIAS TYPE", "TABLE TYPE",
    // "XML SCHEMA COLLECTION", "PARTITION FUNCTION", "PARTITION SCHEME", "FILEGROUP",
    // "DDL TRIGGER"), in stored order.
    std::vector<const DetailRecord*> ObjectsOfType(const std::string& type) const;
    // The extended properties of an object (ObjectName; "" for the database or a schema) and,
    // with `part`, of one of its parts (a column, parameter, index, constraint, trigger).
    std::vector<const DetailRecord*> PropertiesOf(const std::string& schema,
                                                  const std::string& object,
                                                  const std::string& part = "") const;

    // A property's value ("SERVER", "DATABASE" or "SIZE"; e.g. "RecoveryModel"); "" for none.
    const std::string& Property(const std::string& propertyClass, const std::string& name) const;
    // The row count and space of a table; null when none was read.
    const DetailRecord* TableSize(const std::string& schema, const std::string& table) const;
    // The permissions on an object (and its columns), in stored order.
    std::vector<const DetailRecord*> PermissionsOn(const std::string& schema,
                                                   const std::string& object) const;
    // The sensitivity classification of a column; null for none.
    const DetailRecord* Classification(const std::string& schema, const std::string& table,
                                       const std::string& column) const;

    void BuildLookups();

  private:
    std::unordered_map<std::string, std::vector<std::size_t>> columns_, constraints_, indexes_,
        tables_, properties_, sizes_, permissions_, classifications_;
};

// Reads the details of every database of a parse, by database id. Read without statement lines
// in the job log.
std::unordered_map<std::int32_t, CatalogueDetails> ReadCatalogueDetails(DataStoreClass& store,
                                                                        std::int32_t parseId);

// The project's DescriptionProperties (its x_ProjectOptions row; MS_Description when it has
// none), split at commas.
std::vector<std::string> DescriptionPropertyNames(DataStoreClass& store, std::int64_t projectId);

// The first of `names` (in their order) that the object (or part) has a value for; "" for none.
std::string DescriptionFrom(const CatalogueDetails& details, const std::vector<std::string>& names,
                            const std::string& schema, const std::string& object,
                            const std::string& part = "");

}  // namespace vellumark::model
