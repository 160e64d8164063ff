// Who may do what and how big things are, as the catalog views show them: principals with the
// login SUSER_SNAME gives for their sid, role members, permissions on the database, a schema, an
// object and a column, row-level security, sensitivity classifications, the database's options
// and files, and the rows and pages of each table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Catalogue.h"
#include "QueryEngine.h"
#include "Statement.h"

using namespace vellumark::standin;

namespace {

// One database, Shop, holds every security and size feature the tests query; %VERSION% is replaced
// per test, so the same content is checked against each version's catalog views. ann is a member
// of db_datareader directly and of Readers.
const char* kCatalogue = R"js({"servers": [{
  "name": "S", "version": "%VERSION%", "logins": [{"name": "sa"}],
  "databases": [{
    "name": "Shop",
    "options": {"compatibility_level": 150, "recovery_model": "bulk_logged", "snapshot_isolation": true,
                "owner": "CORP\\dba"},
    "files": [{"name": "Shop", "size_mb": 100}, {"name": "Shop2", "size_mb": 50},
              {"name": "Shop_log", "type": "log", "size_mb": 10}],
    "schemas": [{"name": "Sales"}],
    "tables": [
      {"name": "Orders", "rows": 4000, "columns": ["OrderID int not null", "Note nvarchar(50) null"],
       "primary_key": ["OrderID"], "indexes": [{"name": "IX_Note", "columns": ["Note"]}]},
      {"name": "Heap", "schema": "Sales", "rows": 10, "reserved_kb": 800, "used_kb": 640,
       "columns": ["A int not null"]}],
    "principals": [
      {"name": "Readers", "type": "role", "members": ["ann", "CORP\\Clerks"]},
      {"name": "ann", "login": "ann_login", "default_schema": "Sales"},
      {"name": "CORP\\Clerks", "type": "windows_group"}],
    "role_members": {"db_datareader": ["ann"]},
    "permissions": [
      {"grant": "SELECT", "on": "dbo.Orders", "to": "Readers"},
      {"deny": "UPDATE", "on": "dbo.Orders", "column": "Note", "to": "ann", "by": "Readers"},
      {"grant": "SELECT", "on_schema": "Sales", "to": "Readers", "with_grant_option": true},
      {"grant": "SHOWPLAN", "to": "ann"}],
    "security_policies": [{"name": "OrderFilter", "schema": "Sales", "enabled": false,
      "predicates": [{"type": "filter", "table": "dbo.Orders", "definition": "([Sales].[fn]([OrderID]))"},
                     {"type": "block", "operation": "before delete", "table": "dbo.Orders", "definition": "(1)"}]}],
    "sensitivity_classifications": [{"table": "dbo.Orders", "column": "Note", "label": "Public",
                                      "information_type": "Other", "rank": "low"}]
  }]}]})js";

Catalogue Load(const std::string& version) {
    std::string text = kCatalogue;
    // 9 is the length of "%VERSION%", so the whole placeholder is replaced.
    text.replace(text.find("%VERSION%"), 9, version);
    return ParseCatalogueText(text);
}

// Renders a cell for comparison: strings as they are, integers in decimal, and any other value,
// NULL included, as "", which is why NULL columns appear as empty strings in the expected rows.
std::string Text(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    return "";
}

// rows gathers the rows of every result set in order; error keeps the number of the last message
// above severity 10, or 0 if there was none.
struct Answer {
    std::vector<std::vector<std::string>> rows;
    int error = 0;
};

