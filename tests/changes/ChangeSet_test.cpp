// The comparison on parses built in memory: matching by server, database, schema and name (never
// by id), repeated names, the order of the report, and the keys outputs mark objects with.
#include "changes/ChangeSet.h"

#include <gtest/gtest.h>

#include "changes/ChangeReport.h"

namespace vellumark::changes {
namespace {

// Builds a small parse: two tables named Orders in schemas dbo and Sales, one procedure and one
// job. Every id counts up from idBase, so Sample(0) and Sample(1000) hold the same objects under
// different ids.
model::Parse Sample(std::int64_t idBase) {
    model::Parse p;
    p.ProjectName = "P";
    p.ParseDateIso = "2026-12-01 10:00:00";
    model::ServerParse s;
    s.DatabaseServer = "SRV";
    model::DatabaseParse db;
    db.Info.DatabaseName = "Shop";
    for (const char* owner : {"dbo", "Sales"}) {
        model::Table t;
        t.TableID = ++idBase;
        t.TableOwner = owner;
        t.TableName = "Orders";  // the same name in two schemas
        model::Column c;
        c.ColumnID = ++idBase;
        c.ColumnName = "OrderID";
        c.TypeName = "int";
        t.Columns.push_back(c);
        db.Tables.push_back(t);
    }
    model::Routine r;
    r.RoutineID = ++idBase;
    r.Owner = "dbo";
    r.Name = "Calc";
    // Stored with CRLF line ends and a final line end, which the first test compares with a
    // bare-LF text that has none.
    r.Source = "CREATE PROCEDURE Calc AS\r\nSELECT 1\r\n";
    db.Routines.push_back(r);
    s.Databases.push_back(db);
    model::Job job;
    job.JobID = ++idBase;
    job.Name = "Nightly";
    s.Jobs.push_back(job);
    p.Servers.push_back(s);
    return p;
}

// Different ids, plus a source that differs only in its line ends and the trailing line end, must
// give no change and an empty text.
TEST(ChangeSet, IdsDoNotMatterAndLineEndsAloneAreNoChange) {
    model::Parse before = Sample(0), after = Sample(1000);
    // The same source with other line ends.
    after.Servers[0].Databases[0].Routines[0].Source = "CREATE PROCEDURE Calc AS\nSELECT 1";
    const ChangeSet set = CompareParses(before, after);
    EXPECT_TRUE(set.Empty());
    EXPECT_EQ(ChangesText(set), "");
}

// Four edits: a column retyped in Sales.Orders, a view added, the procedure turned into a function
// and the job enabled. The report lists table, view, function, then the job, which has no
// database.
TEST(ChangeSet, SchemasKeepSameNamedObjectsApartAndServerObjectsComeLast) {
    model::Parse before = Sample(0), after = Sample(1000);
    model::DatabaseParse& db = after.Servers[0].Databases[0];
    db.Tables[1].Columns[0].TypeName = "bigint";  // Sales.Orders only
    db.Routines[0].IsFunction = true;             // same object, now a function
    after.Servers[0].Jobs[0].IsEnabled = true;
    model::View v;
    v.ViewOwner = "dbo";
    v.ViewName = "vA";
    db.Views.push_back(v);
    const ChangeSet set = CompareParses(before, after);
    ASSERT_EQ(set.Changes.size(), 4u);
    EXPECT_EQ(set.Changes[0].QualifiedName(), "Sales.Orders");
    ASSERT_EQ(set.Changes[0].Details.size(), 1u);
    EXPECT_EQ(set.Changes[0].Details[0].Before, "int");
    EXPECT_EQ(set.Changes[0].Details[0].After, "bigint");
    EXPECT_EQ(set.Changes[1].Type, "view");
    EXPECT_EQ(set.Changes[1].Kind, ChangeKind::Added);
    EXPECT_EQ(set.Changes[2].Type, "function");
    // The change of routine kind shows up as a detail whose Part is "function".
    EXPECT_EQ(set.Changes[2].Details.at(0).Part, "function");
    EXPECT_EQ(set.Changes[3].Type, "job");
    EXPECT_EQ(set.Changes[3].Database, "");
    // A procedure that became a function keeps its key; a view of the same name does not share it.
    const auto keys = ChangedObjectKeys(set);
    EXPECT_TRUE(keys.count(ObjectKey("procedure", "SRV", "Shop", "dbo", "Calc")));
    EXPECT_FALSE(keys.count(ObjectKey("table", "SRV", "Shop", "dbo", "Orders")));
    EXPECT_TRUE(keys.count(ObjectKey("table", "SRV", "Shop", "Sales", "Orders")));
}

// Before has two jobs named Nightly and after has one. The first before job pairs with the after
// job and shows no change, and the second is the one reported removed.
TEST(ChangeSet, RepeatedNamesPairInOrderAndTheRestAreAddedOrRemoved) {
    model::Parse before = Sample(0), after = Sample(1000);
    auto& beforeJobs = before.Servers[0].Jobs;
    auto& afterJobs = after.Servers[0].Jobs;
    beforeJobs.push_back(beforeJobs[0]);  // two jobs "Nightly" before
    beforeJobs[1].Description = "second";
    afterJobs[0].Description = "";
    const ChangeSet set = CompareParses(before, after);
    ASSERT_EQ(set.Changes.size(), 1u);  // the first pairs unchanged, the second is gone
    EXPECT_EQ(set.Changes[0].Kind, ChangeKind::Removed);
    EXPECT_EQ(set.Changes[0].Name, "Nightly");
}

}  // namespace
}  // namespace vellumark::changes

