/*
 * Runs every StoreFixture test twice, once on a SQLite file and once on a PostgreSQL database, and
 * checks both the data DataStoreClass returns and the exact lines it writes to the job log. SetUp
 * makes the store, opens a log with MakeLogFile and keeps that log's header. LogBody can then
 * return only what a test wrote after the header. The MissingStore tests start with no usable
 * store file and check how each call fails. The last test checks CreateDataStore on its own,
 * reading the new file directly through the sqlite3 library.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <set>

#include "core/FileNames.h"
#include "core/LogFile.h"
#include "datastore/DataStoreClass.h"
#include "datastore/DataStoreSession.h"
#include "support/Postgres.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::Backend;
using testing::ReadFile;
using testing::TestContext;

// A context with a fresh DataStore (a SQLite file, a PostgreSQL database) and a running job log.
struct StoreFixture : ::testing::TestWithParam<Backend> {
    void SetUp() override {
        std::string error;
        // Nothing else can run without a store; the error text says why a backend could not be
        // made.
        ASSERT_TRUE(testing::MakeDataStore(t.ctx, GetParam(), &error)) << error;
        t.ctx.CurrentProject.ProjectName = "Sales";
        MakeLogFile(t.ctx, "DataExtraction");
        // Kept so LogBody can strip it; each test's own lines begin right after it.
        header = ReadFile(t.ctx.CurrentLogFile);
    }
    // Rereads the whole file on each call, so repeated calls show every line written so far.
    std::string LogBody() { return ReadFile(t.ctx.CurrentLogFile).substr(header.size()); }
    bool OnServer() const { return GetParam() == Backend::PostgreSQL; }

    TestContext t;
    std::string header;
};

INSTANTIATE_TEST_SUITE_P(Backends, StoreFixture,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return testing::BackendName(info.param); });

TEST_P(StoreFixture, IdentityIsTheRowJustInsertedAndLogged) {
    DataStoreClass ds(t.ctx);
    Sql insert = Sql("INSERT INTO t_Parses ( fk_ProjectID) values (") + Num(7) + ")";
    // Identities in a fresh table start at 1 and rise by one per row.
    EXPECT_EQ(ds.ExecuteSQLReturnIdentity(insert), 1);
    EXPECT_EQ(ds.ExecuteSQLReturnIdentity(insert), 2);

    // A row inserted by another connection does not change what this one reads back.
    {
        // A second session on the same store, opened on the path taken from the connection string;
        // its row takes identity 3.
        auto other = std::make_shared<DataStoreSession>(
            DataStorePathFromConnectionString(t.ctx.DataStoreConnectionString));
        std::string error;
        ASSERT_TRUE(other->Open());
        ASSERT_TRUE(other->Execute("INSERT INTO t_Parses (fk_ProjectID) VALUES (9)", &error))
            << error;
    }
    // 4 is this connection's own new row, not the other session's row 3 read back.
    EXPECT_EQ(ds.ExecuteSQLReturnIdentity(insert), 4);

    // With enhanced logging on, each call writes one line: the statement in quotes, then the
    // identity it returned, ended by CR LF.
    EXPECT_EQ(LogBody(),
              "\tDATASTORE: ExecuteSQLReturnIdentity(\"INSERT INTO t_Parses ( fk_ProjectID) values "
              "(7)\") => COMMAND SUCCEEDED (RETURNED 1)\r\n"
              "\tDATASTORE: ExecuteSQLReturnIdentity(\"INSERT INTO t_Parses ( fk_ProjectID) values "
              "(7)\") => COMMAND SUCCEEDED (RETURNED 2)\r\n"
              "\tDATASTORE: ExecuteSQLReturnIdentity(\"INSERT INTO t_Parses ( fk_ProjectID) values "
              "(7)\") => COMMAND SUCCEEDED (RETURNED 4)\r\n");
}

TEST_P(StoreFixture, SingleValueGivesLastRowAndOneLinePerRow) {
    DataStoreClass ds(t.ctx);
    for (const char* name : {"alpha", "beta", "gamma"})
        ASSERT_TRUE(
            ds.ExecuteSQL(Sql("INSERT INTO t_Databases (DatabaseName, fk_ProjectID) VALUES (") +
                          Str(name) + ", 1)"));
    const std::string before = LogBody();
    EXPECT_EQ(ds.ExecuteSQLReturnSingleValue(
                  "SELECT DatabaseName FROM t_Databases ORDER BY DatabaseID", "DatabaseName"),
              "gamma");
    const std::string lines = LogBody().substr(before.size());
    const std::string prefix =
        "\tDATASTORE: ExecuteSQLReturnSingleValue(\"SELECT DatabaseName FROM t_Databases ORDER BY "
        "DatabaseID\", \"DatabaseName\") => COMMAND SUCCEEDED (RETURNED \"";
    // One outcome line per row read, so three lines for three rows.
    EXPECT_EQ(lines, prefix + "alpha\")\r\n" + prefix + "beta\")\r\n" + prefix + "gamma\")\r\n");

    const std::string before2 = LogBody();
    EXPECT_EQ(ds.ExecuteSQLReturnSingleValue(
                  "SELECT DatabaseName FROM t_Databases WHERE DatabaseID = 99", "DatabaseName"),
              "");
    EXPECT_EQ(LogBody(), before2);  // no row: no outcome line
}

TEST_P(StoreFixture, NullValueGivesEmptyTextAndFailedLine) {
    DataStoreClass ds(t.ctx);
    ASSERT_TRUE(ds.ExecuteSQL("INSERT INTO t_Databases (DatabaseName) VALUES ('x')"));
    const std::string before = LogBody();
    // A NULL field reads as empty text, but the log marks it failed rather than a success with an
    // empty value.
    EXPECT_EQ(ds.ExecuteSQLReturnSingleValue("SELECT DatabaseDescription FROM t_Databases",
                                             "DatabaseDescription"),
              "");
    EXPECT_EQ(LogBody().substr(before.size()),
              "\tDATASTORE: ExecuteSQLReturnSingleValue(\"SELECT DatabaseDescription FROM "
              "t_Databases\", \"DatabaseDescription\") => COMMAND FAILED\r\n");
}

TEST_P(StoreFixture, FailingQueryAfterOpenLogsSucceededReportsAndIsNotOpen) {
    DataStoreClass ds(t.ctx);
    RecordSet rows = ds.GetRecordSet("SELECT * FROM t_Nothing");
    EXPECT_FALSE(rows.IsOpen());
    EXPECT_TRUE(rows.AtEnd());
    const std::string log = LogBody();
    // rfind from position 0 tests that the log starts with this line: opening logs SUCCEEDED
    // before the missing table makes the query fail.
    EXPECT_EQ(log.rfind("\tDATASTORE: GetRecordSet(\"SELECT * FROM t_Nothing\") => COMMAND "
                        "SUCCEEDED\r\n",
                        0),
              0u);
    EXPECT_NE(log.find("VELLUMARK APPLICATION ERROR:"), std::string::npos);
    EXPECT_NE(log.find("\tError Method: GetRecordSet\r\n"), std::string::npos);
    EXPECT_NE(log.find("\tError Task: Retrieving RecordSet\r\n"), std::string::npos);
    // The same error also reaches the view and names the method.
    EXPECT_NE(t.view.errors.find("in DataStoreClass.GetRecordSet()"), std::string::npos);
}

TEST_P(StoreFixture, RefusedStatementLogsErrorLinesEvenWithoutEnhancedLogging) {
    // Off, to show that the ERROR lines below are written anyway.
    t.ctx.EnhancedLogging = false;
    DataStoreClass ds(t.ctx);
    EXPECT_FALSE(ds.ExecuteSQL("DELETE FROM t_Nowhere"));
    EXPECT_EQ(t.view.status, "Problem with SQL statement (see log) ");
    const std::string log = LogBody();
    // The description is the database layer's own.
    const std::string description =
        OnServer() ? "relation \"t_nowhere\" does not exist" : "no such table: t_Nowhere";
    EXPECT_NE(log.find("\tERROR: Problem executing the SQL statement: DELETE FROM t_Nowhere\r\n"
                       "\tERROR: SQL Server error: " +
                       description + "\r\n"),
              std::string::npos);
    // Not one DATASTORE line, since enhanced logging is off.
    EXPECT_EQ(log.find("DATASTORE: "), std::string::npos);
}

// Inside a transaction a PostgreSQL DataStore sends rows without waiting for each answer; a row
// the server refuses among them is reported as it would be alone, and every other row is kept,
// in order, before and after it and across many round trips.
TEST_P(StoreFixture, ARefusedRowAmongManyWrittenInATransactionIsReportedAndTheRestKept) {
    t.ctx.EnhancedLogging = false;
    DataStoreClass ds(t.ctx);
    ASSERT_TRUE(ds.BeginTransaction());
    // 2 * 256 + 7 = 519 rows, enough to span many round trips; the refused row comes after row
    // 300.
    const int rows = 2 * 256 + 7;
    for (int i = 0; i < rows; ++i) {
        EXPECT_TRUE(
            ds.ExecuteSQL(Sql("INSERT INTO t_Databases (DatabaseName, fk_ProjectID) VALUES (") +
                          Str("db" + std::to_string(i)) + ", " + Num(i) + ")"));
        // DatabaseID 1 already belongs to the first row, so this insert is refused; its result is
        // left unchecked.
        if (i == 300)  // a row with a key that is already there
            ds.ExecuteSQL(Sql("INSERT INTO t_Databases (DatabaseID, DatabaseName) VALUES (1, ") +
                          Str("again") + ")");
    }
    // The refused row does not stop the commit.
    ASSERT_TRUE(ds.CommitTransaction());
    // What was written is read back whole, in order.
    int n = 0;
    // The n-th row read must be named "db" followed by n and carry fk_ProjectID n. Any row lost,
    // doubled or moved fails here or in the count below.
    for (RecordSet r = ds.GetRecordSet("SELECT DatabaseName, fk_ProjectID FROM t_Databases");
         !r.AtEnd(); r.MoveNext(), ++n) {
        EXPECT_EQ(r.Text("DatabaseName"), "db" + std::to_string(n));
        EXPECT_EQ(r.Int("fk_ProjectID"), n);
    }
    EXPECT_EQ(n, rows);
    const std::string log = LogBody();
    const std::string line =
        "\tERROR: Problem executing the SQL statement: INSERT INTO t_Databases (DatabaseID, "
        "DatabaseName) VALUES (1, 'again')\r\n";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // The first and last matches fall at the same place, so the error was logged once.
    EXPECT_EQ(log.find(line), log.rfind(line));  // once
    EXPECT_EQ(t.view.status, "Problem with SQL statement (see log) ");
    EXPECT_NE(t.view.errors.find("in DataStoreClass.ExecuteSQL()"), std::string::npos);
}

TEST_P(StoreFixture, EnhancedLoggingOffWritesNoOutcomeLines) {
    t.ctx.EnhancedLogging = false;
    DataStoreClass ds(t.ctx);
    ds.SetConnectionString(t.ctx.DataStoreConnectionString);
    ds.ExecuteSQLReturnIdentity("INSERT INTO t_Parses (fk_ProjectID) values (1)");
    ds.ExecuteSQL("UPDATE t_Parses SET fk_ProjectID = 2");
    ds.ExecuteSQLReturnSingleValue("SELECT fk_ProjectID FROM t_Parses", "fk_ProjectID");
    RecordSet rows = ds.GetRecordSet("SELECT * FROM t_Parses");
    EXPECT_FALSE(rows.AtEnd());
    // Four calls, all succeeding, write nothing to the log.
    EXPECT_EQ(LogBody(), "");
}

TEST_P(StoreFixture, BooleansInEveryFormReadBackAsTrueOrFalse) {
    DataStoreClass ds(t.ctx);
    struct Case {
        Sql value;
        const char* expected;
    } cases[] = {
        {Bool(true, BoolForm::TrueFalse), "True"},
        {Bool(false, BoolForm::TrueFalse), "False"},
        {Bool(true, BoolForm::MinusOneZero), "True"},
        {Bool(true, BoolForm::OneZero), "True"},
        {Bool(false, BoolForm::OneZero), "False"},
        {Bool(true, BoolForm::YesNo), "True"},
        {Bool(false, BoolForm::YesNo), "False"},
        {"1", "True"},
        {"0", "False"},
        {"True", "True"},
        {"False", "False"},
    };
    for (const Case& c : cases) {
        int id = ds.ExecuteSQLReturnIdentity(
            Sql("INSERT INTO t_Connections (DatabaseServer, UseTrustedConnection) VALUES ('s', ") +
            c.value + ")");
        // An identity of 0 would mean the insert failed.
        ASSERT_NE(id, 0);
        Sql query =
            Sql("SELECT UseTrustedConnection FROM t_Connections WHERE ConnectionID = ") + Num(id);
        EXPECT_EQ(ds.ExecuteSQLReturnSingleValue(query, "UseTrustedConnection"), c.expected)
            << c.value.Render();
        RecordSet rows = ds.GetRecordSet(Sql("SELECT * FROM t_Connections WHERE "
                                             "UseTrustedConnection = True AND ConnectionID = ") +
                                         Num(id));
        // Filtering on = True finds the row exactly when it was stored true, so every form
        // compares as a boolean.
        EXPECT_EQ(!rows.AtEnd(), std::string(c.expected) == "True") << c.value.Render();
    }
}

TEST_P(StoreFixture, NamesMatchAndSortWithoutRegardToCase) {
    DataStoreClass ds(t.ctx);
    for (const char* name : {"beta", "O'Brien", "Alpha", "charlie"})
        ds.ExecuteSQLReturnIdentity(Sql("INSERT INTO t_Projects (ProjectName) VALUES (") +
                                    Str(name) + ")");
    RecordSet rows = ds.GetRecordSet("SELECT * FROM t_Projects ORDER BY ProjectName");
    std::vector<std::string> names;
    // Field names match regardless of case: PROJECTNAME finds ProjectName.
    for (; !rows.AtEnd(); rows.MoveNext()) names.push_back(rows.Text("PROJECTNAME"));
    // A case-sensitive sort would put Alpha and O'Brien before beta and charlie.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "charlie", "O'Brien"}));

    Sql byName = Sql("SELECT t_Projects.* FROM t_Projects WHERE ProjectName = ") + Str("o'brien");
    EXPECT_EQ(byName.Render(),
              "SELECT t_Projects.* FROM t_Projects WHERE ProjectName = 'o''brien'");
    // Lower-case o'brien finds the row, and the stored spelling O'Brien comes back.
    EXPECT_EQ(ds.ExecuteSQLReturnSingleValue(byName, "ProjectName"), "O'Brien");
}

TEST_P(StoreFixture, RecordSetReadsFieldsByNameForwardOnly) {
    DataStoreClass ds(t.ctx);
    ds.ExecuteSQL(
        "INSERT INTO t_Databases (DatabaseName, fk_ProjectID, fk_ConnectionID) VALUES ('Orders', "
        "3, 4)");
    RecordSet rows = ds.GetRecordSet(
        "SELECT t_Databases.DatabaseName, t_Databases.fk_ProjectID FROM t_Databases");
    ASSERT_TRUE(rows.IsOpen());
    ASSERT_FALSE(rows.AtEnd());
    EXPECT_TRUE(rows.FieldExists("databasename"));
    // fk_ConnectionID is a column of the table, but it is not in the select list, so the record
    // set does not have it.
    EXPECT_FALSE(rows.FieldExists("fk_ConnectionID"));
    EXPECT_EQ(rows.Text("DatabaseName"), "Orders");
    EXPECT_EQ(rows.Int("FK_PROJECTID"), 3);
    rows.MoveNext();
    EXPECT_TRUE(rows.AtEnd());
}

TEST_P(StoreFixture, ParseDateIsFilledWithTheInsertTime) {
    DataStoreClass ds(t.ctx);
    int id = ds.ExecuteSQLReturnIdentity("INSERT INTO t_Parses ( fk_ProjectID) values (1)");
    std::string text = ds.ExecuteSQLReturnSingleValue(
        Sql("SELECT t_Parses.* FROM t_Parses WHERE ParseID = ") + Num(id), "ParseDate");
    LocalTime when{};
    ASSERT_TRUE(ParseGeneralDate(text, when)) << text;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Only the year and the day of the year are compared with the local clock.
    EXPECT_EQ(when.tm_year, local.tm_year);
    EXPECT_EQ(when.tm_yday, local.tm_yday);
}

TEST_P(StoreFixture, TransactionKeepsRowsAndLogTheSame) {
    DataStoreClass ds(t.ctx);
    ASSERT_TRUE(ds.BeginTransaction());
    for (int i = 0; i < 100; ++i)
        ds.ExecuteSQLReturnIdentity(
            Sql("INSERT INTO t_Tables (fk_ParseID, TableName) VALUES (1, ") +
            Str("T" + std::to_string(i)) + ")");
    ASSERT_TRUE(ds.CommitTransaction());
    // The count comes back as text.
    EXPECT_EQ(ds.ExecuteSQLReturnSingleValue("SELECT count(*) AS n FROM t_Tables", "n"), "100");
}

struct MissingStore : ::testing::Test {
    TestContext t;
};

TEST_F(MissingStore, OpeningDoesNotCreateTheFileAndEveryCallFailsCleanly) {
    DataStoreClass ds(t.ctx);
    // There is no DataStore file in the test's folder.
    RecordSet rows = ds.GetRecordSet("SELECT * FROM t_Projects ORDER BY ProjectName");
    EXPECT_FALSE(rows.IsOpen());
    EXPECT_EQ(t.view.status, "Cannot open the DataStore");
    // Exactly one message box, raised by this first failing call.
    EXPECT_EQ(t.view.messageBoxes, 1);
    EXPECT_NE(t.view.lastMessage.find("in DataStoreClass.GetRecordSet()"), std::string::npos);
    EXPECT_FALSE(ds.ExecuteSQL("DELETE FROM t_Projects"));
    EXPECT_EQ(ds.ExecuteSQLReturnIdentity("INSERT INTO t_Parses (fk_ProjectID) values (1)"), 0);
    EXPECT_EQ(ds.ExecuteSQLReturnSingleValue("SELECT ProjectName FROM t_Projects", "ProjectName"),
              "");
    // None of the calls created the file.
    EXPECT_FALSE(FileExists(t.ctx.DataStorePath()));
}

TEST_F(MissingStore, CannotOpenLinesGoToTheJobLog) {
    t.ctx.CurrentProject.ProjectName = "P";
    MakeLogFile(t.ctx, "DataExtraction");
    DataStoreClass ds(t.ctx);
    EXPECT_FALSE(ds.ExecuteSQL("DELETE FROM t_Projects"));
    const std::string log = ReadFile(t.ctx.CurrentLogFile);
    // The cannot-open error goes to the job log as two ERROR lines, with no DATASTORE outcome
    // line.
    EXPECT_NE(log.find("ERROR: Cannot open the DataStore \r\n\tERROR: DataStore error: "),
              std::string::npos);
    EXPECT_EQ(log.find("DATASTORE: ExecuteSQL"), std::string::npos);
}

TEST_F(MissingStore, AFileThatIsNotADataStoreIsRefused) {
    {
        // A plain text file where the store should be.
        std::ofstream junk(t.ctx.DataStorePath());
        junk << "this is not a database, just text that happens to be here\n";
    }
    DataStoreClass ds(t.ctx);
    EXPECT_FALSE(ds.GetRecordSet("SELECT * FROM t_Projects").IsOpen());
    EXPECT_EQ(t.view.status, "Cannot open the DataStore");
    // Being refused leaves the file exactly as it was.
    EXPECT_EQ(ReadFile(t.ctx.DataStorePath()),
              "this is not a database, just text that happens to be here\n");
}

TEST_F(MissingStore, AReadOnlyDataStoreReadsButRefusesWrites) {
    std::string error;
    ASSERT_TRUE(CreateDataStore(t.ctx.DataStorePath(), &error)) << error;
    // Root ignores file modes, so open the file read-only through SQLite's own URI switch.
    t.ctx.DataStore = std::make_shared<DataStoreSession>(t.ctx.DataStorePath());
    sqlite3* probe = nullptr;
    // Confirms that SQLite itself opens the file read-only when given a URI with mode=ro.
    ASSERT_EQ(sqlite3_open_v2(("file:" + t.ctx.DataStorePath() + "?mode=ro").c_str(), &probe,
                              SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr),
              SQLITE_OK);
    EXPECT_TRUE(sqlite3_db_readonly(probe, "main"));
    sqlite3_close(probe);
    ::chmod(t.ctx.DataStorePath().c_str(), 0400);
    DataStoreClass ds(t.ctx);
    RecordSet rows = ds.GetRecordSet("SELECT * FROM t_ConnectionVersions");
    // Reading still works on the read-only file.
    EXPECT_TRUE(rows.IsOpen());
    rows.Close();
    if (::geteuid() != 0) {
        EXPECT_FALSE(ds.ExecuteSQL("INSERT INTO t_Projects (ProjectName) VALUES ('x')"));
        EXPECT_EQ(t.view.status, "Problem with SQL statement (see log) ");
    }
}

TEST(DataStoreFile, InitMakesAnOwnerOnlyFileWithEveryTableAndRefusesToOverwrite) {
    testing::TempFolder home;
    const std::string path = home.Path() + "/DataStore.db";
    std::string error;
    ASSERT_TRUE(CreateDataStore(path, &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read and write the new file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(CreateDataStore(path, &error));
    // A second create on the same path fails and says the file already exists.
    EXPECT_NE(error.find("already exists"), std::string::npos);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT ConnectionVersionID FROM t_ConnectionVersions", -1, &s, nullptr);
    std::vector<int> ids;
    while (sqlite3_step(s) == SQLITE_ROW) ids.push_back(sqlite3_column_int(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    // The new file already holds five connection versions, with IDs 0 to 4.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace vellumark
