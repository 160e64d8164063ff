/*
 * Builds fixed catalogue data for the documentation tests. DocTestBed opens the test backend's
 * DataStore. Its Add... helpers build INSERT statements out of Sql pieces (Str, Num, Bool,
 * NullValue) and return the new row's identity through Insert. Two values are shared and stamped
 * into later rows: projectId, set by AddProject and written into databases and parses, and
 * parseId, set by AddParse and written into tables, views, routines, dependencies, catalogues,
 * packages and jobs. So AddProject must come before AddDatabase and AddParse, and AddParse before
 * the rest. DemoParse and LedgerParse follow that order to lay down two complete parses, and
 * LedgerOptions and PrepareBuilder copy the bed's settings into the project and into a
 * DocBuilderClass.
 */
#include "support/SampleParses.h"

#include <gtest/gtest.h>

#include "core/AppContext.h"
#include "core/FileNames.h"
#include "datastore/DataStoreSession.h"
#include "docbuilder/TextReport.h"
#include "support/Postgres.h"

namespace vellumark::doctest {

// ds is built from t.ctx. This works because t is declared before ds in the class, so t is already
// constructed when ds receives its context.
DocTestBed::DocTestBed() : ds(t.ctx) {
    // MakeDataStore fills this with the reason it failed. EXPECT_TRUE does not abort, so the
    // constructor still continues after a failure and the message is printed next to it.
    std::string error;
    // The DataStore of the test run's backend (a file, or a database of the tests' PostgreSQL).
    EXPECT_TRUE(testing::MakeDataStore(t.ctx, testing::TestBackend(), &error)) << error;
    // Set only after MakeDataStore, because that call is what fills ctx.DataStoreConnectionString.
    ds.SetConnectionString(t.ctx.DataStoreConnectionString);
}

// Takes parseId as last set by AddParse. A bed that never called AddParse asks for parse 0.
DocumentationRequest DocTestBed::request() const {
    DocumentationRequest r;
    r.Project = project;
    // The 64-bit identity is narrowed to the request's 32-bit field.
    r.ParseID = static_cast<std::int32_t>(parseId);
    r.HelpCompileLimitSeconds = helpCompileLimit;
    return r;
}

// Relies on AddProject having filled project.OutputFolder.
std::string DocTestBed::Read(const std::string& fileName) const {
    return testing::ReadFile(OutputFolder() + "/" + fileName);
}

std::string DocTestBed::LogText() const {
    return testing::ReadFile(t.ctx.CurrentLogFile);
}

void DocTestBed::SetAllOptions(bool on) {
    ProjectSettings& p = project;
    p.HTMLOutput = true;
    p.HTMLHelpOutput = p.TextOutput = p.RTFOutput = p.RTFShowDescriptions = on;
    p.ColourCodeSource = p.DocumentTableColumnDescriptions = on;
    p.DocumentJobs = p.DocumentDTSPackages = p.DocumentStoredProcedures = on;
    p.DocumentFullTextCatalogs = p.DocumentTriggers = p.DocumentIndexes = on;
    p.DocumentTables = p.DocumentViews = p.DocumentDependencies = on;
}

// Every row helper goes through here. The identity of the inserted row is returned even to callers
// that discard it, such as AddRelationship and AddIndexColumn.
std::int64_t DocTestBed::Insert(const Sql& statement) {
    std::int64_t id = ds.ExecuteSQLReturnIdentity(statement);
    return id;
}

std::int64_t DocTestBed::AddProject(const std::string& name) {
    // projectId is kept on the bed because AddDatabase and AddParse write it as fk_ProjectID.
    projectId = Insert(Sql("INSERT INTO t_Projects (ProjectName) VALUES (") + Str(name) + ")");
    project.ProjectID = static_cast<int>(projectId);
    project.ProjectName = name;
    // OutputFolderOf receives the project only after its ID and name are filled in.
    project.OutputFolder = OutputFolderOf(t.ctx, project);
    // Extraction-side code and the job log still name the context's running project.
    t.ctx.CurrentProject = project;
    return projectId;
}

// Each call adds a new connection row, even for a server name already added. Every connection
// starts with fk_ConnectionVersionID 2, and LedgerParse raises SRVA to 3 afterwards.
std::int64_t DocTestBed::AddConnection(const std::string& server) {
    return Insert(
        Sql("INSERT INTO t_Connections (DatabaseServer, fk_ConnectionVersionID) VALUES (") +
        Str(server) + ", 2)");
}

std::int64_t DocTestBed::AddDatabase(const std::string& name, std::int64_t connectionId,
                                     const std::string& description) {
    Sql insert = Sql("INSERT INTO t_Databases (DatabaseName, fk_ProjectID, fk_ConnectionID, "
                     "DatabaseDescription) VALUES (") +
                 Str(name) + ", " + Num(projectId) + ", " + Num(connectionId) + ", ";
    // An empty description is written as NULL. AddTable, by contrast, writes an empty description
    // as ''. For example, AddDatabase("Archive", srv1Again) leaves DatabaseDescription NULL.
    if (description.empty())
        insert += NullValue();
    else
        insert += Str(description);
    return Insert(insert + ")");
}

// Replaces parseId. Rows added after this call belong to the new parse, while rows added earlier
// keep the parse they were given.
std::int64_t DocTestBed::AddParse(const std::string& isoDate) {
    parseId = Insert(Sql("INSERT INTO t_Parses (fk_ProjectID, ParseDate) VALUES (") +
                     Num(projectId) + ", " + Str(isoDate) + ")");
    return parseId;
}

std::int64_t DocTestBed::AddTable(std::int64_t databaseId, const std::string& name,
                                  const std::string& primaryKeyName,
                                  const std::string& description) {
    // TableOwner is always 'dbo'. An empty primaryKeyName or description is stored as '' rather
    // than NULL, which is how the Archive table OldOrders gets no key name.
    return Insert(Sql("INSERT INTO t_Tables (fk_ParseID, fk_DatabaseID, TableName, TableOwner, "
                      "PrimaryKeyName, TableDescription) VALUES (") +
                  Num(parseId) + ", " + Num(databaseId) + ", " + Str(name) + ", 'dbo', " +
                  Str(primaryKeyName) + ", " + Str(description) + ")");
}

// The two flags nullable and identity use BoolForm::OneZero, while primaryKey uses
// BoolForm::MinusOneZero. keySequence is written as given, so a key's column order comes from
// these numbers and not from insertion order.
std::int64_t DocTestBed::AddColumn(std::int64_t tableId, const Column& c) {
    return Insert(Sql("INSERT INTO t_TableColumns (fk_TableID, IsNullable, IsIdentity, "
                      "IsPrimaryKey, PrimaryKeySequence, Length, TypeName, ColumnName, "
                      "ColumnDescription) VALUES (") +
                  Num(tableId) + ", " + Bool(c.nullable, BoolForm::OneZero) + ", " +
                  Bool(c.identity, BoolForm::OneZero) + ", " +
                  Bool(c.primaryKey, BoolForm::MinusOneZero) + ", " + Num(c.keySequence) + ", " +
                  Num(c.length) + ", " + Str(c.type) + ", " + Str(c.name) + ", " +
                  Str(c.description) + ")");
}

// The primary-key and foreign-key column ids are both t_TableColumns identities from AddColumn.
// The constraint names are stored as given.
void DocTestBed::AddRelationship(std::int64_t primaryKeyColumnId, std::int64_t foreignKeyColumnId,
                                 const std::string& primaryKeyName,
                                 const std::string& foreignKeyName) {
    Insert(Sql("INSERT INTO t_TableRelationships (fk_PrimaryKeyColumnID, fk_ForeignKeyColumnID, "
               "PrimaryKeyName, ForeignKeyName) VALUES (") +
           Num(primaryKeyColumnId) + ", " + Num(foreignKeyColumnId) + ", " + Str(primaryKeyName) +
           ", " + Str(foreignKeyName) + ")");
}

std::int64_t DocTestBed::AddTrigger(std::int64_t tableId, const std::string& name, bool onInsert,
                                    bool onUpdate, bool onDelete, const std::string& text) {
    // TriggerDescription is always written as ''. LedgerParse sets a description afterwards with
    // an UPDATE.
    return Insert(Sql("INSERT INTO t_Triggers (fk_TableID, TriggerName, TriggerOwner, IsInsert, "
                      "IsUpdate, IsDelete, TriggerDescription, TriggerText) VALUES (") +
                  Num(tableId) + ", " + Str(name) + ", 'dbo', " +
                  Bool(onInsert, BoolForm::OneZero) + ", " + Bool(onUpdate, BoolForm::OneZero) +
                  ", " + Bool(onDelete, BoolForm::OneZero) + ", '', " + Str(text) + ")");
}

std::int64_t DocTestBed::AddIndex(std::int64_t tableId, const std::string& name,
                                  const std::string& description) {
    return Insert(Sql("INSERT INTO t_TableIndexes (fk_TableID, IndexName, IndexDescription) "
                      "VALUES (") +
                  Num(tableId) + ", " + Str(name) + ", " + Str(description) + ")");
}

// Each call adds one key column to the index, and the order of the calls is the order of the rows.
void DocTestBed::AddIndexColumn(std::int64_t indexId, std::int64_t columnId) {
    Insert(Sql("INSERT INTO t_TableIndexColumns (fk_IndexID, fk_ColumnID) VALUES (") +
           Num(indexId) + ", " + Num(columnId) + ")");
}

std::int64_t DocTestBed::AddView(std::int64_t databaseId, const std::string& name,
                                 const std::string& text, const std::string& description) {
    // Like AddTable, owner is 'dbo' and an empty description is stored as ''.
    return Insert(Sql("INSERT INTO t_Views (fk_ParseID, fk_DatabaseID, ViewName, ViewOwner, "
                      "ViewText, ViewDescription) VALUES (") +
                  Num(parseId) + ", " + Num(databaseId) + ", " + Str(name) + ", 'dbo', " +
                  Str(text) + ", " + Str(description) + ")");
}

std::int64_t DocTestBed::AddViewColumn(std::int64_t viewId, const std::string& name,
                                       const std::string& type, int length, bool nullable,
                                       bool identity) {
    return Insert(Sql("INSERT INTO t_ViewColumns (fk_ViewID, IsNullable, IsPrimaryKey, Length, "
                      "TypeName, ColumnName) VALUES (") +
                  Num(viewId) + ", " + Bool(nullable, BoolForm::OneZero) + ", " +
                  Bool(identity, BoolForm::OneZero) + ", " + Num(length) + ", " + Str(type) + ", " +
                  Str(name) + ")");
}

// StoredProcedureIsFunction uses BoolForm::YesNo. The description starts as '' and is filled later
// only by Describe in LedgerParse.
std::int64_t DocTestBed::AddRoutine(std::int64_t databaseId, const std::string& name,
                                    bool isFunction, const std::string& text) {
    return Insert(Sql("INSERT INTO t_StoredProcedures (fk_ParseID, fk_DatabaseID, "
                      "StoredProcedureName, StoredProcedureOwner, StoredProcedureIsFunction, "
                      "StoredProcedureText, StoredProcedureDescription) VALUES (") +
                  Num(parseId) + ", " + Num(databaseId) + ", " + Str(name) + ", 'dbo', " +
                  Bool(isFunction, BoolForm::YesNo) + ", " + Str(text) + ", '')");
}

void DocTestBed::AddDependency(std::int64_t databaseId, std::int64_t objectId,
                               const std::string& objectType, std::int64_t dependsOnId,
                               const std::string& dependencyType) {
    // The dependent row goes in ObjectID and the row it relies on goes in DependsOnObjectID. The
    // two type strings are written as given, with no check against the rows they label.
    Insert(Sql("INSERT INTO t_Dependencies (fk_ParseID, fk_DatabaseID, ObjectID, ObjectType, "
               "DependsOnObjectID, DependencyObjectType) VALUES (") +
           Num(parseId) + ", " + Num(databaseId) + ", " + Num(objectId) + ", " + Str(objectType) +
           ", " + Num(dependsOnId) + ", " + Str(dependencyType) + ")");
}

std::int64_t DocTestBed::AddFullTextCatalog(std::int64_t databaseId, const std::string& name) {
    // FullTextCatalogNumberOfTables is written as 0 even when rows are later added to
    // t_FullTextCatalogsTables, as LedgerParse does for ftSales.
    return Insert(Sql("INSERT INTO t_FullTextCatalogs (fk_ParseID, fk_DatabaseID, "
                      "FullTextCatalogName, FullTextCatalogNumberOfTables) VALUES (") +
                  Num(parseId) + ", " + Num(databaseId) + ", " + Str(name) + ", 0)");
}

std::int64_t DocTestBed::AddPackage(std::int64_t connectionId, const std::string& name) {
    // Owner, size and dates are fixed. Packages hang off a connection, not a database, so the
    // parse is reached only through fk_ParseID.
    return Insert(
        Sql("INSERT INTO t_Packages (fk_ParseID, fk_ConnectionID, PackageName, "
            "PackageDescription, PackageOwner, PackageCreateDate, PackageSize) VALUES (") +
        Num(parseId) + ", " + Num(connectionId) + ", " + Str(name) +
        ", '', 'sa', '2026-01-02', 1024)");
}

std::int64_t DocTestBed::AddJob(std::int64_t connectionId, const std::string& name) {
    // Every job starts enabled with start step 1, which is why LedgerParse's Backup job numbers
    // its steps 1 and 2.
    return Insert(Sql("INSERT INTO t_Jobs (fk_ParseID, fk_ConnectionID, JobName, JobDescription, "
                      "JobIsEnabled, JobStartStepID, JobCategory, JobOwner, JobCreateDate, "
                      "JobModifiedDate) VALUES (") +
                  Num(parseId) + ", " + Num(connectionId) + ", " + Str(name) +
                  ", '', True, 1, '[Uncategorized (Local)]', 'sa', '2026-01-02', '2026-01-03')");
}

void DemoParse(DocTestBed& bed) {
    using Column = DocTestBed::Column;
    // Added first so that the three databases get its projectId.
    bed.AddProject("Demo");
    const auto srv1 = bed.AddConnection("SRV1");
    // A second connection with the same server name. Archive is attached through it, so SRV1 is
    // reached through two distinct connection rows.
    const auto srv1Again = bed.AddConnection("SRV1");
    const auto srv2 = bed.AddConnection("SRV2");
    const auto orders = bed.AddDatabase("Orders", srv1, "Order entry <OLTP> & billing");
    const auto archive = bed.AddDatabase("Archive", srv1Again);
    bed.AddDatabase("HR", srv2);
    // The parse comes after the databases because they carry the project, not the parse. It comes
    // before every table, view and routine, which carry parseId.
    bed.AddParse("2026-11-30 16:45:00");

    // Orders.Customers: identity key, a described column, a column two foreign keys point at.
    const auto customers =
        bed.AddTable(orders, "Customers", "PK_Customers", "Customer master <data> & \"more\"");
    // Column fields in order are name, type, length, nullable, identity, primaryKey, keySequence,
    // description. CustomerID is therefore a non-nullable identity key with sequence 1.
    const auto customerId = bed.AddColumn(
        customers, Column{"CustomerID", "int identity", 0, false, true, true, 1, "Surrogate key"});
    const auto customerName = bed.AddColumn(
        customers, Column{"Name", "varchar", 50, true, false, false, 0, "Name as <printed>"});

    // Orders.Orders: one-column key, two foreign keys to Customers.
    const auto ordersTable = bed.AddTable(orders, "Orders", "PK_Orders", "");
    const auto orderId =
        bed.AddColumn(ordersTable, Column{"OrderID", "int", 0, false, false, true, 1, ""});
    const auto orderCustomer =
        bed.AddColumn(ordersTable, Column{"CustomerID", "int", 0, false, false, false, 0, ""});
    const auto orderShipTo =
        bed.AddColumn(ordersTable, Column{"ShipToID", "int", 0, true, false, false, 0, ""});
    bed.AddRelationship(customerId, orderCustomer, "PK_Customers", "FK_Orders_Customers");
    // The second foreign key also points at customerId, so one primary-key column has two
    // dependents.
    bed.AddRelationship(customerId, orderShipTo, "PK_Customers", "FK_Orders_ShipTo");

    // Orders.OrderLines: compound key stored out of key order, a foreign key to Orders,
    // no dependents.
    const auto lines = bed.AddTable(orders, "OrderLines", "PK_OrderLines", "One line per item");
    // LineNo has key sequence 2 but is inserted before OrderID, which has sequence 1.
    bed.AddColumn(lines, Column{"LineNo", "smallint", 0, false, false, true, 2, ""});
    const auto lineOrder =
        bed.AddColumn(lines, Column{"OrderID", "int", 0, false, false, true, 1, ""});
    bed.AddColumn(lines, Column{"Note", "nvarchar", 200, true, false, false, 0, "Tab\there"});
    bed.AddRelationship(orderId, lineOrder, "PK_Orders", "FK_OrderLines_Orders");

    // Triggers on Orders: one on insert and delete, one on nothing.
    const auto audit = bed.AddTrigger(ordersTable, "trg_Orders_Audit", true, false, true,
                                      "CREATE TRIGGER trg_Orders_Audit ON Orders FOR INSERT");
    // All three event flags are false.
    bed.AddTrigger(ordersTable, "trg_Orders_Quiet", false, false, false, "CREATE TRIGGER q");

    // Indexes on Orders: two keys, one key, and one whose key matched no column.
    const auto ixCustomer =
        bed.AddIndex(ordersTable, "IX_Orders_Customer", "nonclustered located on PRIMARY");
    bed.AddIndexColumn(ixCustomer, orderCustomer);
    bed.AddIndexColumn(ixCustomer, orderShipTo);
    const auto ixKey =
        bed.AddIndex(ordersTable, "PK_Orders", "clustered, unique, primary key located on PRIMARY");
    bed.AddIndexColumn(ixKey, orderId);
    const auto ixLost = bed.AddIndex(ordersTable, "IX_Lost", "nonclustered");
    // The index row is given column id 0 instead of one returned by AddColumn.
    bed.AddIndexColumn(ixLost, 0);

    // Procedures and a function.
    const auto getOrders = bed.AddRoutine(orders, "usp_GetOrders", false, "CREATE PROCEDURE x");
    const auto total = bed.AddRoutine(orders, "fn_Total", true, "CREATE FUNCTION y");

    // Views: one over two tables, one over that view, one on its own.
    const auto customerOrders = bed.AddView(
        orders, "V_CustomerOrders",
        "CREATE VIEW V_CustomerOrders\r\nAS\r\n\tSELECT c.Name,  o.OrderID -- who ordered\r\n"
        "\tFROM Customers c INNER JOIN Orders o ON o.CustomerID = c.CustomerID\r\n"
        "\tWHERE o.OrderID > 0 AND c.Name <> '' & 1\r\n",
        "Orders per <customer>");
    // voName is kept because V_Big's dependency points at this view column.
    const auto voName = bed.AddViewColumn(customerOrders, "Name", "varchar", 50, true, false);
    bed.AddViewColumn(customerOrders, "OrderID", "int identity", 0, false, true);
    const auto big =
        bed.AddView(orders, "V_Big", "CREATE VIEW V_Big AS SELECT Name FROM V_CustomerOrders");
    bed.AddViewColumn(big, "Name", "varchar", 50, true, false);
    // Gets no columns and no dependency rows.
    bed.AddView(orders, "V_Lonely", "CREATE VIEW V_Lonely AS SELECT 1 AS One");

    // Who depends on what.
    bed.AddDependency(orders, customerOrders, "table", customers, "view");
    bed.AddDependency(orders, getOrders, "table", ordersTable, "stored procedure");
    bed.AddDependency(orders, total, "table", ordersTable, "stored procedure");
    bed.AddDependency(orders, audit, "table", ordersTable, "trigger");
    bed.AddDependency(orders, customerOrders, "view", customerName, "table column");
    bed.AddDependency(orders, customerOrders, "view", orderId, "table column");
    bed.AddDependency(orders, big, "view", voName, "view column");
    bed.AddDependency(orders, big, "view", customerOrders, "view");
    bed.AddDependency(orders, getOrders, "view", customerOrders, "stored procedure");
    bed.AddDependency(orders, audit, "view", customerOrders, "trigger");
    // Gets no catalogue tables.
    bed.AddFullTextCatalog(orders, "ftOrders");

    // Archive: one table without key, no views.
    const auto oldOrders = bed.AddTable(archive, "OldOrders", "", "");
    // The only table in Archive. It has an empty key name and no key column.
    bed.AddColumn(oldOrders, Column{"Payload", "text", 2147483647, true, false, false, 0, ""});

    // The package and the jobs use srv1's first connection id, not srv1Again. SRV2 gets only the
    // Reindex job.
    bed.AddPackage(srv1, "Nightly Load");
    bed.AddJob(srv1, "Backup");
    bed.AddJob(srv2, "Reindex");
}

namespace {

// Adds one parameter row to a routine. columnType carries the parameter's direction text, such as
// "Input" or "Return Value", and length is written unchanged, including -1.
void AddParameter(DocTestBed& bed, std::int64_t routine, const std::string& name,
                  const std::string& type, const std::string& columnType, int length,
                  const std::string& description) {
    bed.Insert(Sql("INSERT INTO t_StoredProcedureColumns (fk_StoredProcedureID, "
                   "StoredProcedureColumnName, StoredProcedureColumnTypeName, "
                   "StoredProcedureColumnColumnType, StoredProcedureColumnLength, "
                   "StoredProcedureColumnDescription) VALUES (") +
               Num(routine) + ", " + Str(name) + ", " + Str(type) + ", " + Str(columnType) + ", " +
               Num(length) + ", " + Str(description) + ")");
}

// Needed because AddRoutine always writes an empty description.
void Describe(DocTestBed& bed, std::int64_t routine, const std::string& description) {
    bed.ds.ExecuteSQL(Sql("UPDATE t_StoredProcedures SET StoredProcedureDescription = ") +
                      Str(description) + " WHERE StoredProcedureID = " + Num(routine));
}

}  // namespace

// Fills the returned LedgerIds with the keys the tests look up. Ids used only inside this function
// stay local variables.
LedgerIds LedgerParse(DocTestBed& bed) {
    using Column = DocTestBed::Column;
    LedgerIds id;
    bed.AddProject("Ledger");
    id.srva = bed.AddConnection("SRVA");
    // AddConnection always writes version 2, so SRVA is updated after insertion.
    bed.ds.ExecuteSQL(Sql("UPDATE t_Connections SET fk_ConnectionVersionID = 3 WHERE "
                          "ConnectionID = ") +
                      Num(id.srva));
    id.srvb = bed.AddConnection("SRVB");
    id.sales = bed.AddDatabase("Sales", id.srva);
    // Empty gets no tables, views or routines.
    id.empty = bed.AddDatabase("Empty", id.srvb);
    id.stock = bed.AddDatabase("Stock", id.srva);
    bed.AddParse("2026-11-30 16:45:00");

    id.customer = bed.AddTable(id.sales, "Customer", "PK_Customer");
    const auto customerId =
        bed.AddColumn(id.customer, Column{"CustomerID", "int", 0, false, false, true, 1, ""});
    id.customerName =
        bed.AddColumn(id.customer, Column{"Name", "varchar", 50, true, false, false, 0, ""});
    // Kept only so the full-text catalogue can name it as one of its columns.
    const auto notes =
        bed.AddColumn(id.customer, Column{"Notes", "ntext", 0, true, false, false, 0, ""});
    id.orders = bed.AddTable(id.sales, "Orders", "PK_Orders");
    id.orderId = bed.AddColumn(id.orders, Column{"OrderID", "int", 0, false, false, true, 1, ""});
    id.orderCustomer =
        bed.AddColumn(id.orders, Column{"CustomerID", "int", 0, false, false, false, 0, ""});

    id.view = bed.AddView(id.sales, "V_Names", "CREATE VIEW V_Names AS SELECT Name FROM Customer");
    id.viewColumn = bed.AddViewColumn(id.view, "Name", "varchar", 50, true, false);

    // Triggers: one for all three events, one for update only.
    id.insertTrigger = bed.AddTrigger(
        id.orders, "trg_Orders_All", true, true, true,
        "CREATE TRIGGER trg_Orders_All ON Orders FOR INSERT, UPDATE, DELETE\r\nAS\r\n"
        "\tEXEC usp_GetOrders 1 -- audit <it>\r\n");
    id.updateTrigger = bed.AddTrigger(id.orders, "trg_Orders_Upd", false, true, false,
                                      "CREATE TRIGGER trg_Orders_Upd ON Orders FOR UPDATE AS "
                                      "RETURN");
    // Sets the one non-empty trigger description, including characters that HTML must escape.
    bed.ds.ExecuteSQL(Sql("UPDATE t_Triggers SET TriggerDescription = ") +
                      Str("Keeps <history> & more") +
                      " WHERE TriggerID = " + Num(id.updateTrigger));

    // Indexes: two keys, one key, and one whose key matched no column.
    const auto ixCustomer =
        bed.AddIndex(id.orders, "IX_Orders_Customer", "nonclustered located on PRIMARY");
    bed.AddIndexColumn(ixCustomer, id.orderCustomer);
    bed.AddIndexColumn(ixCustomer, id.orderId);
    // This index is on Customer, not Orders, so Customer also has an index.
    const auto pk = bed.AddIndex(id.customer, "PK_Customer",
                                 "clustered, unique, primary key located on PRIMARY");
    bed.AddIndexColumn(pk, customerId);
    const auto lost = bed.AddIndex(id.orders, "IX_Lost", "nonclustered");
    bed.AddIndexColumn(lost, 0);

    // Procedures and functions.
    id.getOrders = bed.AddRoutine(
        id.sales, "usp_GetOrders", false,
        "CREATE PROCEDURE usp_GetOrders @CustomerID int, @Count int OUTPUT\r\nAS\r\n"
        "/* returns\r\n   the orders */\r\n\tSELECT * FROM Orders WHERE CustomerID = @CustomerID "
        "AND 1 < 2 & 3 > 0 -- all of them\r\nEND;\r\n");
    Describe(bed, id.getOrders, "Gets the <orders> of a customer & counts them");
    AddParameter(bed, id.getOrders, "@RETURN_VALUE", "int", "Return Value", 0, "");
    AddParameter(bed, id.getOrders, "@CustomerID", "int", "Input", 0, "Whose <orders>");
    AddParameter(bed, id.getOrders, "@Count", "varchar", "Parameter Output", 10, "");
    id.total =
        bed.AddRoutine(id.sales, "fn_Total", true,
                       "CREATE FUNCTION fn_Total (@x int) RETURNS int AS BEGIN RETURN @x END");
    // Length -1 is written as given.
    AddParameter(bed, id.total, "@x", "int", "Input", -1, "");
    id.calls = bed.AddRoutine(id.sales, "usp_Calls", false,
                              "CREATE PROCEDURE usp_Calls AS SELECT dbo.fn_Total(1)");
    // Both the name and the text contain braces and a backslash, and the name also contains
    // non-ASCII UTF-8 bytes.
    id.odd = bed.AddRoutine(id.sales, "usp_Odd{1}\\Caf\xC3\xA9", false, "SELECT '{x}\\y'");

    // Dependencies of every kind the procedure and trigger pages read.
    bed.AddDependency(id.sales, id.getOrders, "stored procedure", id.customerName, "table column");
    bed.AddDependency(id.sales, id.getOrders, "stored procedure", id.viewColumn, "view column");
    bed.AddDependency(id.sales, id.calls, "stored procedure", id.total, "stored procedure");
    // The trigger depends on usp_GetOrders. It is stored the crosswise way, like the table and
    // procedure rows in DemoParse.
    bed.AddDependency(id.sales, id.insertTrigger, "stored procedure", id.getOrders, "trigger");
    bed.AddDependency(id.sales, id.insertTrigger, "trigger", id.orderCustomer, "table column");
    bed.AddDependency(id.sales, id.insertTrigger, "trigger", id.viewColumn, "view column");
    bed.AddDependency(id.sales, id.getOrders, "table", id.orders, "stored procedure");

    // Full-text catalogs: one over a table with two columns, one over nothing.
    const auto ftSales = bed.AddFullTextCatalog(id.sales, "ftSales");
    // Links ftSales to the Customer table under the index name PK_Customer.
    bed.Insert(Sql("INSERT INTO t_FullTextCatalogsTables (fk_FullTextCatalogID, fk_TableID, "
                   "FullTextCatalogTableIndexName) VALUES (") +
               Num(ftSales) + ", " + Num(id.customer) + ", 'PK_Customer')");
    // Catalogue columns are keyed by table id and column id, not by catalogue id. Customer's Name
    // and Notes become its two indexed columns.
    for (auto column : {id.customerName, notes})
        bed.Insert(Sql("INSERT INTO t_FullTextCatalogsTableColumns (fk_TableID, fk_ColumnID) "
                       "VALUES (") +
                   Num(id.customer) + ", " + Num(column) + ")");
    // A catalogue with no table rows.
    bed.AddFullTextCatalog(id.sales, "ftEmpty");

    // Stock: one table, one procedure.
    bed.AddTable(id.stock, "Items");
    bed.AddRoutine(id.stock, "usp_Count", false, "SELECT COUNT(*) FROM Items");

    // Server level: a package and a job on SRVA, nothing on SRVB.
    bed.AddPackage(id.srva, "Load & Go");
    id.backup = bed.AddJob(id.srva, "Backup");
    // Step 2 is inserted before step 1, so any output ordered by JobStepSQLID differs from the
    // insertion order.
    for (auto [step, name, command] :
         {std::tuple{2, "Verify", "RESTORE VERIFYONLY FROM DISK = 'x' -- <check> & done"},
          std::tuple{1, "Dump", "BACKUP DATABASE Sales TO DISK = 'x'\r\nGO"}})
        bed.Insert(Sql("INSERT INTO t_JobSteps (fk_JobID, JobStepSQLID, JobStepName, "
                       "JobStepSubsystem, JobStepCommand) VALUES (") +
                   Num(id.backup) + ", " + Num(step) + ", " + Str(name) + ", 'TSQL', " +
                   Str(command) + ")");
    // One row of t_JobSchedules.
    struct Schedule {
        const char* name;
        const char* type;
        const char* interval;
        const char* end;  // nullptr: Null
        bool enabled;
    };
    // Three schedules for Backup. Once and Weekly have no end date, and Weekly is disabled.
    for (const Schedule& s :
         {Schedule{"Once", "Once", "", nullptr, true},
          Schedule{"Weekly", "Weekly on Monday, Friday", " At 06:00:00", nullptr, false},
          Schedule{"Daily", "Daily", "Every 1 day(s) at 02:00:00", "2027-12-31", true}}) {
        Sql insert = Sql("INSERT INTO t_JobSchedules (fk_JobID, JobScheduleName, "
                         "JobScheduleFrequencyType, JobScheduleFrequencyInterval, "
                         "JobScheduleDescription, JobScheduleCreateDate, JobScheduleStartDate, "
                         "JobScheduleEndDate, JobScheduleStartTime, JobScheduleEndTime, "
                         "JobScheduleIsEnabled) VALUES (") +
                     Num(id.backup) + ", " + Str(s.name) + ", " + Str(s.type) + ", " +
                     Str(s.interval) + ", " + Str(std::string(s.name) + " <run>") +
                     ", '2026-01-02', '2008-05-23', ";
        if (s.end)
            insert += Str(s.end);
        else
            insert += NullValue();
        // Bool with its default form, unlike the explicit forms used by the helpers.
        bed.Insert(insert + ", '09:30:00', '23:59:59', " + Bool(s.enabled) + ")");
    }
    // A second job with no steps and no schedules.
    bed.AddJob(id.srva, "Empty Job");
    return id;
}

void LedgerOptions(DocTestBed& bed) {
    bed.SetAllOptions(true);
    ProjectSettings& p = bed.project;
    // Turned back off after SetAllOptions(true) switched it on.
    p.RTFShowDescriptions = false;
    p.ReportTableHeaderFGColour = "#000000";
    p.ReportTableHeaderBGColour = "#8888DD";
    p.ReportTableBodyFGColour = "#000000";
    p.ReportTableBodyBGColour = "#BBBBDD";
    // Sets HTMLHelpCompiler to a file name under the program folder.
    bed.ctx().HTMLHelpCompiler = bed.ctx().ProgramFolder + "/no-such-compiler";
}

// Reads bed.project as it is now, so the options must be set before this call.
void PrepareBuilder(DocTestBed& bed, DocBuilderClass& builder) {
    const ProjectSettings& p = bed.project;
    // The folder must exist before CreateFile writes into it.
    EnsureFolder(bed.OutputFolder());
    // Must be set before GetParseDatabases below, which reads the parse's databases through this
    // DataStore and DocParseID.
    builder.DataStore.SetConnectionString(bed.ctx().DataStoreConnectionString);
    builder.DocParseID = static_cast<std::int32_t>(bed.parseId);
    builder.DocFolderPath = bed.OutputFolder();
    builder.MakeRTFFile = p.RTFOutput;
    builder.MakeTextFile = p.TextOutput;
    builder.MakeHTMLHelp = p.HTMLHelpOutput;
    builder.UseColourCoding = p.ColourCodeSource;
    builder.UseRTFDescriptions = p.RTFShowDescriptions;
    // The RTF report starts with only its header. Later builder calls presumably append to it.
    if (builder.MakeRTFFile)
        builder.CreateFile(builder.DocFolderPath, builder.ProjectFileName(".rtf"),
                           builder.GetRTFDocumentHeader());
    // Creates one text report per database of the parse, each starting with its title. In
    // LedgerParse these are Sales, Empty and Stock.
    if (builder.MakeTextFile)
        for (const DocDatabase& d : builder.GetParseDatabases())
            builder.CreateFile(builder.DocFolderPath, builder.TextReportFileName(d.DatabaseName),
                               GetTextReportTitle(d.DatabaseName));
}

}  // namespace vellumark::doctest
