// The parse reader on the hand-made sample parse: what lands in which struct, in which order,
// and which statements a read issues.
#include "parse/ParseReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogFile.h"
#include "support/SampleParses.h"

namespace vellumark::doctest {
namespace {

using model::ParseReader;

// The names are kept in the same order as the objects, so comparing the lists checks order as well
// as content.
template <typename T, typename F>
std::vector<std::string> NamesOf(const std::vector<T>& objects, F name) {
    std::vector<std::string> names;
    for (const T& object : objects) names.push_back(name(object));
    return names;
}

// A missing table adds a non-fatal failure and returns a static empty Table, so the caller still
// gets a valid reference and the test goes on.
const model::Table& TableNamed(const std::vector<model::Table>& tables, const std::string& name) {
    for (const model::Table& table : tables)
        if (table.TableName == name) return table;
    ADD_FAILURE() << "no table " << name;
    static const model::Table none;
    return none;
}

// The DATASTORE lines a piece of work added to the job log.
struct StatementLog {
    // Enhanced logging is switched on and the log file is opened before the log length is
    // measured. Only lines written after construction count.
    explicit StatementLog(DocTestBed& bed) : bed_(bed) {
        bed.ctx().EnhancedLogging = true;
        MakeLogFile(bed.ctx(), "DocGeneration");
        start_ = bed.LogText().size();
    }
    // The text after start_ is split at each CRLF, and a last fragment without CRLF is ignored.
    // Only lines that start with a tab and "DATASTORE: " and contain ("  are kept, and the text
    // between (" and the next quote is taken. For example, a DATASTORE line ending in ("SELECT 1")
    // yields SELECT 1.
    std::vector<std::string> Statements() const {
        std::vector<std::string> lines;
        const std::string log = bed_.LogText().substr(start_);
        for (std::size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos;
             at = end + 2) {
            const std::string line = log.substr(at, end - at);
            const std::size_t open = line.find("(\"");
            if (line.rfind("\tDATASTORE: ", 0) == 0 && open != std::string::npos)
                lines.push_back(line.substr(open + 2, line.find("\"", open + 2) - open - 2));
        }
        return lines;
    }
    // The log holds a reference, so the bed must outlive it.
    DocTestBed& bed_;
    std::size_t start_ = 0;
};

TEST(ParseReader, TablesCarryTheirPartsInKeyOrder) {
    DocTestBed bed;
    DemoParse(bed);
    ParseReader reader(bed.ds, static_cast<std::int32_t>(bed.parseId));
    const std::vector<model::Database> databases = reader.Databases();
    ASSERT_EQ(NamesOf(databases, [](const model::Database& d) { return d.DatabaseName; }),
              (std::vector<std::string>{"Orders", "Archive", "HR"}));
    // The description keeps the characters <, > and & exactly as stored.
    EXPECT_EQ(databases[0].DatabaseDescription, "Order entry <OLTP> & billing");
    EXPECT_EQ(databases[1].DatabaseDescription, "");  // Null

    // Passing true also reads each table's dependents, which this test checks further down.
    const std::vector<model::Table> tables = reader.Tables(databases[0].DatabaseID, true);
    EXPECT_EQ(NamesOf(tables, [](const model::Table& t) { return t.TableName; }),
              (std::vector<std::string>{"Customers", "OrderLines", "Orders"}));

    // Two foreign keys on one primary key column, in key order, each seen from both sides.
    const model::Table& customers = TableNamed(tables, "Customers");
    ASSERT_EQ(customers.Columns.size(), 2u);
    const model::Column& customerId = customers.Columns[0];
    // CustomerID is an identity column, part of the primary key, and not nullable, all from the
    // same stored row.
    EXPECT_TRUE(customerId.IsIdentity && customerId.IsPrimaryKey && !customerId.IsNullable);
    ASSERT_EQ(customerId.ReferencedBy.size(), 2u);
    EXPECT_EQ(customerId.ReferencedBy[0].ForeignKeyName, "FK_Orders_Customers");
    EXPECT_EQ(customerId.ReferencedBy[1].ForeignKeyName, "FK_Orders_ShipTo");
    const model::Table& orders = TableNamed(tables, "Orders");
    ASSERT_EQ(orders.Columns.size(), 3u);
    // The second foreign key on CustomerID points back to the third Orders column, and the reverse
    // side below points from Orders to Customers.
    EXPECT_EQ(customerId.ReferencedBy[1].Other.ID, orders.Columns[2].ColumnID);
    ASSERT_EQ(orders.Columns[1].References.size(), 1u);
    EXPECT_EQ(orders.Columns[1].References[0].Other.ID, customerId.ColumnID);
    EXPECT_EQ(orders.Columns[1].References[0].PrimaryKeyName, "PK_Customers");

    // The compound key keeps the stored column order and its sequence numbers.
    const model::Table& lines = TableNamed(tables, "OrderLines");
    EXPECT_EQ(NamesOf(lines.Columns, [](const model::Column& c) { return c.ColumnName; }),
              (std::vector<std::string>{"LineNo", "OrderID", "Note"}));
    // OrderLines is stored as LineNo, OrderID, Note, and the columns keep that order. The key
    // sequence still says OrderID is first (1) and LineNo second (2).
    EXPECT_EQ(lines.Columns[0].PrimaryKeySequence, 2);
    EXPECT_EQ(lines.Columns[1].PrimaryKeySequence, 1);
    // Length comes back as text, not as a number.
    EXPECT_EQ(lines.Columns[2].Length, "200");

    // Triggers, indexes with their keys (a key without a column is left out), dependents.
    ASSERT_EQ(orders.Triggers.size(), 2u);
    EXPECT_EQ(orders.Triggers[0].TriggerName, "trg_Orders_Audit");
    EXPECT_TRUE(orders.Triggers[0].IsInsert && !orders.Triggers[0].IsUpdate &&
                orders.Triggers[0].IsDelete);
    ASSERT_EQ(orders.Indexes.size(), 3u);
    EXPECT_EQ(orders.Indexes[0].IndexName, "IX_Orders_Customer");
    EXPECT_EQ(
        NamesOf(orders.Indexes[0].Keys, [](const model::IndexKey& k) { return k.ColumnName; }),
        (std::vector<std::string>{"CustomerID", "ShipToID"}));
    EXPECT_EQ(orders.Indexes[0].Keys[0].TableID, orders.TableID);
    EXPECT_EQ(orders.Indexes[0].TableName, "Orders");
    // The third index's only key row has no column, so the key is dropped and the index is kept
    // with no keys.
    EXPECT_TRUE(orders.Indexes[2].Keys.empty()) << orders.Indexes[2].IndexName;
    EXPECT_EQ(NamesOf(orders.Dependents,
                      [](const model::Dependency& d) { return d.DependencyObjectType; }),
              (std::vector<std::string>{"stored procedure", "stored procedure", "trigger"}));
    // OrderLines has no dependency rows, so its list stays empty rather than failing.
    EXPECT_TRUE(lines.Dependents.empty());
    EXPECT_EQ(customers.Dependents.size(), 1u);  // the view
}

TEST(ParseReader, ViewsCarryTheirDependenciesBothWays) {
    DocTestBed bed;
    DemoParse(bed);
    ParseReader reader(bed.ds, static_cast<std::int32_t>(bed.parseId));
    // With true, each view is read with both its Uses and UsedBy lists.
    const std::vector<model::View> views = reader.Views(reader.Databases()[0].DatabaseID, true);
    ASSERT_EQ(NamesOf(views, [](const model::View& v) { return v.ViewName; }),
              (std::vector<std::string>{"V_Big", "V_CustomerOrders", "V_Lonely"}));
    const model::View& big = views[0];
    const model::View& customerOrders = views[1];
    // The view text keeps its CRLF, tab and double space as stored.
    EXPECT_NE(customerOrders.ViewText.find("\r\n\tSELECT c.Name,  o.OrderID"), std::string::npos);
    EXPECT_EQ(
        NamesOf(customerOrders.Columns, [](const model::ViewColumn& c) { return c.ColumnName; }),
        (std::vector<std::string>{"Name", "OrderID"}));
    EXPECT_TRUE(customerOrders.Columns[1].IsPrimaryKey);
    // Rows of kind "view" are matched by id alone, as the pages match them: the sample's
    // procedure and trigger share V_CustomerOrders' id 1, so their rows come along, in the order
    // the rows were stored.
    EXPECT_EQ(
        NamesOf(customerOrders.Uses,
                [](const model::Dependency& d) { return d.DependencyObjectType; }),
        (std::vector<std::string>{"table column", "table column", "stored procedure", "trigger"}));
    // Used by V_Big (through a column and as a whole), a procedure and a trigger, in row order.
    EXPECT_EQ(NamesOf(customerOrders.UsedBy,
                      [](const model::Dependency& d) { return d.DependencyObjectType; }),
              (std::vector<std::string>{"view column", "view", "stored procedure", "trigger"}));
    // The second user of V_CustomerOrders is the whole-view row, and its ObjectID is V_Big's id.
    EXPECT_EQ(customerOrders.UsedBy[1].ObjectID, big.ViewID);
    EXPECT_EQ(big.Uses.size(), 2u);

    // Without dependencies the rows are not read at all.
    StatementLog log(bed);
    const std::vector<model::View> plain = reader.Views(reader.Databases()[0].DatabaseID, false);
    EXPECT_TRUE(plain[1].Uses.empty() && plain[1].UsedBy.empty());
    for (const std::string& statement : log.Statements())
        EXPECT_EQ(statement.find("t_Dependencies"), std::string::npos) << statement;
}

// HR has no tables or views. Each read then issues only its list query, two statements in all,
// with no follow-up reads for parts. The expected query also shows this sample parse has id 1.
TEST(ParseReader, AnEmptyDatabaseIsReadWithOneStatementPerKind) {
    DocTestBed bed;
    DemoParse(bed);
    ParseReader reader(bed.ds, static_cast<std::int32_t>(bed.parseId));
    const std::int32_t hr = reader.Databases()[2].DatabaseID;
    StatementLog log(bed);
    EXPECT_TRUE(reader.Tables(hr, true).empty());
    EXPECT_TRUE(reader.Views(hr, true).empty());
    const std::vector<std::string> statements = log.Statements();
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0],
              "SELECT t_Tables.* FROM t_Tables WHERE fk_ParseID = 1 AND "
              "fk_DatabaseID = " +
                  std::to_string(hr) + " ORDER BY TableName");
}