// Runs only the first statement of the batch against Shop on the first server, with a default
// Login; a parse error fails the test and returns an empty Answer.
Answer Select(const Catalogue& c, const std::string& sql) {
    const Server& server = c.servers.front();
    const Database& db = *server.FindDatabase("Shop");
    Login login;
    QueryContext ctx{server, db, login};
    ParsedBatch batch = ParseBatch(sql);
    EXPECT_FALSE(batch.error) << sql;
    if (batch.error) return {};
    CallOutput out = RunSelect(ctx, std::get<SelectStatement>(batch.statements.at(0).statement));
    Answer a;
    for (const OutputItem& item : out.items) {
        if (auto m = std::get_if<Message>(&item)) {
            // Severity 10 and below is informational, so only errors set the number; a later error
            // overwrites an earlier one.
            if (m->severity > 10) a.error = m->number;
            continue;
        }
        for (const auto& row : std::get<ResultSet>(item).rows) {
            std::vector<std::string> texts;
            for (const Value& v : row) texts.push_back(Text(v));
            a.rows.push_back(texts);
        }
    }
    return a;
}

using Rows = std::vector<std::vector<std::string>>;

// Each case checks that a view or column exists only from its version on: 208 is SQL Server's
// invalid object name, 207 invalid column name, and 0 means the query ran.
TEST(StandinSecurityViews, EachVersionHasItsViews) {
    struct Case {
        const char* version;
        const char* sql;
        int error;
    };
    const Case cases[] = {
        {"2000", "SELECT name FROM sys.database_principals", 208},
        {"2005", "SELECT name, is_fixed_role FROM sys.database_principals", 0},
        {"2008", "SELECT authentication_type_desc FROM sys.database_principals", 207},
        {"2012", "SELECT authentication_type_desc FROM sys.database_principals", 0},
        {"2008", "SELECT containment_desc FROM sys.databases", 207},
        {"2012", "SELECT containment_desc FROM sys.databases", 0},
        {"2014", "SELECT name FROM sys.security_policies", 208},
        {"2016", "SELECT name, is_enabled FROM sys.security_policies", 0},
        {"2016", "SELECT predicate_definition FROM sys.security_predicates", 0},
        {"2017", "SELECT label FROM sys.sensitivity_classifications", 208},
        {"2019", "SELECT label, rank_desc FROM sys.sensitivity_classifications", 0},
        {"2005", "SELECT row_count, reserved_page_count FROM sys.dm_db_partition_stats", 0},
        {"2005", "SELECT size, type_desc FROM sys.database_files", 0},
    };
    // Load runs once per case, so each query sees a catalogue of that case's version.
    for (const Case& c : cases)
        EXPECT_EQ(Select(Load(c.version), c.sql).error, c.error) << c.version << ": " << c.sql;
}

TEST(StandinSecurityViews, PrincipalsRolesAndTheLoginsOfTheirSids) {
    // AND binds tighter than OR, so the filter keeps ids 0 to 2 and 5 to 99, leaving out 3, 4 and
    // any id of 100 or more. The Windows group, given no default schema, gets dbo, and its login
    // is its own name.
    const Catalogue c = Load("2022");
    // Built-in principals with SQL Server's ids, then the catalogue's from 5; a user's login is
    // what SUSER_SNAME makes of its sid; a role has no sid, dbo's is the owner's.
    EXPECT_EQ(Select(c,
                     "SELECT p.principal_id, p.name, p.type, p.type_desc, p.default_schema_name, "
                     "SUSER_SNAME(p.sid) AS login FROM sys.database_principals AS p WHERE "
                     "p.principal_id < 3 OR p.principal_id >= 5 AND p.principal_id < 100 ORDER "
                     "BY p.principal_id")
                  .rows,
              (Rows{{"0", "public", "R", "DATABASE_ROLE", "", ""},
                    {"1", "dbo", "S", "SQL_USER", "dbo", "CORP\\dba"},
                    {"2", "guest", "S", "SQL_USER", "guest", ""},
                    {"5", "Readers", "R", "DATABASE_ROLE", "", ""},
                    {"6", "ann", "S", "SQL_USER", "Sales", "ann_login"},
                    {"7", "CORP\\Clerks", "G", "WINDOWS_GROUP", "dbo", "CORP\\Clerks"}}));
    // db_owner lists dbo though the catalogue never declares it. The order ignores case, so both
    // "db_" roles sort before "Readers".
    EXPECT_EQ(Select(c,
                     "SELECT r.name AS role_name, m.name AS member_name FROM "
                     "sys.database_role_members AS rm INNER JOIN sys.database_principals AS r "
                     "ON r.principal_id = rm.role_principal_id INNER JOIN "
                     "sys.database_principals AS m ON m.principal_id = rm.member_principal_id "
                     "ORDER BY r.name, m.name")
                  .rows,
              (Rows{{"db_datareader", "ann"},
                    {"db_owner", "dbo"},
                    {"Readers", "ann"},
                    {"Readers", "CORP\\Clerks"}}));
    // The owner comes from options.owner, the recovery model is upper-cased, snapshot_isolation
    // true shows as ON, and read-committed snapshot, not given, is 0.
    EXPECT_EQ(Select(c,
                     "SELECT SUSER_SNAME(owner_sid), compatibility_level, recovery_model_desc, "
                     "snapshot_isolation_state_desc, is_read_committed_snapshot_on FROM "
                     "sys.databases WHERE name = N'Shop'")
                  .rows,
              (Rows{{"CORP\\dba", "150", "BULK_LOGGED", "ON", "0"}}));
}

