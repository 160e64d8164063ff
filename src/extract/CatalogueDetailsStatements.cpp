/*
 * Builds the T-SQL text used to read a SQL Server database's catalogue metadata, shaped to the
 * server's release year. The version statement is run first. The ProductVersion it returns is
 * turned into a year by CatalogueVersionYear. That year then picks the set of CatalogueQuery
 * entries, each holding a key, the source view or table name, and the SQL. Years below 2005 get
 * queries on the old system tables; later years get catalog-view queries whose columns and entries
 * grow with each release, plus security entries when asked for.
 */
#include "extract/CatalogueDetailsStatements.h"

#include <cstdlib>

#include "extract/ServerStatements.h"

namespace vellumark {

// The ProductVersion this returns is meant for CatalogueVersionYear. db goes through
// ServerStatements::Literal as the argument to DATABASEPROPERTYEX, so the collation is that of the
// named database.
std::string CatalogueVersionStatement(const std::string& db) {
    return "SELECT SERVERPROPERTY('ProductVersion') AS ProductVersion, DATABASEPROPERTYEX(" +
           ServerStatements::Literal(db) + ", 'Collation') AS DatabaseCollation";
}

int CatalogueVersionYear(const std::string& productVersion) {
    // atoi reads only the leading digits, so "15.0.2000.5" gives 15, which maps to 2019. An empty
    // or non-numeric string yields 0, falls to default and returns 0; CatalogueDetailQueries
    // treats that 0 like any year below 2005.
    const int major = std::atoi(productVersion.c_str());
    switch (major) {
        case 8:
            return 2000;
        case 9:
            return 2005;
        case 10:
            return 2008;
        case 11:
            return 2012;
        case 12:
            return 2014;
        case 13:
            return 2016;
        case 14:
            return 2017;
        case 15:
            return 2019;
        default:
            // Any major above 15 is reported as 2022, so newer releases get the fullest query set;
            // majors below 8, and 0 from an unparsed string, give 0.
            return major >= 16 ? 2022 : 0;
    }
}

namespace {

// SQL Server 2000 keeps less, in its system tables: column types, defaults, computed columns,
// check constraints and alias types. Asked under the names the catalog views give them, so one
// reader serves both.
std::vector<CatalogueQuery> Queries2000(const std::string& db) {
    // Every system table is named through this database-qualified dbo prefix, so the queries read
    // db rather than whatever database the connection is in.
    const std::string d = ServerStatements::Bracketed(db) + ".dbo.";
    // Shared head of the defaults and checks queries. It ends in "o.xtype = " and each use appends
    // the quoted code 'D' or 'C'. The sysconstraints join supplies the column id and syscomments
    // the definition text.
    const std::string constraint =
        "SELECT o.id AS object_id, o.name, o.parent_obj AS parent_object_id, k.colid AS "
        "parent_column_id, c.text AS definition FROM " +
        d + "sysobjects AS o INNER JOIN " + d +
        "sysconstraints AS k ON k.constid = o.id INNER JOIN " + d +
        "syscomments AS c ON c.id = o.id WHERE o.xtype = ";
    // Each entry's second field names the system table actually read, such as "sysobjects".
    // Objects and columns both drop rows whose status is negative. Computed text is taken only for
    // xtype 'U' objects, with syscomments.number returned as column_id. This set has seven
    // entries, so keys such as identity, keys or indexes are absent for these servers.
    return {
        {"objects", "sysobjects",
         "SELECT o.id AS object_id, o.name, u.name AS schema_name, o.xtype AS type, o.parent_obj "
         "AS parent_object_id, o.crdate AS create_date FROM " +
             d + "sysobjects AS o INNER JOIN " + d +
             "sysusers AS u ON u.uid = o.uid WHERE o.status >= 0"},
        {"schemas", "sysusers", "SELECT uid AS schema_id, name FROM " + d + "sysusers"},
        {"types", "systypes",
         "SELECT t.xusertype AS user_type_id, t.xtype AS system_type_id, t.name, u.name AS "
         "schema_name, t.length AS max_length, t.xprec AS [precision], t.xscale AS scale, "
         "t.allownulls AS is_nullable FROM " +
             d + "systypes AS t LEFT OUTER JOIN " + d + "sysusers AS u ON u.uid = t.uid"},
        {"columns", "syscolumns",
         "SELECT c.id AS object_id, c.colid AS column_id, c.name, c.xtype AS system_type_id, "
         "c.xusertype AS user_type_id, c.length AS max_length, c.xprec AS [precision], c.xscale "
         "AS scale, c.collation AS collation_name, c.isnullable AS is_nullable, c.iscomputed AS "
         "is_computed, c.cdefault AS default_object_id FROM " +
             d + "syscolumns AS c INNER JOIN " + d +
             "sysobjects AS o ON o.id = c.id WHERE o.status >= 0 ORDER BY c.id, c.colid"},
        {"defaults", "syscomments", constraint + "'D'"},
        {"computed", "syscomments",
         "SELECT c.id AS object_id, c.number AS column_id, c.text AS definition FROM " + d +
             "syscomments AS c INNER JOIN " + d +
             "sysobjects AS o ON o.id = c.id WHERE o.xtype = 'U'"},
        {"checks", "syscomments", constraint + "'C'"},
    };
}

}  // namespace

// year comes from CatalogueVersionYear and gates which views and columns are requested. security
// adds the owner name and the principal, membership, permission and policy entries. Optional
// entries are simply left out when their gate fails, so an entry's position shifts with year and
// security while its key stays fixed.
std::vector<CatalogueQuery> CatalogueDetailQueries(const std::string& db, int year, bool security) {
    // Any year below 2005, including the 0 from an unparsed version, takes the system-table set.
    if (year < 2005) return Queries2000(db);
    // Every later view is read through this database-qualified sys prefix. userObjects is a join
    // fragment; callers append the column to match on and then filter on o.is_ms_shipped.
    const std::string d = ServerStatements::Bracketed(db) + ".sys.";
    // User objects only: the objects SQL Server ships are no part of the documentation.
    const std::string userObjects = " INNER JOIN " + d + "objects AS o ON o.object_id = ";
    std::vector<CatalogueQuery> q;
    // add records the view with a "sys." prefix, so "objects" is stored as "sys.objects", and
    // moves the SQL in. The "server" entry further down is pushed directly and keeps the bare name
    // SERVERPROPERTY.
    auto add = [&](const char* key, const char* view, std::string sql) {
        q.push_back({key, std::string("sys.") + view, std::move(sql)});
    };
    add("objects", "objects",
        "SELECT o.object_id, o.name, s.name AS schema_name, o.type, o.parent_object_id, "
        "o.create_date, o.modify_date FROM " +
            d + "objects AS o INNER JOIN " + d +
            "schemas AS s ON s.schema_id = o.schema_id WHERE o.is_ms_shipped = 0");
    add("schemas", "schemas", "SELECT schema_id, name FROM " + d + "schemas");
    add("types", "types",
        "SELECT t.user_type_id, t.system_type_id, t.name, s.name AS schema_name, t.max_length, "
        "t.precision, t.scale, t.is_nullable, t.is_user_defined FROM " +
            d + "types AS t INNER JOIN " + d + "schemas AS s ON s.schema_id = t.schema_id");
    // Base column list valid from 2005. is_sparse is appended from 2008, and the temporal and
    // masking columns from 2016, so a 2012 server gets only is_sparse added. Rows are ordered by
    // object and then column_id, so each table's columns arrive together.
    std::string columns =
        "SELECT c.object_id, c.column_id, c.name, c.system_type_id, c.user_type_id, "
        "c.max_length, c.precision, c.scale, c.collation_name, c.is_nullable, c.is_identity, "
        "c.is_computed, c.is_rowguidcol, c.is_filestream, c.xml_collection_id, "
        "c.default_object_id";
    if (year >= 2008) columns += ", c.is_sparse";
    if (year >= 2016) columns += ", c.generated_always_type, c.is_hidden, c.is_masked";
    add("columns", "columns",
        columns + " FROM " + d + "columns AS c" + userObjects +
            "c.object_id WHERE o.is_ms_shipped = 0 ORDER BY c.object_id, c.column_id");
    add("defaults", "default_constraints",
        "SELECT object_id, name, parent_object_id, parent_column_id, definition, is_system_named "
        "FROM " +
            d + "default_constraints");
    add("computed", "computed_columns",
        "SELECT object_id, column_id, definition, is_persisted FROM " + d + "computed_columns");
    add("identity", "identity_columns",
        "SELECT object_id, column_id, seed_value, increment_value FROM " + d + "identity_columns");
    // masked_columns is requested only from 2016, the same gate as is_masked in the columns query.
    if (year >= 2016)
        add("masked", "masked_columns",
            "SELECT object_id, column_id, masking_function FROM " + d + "masked_columns");
    add("checks", "check_constraints",
        "SELECT object_id, name, parent_object_id, parent_column_id, definition, is_disabled, "
        "is_not_trusted, is_not_for_replication, is_system_named FROM " +
            d + "check_constraints");
    add("keys", "key_constraints",
        "SELECT object_id, name, parent_object_id, type, unique_index_id, is_system_named FROM " +
            d + "key_constraints");
    add("foreignkeys", "foreign_keys",
        "SELECT object_id, name, parent_object_id, referenced_object_id, is_disabled, "
        "is_not_trusted, is_not_for_replication, delete_referential_action_desc, "
        "update_referential_action_desc, is_system_named FROM " +
            d + "foreign_keys");
    add("foreignkeycolumns", "foreign_key_columns",
        "SELECT constraint_object_id, constraint_column_id, parent_column_id, "
        "referenced_column_id FROM " +
            d + "foreign_key_columns ORDER BY constraint_object_id, constraint_column_id");
    // filter_definition is appended only from 2008. The userObjects join limits indexes to those
    // on non-shipped objects, as for columns.
    std::string indexes =
        "SELECT i.object_id, i.index_id, i.name, i.type_desc, i.is_unique, i.is_primary_key, "
        "i.is_unique_constraint, i.data_space_id, i.fill_factor, i.is_disabled";
    if (year >= 2008) indexes += ", i.filter_definition";
    add("indexes", "indexes",
        indexes + " FROM " + d + "indexes AS i" + userObjects +
            "i.object_id WHERE o.is_ms_shipped = 0");
    // Ordered by object, index and index_column_id, so each index's columns arrive together and in
    // sequence.
    add("indexcolumns", "index_columns",
        "SELECT ic.object_id, ic.index_id, ic.index_column_id, ic.column_id, ic.key_ordinal, "
        "ic.partition_ordinal, ic.is_descending_key, ic.is_included_column FROM " +
            d + "index_columns AS ic" + userObjects +
            "ic.object_id WHERE o.is_ms_shipped = 0 ORDER BY ic.object_id, ic.index_id, "
            "ic.index_column_id");
    if (year >= 2014)
        add("hashindexes", "hash_indexes",
            "SELECT object_id, index_id, bucket_count FROM " + d + "hash_indexes");
    // Only partition 1 of each index is read, which gives one compression setting per index
    // instead of one row per partition.
    if (year >= 2008)
        add("partitions", "partitions",
            "SELECT object_id, index_id, data_compression_desc FROM " + d +
                "partitions WHERE partition_number = 1");
    // sys.tables is asked for only from 2008. Its column list grows at 2014 with the
    // memory-optimised fields and at 2016 with the temporal fields, the same year periods is
    // added.
    if (year >= 2008) {
        std::string tables = "SELECT object_id, lock_escalation_desc";
        if (year >= 2014) tables += ", is_memory_optimized, durability_desc";
        if (year >= 2016) tables += ", temporal_type_desc, history_table_id";
        add("tables", "tables", tables + " FROM " + d + "tables");
    }
    if (year >= 2016)
        add("periods", "periods",
            "SELECT object_id, start_column_id, end_column_id FROM " + d + "periods");
    add("dataspaces", "data_spaces",
        "SELECT data_space_id, name, type, is_default FROM " + d + "data_spaces");
    add("schemes", "partition_schemes",
        "SELECT data_space_id, function_id FROM " + d + "partition_schemes");
    add("destinations", "destination_data_spaces",
        "SELECT partition_scheme_id, destination_id, data_space_id FROM " + d +
            "destination_data_spaces ORDER BY partition_scheme_id, destination_id");
    add("functions", "partition_functions",
        "SELECT function_id, name, boundary_value_on_right FROM " + d + "partition_functions");
    // Only parameter 1 of each partition function is taken, giving one parameter type per
    // function.
    add("functionparameters", "partition_parameters",
        "SELECT function_id, user_type_id, max_length, precision, scale FROM " + d +
            "partition_parameters WHERE parameter_id = 1");
    // Ordered by function and boundary_id, so each function's boundary values arrive in sequence.
    add("ranges", "partition_range_values",
        "SELECT function_id, boundary_id, value FROM " + d +
            "partition_range_values ORDER BY function_id, boundary_id");
    if (year >= 2012)
        add("sequences", "sequences",
            "SELECT object_id, start_value, increment, minimum_value, maximum_value, is_cycling, "
            "is_cached, cache_size, user_type_id, precision, scale FROM " +
                d + "sequences");
    add("synonyms", "synonyms", "SELECT object_id, base_object_name FROM " + d + "synonyms");
    if (year >= 2008)
        add("tabletypes", "table_types",
            std::string("SELECT user_type_id, type_table_object_id") +
                (year >= 2014 ? ", is_memory_optimized" : "") + " FROM " + d + "table_types");
    // Collections with id 0 or 1 are left out; every higher id is returned.
    add("xmlcollections", "xml_schema_collections",
        "SELECT xml_collection_id, name, schema_id FROM " + d +
            "xml_schema_collections WHERE xml_collection_id > 1");
    // Only triggers with parent_class 0 are read. The LEFT OUTER JOIN keeps a trigger that has no
    // sql_modules row, and its definition then comes back NULL.
    add("ddltriggers", "triggers",
        "SELECT t.object_id, t.name, t.is_disabled, m.definition FROM " + d +
            "triggers AS t LEFT OUTER JOIN " + d +
            "sql_modules AS m ON m.object_id = t.object_id WHERE t.parent_class = 0");
    // The same parent_class filter, so these events belong to the triggers in the ddltriggers
    // entry.
    add("ddlevents", "trigger_events",
        "SELECT e.object_id, e.type_desc FROM " + d + "trigger_events AS e INNER JOIN " + d +
            "triggers AS t ON t.object_id = e.object_id WHERE t.parent_class = 0 ORDER BY "
            "e.object_id, e.type_desc");
    // Rows with parameter_id 0 are excluded, so only numbered parameters are listed.
    add("parameters", "parameters",
        "SELECT object_id, parameter_id, name FROM " + d + "parameters WHERE parameter_id > 0");
    add("properties", "extended_properties",
        "SELECT class, major_id, minor_id, name, value FROM " + d +
            "extended_properties ORDER BY class, major_id, minor_id, name");

    // Who may do what, and how big things are.
    q.push_back({"server", "SERVERPROPERTY",
                 "SELECT SERVERPROPERTY('ServerName') AS ServerName, "
                 "SERVERPROPERTY('ProductVersion') AS ProductVersion, "
                 "SERVERPROPERTY('ProductLevel') AS ProductLevel, SERVERPROPERTY('Edition') AS "
                 "Edition, SERVERPROPERTY('Collation') AS ServerCollation"});
    // Compatibility level, recovery model and snapshot settings are always requested;
    // containment_desc is added only from 2012.
    std::string database =
        "SELECT d.name, d.compatibility_level, d.collation_name, d.recovery_model_desc, "
        "d.state_desc, d.snapshot_isolation_state_desc, d.is_read_committed_snapshot_on, "
        "d.create_date";
    if (year >= 2012) database += ", d.containment_desc";
    // The owner name is resolved through SUSER_SNAME and requested only when security is set.
    if (security) database += ", SUSER_SNAME(d.owner_sid) AS owner_name";
    // The name filter uses db as a literal, so this returns one row for the named database, or
    // none if no name matches.
    add("database", "databases",
        database + " FROM " + d + "databases AS d WHERE d.name = " + ServerStatements::Literal(db));
    add("files", "database_files", "SELECT file_id, type_desc, size FROM " + d + "database_files");
    // Read without a shipped-object filter; it yields one row per partition, each with its row and
    // page counts.
    add("partitionstats", "dm_db_partition_stats",
        "SELECT object_id, index_id, partition_number, row_count, reserved_page_count, "
        "used_page_count FROM " +
            d + "dm_db_partition_stats");
    // Principals, role membership and permissions need the security flag. From 2016, row-level
    // security policies and their predicates are added as well, with policies joined to schemas
    // for the schema name.
    if (security) {
        std::string principals =
            "SELECT p.principal_id, p.name, p.type_desc, p.default_schema_name, "
            "SUSER_SNAME(p.sid) AS login_name, p.owning_principal_id, p.is_fixed_role, "
            "p.create_date";
        if (year >= 2012) principals += ", p.authentication_type_desc";
        add("principals", "database_principals",
            principals + " FROM " + d + "database_principals AS p ORDER BY p.principal_id");
        add("rolemembers", "database_role_members",
            "SELECT role_principal_id, member_principal_id FROM " + d + "database_role_members");
        add("permissions", "database_permissions",
            "SELECT class, class_desc, major_id, minor_id, grantee_principal_id, "
            "grantor_principal_id, permission_name, state_desc FROM " +
                d +
                "database_permissions ORDER BY class, major_id, minor_id, grantee_principal_id, "
                "permission_name");
        if (year >= 2016) {
            add("policies", "security_policies",
                "SELECT p.object_id, p.name, s.name AS schema_name, p.is_enabled, "
                "p.is_schema_bound FROM " +
                    d + "security_policies AS p INNER JOIN " + d +
                    "schemas AS s ON s.schema_id = p.schema_id ORDER BY s.name, p.name");
            add("predicates", "security_predicates",
                "SELECT object_id, security_predicate_id, target_object_id, "
                "predicate_definition, predicate_type_desc, operation_desc FROM " +
                    d + "security_predicates ORDER BY object_id, security_predicate_id");
        }
    }
    // Sensitivity classifications are added from 2019 whether or not security is set.
    if (year >= 2019)
        add("classifications", "sensitivity_classifications",
            "SELECT major_id, minor_id, label, label_id, information_type, information_type_id, "
            "rank, rank_desc FROM " +
                d + "sensitivity_classifications ORDER BY major_id, minor_id");
    return q;
}

}  // namespace vellumark
