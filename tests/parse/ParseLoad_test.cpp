// A whole parse in memory: the sample parse loaded at once, with owners, parts and dependency rows
// turned into names.
#include "parse/ParseLoad.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "parse/ParseReader.h"
#include "support/SampleParses.h"

namespace vellumark::doctest {
namespace {

// Renders a path as "kind owner.name", adds ".column" for column kinds and " on table" when a
// table is set. For example, a trigger becomes "trigger dbo.trg_Orders_Audit on Orders".
std::string Describe(const model::ObjectPath& p) {
    std::string text = std::string(model::KindName(p.Kind)) + " " + p.Owner + "." + p.Name;
    if (!p.Column.empty()) text += "." + p.Column;
    if (!p.Table.empty()) text += " on " + p.Table;
    return text;
}

TEST(ParseLoad, ReadsEveryServerDatabaseAndObjectWithOwnersAndNamedDependencies) {
    DocTestBed bed;
    DemoParse(bed);
    // The whole parse is read in one call, with servers, databases, objects and dependencies
    // nested in that order.
    const model::Parse parse = model::LoadParse(bed.ds, static_cast<std::int32_t>(bed.parseId));
    EXPECT_EQ(parse.ProjectName, "Demo");
    // The date comes out twice: a day/month/year display form and the ISO form as stored.
    EXPECT_EQ(parse.ParseDate, "30/11/2026 16:45:00");
    EXPECT_EQ(parse.ParseDateIso, "2026-11-30 16:45:00");
    ASSERT_EQ(parse.Servers.size(), 2u);
    const model::ServerParse& srv1 = parse.Servers[0];
    EXPECT_EQ(srv1.DatabaseServer, "SRV1");
    ASSERT_EQ(srv1.Databases.size(), 2u);
    EXPECT_EQ(srv1.Databases[0].Info.DatabaseName, "Orders");
    EXPECT_EQ(srv1.Databases[1].Info.DatabaseName, "Archive");
    ASSERT_EQ(srv1.Jobs.size(), 1u);
    EXPECT_EQ(srv1.Jobs[0].Name, "Backup");
    ASSERT_EQ(srv1.Packages.size(), 1u);
    // at() makes a missing second server or job fail the test instead of reading out of range.
    EXPECT_EQ(parse.Servers[1].Jobs.at(0).Name, "Reindex");

    const model::DatabaseParse& orders = srv1.Databases[0];
    ASSERT_EQ(orders.Tables.size(), 3u);
    EXPECT_EQ(orders.Tables[0].TableOwner, "dbo");
    EXPECT_EQ(orders.Views.at(0).ViewOwner, "dbo");
    ASSERT_EQ(orders.Routines.size(), 2u);
    EXPECT_EQ(orders.Routines[0].Owner, "dbo");
    ASSERT_EQ(orders.Triggers.size(), 2u);
    EXPECT_EQ(orders.Triggers[0].TriggerOwner, "dbo");
    EXPECT_EQ(orders.Triggers[0].TableName, "Orders");
    EXPECT_EQ(orders.Triggers[0].TriggerText,
              "CREATE TRIGGER trg_Orders_Audit ON Orders FOR INSERT");
    // Tables come ordered by name (Customers, OrderLines, Orders), so index 2 is the Orders table.
    const model::Table& ordersTable = orders.Tables[2];
    ASSERT_EQ(ordersTable.Indexes.size(), 3u);
    // The first index keeps both of its key columns; the reader test names them as CustomerID and
    // ShipToID.
    EXPECT_EQ(ordersTable.Indexes[0].Keys.size(), 2u);
    EXPECT_EQ(ordersTable.Triggers.at(0).TriggerOwner, "dbo");
    ASSERT_EQ(orders.FullTextCatalogs.size(), 1u);

    // Both directions of the stored type texts come out as user -> used.
    std::vector<std::string> links;
    // Each link names the using object and the used one, whichever direction the stored row was
    // written in.
    for (const model::DependencyLink& link : orders.Dependencies)
        links.push_back(Describe(link.User) + " -> " + Describe(link.Used));
    EXPECT_EQ(links, (std::vector<std::string>{
                         "view dbo.V_CustomerOrders -> table dbo.Customers",
                         "procedure dbo.usp_GetOrders -> table dbo.Orders",
                         "function dbo.fn_Total -> table dbo.Orders",
                         "trigger dbo.trg_Orders_Audit on Orders -> table dbo.Orders",
                         "view dbo.V_CustomerOrders -> table column dbo.Customers.Name",
                         "view dbo.V_CustomerOrders -> table column dbo.Orders.OrderID",
                         "view dbo.V_Big -> view column dbo.V_CustomerOrders.Name",
                         "view dbo.V_Big -> view dbo.V_CustomerOrders",
                         "procedure dbo.usp_GetOrders -> view dbo.V_CustomerOrders",
                         "trigger dbo.trg_Orders_Audit on Orders -> view dbo.V_CustomerOrders",
                     }));
    // There is one resolved link per raw dependency row, so no row is dropped or duplicated during
    // resolution.
    EXPECT_EQ(orders.DependencyRows.size(), links.size());
}

// The parts of routines, full-text catalogs and jobs as text, in their order.
std::string PartsOf(const model::Routine& r) {
    // Each parameter is written as name, type, length in parentheses, column type and the quoted
    // description. This lets order and every field be compared as one string.
    std::string text = r.Name + ":";
    for (const model::Parameter& p : r.Parameters)
        text += " " + p.Name + " " + p.TypeName + "(" + std::to_string(p.Length) + ") " +
                p.ColumnType + " '" + p.Description + "'";
    return text;
}
// Lists each catalog table as table/index and then its columns in brackets, each column followed
// by a comma.
std::string PartsOf(const model::FullTextCatalog& c) {
    std::string text = c.Name + ":";
    for (const model::FullTextTable& t : c.Tables) {
        text += " " + t.TableName + "/" + t.IndexName + "[";
        for (const model::ObjectName& col : t.Columns) text += col.Name + ",";
        text += "]";
    }
    return text;
}
// Steps come first, then schedules, each in the order the job holds them.
std::string PartsOf(const model::Job& j) {
    std::string text = j.Name + ":";
    for (const model::JobStep& s : j.Steps) text += " step " + s.Name + " " + s.Command;
    for (const model::JobSchedule& s : j.Schedules) text += " schedule " + s.Name;
    return text;
}

// The whole parse reads parameters, catalog tables and job details a database or connection at
// a time; what it gives must be what the documentation builder reads object by object, with no
// rows of another parse, database or object, in the same order. The rows are stored
// interleaved across objects and parses, out of their order.
TEST(ParseLoad, WholeReadsGiveWhatTheObjectByObjectReadsGive) {
    DocTestBed bed;
    DemoParse(bed);
    // The first parse's id is kept before a later parse is added, because every load and read
    // below is of this first parse.
    const std::int64_t first = bed.parseId;
    // The reader is bound to the first parse. It gives the ids used for the inserts and later does
    // the object-by-object reads.
    model::ParseReader reader(bed.ds, static_cast<std::int32_t>(first));
    const std::vector<model::ServerGroup> groups = reader.ServerGroups();
    const std::int32_t orders = groups.at(0).Databases.at(0).DatabaseID;
    const std::int32_t archive = groups.at(0).Databases.at(1).DatabaseID;
    const std::int32_t srv1 = groups.at(0).ConnectionID;
    std::vector<std::int64_t> routines, jobs;
    for (const model::Routine& r : reader.Routines(orders)) routines.push_back(r.RoutineID);
    for (const model::Job& j : reader.Jobs(srv1)) jobs.push_back(j.JobID);
    const std::int64_t catalog = reader.FullTextCatalogs(orders).at(0).CatalogID;
    // The tables are needed only for their ids, names and columns, so they are read with false as
    // the second argument.
    const std::vector<model::Table> tables = reader.Tables(orders, false);
    const model::Table& customers = tables.at(0);
    const model::Table& orderTable = tables.at(2);

    // A later parse with a routine, a job and a catalog of its own.
    bed.AddParse("2026-12-01 09:00:00");
    // The later parse's routine joins the list, so it also gets parameter rows that must not leak
    // into the first parse's routines.
    routines.push_back(bed.AddRoutine(orders, "usp_Later", false));
    const std::int64_t laterJob = bed.AddJob(srv1, "Later");
    const std::int64_t laterCatalog = bed.AddFullTextCatalog(orders, "ftLater");
    // The Archive catalog is created after the later parse begins, so the first parse's Archive
    // database must show no catalog.
    const std::int64_t archiveCatalog = bed.AddFullTextCatalog(archive, "ftArchive");

    // Three rounds over every routine interleave the rows: each routine's round 0 row is written,
    // then each one's round 1, and so on. Round r stores parameter @pr with length r*10 (0, 10,
    // 20), and round 2 is the Output one.
    for (int round = 0; round < 3; ++round)
        for (std::int64_t routine : routines)
            bed.Insert(Sql("INSERT INTO t_StoredProcedureColumns (fk_StoredProcedureID, "
                           "StoredProcedureColumnName, StoredProcedureColumnTypeName, "
                           "StoredProcedureColumnColumnType, StoredProcedureColumnLength, "
                           "StoredProcedureColumnDescription) VALUES (") +
                       Num(routine) + ", " + Str("@p" + std::to_string(round)) + ", 'int', " +
                       Str(round == 2 ? "Output" : "Input") + ", " + Num(round * 10) + ", " +
                       Str("round " + std::to_string(round)) + ")");
    // Steps are stored as 3, 1, 2, each time alternating with the later job. The expected s1, s2,
    // s3 therefore shows that steps are ordered by their step id, not by when they were stored.
    for (int step : {3, 1, 2})
        for (std::int64_t job : {jobs.at(0), laterJob})
            bed.Insert(Sql("INSERT INTO t_JobSteps (fk_JobID, JobStepSQLID, JobStepName, "
                           "JobStepSubsystem, JobStepCommand) VALUES (") +
                       Num(job) + ", " + Num(step) + ", " + Str("s" + std::to_string(step)) +
                       ", 'TSQL', " + Str("EXEC " + std::to_string(job)) + ")");
    // Schedules alternate between the later job and Backup. Backup must still get exactly Nightly
    // and then Weekly.
    for (const char* name : {"Nightly", "Weekly"})
        for (std::int64_t job : {laterJob, jobs.at(0)})
            bed.Insert(Sql("INSERT INTO t_JobSchedules (fk_JobID, JobScheduleName, "
                           "JobScheduleIsEnabled) VALUES (") +
                       Num(job) + ", " + Str(name) + ", True)");
    // Every catalog, including those of the later parse and of Archive, gets an Orders row and
    // then a Customers row. The expected text keeps that stored order, Orders before Customers.
    for (std::int64_t c : {catalog, laterCatalog, archiveCatalog})
        for (const model::Table* t : {&orderTable, &customers})
            bed.Insert(Sql("INSERT INTO t_FullTextCatalogsTables (fk_FullTextCatalogID, "
                           "fk_TableID, FullTextCatalogTableIndexName) VALUES (") +
                       Num(c) + ", " + Num(t->TableID) + ", " + Str("PK_" + t->TableName) + ")");
    // Column rows carry only a table id, not a catalog. The expected lists follow the stored order
    // within each table: ShipToID then OrderID for Orders, and Name then CustomerID for Customers.
    for (const model::Column* col : {&customers.Columns.at(1), &orderTable.Columns.at(2),
                                     &customers.Columns.at(0), &orderTable.Columns.at(0)})
        bed.Insert(Sql("INSERT INTO t_FullTextCatalogsTableColumns (fk_TableID, fk_ColumnID) "
                       "VALUES (") +
                   Num(col == &customers.Columns.at(1) || col == &customers.Columns.at(0)
                           ? customers.TableID
                           : orderTable.TableID) +
                   ", " + Num(col->ColumnID) + ")");

    // The load happens only after all the interleaved rows exist, so the batch reads must separate
    // them by parse, database and object.
    const model::Parse parse = model::LoadParse(bed.ds, static_cast<std::int32_t>(first));
    const model::DatabaseParse& db = parse.Servers.at(0).Databases.at(0);
    std::vector<std::string> whole, byObject;
    // Each object from the whole load is copied, its parts are cleared and then re-read one object
    // at a time. Both renderings must match.
    for (const model::Routine& r : db.Routines) {
        whole.push_back(PartsOf(r));
        model::Routine own = r;
        own.Parameters.clear();
        reader.ReadParameters(own);
        byObject.push_back(PartsOf(own));
    }
    for (const model::FullTextCatalog& c : db.FullTextCatalogs) {
        whole.push_back(PartsOf(c));
        model::FullTextCatalog own = c;
        own.Tables.clear();
        reader.ReadCatalogTables(own);
        byObject.push_back(PartsOf(own));
    }
    for (const model::Job& j : parse.Servers.at(0).Jobs) {
        whole.push_back(PartsOf(j));
        model::Job own = j;
        own.Steps.clear();
        own.Schedules.clear();
        reader.ReadJobDetails(own);
        byObject.push_back(PartsOf(own));
    }
    // Equal lists prove that the batch reads give the same rows in the same order as the
    // per-object reads.
    EXPECT_EQ(whole, byObject);
    // And what that is: the first parse's objects only, each with its own rows.
    EXPECT_EQ(whole,
              (std::vector<std::string>{
                  "fn_Total: @p0 int(0) Input 'round 0' @p1 int(10) Input 'round 1' @p2 int(20) "
                  "Output 'round 2'",
                  "usp_GetOrders: @p0 int(0) Input 'round 0' @p1 int(10) Input 'round 1' @p2 "
                  "int(20) Output 'round 2'",
                  "ftOrders: Orders/PK_Orders[ShipToID,OrderID,] "
                  "Customers/PK_Customers[Name,CustomerID,]",
                  "Backup: step s1 EXEC " + std::to_string(jobs.at(0)) + " step s2 EXEC " +
                      std::to_string(jobs.at(0)) + " step s3 EXEC " + std::to_string(jobs.at(0)) +
                      " schedule Nightly schedule Weekly",
              }));
    // Archive's only catalog belongs to the later parse, so the first parse's Archive has none.
    EXPECT_TRUE(parse.Servers.at(0).Databases.at(1).FullTextCatalogs.empty());
}

// Parse 999 does not exist, and LoadParse reports that by throwing std::runtime_error rather than
// returning an empty parse.
TEST(ParseLoad, AMissingParseIsAnError) {
    DocTestBed bed;
    DemoParse(bed);
    EXPECT_THROW(model::LoadParse(bed.ds, 999), std::runtime_error);
}

// "nonclustered, nonunique" contains "unique" but is not unique, so the check is more than a plain
// substring search. An empty description counts as not unique.
TEST(ParseLoad, UniqueIndexesAndScheduleWords) {
    struct Case {
        const char* description;
        bool unique;
    } cases[] = {{"clustered, unique, primary key located on PRIMARY", true},
                 {"nonclustered, unique located on PRIMARY", true},
                 {"nonclustered located on PRIMARY", false},
                 {"nonclustered, nonunique", false},
                 {"", false}};
    for (const Case& c : cases) {
        model::Index index;
        index.IndexDescription = c.description;
        EXPECT_EQ(model::IsUniqueIndex(index), c.unique) << c.description;
    }

    model::JobSchedule once;
    once.FrequencyType = "ONCE";
    once.StartDate = "2008-05-23";
    once.StartTime = "06:00:00";
    // The ONCE frequency gets its own wording with the date and the time, and no start or end date
    // clause.
    EXPECT_EQ(model::ScheduleWording(once), "One time. On date: 2008-05-23 At time: 06:00:00");
    model::JobSchedule weekly;
    weekly.FrequencyType = "Weekly on Monday";
    weekly.FrequencyInterval = " At 06:00:00";
    weekly.StartDate = "2008-05-23";
    // The wording joins type, ":", the interval and ". Start date: " with the start date. The
    // interval's own leading space gives the double space. An empty EndDate adds ". No end date."
    EXPECT_EQ(model::ScheduleWording(weekly),
              "Weekly on Monday:  At 06:00:00. Start date: 2008-05-23. No end date.");
    weekly.EndDate = "2009-01-01";
    // With an end date set, " End date: " follows the start date directly, and no period is added
    // at either end.
    EXPECT_EQ(model::ScheduleWording(weekly),
              "Weekly on Monday:  At 06:00:00. Start date: 2008-05-23 End date: 2009-01-01");
}

}  // namespace
}  // namespace vellumark::doctest