TEST(StandinSecurityViews, PermissionsNameTheirSecurableByClassAndIds) {
    // Note is the second column of Orders, so the deny on it has minor_id 2, while the
    // whole-object grant has 0.
    const Catalogue c = Load("2019");
    // Column permissions carry the column's id; schema ones the schema's; users get CONNECT.
    EXPECT_EQ(Select(c,
                     "SELECT p.class_desc, o.name, p.minor_id, g.name, p.permission_name, "
                     "p.state, p.state_desc FROM sys.database_permissions AS p INNER JOIN "
                     "sys.database_principals AS g ON g.principal_id = p.grantee_principal_id "
                     "INNER JOIN sys.objects AS o ON o.object_id = p.major_id WHERE p.class = 1")
                  .rows,
              (Rows{{"OBJECT_OR_COLUMN", "Orders", "0", "Readers", "SELECT", "G", "GRANT"},
                    {"OBJECT_OR_COLUMN", "Orders", "2", "ann", "UPDATE", "D", "DENY"}}));
    // with_grant_option turns the state into GRANT_WITH_GRANT_OPTION.
    EXPECT_EQ(Select(c,
                     "SELECT s.name, g.name, p.state_desc FROM sys.database_permissions AS p "
                     "INNER JOIN sys.schemas AS s ON s.schema_id = p.major_id INNER JOIN "
                     "sys.database_principals AS g ON g.principal_id = p.grantee_principal_id "
                     "WHERE p.class = 3")
                  .rows,
              (Rows{{"Sales", "Readers", "GRANT_WITH_GRANT_OPTION"}}));
    // Class 0 is the database itself: dbo, ann and the Windows group each get CONNECT, the roles
    // and guest get none, and ann's SHOWPLAN grant, having no "on", lands here too. Names sort
    // without regard to case.
    EXPECT_EQ(Select(c,
                     "SELECT g.name, p.permission_name FROM sys.database_permissions AS p INNER "
                     "JOIN sys.database_principals AS g ON g.principal_id = "
                     "p.grantee_principal_id WHERE p.class = 0 ORDER BY g.name, "
                     "p.permission_name")
                  .rows,
              (Rows{{"ann", "CONNECT"},
                    {"ann", "SHOWPLAN"},
                    {"CORP\\Clerks", "CONNECT"},
                    {"dbo", "CONNECT"}}));
}

