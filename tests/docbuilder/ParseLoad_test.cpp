// A whole parse in memory: the sample parse loaded at once, with owners, parts and dependency rows
// turned into names.
#include "docbuilder/model/ParseLoad.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/SampleParses.h"

namespace vellumark::doctest {
namespace {

// The text is the kind name, then owner.name, then ".column" if a column is set, then " on table"
// if a table is set. A trigger on Orders thus reads "trigger dbo.trg_Orders_Audit on Orders".
std::string Describe(const model::ObjectPath& p) {
    std::string text = std::string(model::KindName(p.Kind)) + " " + p.Owner + "." + p.Name;
    if (!p.Column.empty()) text += "." + p.Column;
    if (!p.Table.empty()) text += " on " + p.Table;
    return text;
}

TEST(ParseLoad, ReadsEveryServerDatabaseAndObjectWithOwnersAndNamedDependencies) {
    DocTestBed bed;
    DemoParse(bed);
    // parseId is narrowed because LoadParse takes a 32-bit id.
    const model::Parse parse = model::LoadParse(bed.ds, static_cast<std::int32_t>(bed.parseId));
    EXPECT_EQ(parse.ProjectName, "Demo");
    // The same moment is expected twice: once day-first and once in ISO order.
    EXPECT_EQ(parse.ParseDate, "30/11/2026 16:45:00");
    EXPECT_EQ(parse.ParseDateIso, "2026-11-30 16:45:00");
    ASSERT_EQ(parse.Servers.size(), 2u);
    // The indexes assume the loader keeps the sample's order: SRV1 first, then Orders before
    // Archive.
    const model::ServerParse& srv1 = parse.Servers[0];
    EXPECT_EQ(srv1.DatabaseServer, "SRV1");
    ASSERT_EQ(srv1.Databases.size(), 2u);
    EXPECT_EQ(srv1.Databases[0].Info.DatabaseName, "Orders");
    EXPECT_EQ(srv1.Databases[1].Info.DatabaseName, "Archive");
    ASSERT_EQ(srv1.Jobs.size(), 1u);
    EXPECT_EQ(srv1.Jobs[0].Name, "Backup");
    ASSERT_EQ(srv1.Packages.size(), 1u);
    EXPECT_EQ(parse.Servers[1].Jobs.at(0).Name, "Reindex");

    const model::DatabaseParse& orders = srv1.Databases[0];
    ASSERT_EQ(orders.Tables.size(), 3u);
    EXPECT_EQ(orders.Tables[0].TableOwner, "dbo");
    EXPECT_EQ(orders.Views.at(0).ViewOwner, "dbo");
    ASSERT_EQ(orders.Routines.size(), 2u);
    EXPECT_EQ(orders.Routines[0].Owner, "dbo");
    ASSERT_EQ(orders.Triggers.size(), 2u);
    EXPECT_EQ(orders.Triggers[0].TriggerOwner, "dbo");
    // A trigger keeps the name of its table alongside its own owner and text.
    EXPECT_EQ(orders.Triggers[0].TableName, "Orders");
    EXPECT_EQ(orders.Triggers[0].TriggerText,
              "CREATE TRIGGER trg_Orders_Audit ON Orders FOR INSERT");
    // The third table is Orders, whose first index has two key columns.
    const model::Table& ordersTable = orders.Tables[2];
    ASSERT_EQ(ordersTable.Indexes.size(), 3u);
    EXPECT_EQ(ordersTable.Indexes[0].Keys.size(), 2u);
    EXPECT_EQ(ordersTable.Triggers.at(0).TriggerOwner, "dbo");
    ASSERT_EQ(orders.FullTextCatalogs.size(), 1u);

    // Both directions of the stored type texts come out as user -> used.
    std::vector<std::string> links;
    // Each stored row becomes one user → used pair, whichever direction its type text was stored
    // in.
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
    // One link per stored row means no dependency row was dropped or merged.
    EXPECT_EQ(orders.DependencyRows.size(), links.size());
}

TEST(ParseLoad, AMissingParseIsAnError) {
    DocTestBed bed;
    DemoParse(bed);
    // An id with no parse throws instead of returning an empty Parse.
    EXPECT_THROW(model::LoadParse(bed.ds, 999), std::runtime_error);
}

// A description counts as unique only with the word "unique" in it. "nonunique" stays false even
// though it contains that word, and so does an empty description.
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
    // A one-time schedule shows only the start date and time, with no start or end date sentence.
    EXPECT_EQ(model::ScheduleWording(once), "One time. On date: 2008-05-23 At time: 06:00:00");
    model::JobSchedule weekly;
    weekly.FrequencyType = "Weekly on Monday";
    weekly.FrequencyInterval = " At 06:00:00";
    weekly.StartDate = "2008-05-23";
    // A recurring schedule gives "type: interval", then ". Start date: ...". An empty EndDate ends
    // it with ". No end date."; once EndDate is set, " End date: ..." follows the start date with
    // no full stop anywhere after it.
    EXPECT_EQ(model::ScheduleWording(weekly),
              "Weekly on Monday:  At 06:00:00. Start date: 2008-05-23. No end date.");
    weekly.EndDate = "2009-01-01";
    EXPECT_EQ(model::ScheduleWording(weekly),
              "Weekly on Monday:  At 06:00:00. Start date: 2008-05-23 End date: 2009-01-01");
}

}  // namespace
}  // namespace vellumark::doctest
