// The comparison on parses built in memory: matching by server, database, schema and name (never
// by id), repeated names, the order of the report, and the keys outputs mark objects with.
#include "changes/ChangeSet.h"

#include <gtest/gtest.h>

#include "changes/ChangeReport.h"

namespace vellumark::changes {
namespace {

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

TEST(ChangeSet, IdsDoNotMatterAndLineEndsAloneAreNoChange) {
    model::Parse before = Sample(0), after = Sample(1000);
    // The same source with other line ends.
    after.Servers[0].Databases[0].Routines[0].Source = "CREATE PROCEDURE Calc AS\nSELECT 1";
    const ChangeSet set = CompareParses(before, after);
    EXPECT_TRUE(set.Empty());
    EXPECT_EQ(ChangesText(set), "");
}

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
    EXPECT_EQ(set.Changes[2].Details.at(0).Part, "function");
    EXPECT_EQ(set.Changes[3].Type, "job");
    EXPECT_EQ(set.Changes[3].Database, "");
    // A procedure that became a function keeps its key; a view of the same name does not share it.
    const auto keys = ChangedObjectKeys(set);
    EXPECT_TRUE(keys.count(ObjectKey("procedure", "SRV", "Shop", "dbo", "Calc")));
    EXPECT_FALSE(keys.count(ObjectKey("table", "SRV", "Shop", "dbo", "Orders")));
    EXPECT_TRUE(keys.count(ObjectKey("table", "SRV", "Shop", "Sales", "Orders")));
}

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