TEST(ParseReader, ServerGroupsAndServerLevelObjects) {
    DocTestBed bed;
    DemoParse(bed);
    ParseReader reader(bed.ds, static_cast<std::int32_t>(bed.parseId));
    const std::vector<model::ServerGroup> groups = reader.ServerGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].DatabaseServer, "SRV1");
    // Two connections to SRV1 form one group, reached through the first one.
    EXPECT_EQ(NamesOf(groups[0].Databases, [](const model::Database& d) { return d.DatabaseName; }),
              (std::vector<std::string>{"Orders", "Archive"}));
    // FirstDatabaseID gives the id of the first database in the group. A default-constructed group
    // with no databases gives 0.
    EXPECT_EQ(groups[0].FirstDatabaseID(), groups[0].Databases[0].DatabaseID);
    EXPECT_EQ(groups[1].DatabaseServer, "SRV2");
    EXPECT_EQ(model::ServerGroup{}.FirstDatabaseID(), 0);

    // Packages and jobs are read per connection, the same ConnectionID that a server group
    // exposes.
    const std::vector<model::Package> packages = reader.Packages(groups[0].ConnectionID);
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_EQ(packages[0].Name, "Nightly Load");
    EXPECT_EQ(packages[0].Owner, "sa");
    EXPECT_EQ(packages[0].Size, 1024);
    std::vector<model::Job> jobs = reader.Jobs(groups[1].ConnectionID);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].Name, "Reindex");
    EXPECT_EQ(jobs[0].Category, "[Uncategorized (Local)]");
    EXPECT_TRUE(jobs[0].IsEnabled);
    // A job with no step or schedule rows leaves both lists empty after ReadJobDetails.
    reader.ReadJobDetails(jobs[0]);
    EXPECT_TRUE(jobs[0].Steps.empty() && jobs[0].Schedules.empty());
}