TEST(StandinSecurityViews, PoliciesClassificationsFilesAndSizes) {
    const Catalogue c = Load("2022");
    // is_schema_bound is 1 though the catalogue does not set it; enabled false gives 0.
    EXPECT_EQ(Select(c,
                     "SELECT s.name, p.name, p.is_enabled, p.is_schema_bound FROM "
                     "sys.security_policies AS p INNER JOIN sys.schemas AS s ON s.schema_id = "
                     "p.schema_id")
                  .rows,
              (Rows{{"Sales", "OrderFilter", "0", "1"}}));
    // Predicate ids count from 1 in catalogue order; a filter has no operation, so its NULL shows
    // as "", and a block's operation is upper-cased.
    EXPECT_EQ(Select(c,
                     "SELECT q.security_predicate_id, o.name, q.predicate_type_desc, "
                     "q.operation_desc, q.predicate_definition FROM sys.security_predicates AS "
                     "q INNER JOIN sys.objects AS o ON o.object_id = q.target_object_id ORDER "
                     "BY q.security_predicate_id")
                  .rows,
              (Rows{{"1", "Orders", "FILTER", "", "([Sales].[fn]([OrderID]))"},
                    {"2", "Orders", "BLOCK", "BEFORE DELETE", "(1)"}}));
    // Rank "low" is reported as 10 with rank_desc LOW; the column is matched by minor_id against
    // column_id.
    EXPECT_EQ(Select(c,
                     "SELECT o.name, c.name, s.label, s.information_type, s.rank, s.rank_desc "
                     "FROM sys.sensitivity_classifications AS s INNER JOIN sys.objects AS o ON "
                     "o.object_id = s.major_id INNER JOIN sys.columns AS c ON c.object_id = "
                     "s.major_id WHERE c.column_id = s.minor_id")
                  .rows,
              (Rows{{"Orders", "Note", "Public", "Other", "10", "LOW"}}));
    // size counts 8 KB pages, 128 per MB: 100 MB gives 12800, 50 gives 6400 and 10 gives 1280.
    EXPECT_EQ(
        Select(c, "SELECT name, type_desc, size FROM sys.database_files ORDER BY file_id").rows,
        (Rows{{"Shop", "ROWS", "12800"}, {"Shop2", "ROWS", "6400"}, {"Shop_log", "LOG", "1280"}}));
    // A clustered table: its rows on index 1 and again on each other index; a heap with its
    // pages given: index 0 holds them all.
    EXPECT_EQ(Select(c,
                     "SELECT o.name, s.index_id, s.row_count, s.used_page_count, "
                     "s.reserved_page_count FROM sys.dm_db_partition_stats AS s INNER JOIN "
                     "sys.objects AS o ON o.object_id = s.object_id ORDER BY o.name, s.index_id")
                  .rows,
              (Rows{{"Heap", "0", "10", "80", "100"},
                    {"Orders", "1", "4000", "102", "104"},
                    {"Orders", "2", "4000", "22", "24"}}));
}

TEST(StandinSecurityViews, AReferenceToSomethingTheDatabaseLacksIsACatalogueError) {
    // Each entry carries one mistake: a role member who is no principal, an unknown principal
    // type, a permission on a missing object, a grant to an unknown principal, a permission with
    // neither grant nor deny, and a classification on a missing column.
    const char* bad[] = {
        R"js({"principals": [{"name": "r", "type": "role", "members": ["nobody"]}]})js",
        R"js({"principals": [{"name": "r", "type": "wizard"}]})js",
        R"js({"permissions": [{"grant": "SELECT", "on": "dbo.Missing", "to": "public"}]})js",
        R"js({"permissions": [{"grant": "SELECT", "to": "nobody"}]})js",
        R"js({"permissions": [{"to": "public"}]})js",
        R"js({"sensitivity_classifications": [{"table": "dbo.T", "column": "Missing", "label": "x"}]})js",
    };
    for (const char* extra : bad) {
        std::string db = std::string(extra);
        // Dropping the entry's opening brace lets its members continue the Shop object, so
        // {"principals": ...} becomes {"name": "Shop", "tables": [...], "principals": ...}. Table
        // T with column A is already valid, so only the entry's own mistake can cause the error.
        db = R"js({"name": "Shop", "tables": [{"name": "T", "columns": ["A int not null"]}], )js" +
             db.substr(1);
        const std::string text =
            R"js({"servers": [{"name": "S", "version": "2022", "databases": [)js" + db + "]}]}";
        EXPECT_THROW(ParseCatalogueText(text), CatalogueError) << extra;
    }
}

}  // namespace
