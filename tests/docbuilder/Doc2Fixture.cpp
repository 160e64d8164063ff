/*
 * Builds the fixed data that the document builder tests read. Doc2Parse fills a DocTestBed with
 * one project, two connections, three databases and one parse, then adds tables, a view, triggers,
 * indexes, routines, dependencies, full-text catalogs, a package, jobs, steps and schedules. It
 * returns the ids tests look up in Doc2Ids. Doc2Options turns every option on, then overrides
 * descriptions, colours and the help compiler path. PrepareBuilder copies the bed's parse id and
 * project settings onto a DocBuilderClass and creates the RTF and text files the builder writes
 * into, so it belongs after the other two.
 */
#include "Doc2Fixture.h"

#include "core/FileNames.h"
#include "docbuilder/TextReport.h"

namespace vellumark::doctest {

namespace {

// Adds one parameter row to a routine. columnType carries the direction text, as in the calls
// below: Return Value, Input or Parameter Output.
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

// The description goes through Str, so characters such as < and & are stored as plain text.
void Describe(DocTestBed& bed, std::int64_t routine, const std::string& description) {
    bed.ds.ExecuteSQL(Sql("UPDATE t_StoredProcedures SET StoredProcedureDescription = ") +
                      Str(description) + " WHERE StoredProcedureID = " + Num(routine));
}

}  // namespace

Doc2Ids Doc2Parse(DocTestBed& bed) {
    using Column = DocTestBed::Column;
    Doc2Ids id;
    bed.AddProject("Ledger");
    id.srva = bed.AddConnection("SRVA");
    // Only SRVA is linked to connection version 3; SRVB is left as AddConnection made it.
    bed.ds.ExecuteSQL(Sql("UPDATE t_Connections SET fk_ConnectionVersionID = 3 WHERE "
                          "ConnectionID = ") +
                      Num(id.srva));
    id.srvb = bed.AddConnection("SRVB");
    id.sales = bed.AddDatabase("Sales", id.srva);
    // Empty sits on SRVB and never receives any object below, so it covers a database with nothing
    // in it.
    id.empty = bed.AddDatabase("Empty", id.srvb);
    id.stock = bed.AddDatabase("Stock", id.srva);
    bed.AddParse("2026-11-30 16:45:00");

    id.customer = bed.AddTable(id.sales, "Customer", "PK_Customer");
    const auto customerId =
        bed.AddColumn(id.customer, Column{"CustomerID", "int", 0, false, false, true, 1, ""});
    id.customerName =
        bed.AddColumn(id.customer, Column{"Name", "varchar", 50, true, false, false, 0, ""});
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
    // Several names, bodies and descriptions here contain <, >, & and CR LF, so these characters
    // reach every output format.
    id.updateTrigger = bed.AddTrigger(id.orders, "trg_Orders_Upd", false, true, false,
                                      "CREATE TRIGGER trg_Orders_Upd ON Orders FOR UPDATE AS "
                                      "RETURN");
    bed.ds.ExecuteSQL(Sql("UPDATE t_Triggers SET TriggerDescription = ") +
                      Str("Keeps <history> & more") +
                      " WHERE TriggerID = " + Num(id.updateTrigger));

    // Indexes: two keys, one key, and one whose key matched no column.
    const auto ixCustomer =
        bed.AddIndex(id.orders, "IX_Orders_Customer", "nonclustered located on PRIMARY");
    // The key columns are added CustomerID first, then OrderID.
    bed.AddIndexColumn(ixCustomer, id.orderCustomer);
    bed.AddIndexColumn(ixCustomer, id.orderId);
    const auto pk = bed.AddIndex(id.customer, "PK_Customer",
                                 "clustered, unique, primary key located on PRIMARY");
    bed.AddIndexColumn(pk, customerId);
    const auto lost = bed.AddIndex(id.orders, "IX_Lost", "nonclustered");
    // The column id 0 stands for the key that matched no column.
    bed.AddIndexColumn(lost, 0);

    // Procedures and functions.
    id.getOrders = bed.AddRoutine(
        id.sales, "usp_GetOrders", false,
        "CREATE PROCEDURE usp_GetOrders @CustomerID int, @Count int OUTPUT\r\nAS\r\n"
        "/* returns\r\n   the orders */\r\n\tSELECT * FROM Orders WHERE CustomerID = @CustomerID "
        "AND 1 < 2 & 3 > 0 -- all of them\r\nEND;\r\n");
    Describe(bed, id.getOrders, "Gets the <orders> of a customer & counts them");
    // Parameters cover a return value, an input, an output of length 10, and an input of length -1
    // on fn_Total.
    AddParameter(bed, id.getOrders, "@RETURN_VALUE", "int", "Return Value", 0, "");
    AddParameter(bed, id.getOrders, "@CustomerID", "int", "Input", 0, "Whose <orders>");
    AddParameter(bed, id.getOrders, "@Count", "varchar", "Parameter Output", 10, "");
    id.total =
        bed.AddRoutine(id.sales, "fn_Total", true,
                       "CREATE FUNCTION fn_Total (@x int) RETURNS int AS BEGIN RETURN @x END");
    AddParameter(bed, id.total, "@x", "int", "Input", -1, "");
    id.calls = bed.AddRoutine(id.sales, "usp_Calls", false,
                              "CREATE PROCEDURE usp_Calls AS SELECT dbo.fn_Total(1)");
    // The name holds braces, a backslash and non-ASCII UTF-8 bytes, and the body holds braces and
    // a backslash.
    id.odd = bed.AddRoutine(id.sales, "usp_Odd{1}\\Caf\xC3\xA9", false, "SELECT '{x}\\y'");

    // Dependencies of every kind the procedure and trigger pages read.
    bed.AddDependency(id.sales, id.getOrders, "stored procedure", id.customerName, "table column");
    bed.AddDependency(id.sales, id.getOrders, "stored procedure", id.viewColumn, "view column");
    bed.AddDependency(id.sales, id.calls, "stored procedure", id.total, "stored procedure");
    bed.AddDependency(id.sales, id.insertTrigger, "stored procedure", id.getOrders, "trigger");
    bed.AddDependency(id.sales, id.insertTrigger, "trigger", id.orderCustomer, "table column");
    bed.AddDependency(id.sales, id.insertTrigger, "trigger", id.viewColumn, "view column");
    // This row reverses the usual pairing: the object is a table and its dependency is a stored
    // procedure.
    bed.AddDependency(id.sales, id.getOrders, "table", id.orders, "stored procedure");

    // Full-text catalogs: one over a table with two columns, one over nothing.
    const auto ftSales = bed.AddFullTextCatalog(id.sales, "ftSales");
    // ftSales covers Customer through PK_Customer. Its columns are then linked by table id and
    // column id, with no catalog id.
    bed.Insert(Sql("INSERT INTO t_FullTextCatalogsTables (fk_FullTextCatalogID, fk_TableID, "
                   "FullTextCatalogTableIndexName) VALUES (") +
               Num(ftSales) + ", " + Num(id.customer) + ", 'PK_Customer')");
    for (auto column : {id.customerName, notes})
        bed.Insert(Sql("INSERT INTO t_FullTextCatalogsTableColumns (fk_TableID, fk_ColumnID) "
                       "VALUES (") +
                   Num(id.customer) + ", " + Num(column) + ")");
    // ftEmpty gets no tables.
    bed.AddFullTextCatalog(id.sales, "ftEmpty");

    // Stock: one table, one procedure.
    bed.AddTable(id.stock, "Items");
    bed.AddRoutine(id.stock, "usp_Count", false, "SELECT COUNT(*) FROM Items");

    // Server level: a package and a job on SRVA, nothing on SRVB.
    bed.AddPackage(id.srva, "Load & Go");
    id.backup = bed.AddJob(id.srva, "Backup");
    // Steps are inserted out of order, step 2 before step 1.
    for (auto [step, name, command] :
         {std::tuple{2, "Verify", "RESTORE VERIFYONLY FROM DISK = 'x' -- <check> & done"},
          std::tuple{1, "Dump", "BACKUP DATABASE Sales TO DISK = 'x'\r\nGO"}})
        bed.Insert(Sql("INSERT INTO t_JobSteps (fk_JobID, JobStepSQLID, JobStepName, "
                       "JobStepSubsystem, JobStepCommand) VALUES (") +
                   Num(id.backup) + ", " + Num(step) + ", " + Str(name) + ", 'TSQL', " +
                   Str(command) + ")");
    // Only end may be absent. A nullptr end writes NULL to JobScheduleEndDate in place of a quoted
    // date.
    struct Schedule {
        const char* name;
        const char* type;
        const char* interval;
        const char* end;  // nullptr: Null
        bool enabled;
    };
    // Once has an empty interval, Weekly is disabled and its interval starts with a space, and
    // Daily alone has an end date.
    for (const Schedule& s :
         {Schedule{"Once", "Once", "", nullptr, true},
          Schedule{"Weekly", "Weekly on Monday, Friday", " At 06:00:00", nullptr, false},
          Schedule{"Daily", "Daily", "Every 1 day(s) at 02:00:00", "2027-12-31", true}}) {
        // The description is the name plus " <run>", for example "Once <run>". The create date is
        // fixed and comes after the fixed start date.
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
        bed.Insert(insert + ", '09:30:00', '23:59:59', " + Bool(s.enabled) + ")");
    }
    // This second job on SRVA gets no steps or schedules.
    bed.AddJob(id.srva, "Empty Job");
    return id;
}

void Doc2Options(DocTestBed& bed) {
    // Everything is switched on first, so the settings below override what SetAllOptions set.
    bed.SetAllOptions(true);
    ProjectSettings& p = bed.ctx().CurrentProject;
    p.RTFShowDescriptions = false;
    p.ReportTableHeaderFGColour = "#000000";
    p.ReportTableHeaderBGColour = "#8888DD";
    p.ReportTableBodyFGColour = "#000000";
    p.ReportTableBodyBGColour = "#BBBBDD";
    // The compiler path names a file that does not exist under the program folder, so HTML Help
    // output has no compiler to run.
    bed.ctx().HTMLHelpCompiler = bed.ctx().ProgramFolder + "/no-such-compiler";
}

void PrepareBuilder(DocTestBed& bed, DocBuilderClass& builder) {
    const ProjectSettings& p = bed.ctx().CurrentProject;
    // The folder must exist before any file is created in it.
    EnsureFolder(bed.OutputFolder());
    // The builder reads through its own DataStore, pointed at the bed's connection string.
    builder.DataStore.SetConnectionString(bed.ctx().DataStoreConnectionString);
    // The bed's parse id is narrowed to the builder's 32-bit field.
    builder.DocParseID = static_cast<std::int32_t>(bed.parseId);
    builder.DocFolderPath = bed.OutputFolder();
    builder.MakeRTFFile = p.RTFOutput;
    builder.MakeTextFile = p.TextOutput;
    builder.MakeHTMLHelp = p.HTMLHelpOutput;
    builder.UseColourCoding = p.ColourCodeSource;
    builder.UseRTFDescriptions = p.RTFShowDescriptions;
    // When RTF output is on, one project RTF file is created with the document header.
    if (builder.MakeRTFFile)
        builder.CreateFile(builder.DocFolderPath, builder.ProjectFileName(".rtf"),
                           builder.GetRTFDocumentHeader());
    // When text output is on, one text report per database of the parse is created, each starting
    // with its title.
    if (builder.MakeTextFile)
        for (const DocDatabase& d : builder.GetParseDatabases())
            builder.CreateFile(builder.DocFolderPath, builder.TextReportFileName(d.DatabaseName),
                               GetTextReportTitle(d.DatabaseName));
}

}  // namespace vellumark::doctest