TEST(ParseReader, NamesBehindIdsAndIdsThatMatchNothing) {
    DocTestBed bed;
    DemoParse(bed);
    ParseReader reader(bed.ds, static_cast<std::int32_t>(bed.parseId));
    const std::int32_t orders = reader.Databases()[0].DatabaseID;
    const std::vector<model::Table> tables = reader.Tables(orders, false);
    const model::Table& customers = TableNamed(tables, "Customers");
    const std::vector<model::ObjectName> routines = reader.RoutineNames(orders);
    ASSERT_EQ(routines.size(), 2u);

    // The lookup resolves references by kind and id and fills in the names and owners behind them.
    model::NameLookup names = reader.Names();
    // For a table column, Resolve sets OwnerID to the table id as text, OwnerName to the table
    // name and Name to the column name.
    auto column =
        model::ObjectRef::Of(model::ObjectRef::Kind::TableColumn, customers.Columns[1].ColumnID);
    names.Resolve(column);
    EXPECT_EQ(column.OwnerID, std::to_string(customers.TableID));
    EXPECT_EQ(column.OwnerName, "Customers");
    EXPECT_EQ(column.Name, "Name");
    for (const model::ObjectName& routine : routines) {
        auto ref = model::ObjectRef::Of(model::ObjectRef::Kind::Routine, routine.ID);
        names.Resolve(ref);
        EXPECT_EQ(ref.Name, routine.Name);
        // For routines, IsFunction is filled in as well and must match the flag RoutineNames
        // reported.
        EXPECT_EQ(ref.IsFunction, routine.IsFunction) << routine.Name;
    }
    // Id 9999 matches nothing of any kind. Every text field stays empty and IsFunction stays
    // false, and no exception is thrown.
    for (auto kind : {model::ObjectRef::Kind::TableColumn, model::ObjectRef::Kind::ViewColumn,
                      model::ObjectRef::Kind::Routine, model::ObjectRef::Kind::View,
                      model::ObjectRef::Kind::Trigger}) {
        auto missing = model::ObjectRef::Of(kind, 9999);
        names.Resolve(missing);
        EXPECT_EQ(missing.Name + missing.OwnerID + missing.OwnerName, "");
        EXPECT_FALSE(missing.IsFunction);
    }
}

}  // namespace
}  // namespace vellumark::doctest