namespace vellumark::changes {
namespace {

// Wraps name and value pairs, in order, into one detail row.
model::DetailRecord Record(std::vector<std::pair<std::string, std::string>> fields) {
    model::DetailRecord r;
    r.Fields = std::move(fields);
    return r;
}

// A database's security as two parses read it: a role with a member and a grant, a user, the
// settings and a table's size.
model::Parse Secured() {
    // Starts from Sample(0), so that dbo.Orders and its OrderID column exist for the permissions
    // to name.
    model::Parse p = Sample(0);
    model::CatalogueDetails& d = p.Servers[0].Databases[0].Details;
    // Present marks the details as read. The lookups are built last, after every row is in place.
    d.Present = true;
    d.Principals = {Record({{"PrincipalName", "Clerks"}, {"PrincipalType", "DATABASE_ROLE"}}),
                    Record({{"PrincipalName", "ann"},
                            {"PrincipalType", "SQL_USER"},
                            {"LoginName", "ann_login"},
                            {"DefaultSchema", "dbo"}})};
    d.RoleMembers = {Record({{"RoleName", "Clerks"}, {"MemberName", "ann"}})};
    d.Permissions = {Record({{"SecurableClass", "OBJECT"},
                             {"SchemaName", "dbo"},
                             {"ObjectName", "Orders"},
                             {"PermissionName", "SELECT"},
                             {"PermissionState", "GRANT"},
                             {"Grantee", "Clerks"}}),
                     Record({{"SecurableClass", "COLUMN"},
                             {"SchemaName", "dbo"},
                             {"ObjectName", "Orders"},
                             {"ColumnName", "OrderID"},
                             {"PermissionName", "UPDATE"},
                             {"PermissionState", "GRANT"},
                             {"Grantee", "ann"}})};
    d.DatabaseProperties = {Record({{"PropertyClass", "DATABASE"},
                                    {"PropertyName", "RecoveryModel"},
                                    {"PropertyValue", "FULL"}}),
                            Record({{"PropertyClass", "SERVER"},
                                    {"PropertyName", "ProductLevel"},
                                    {"PropertyValue", "RTM"}}),
                            Record({{"PropertyClass", "SIZE"},
                                    {"PropertyName", "DataFilesKB"},
                                    {"PropertyValue", "1024"}})};
    d.TableSizes = {Record({{"SchemaName", "dbo"}, {"TableName", "Orders"}, {"TableRows", "10"}})};
    d.BuildLookups();
    return p;
}

// Sets one field of a detail row.
void Set(model::DetailRecord& r, const std::string& field, const std::string& value) {
    // Sets every field with that name. A name the row lacks leaves the row as it was.
    for (auto& [name, v] : r.Fields)
        if (name == field) v = value;
}

// Returns the first change with this type and name, or nullptr. The callers' asserts then print
// the full change text.
const ObjectChange* Find(const ChangeSet& set, const std::string& type, const std::string& name) {
    for (const ObjectChange& c : set.Changes)
        if (c.Type == type && c.Name == name) return &c;
    return nullptr;
}

TEST(ChangeSetSecurity, GrantsDenialsMembershipsAndSettingsChangeButSizesDoNot) {
    model::Parse before = Secured(), after = Secured();
    model::CatalogueDetails& d = after.Servers[0].Databases[0].Details;
    // Sizes and file sizes are figures, never changes.
    Set(d.TableSizes[0], "TableRows", "99999");
    Set(d.DatabaseProperties[2], "PropertyValue", "8192");
    EXPECT_TRUE(CompareParses(before, after).Empty());

    d.RoleMembers.clear();                                           // ann leaves Clerks
    Set(d.Permissions[1], "PermissionState", "DENY");                // GRANT becomes DENY
    d.Permissions.push_back(Record({{"SecurableClass", "DATABASE"},  // a new grant
                                    {"PermissionName", "SHOWPLAN"},
                                    {"PermissionState", "GRANT_WITH_GRANT_OPTION"},
                                    {"Grantee", "Clerks"}}));
    Set(d.Principals[1], "LoginName", "ann_new");  // another login
    Set(d.DatabaseProperties[0], "PropertyValue", "SIMPLE");
    Set(d.DatabaseProperties[1], "PropertyValue", "CU12");
    // Lookups are rebuilt after the rows change, in the same order Secured uses.
    d.BuildLookups();
    const ChangeSet set = CompareParses(before, after);

    // A removed member and a new grant both land under the role, with the member first. The
    // permission is named "on the database", and its state is shown with spaces in place of
    // underscores.
    const ObjectChange* role = Find(set, "role", "Clerks");
    ASSERT_NE(role, nullptr) << ChangesText(set);
    ASSERT_EQ(role->Details.size(), 2u) << ChangesText(set);
    EXPECT_EQ(role->Details[0].Part, "member");
    EXPECT_EQ(role->Details[0].Kind, ChangeKind::Removed);
    EXPECT_EQ(role->Details[0].Name, "ann");
    EXPECT_EQ(role->Details[1].Part, "permission");
    EXPECT_EQ(role->Details[1].Kind, ChangeKind::Added);
    EXPECT_EQ(role->Details[1].Name, "SHOWPLAN on the database");
    EXPECT_EQ(role->Details[1].After, "GRANT WITH GRANT OPTION");

    // The user collects its login change and the column permission, which is named by schema,
    // object and column and moved from GRANT to DENY.
    const ObjectChange* user = Find(set, "user", "ann");
    ASSERT_NE(user, nullptr) << ChangesText(set);
    ASSERT_EQ(user->Details.size(), 2u) << ChangesText(set);
    EXPECT_EQ(user->Details[0].Part, "login");
    EXPECT_EQ(user->Details[0].After, "ann_new");
    EXPECT_EQ(user->Details[1].Name, "UPDATE on dbo.Orders (OrderID)");
    EXPECT_EQ(user->Details[1].Property, "state");
    EXPECT_EQ(user->Details[1].Before, "GRANT");
    EXPECT_EQ(user->Details[1].After, "DENY");

    // Settings are reported under the database's name. The SERVER-class property gets a "server "
    // prefix, while the DATABASE one stays bare.
    const ObjectChange* settings = Find(set, "database settings", "Shop");
    ASSERT_NE(settings, nullptr) << ChangesText(set);
    ASSERT_EQ(settings->Details.size(), 2u);
    EXPECT_EQ(settings->Details[0].Name, "RecoveryModel");
    EXPECT_EQ(settings->Details[1].Name, "server ProductLevel");
    // Exactly three changes (role, user and settings), so the size edits add none.
    EXPECT_EQ(set.Changes.size(), 3u) << ChangesText(set);
}

TEST(ChangeSetSecurity, AParseWithoutPrincipalsComparesNoneOfThem) {
    // One parse made with security left out: no user or role reported added or removed.
    model::Parse before = Secured(), after = Secured();
    model::CatalogueDetails& d = after.Servers[0].Databases[0].Details;
    d.Principals.clear();
    d.RoleMembers.clear();
    d.Permissions.clear();
    d.BuildLookups();
    // Checked in both directions, so a parse missing its security lists reports nothing whether it
    // comes first or second.
    EXPECT_TRUE(CompareParses(before, after).Empty()) << ChangesText(CompareParses(before, after));
    EXPECT_TRUE(CompareParses(after, before).Empty());
}

}  // namespace
}  // namespace vellumark::changes
