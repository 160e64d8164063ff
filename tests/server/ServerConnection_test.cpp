// The ODBC connection against the stand-in, through the same path a real server takes: the
// program's connection strings, the installed FreeTDS driver, record sets, errors and time-outs.
#include "server/ServerConnection.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Sockets.h"
#include "TestServer.h"
#include "core/AppContext.h"
#include "server/ConnectionString.h"
#include "server/ConnectionTest.h"
#include "support/Standin.h"

namespace vellumark {
namespace {

using testing::StandinPort;
using testing::StandinServer;

// Items are joined with " | ", and no items give "". It is used for failure messages and inside
// Describe, so its exact form is part of the compared descriptions.
std::string Join(const std::vector<std::string>& items) {
    std::string s;
    for (const std::string& i : items) s += (s.empty() ? "" : " | ") + i;
    return s;
}

// A steady clock is used, so a change of wall-clock time during a test cannot distort the measured
// time-outs.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The program's string for a SQL login to a database of the stand-in.
std::string LoginString(const std::string& database, const std::string& user,
                        const std::string& password, int version = 3) {
    // version is passed to SetServerVersion and picks which of the program's two connection string
    // forms BuildConnectionString writes. The final false asks for a SQL login; the trusted-login
    // test passes true with an empty user and password.
    AppContext ctx;
    SetServerVersion(ctx, version);
    return BuildConnectionString(ctx, StandinServer(), database, user, password, false);
}

// Tests using this fixture call OpenShop (or Open themselves) before any Execute or Ask on
// connection.
class ServerConnectionTest : public ::testing::Test {
  protected:
    // Opens the Shop database as the reader, with 5-second limits for the login and for each
    // statement. On failure, the driver's errors are joined into the message.
    void OpenShop() {
        ServerConnection::Options o;
        o.connectTimeoutSeconds = 5;
        o.commandTimeoutSeconds = 5;
        ASSERT_TRUE(
            connection.Open(LoginString("Shop", testing::kReader, testing::kReaderPassword), o))
            << Join(connection.Errors());
        ASSERT_TRUE(connection.IsOpen());
    }

    ServerConnection connection;
};

// A catalogue statement and the exact column names, in order, that its first record set must have.
struct CallCase {
    const char* statement;
    std::vector<std::string> columns;
};

// These are the catalogue and job queries the extraction sends, against Shop and msdb.
TEST_F(ServerConnectionTest, CatalogueCallsReturnTheirColumnsInOrder) {
    OpenShop();
    const std::vector<CallCase> calls = {
        {"EXEC [Shop]..sp_tables",
         {"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "TABLE_TYPE", "REMARKS"}},
        {"EXEC [Shop]..sp_columns @table_name = 'Kunde', @table_owner = 'dbo'",
         {"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME",
          "PRECISION", "LENGTH", "SCALE", "RADIX", "NULLABLE", "REMARKS", "COLUMN_DEF",
          "SQL_DATA_TYPE", "SQL_DATETIME_SUB", "CHAR_OCTET_LENGTH", "ORDINAL_POSITION",
          "IS_NULLABLE", "SS_DATA_TYPE"}},
        {"EXEC [Shop]..sp_pkeys @table_name = 'Kunde', @table_owner = 'dbo'",
         {"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME", "KEY_SEQ", "PK_NAME"}},
        {"EXEC [Shop]..sp_fkeys @pktable_name = 'Kunde', @pktable_owner = 'dbo'",
         {"PKTABLE_QUALIFIER", "PKTABLE_OWNER", "PKTABLE_NAME", "PKCOLUMN_NAME",
          "FKTABLE_QUALIFIER", "FKTABLE_OWNER", "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ",
          "UPDATE_RULE", "DELETE_RULE", "FK_NAME", "PK_NAME", "DEFERRABILITY"}},
        {"EXEC [Shop]..sp_helpindex '[dbo].[Kunde]'",
         {"index_name", "index_description", "index_keys"}},
        {"EXEC [Shop]..sp_helptext '[dbo].[vKunde]'", {"Text"}},
        {"EXEC [Shop]..sp_stored_procedures",
         {"PROCEDURE_QUALIFIER", "PROCEDURE_OWNER", "PROCEDURE_NAME", "NUM_INPUT_PARAMS",
          "NUM_OUTPUT_PARAMS", "NUM_RESULT_SETS", "REMARKS", "PROCEDURE_TYPE"}},
        {"EXEC [Shop]..sp_sproc_columns 'usp_FraVisning'",
         {"PROCEDURE_QUALIFIER",
          "PROCEDURE_OWNER",
          "PROCEDURE_NAME",
          "COLUMN_NAME",
          "COLUMN_TYPE",
          "DATA_TYPE",
          "TYPE_NAME",
          "PRECISION",
          "LENGTH",
          "SCALE",
          "RADIX",
          "NULLABLE",
          "REMARKS",
          "COLUMN_DEF",
          "SQL_DATA_TYPE",
          "SQL_DATETIME_SUB",
          "CHAR_OCTET_LENGTH",
          "ORDINAL_POSITION",
          "IS_NULLABLE",
          "SS_DATA_TYPE"}},
        {"SELECT * FROM fn_listextendedproperty (NULL, 'schema', 'dbo', 'table', 'Kunde', "
         "default, default);",
         {"objtype", "objname", "name", "value"}},
        {"EXEC [Shop]..sp_helptrigger '[dbo].[Kunde]'",
         {"trigger_name", "trigger_owner", "isupdate", "isdelete", "isinsert", "isafter",
          "isinsteadof", "trigger_schema"}},
        {"EXEC [Shop]..sp_help_fulltext_catalogs",
         {"fulltext_catalog_id", "NAME", "PATH", "STATUS", "NUMBER_FULLTEXT_TABLES"}},
        {"EXEC [Shop]..sp_help_fulltext_tables 'ShopText'",
         {"TABLE_OWNER", "TABLE_NAME", "FULLTEXT_KEY_INDEX_NAME", "FULLTEXT_KEY_COLID",
          "FULLTEXT_INDEX_ACTIVE", "FULLTEXT_CATALOG_NAME"}},
        {"EXEC [Shop]..sp_help_fulltext_columns 'Kunde'",
         {"TABLE_OWNER", "TABLE_ID", "TABLE_NAME", "FULLTEXT_COLUMN_NAME", "FULLTEXT_COLID",
          "FULLTEXT_BLOBTP_COLNAME", "FULLTEXT_BLOBTP_COLID", "FULLTEXT_LANGUAGE"}},
        {"select [Shop].sys.schemas.*, [Shop].sys.extended_properties.value From "
         "[Shop].sys.schemas "
         "left outer join [Shop].sys.extended_properties on [Shop].sys.schemas.schema_id = "
         "[Shop].sys.extended_properties.major_id where [Shop].sys.schemas.name not like 'db_%' "
         "and [Shop].sys.schemas.name not in ('INFORMATION_SCHEMA', 'sys', 'guest') ",
         {"name", "schema_id", "principal_id", "value"}},
        {"EXEC msdb..sp_help_job",
         {"job_id",
          "originating_server",
          "name",
          "enabled",
          "description",
          "start_step_id",
          "category",
          "owner",
          "notify_level_eventlog",
          "notify_level_email",
          "notify_level_netsend",
          "notify_level_page",
          "notify_email_operator",
          "notify_netsend_operator",
          "notify_page_operator",
          "delete_level",
          "date_created",
          "date_modified",
          "version_number",
          "last_run_date",
          "last_run_time",
          "last_run_outcome",
          "next_run_date",
          "next_run_time",
          "next_run_schedule_id",
          "current_execution_status",
          "current_execution_step",
          "current_retry_attempt",
          "has_step",
          "has_schedule",
          "has_target",
          "type"}},
        {"EXEC msdb..sp_help_jobstep '7A1C2B3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D'",
         {"step_id",
          "step_name",
          "subsystem",
          "command",
          "flags",
          "cmdexec_success_code",
          "on_success_action",
          "on_success_step_id",
          "on_fail_action",
          "on_fail_step_id",
          "server",
          "database_name",
          "database_user_name",
          "retry_attempts",
          "retry_interval",
          "os_run_priority",
          "output_file_name",
          "last_run_outcome",
          "last_run_duration",
          "last_run_retries",
          "last_run_date",
          "last_run_time",
          "proxy_id"}},
        {"EXEC msdb..sp_help_jobschedule '7A1C2B3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D'",
         {"schedule_id", "schedule_name", "enabled", "freq_type", "freq_interval",
          "freq_subday_type", "freq_subday_interval", "freq_relative_interval",
          "freq_recurrence_factor", "active_start_date", "active_end_date", "active_start_time",
          "active_end_time", "date_created", "schedule_description", "next_run_date",
          "next_run_time", "schedule_uid", "job_count"}},
        {"EXEC msdb..sp_enum_dtspackages",
         {"name", "id", "versionid", "description", "createdate", "owner", "size", "packagedata",
          "isowner", "packagetype"}},
    };
    // All calls run on one open connection, each Execute replacing the previous record set. Each
    // must give no errors, an open record set with exactly these columns and at least one row.
    for (const CallCase& call : calls) {
        ServerRecordSet rows = connection.Execute(call.statement);
        EXPECT_TRUE(connection.Errors().empty())
            << call.statement << ": " << Join(connection.Errors());
        EXPECT_TRUE(rows.IsOpen()) << call.statement;
        EXPECT_EQ(rows.ColumnNames(), call.columns) << call.statement;
        EXPECT_FALSE(rows.AtEnd()) << call.statement << " returned no rows";
    }
}

// sp_columns for Kunde yields two rows, KundeID then Navn. Field lookups give typed values, and a
// missing column reads as Null rather than failing.
TEST_F(ServerConnectionTest, FieldsByNameWithTheirTypes) {
    OpenShop();
    ServerRecordSet rows =
        connection.Execute("EXEC [Shop]..sp_columns @table_name = 'Kunde', @table_owner = 'dbo'");
    ASSERT_FALSE(rows.AtEnd()) << Join(connection.Errors());
    // Names without regard to letter case; numbers as integers; NULL as Null.
    EXPECT_TRUE(rows.FieldExists("column_name"));
    EXPECT_FALSE(rows.FieldExists("NoSuchColumn"));
    EXPECT_EQ(rows.Text("Column_Name"), "KundeID");
    EXPECT_EQ(rows.Field("ORDINAL_POSITION").kind(), Value::Kind::Integer);
    EXPECT_EQ(rows.Int("ORDINAL_POSITION"), 1);
    EXPECT_TRUE(rows.IsNull("REMARKS"));
    EXPECT_TRUE(rows.Field("NoSuchColumn").IsNull());
    // After the second MoveNext the set is at its end, and Field gives Null there just as for an
    // unknown column.
    rows.MoveNext();
    EXPECT_EQ(rows.Text("COLUMN_NAME"), "Navn");
    EXPECT_EQ(rows.Int("LENGTH"), 80);
    rows.MoveNext();
    EXPECT_TRUE(rows.AtEnd());
    EXPECT_TRUE(rows.Field("COLUMN_NAME").IsNull());
    rows.MoveNext();  // past the end stays at the end
    EXPECT_TRUE(rows.AtEnd());

    // Dates in the general date format, uniqueidentifiers as text.
    ServerRecordSet packages = connection.Execute("EXEC msdb..sp_enum_dtspackages");
    ASSERT_FALSE(packages.AtEnd()) << Join(connection.Errors());
    // Dates are expected day first, so 21 November reads "21/11/2005 14:02:11".
    EXPECT_EQ(packages.Text("createdate"), "21/11/2005 14:02:11");
    EXPECT_EQ(packages.Text("id"), "3C9A1B2D-4E5F-4071-8293-A4B5C6D7E801");
    EXPECT_EQ(packages.Int("size"), 48213);
    EXPECT_TRUE(packages.IsNull("packagedata"));

    // In sp_help_job, date_created follows the same day-first form, and the enabled flag must come
    // back as an Integer value, not text.
    ServerRecordSet jobs = connection.Execute("EXEC msdb..sp_help_job");
    ASSERT_FALSE(jobs.AtEnd()) << Join(connection.Errors());
    EXPECT_EQ(jobs.Text("date_created"), "01/02/2006 09:15:00");
    EXPECT_EQ(jobs.Field("enabled").kind(), Value::Kind::Integer);
    EXPECT_EQ(jobs.Int("enabled"), 1);
}

// kTableDescription is compared byte for byte, so any conversion between the server's and the
// program's character sets shows up as a mismatch.
TEST_F(ServerConnectionTest, TextRoundTripsOutsideAscii) {
    OpenShop();
    ServerRecordSet property = connection.Execute(
        "SELECT * FROM fn_listextendedproperty (NULL, 'schema', 'dbo', 'table', 'Kunde', default, "
        "default);");
    ASSERT_FALSE(property.AtEnd()) << Join(connection.Errors());
    EXPECT_EQ(property.Text("value"), testing::kTableDescription);

    // A job step's command far longer than one read of the driver.
    ServerRecordSet steps =
        connection.Execute(std::string("EXEC msdb..sp_help_jobstep '") + testing::kLongJobId + "'");
    ASSERT_FALSE(steps.AtEnd()) << Join(connection.Errors());
    EXPECT_EQ(steps.Text("step_name"), "Stort steg");
    const std::string command = steps.Text("command");
    // The sizes are compared first, so a command cut short at a read boundary shows as a length
    // mismatch before the full comparison.
    EXPECT_EQ(command.size(), testing::LongJobCommand().size());
    EXPECT_EQ(command, testing::LongJobCommand());
}

// sp_depends gives two record sets. The first is walked to its end, then NextRecordSet switches to
// the second with its own columns, so "column" no longer exists. A third NextRecordSet returns
// false and leaves the set closed and at its end.
TEST_F(ServerConnectionTest, SeveralRecordSetsOneAfterTheOther) {
    OpenShop();
    ServerRecordSet rows = connection.Execute("EXEC [Shop]..sp_depends '[dbo].[vKunde]'");
    ASSERT_TRUE(rows.IsOpen()) << Join(connection.Errors());
    EXPECT_EQ(rows.ColumnNames(),
              (std::vector<std::string>{"name", "type", "updated", "selected", "column"}));
    std::vector<std::string> referenced;
    for (; !rows.AtEnd(); rows.MoveNext())
        referenced.push_back(rows.Text("name") + "." + rows.Text("column"));
    EXPECT_EQ(referenced, (std::vector<std::string>{"dbo.Kunde.KundeID", "dbo.Kunde.Navn"}));

    ASSERT_TRUE(rows.NextRecordSet());
    EXPECT_TRUE(rows.IsOpen());
    EXPECT_EQ(rows.ColumnNames(), (std::vector<std::string>{"name", "type"}));
    ASSERT_FALSE(rows.AtEnd());
    EXPECT_EQ(rows.Text("name"), "dbo.usp_FraVisning");
    EXPECT_EQ(rows.Text("type"), "stored procedure");
    EXPECT_FALSE(rows.FieldExists("column"));

    EXPECT_FALSE(rows.NextRecordSet());
    EXPECT_FALSE(rows.IsOpen());
    EXPECT_TRUE(rows.AtEnd());
}

// An inner Execute runs while the outer record set is still being walked. The count of 2 only
// comes out if the outer set keeps its rows and position across the inner statements.
TEST_F(ServerConnectionTest, AnotherStatementRunsWhileRowsAreWalked) {
    OpenShop();
    ServerRecordSet tables = connection.Execute("EXEC [Shop]..sp_tables");
    int userTables = 0;
    for (; !tables.AtEnd(); tables.MoveNext()) {
        if (tables.Text("TABLE_TYPE") != "TABLE") continue;
        ServerRecordSet columns =
            connection.Execute("EXEC [Shop]..sp_columns @table_name = '" +
                               tables.Text("TABLE_NAME") + "', @table_owner = 'dbo'");
        EXPECT_TRUE(connection.Errors().empty()) << Join(connection.Errors());
        EXPECT_FALSE(columns.AtEnd()) << tables.Text("TABLE_NAME");
        ++userTables;
    }
    EXPECT_EQ(userTables, 2);
}

// A failed statement gives a record set that is not open and already at its end. Errors then holds
// exactly the server's message with the driver's prefix.
TEST_F(ServerConnectionTest, ServerErrorsAreListedAndTheRecordSetIsNotOpen) {
    OpenShop();
    ServerRecordSet rows = connection.Execute("EXEC [Shop]..sp_nosuch");
    EXPECT_FALSE(rows.IsOpen());
    EXPECT_TRUE(rows.AtEnd());
    EXPECT_EQ(connection.Errors(),
              (std::vector<std::string>{"[FreeTDS][SQL Server]Could not find stored procedure "
                                        "'Shop..sp_nosuch'."}));

    // The Ordre case is an error raised inside the procedure instead of rows; it likewise replaces
    // the previous errors.
    rows = connection.Execute("EXEC [Shop]..sp_pkeys @table_name = 'Ordre', @table_owner = 'dbo'");
    EXPECT_FALSE(rows.IsOpen());
    EXPECT_EQ(connection.Errors(),
              (std::vector<std::string>{"[FreeTDS][SQL Server]The key store is unavailable."}));

    // The errors belong to the last operation: a good statement clears them.
    rows = connection.Execute("EXEC [Shop]..sp_pkeys @table_name = 'Kunde', @table_owner = 'dbo'");
    EXPECT_TRUE(connection.Errors().empty()) << Join(connection.Errors());
    EXPECT_EQ(rows.Text("PK_NAME"), "PK_Kunde");
}

// "use [Closed]" fails. "use [Shop]" then succeeds, yet Errors holds its informational message:
// messages are listed even when the statement succeeded.
TEST_F(ServerConnectionTest, InformationalMessagesAreReportedToo) {
    OpenShop();
    ServerRecordSet rows = connection.Execute("use [Closed]");
    EXPECT_FALSE(rows.IsOpen());
    ASSERT_FALSE(connection.Errors().empty());
    rows = connection.Execute("use [Shop]");
    EXPECT_EQ(
        connection.Errors(),
        (std::vector<std::string>{"[FreeTDS][SQL Server]Changed database context to 'Shop'."}));
}

TEST_F(ServerConnectionTest, ATimeOutEndsTheStatementWithinItsLimit) {
    ServerConnection::Options o;
    o.connectTimeoutSeconds = 5;
    o.commandTimeoutSeconds = 2;
    ASSERT_TRUE(connection.Open(LoginString("Shop", testing::kReader, testing::kReaderPassword), o))
        << Join(connection.Errors());
    // With a 2-second command limit, the bounds show the statement waited about that long. The
    // lower bound of 1.5 rules out an instant failure, and the upper bound of 6 rules out waiting
    // for the slow procedure.
    const auto start = std::chrono::steady_clock::now();
    ServerRecordSet rows = connection.Execute("EXEC [Shop]..sp_helptext '[dbo].[usp_Slow]'");
    const double took = SecondsSince(start);
    EXPECT_LT(took, 6.0);  // the stand-in would wait 30 seconds
    EXPECT_GE(took, 1.5);
    EXPECT_FALSE(rows.IsOpen());
    EXPECT_NE(Join(connection.Errors()).find("Timeout expired"), std::string::npos)
        << Join(connection.Errors());

    // The statement was cancelled; the connection goes on with the next one.
    rows = connection.Execute("EXEC [Shop]..sp_pkeys @table_name = 'Kunde', @table_owner = 'dbo'");
    EXPECT_TRUE(connection.Errors().empty()) << Join(connection.Errors());
    EXPECT_EQ(rows.Text("PK_NAME"), "PK_Kunde");
}

// A signal reaches another process a moment later; true once `pid` shows as stopped.
bool WaitUntilStopped(pid_t pid) {
    // Polls /proc/<pid>/stat up to 200 times, 10 ms apart, for about 2 seconds in all. The state
    // letter comes after ") ", and the process name inside the parentheses may hold ')' or blanks,
    // so the search starts from the last ')'. In "1234 (srv) T ...", text[close + 2] is 'T',
    // meaning stopped.
    for (int i = 0; i < 200; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        auto close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T')
            return true;
        ::usleep(10 * 1000);
    }
    return false;
}

// The test starts its own server process from the test catalogue, so stopping it with SIGSTOP
// affects no other test's connection.
TEST(ServerConnectionHangTest, AServerThatStopsAnsweringDoesNotHoldTheStatement) {
    testing::Standin standin(testing::TestCataloguePath());
    ASSERT_EQ(standin.Problem(), "");
    ServerConnection connection;
    ServerConnection::Options o;
    o.connectTimeoutSeconds = 5;
    o.commandTimeoutSeconds = 2;
    AppContext ctx;
    SetServerVersion(ctx, 3);
    ASSERT_TRUE(connection.Open(
        BuildConnectionString(ctx, "127.0.0.1," + std::to_string(standin.Port()), "Shop",
                              testing::kReader, testing::kReaderPassword, false),
        o))
        << Join(connection.Errors());

    ::kill(standin.Pid(), SIGSTOP);  // the server still takes the bytes but never answers
    ASSERT_TRUE(WaitUntilStopped(standin.Pid()));
    const auto start = std::chrono::steady_clock::now();
    ServerRecordSet rows = connection.Execute("EXEC [Shop]..sp_tables");
    const double took = SecondsSince(start);
    ::kill(standin.Pid(), SIGCONT);

    // The process is resumed before any check, so a failed expectation cannot leave it stopped.
    EXPECT_FALSE(rows.IsOpen());
    EXPECT_NE(Join(connection.Errors()).find("Timeout expired"), std::string::npos)
        << Join(connection.Errors());
    // With commandTimeoutSeconds = 2, the limit is 2 * 2 + 2.0 = 6 seconds.
    EXPECT_LT(took, 2 * o.commandTimeoutSeconds + 2.0);  // the time-out, then the cancel's wait
}

// usp_Drop drops the connection partway through its rows. The error must appear both on the
// connection and on the record set, with the record set's first error being the connection's last.
TEST_F(ServerConnectionTest, ADroppedConnectionInTheMiddleOfTheRowsIsAnError) {
    OpenShop();
    const auto start = std::chrono::steady_clock::now();
    ServerRecordSet rows = connection.Execute("EXEC [Shop]..sp_helptext '[dbo].[usp_Drop]'");
    EXPECT_LT(SecondsSince(start), 6.0);
    EXPECT_FALSE(connection.Errors().empty());
    EXPECT_FALSE(rows.Errors().empty());
    EXPECT_EQ(rows.Errors().front(), connection.Errors().back());
    // The next statement fails at once instead of waiting on a dead connection.
    const auto again = std::chrono::steady_clock::now();
    connection.Execute("EXEC [Shop]..sp_tables");
    EXPECT_FALSE(connection.Errors().empty());
    EXPECT_LT(SecondsSince(again), 6.0);
}

// connectionString is a function, so ports such as ClosedPort() are read when the test runs, not
// when the cases are built at instantiation.
struct OpenFailureCase {
    const char* name;
    std::string (*connectionString)();
    std::vector<std::string> errors;
};

class OpenFailureTest : public ::testing::TestWithParam<OpenFailureCase> {};

// The errors come in the order the driver ranks them (FreeTDS puts the failed login first).

TEST_P(OpenFailureTest, GivesTheDriversDescriptionsAndDoesNotHang) {
    // Each failing open must end within 5 seconds under a 2-second login limit. Errors must equal
    // the expected list exactly, in order.
    ServerConnection connection;
    ServerConnection::Options o;
    o.connectTimeoutSeconds = 2;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(connection.Open(GetParam().connectionString(), o));
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_EQ(connection.Errors(), GetParam().errors);
    // A closed connection runs nothing.
    ServerRecordSet rows = connection.Execute("EXEC sp_tables");
    EXPECT_FALSE(rows.IsOpen());
    EXPECT_EQ(connection.Errors(),
              (std::vector<std::string>{"Operation is not allowed when the object is closed."}));
}

// The cases are: a wrong password; a database that does not exist; an offline database reached
// through the older string form (version 2), which adds the server's "Cannot open database"; a
// port with nothing listening; and a password FreeTDS cannot take, refused with one message before
// any connection.
INSTANTIATE_TEST_SUITE_P(
    Logins, OpenFailureTest,
    ::testing::Values(
        OpenFailureCase{"BadPassword",
                        [] { return LoginString("Shop", testing::kReader, "wrong"); },
                        {"[FreeTDS][SQL Server]Login failed for user 'reader'.",
                         "[FreeTDS][SQL Server]Unable to connect to data source"}},
        OpenFailureCase{
            "UnknownDatabase",
            [] { return LoginString("Nowhere", testing::kReader, testing::kReaderPassword); },
            {"[FreeTDS][SQL Server]Login failed for user 'reader'.",
             "[FreeTDS][SQL Server]Cannot open database \"Nowhere\" requested by the "
             "login. The login failed.",
             "[FreeTDS][SQL Server]Unable to connect to data source"}},
        OpenFailureCase{
            "OfflineDatabaseOlderForm",
            [] { return LoginString("Closed", testing::kReader, testing::kReaderPassword, 2); },
            {"[FreeTDS][SQL Server]Login failed for user 'reader'.",
             "[FreeTDS][SQL Server]Cannot open database \"Closed\" requested by the "
             "login. The login failed.",
             "[FreeTDS][SQL Server]Unable to connect to data source"}},
        OpenFailureCase{"NothingListens",
                        [] {
                            return "Driver={SQL Native Client};Server=127.0.0.1," +
                                   std::to_string(testing::ClosedPort()) + ";Uid=u;Pwd=p;";
                        },
                        {"[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable "
                         "or does not exist",
                         "[FreeTDS][SQL Server]Unable to connect to data source"}},
        OpenFailureCase{
            "PasswordThatFreeTdsCannotTake",
            [] { return std::string("Driver={SQL Native Client};Server=h;Uid=u;Pwd={a}};b};"); },
            {"The FreeTDS ODBC driver cannot take a password that contains \"};\"."}}),
    [](const ::testing::TestParamInfo<OpenFailureCase>& info) {
        return std::string(info.param.name);
    });

// The listener never answers, so the open waits out the 2-second login limit. The lower bound of
// 1.5 shows it really waited, and the upper bound of 5 shows it did not hang.
TEST(ServerConnectionOpenTest, AServerThatNeverAnswersTimesOutAtTheLoginTimeOut) {
    testing::SilentListener silent;
    ServerConnection connection;
    ServerConnection::Options o;
    o.connectTimeoutSeconds = 2;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(connection.Open("Driver={SQL Native Client};Server=127.0.0.1," +
                                     std::to_string(silent.Port()) + ";Uid=u;Pwd=p;",
                                 o));
    const double took = SecondsSince(start);
    EXPECT_GE(took, 1.5);
    EXPECT_LT(took, 5.0);
    EXPECT_EQ(connection.Errors(),
              (std::vector<std::string>{"[FreeTDS][SQL Server]Timeout expired",
                                        "[FreeTDS][SQL Server]Unable to connect to data source"}));
}

// Both awkward logins are tried through both program string forms, versions 2 and 3. Every one of
// the four opens must succeed.
TEST(ServerConnectionOpenTest, PasswordsWithAwkwardCharactersLogIn) {
    for (int version : {2, 3}) {
        for (auto [user, password] :
             {std::pair{testing::kOddLogin, testing::kOddPassword},
              std::pair{testing::kUnicodeLogin, testing::kUnicodePassword}}) {
            ServerConnection connection;
            ServerConnection::Options o;
            o.connectTimeoutSeconds = 5;
            const std::string program = LoginString("Shop", user, password, version);
            EXPECT_TRUE(connection.Open(program, o))
                << program << ": " << Join(connection.Errors());
        }
    }
    // The same password in a string the user typed for the installed driver.
    ServerConnection connection;
    // The user's own FreeTDS string holds the odd password in braces as typed and is opened with
    // default Options.
    const std::string custom =
        "Driver={FreeTDS};Server=127.0.0.1;Port=" + std::to_string(StandinPort()) +
        ";Database=Shop;UID=" + testing::kOddLogin + ";PWD={" + testing::kOddPassword +
        "};TDS_Version=7.4;ClientCharset=UTF-8;";
    EXPECT_TRUE(connection.Open(custom, {})) << Join(connection.Errors());
}

// A trusted login with an empty user and password. The server refuses it, and the open must fail
// within 6 seconds with at least one error.
TEST(ServerConnectionOpenTest, ATrustedLoginTheServerRefusesIsReported) {
    AppContext ctx;
    SetServerVersion(ctx, 3);
    ServerConnection connection;
    ServerConnection::Options o;
    o.connectTimeoutSeconds = 5;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(
        connection.Open(BuildConnectionString(ctx, StandinServer(), "Shop", "", "", true), o));
    EXPECT_LT(SecondsSince(start), 6.0);
    EXPECT_FALSE(connection.Errors().empty());
}

// The message shows the connection string with its password masked and uses CRLF line ends. A
// failure lists each driver error indented by two spaces, then a hint.
TEST(ConnectionTestTest, SaysHowTheTestWent) {
    AppContext ctx;
    SetServerVersion(ctx, 3);
    const std::string good = BuildConnectionString(ctx, StandinServer(), "", testing::kReader,
                                                   testing::kReaderPassword, false);
    ConnectionTestResult ok = TestConnection(good, false);
    EXPECT_EQ(ok.outcome, ConnectionTestResult::Outcome::Succeeded);
    EXPECT_EQ(ok.message,
              "Connection string: \r\nDriver={SQL Native Client};Server=" + StandinServer() +
                  ";Uid=reader;Pwd=******;\r\n\r\n"
                  "Connection test totally successful!");

    const std::string bad =
        BuildConnectionString(ctx, StandinServer(), "", testing::kReader, "nope", false);
    ConnectionTestResult failed = TestConnection(bad, false);
    EXPECT_EQ(failed.outcome, ConnectionTestResult::Outcome::Failed);
    EXPECT_EQ(failed.message,
              "Connection string: \r\nDriver={SQL Native Client};Server=" + StandinServer() +
                  ";Uid=reader;Pwd=******;\r\n"
                  "Cannot open the SQL Server database due to the following: \r\n\r\n"
                  "  [FreeTDS][SQL Server]Login failed for user 'reader'.\r\n"
                  "  [FreeTDS][SQL Server]Unable to connect to data source\r\n\r\n\r\n"
                  "Please check that the database server name, username and password are correct.");

    // The second argument chooses the hint. With false (a program-built string) the hint names the
    // server name, username and password; with true (the user's own string) it names the
    // connection string. Either way the password must not appear in the message.
    ConnectionTestResult custom = TestConnection(
        "Driver={FreeTDS};Server=127.0.0.1;Port=" + std::to_string(testing::ClosedPort()) +
            ";UID=u;PWD=topsecret;",
        true);
    EXPECT_EQ(custom.outcome, ConnectionTestResult::Outcome::Failed);
    EXPECT_EQ(custom.message.find("topsecret"), std::string::npos);
    EXPECT_NE(custom.message.find("PWD=******;"), std::string::npos);
    const std::string hint = "Please check that the connection string is correct.";
    EXPECT_EQ(custom.message.substr(custom.message.size() - hint.size()), hint);
}

// After a successful open, any reported messages are listed after the success line, each indented
// by two spaces.
TEST(ConnectionTestTest, MessagesAfterASuccessfulOpenAreShownAsAWarning) {
    EXPECT_EQ(BuildConnectionTestMessage(ConnectionTestResult::Outcome::SucceededWithMessages,
                                         "Server=s;Pwd=x;", {"first", "second"}, false),
              "Connection string: \r\nServer=s;Pwd=******;\r\n\r\n"
              "Connection test was successful, but these messages were reported:\r\n\r\n"
              "  first\r\n  second\r\n");
}

// Everything an answer holds: errors, fault, each record set with its columns and rows.
std::string Describe(const ServerConnection::Answer& answer) {
    // The answer is passed as const, so its record set is copied and walked from there. The fault
    // is written as its integer value.
    std::string out = "errors: " + Join(answer.errors) +
                      "\nfault: " + std::to_string(static_cast<int>(answer.fault)) + "\n";
    ServerRecordSet rows = answer.rows.Copy();
    // Without a record set, the description stops here, with no row errors.
    if (!rows.IsOpen()) return out + "no record set\n";
    do {
        out += "set: " + Join(rows.ColumnNames()) + "\n";
        for (; !rows.AtEnd(); rows.MoveNext()) {
            for (const std::string& column : rows.ColumnNames())
                out += rows.Field(column).AsText() + (rows.IsNull(column) ? "<null>|" : "|");
            out += "\n";
        }
    } while (rows.NextRecordSet());
    // Row errors are read after the last NextRecordSet, so errors raised while moving through the
    // sets are included.
    return out + "row errors: " + Join(rows.Errors()) + "\n";
}

// Statements of every shape the extraction meets, among statements with rows: no record set
// and an informational message (sp_helpindex of a view, use), two record sets with messages
// before each (sp_depends), an error instead of rows (an unknown object, a failing procedure),
// rows after all of them.
const std::vector<std::string> kShapes = {
    "EXEC [Shop]..sp_pkeys @table_name = 'Kunde', @table_owner = 'dbo'",
    "EXEC [Shop]..sp_helpindex '[dbo].[vKunde]'",
    "EXEC [Shop]..sp_columns @table_name = 'Kunde', @table_owner = 'dbo'",
    "EXEC [Shop]..sp_depends '[dbo].[vKunde]'",
    "EXEC [Shop]..sp_helptext '[dbo].[Nowhere]'",
    "use [Shop];",
    "SELECT * FROM ::fn_listextendedproperty (NULL, 'schema', 'dbo', 'table', 'Kunde', "
    "'column', default) where name = 'MS_Description' and objname = 'Navn'",
    "EXEC [Shop]..sp_pkeys @table_name = 'Ordre', @table_owner = 'dbo'",
    "EXEC [Shop]..sp_helptext '[dbo].[usp_FraVisning]'",
    "EXEC [Shop]..sp_depends '[dbo].[Nowhere]'",
    "EXEC [Shop]..sp_pkeys @table_name = 'Kunde', @table_owner = 'dbo'",
};

// Each statement is first asked alone on this connection to get its reference description. The
// same statements are then sent through AskAll, and each answer must describe exactly the same.
TEST_F(ServerConnectionTest, ManyStatementsInOneRequestEachGetTheAnswerTheyGetAlone) {
    OpenShop();
    std::vector<std::string> alone;
    for (const std::string& statement : kShapes)
        alone.push_back(Describe(connection.Ask(statement)));
    // The shapes are there: a statement without record set but with a message between two
    // with rows, an error, two record sets.
    EXPECT_NE(alone[1].find("no record set"), std::string::npos) << alone[1];
    EXPECT_EQ(alone[1].find("errors: \n"), std::string::npos) << alone[1];
    EXPECT_NE(alone[4].find("does not exist"), std::string::npos) << alone[4];
    EXPECT_EQ(std::count(alone[3].begin(), alone[3].end(), '\n') > 4, true) << alone[3];
    EXPECT_NE(alone[3].find("set: name | type\n"), std::string::npos) << alone[3];

    // In one request, and cut into requests at every place.
    for (std::size_t size : {kShapes.size(), std::size_t{2}, std::size_t{3}}) {
        // All 11 statements go in one request, then in pieces of 2 and 3. With size 3 the pieces
        // start at 0, 3, 6 and 9, and std::min cuts the last piece to statements 9 and 10.
        for (std::size_t from = 0; from < kShapes.size(); from += size) {
            const std::vector<std::string> part(
                kShapes.begin() + static_cast<long>(from),
                kShapes.begin() + static_cast<long>(std::min(kShapes.size(), from + size)));
            ServerConnection::Answers got = connection.AskAll(part);
            ASSERT_EQ(got.answers.size(), part.size());
            // No piece may report a broken connection, and every statement must have an answer.
            EXPECT_FALSE(got.brokeAt.has_value());
            for (std::size_t i = 0; i < part.size(); ++i) {
                ASSERT_TRUE(got.answers[i].has_value()) << part[i];
                EXPECT_EQ(Describe(*got.answers[i]), alone[from + i]) << part[i];
            }
        }
    }
    // The connection goes on as before.
    EXPECT_EQ(Describe(connection.Ask(kShapes[0])), alone[0]);
}

// The victim raises an error that ends the whole request: the statement before it is answered, the
// victim and the one after are not. brokeAt stays empty, the connection stays open, and the next
// Ask gives the same answer as before.
TEST_F(ServerConnectionTest, AnErrorThatEndsTheRequestLeavesItsStatementAndTheRestUnanswered) {
    OpenShop();
    const std::string keys = kShapes[0];
    const std::string victim =
        "EXEC [Shop]..sp_fkeys @pktable_name = 'Victim', @pktable_owner = 'dbo'";
    const std::string first = Describe(connection.Ask(keys));
    const std::string alone = Describe(connection.Ask(victim));
    EXPECT_NE(alone.find("deadlocked"), std::string::npos) << alone;

    ServerConnection::Answers got = connection.AskAll({keys, victim, keys});
    ASSERT_TRUE(got.answers[0].has_value());
    EXPECT_EQ(Describe(*got.answers[0]), first);
    EXPECT_FALSE(got.answers[1].has_value());  // run it alone to see its answer
    EXPECT_FALSE(got.answers[2].has_value());  // the server never ran it
    EXPECT_FALSE(got.brokeAt.has_value());
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_EQ(Describe(connection.Ask(keys)), first);
}

// A time-out on the slow statement inside a request. LastFault must be TimedOut, the whole request
// must end within 6 seconds, and the connection must answer the next Ask as before.
TEST_F(ServerConnectionTest, ATimeOutInARequestLeavesTheConnectionUsable) {
    ServerConnection::Options o;
    o.connectTimeoutSeconds = 5;
    o.commandTimeoutSeconds = 2;
    ASSERT_TRUE(
        connection.Open(LoginString("Shop", testing::kReader, testing::kReaderPassword), o));
    const std::string keys = kShapes[0];
    const std::string first = Describe(connection.Ask(keys));
    const auto start = std::chrono::steady_clock::now();
    ServerConnection::Answers got =
        connection.AskAll({keys, "EXEC [Shop]..sp_helptext '[dbo].[usp_Slow]'", keys});
    EXPECT_LT(SecondsSince(start), 6.0);
    // The slow statement and the one after it have no answer; the one before may.
    EXPECT_FALSE(got.answers[1].has_value());
    EXPECT_FALSE(got.answers[2].has_value());
    if (got.answers[0]) {
        EXPECT_EQ(Describe(*got.answers[0]), first);
    }
    EXPECT_EQ(connection.LastFault(), ServerConnection::Fault::TimedOut);
    EXPECT_EQ(Describe(connection.Ask(keys)), first);
}

// The answer to the drop on its own is taken on a separate connection in an inner scope, because
// the drop ends that connection. The fixture's connection is opened only afterwards.
TEST_F(ServerConnectionTest, ADroppedConnectionInARequestIsTheAnswerOfItsStatement) {
    const std::string drop = "EXEC [Shop]..sp_helptext '[dbo].[usp_Drop]'";
    std::string alone;
    {
        ServerConnection single;
        ServerConnection::Options o;
        o.connectTimeoutSeconds = o.commandTimeoutSeconds = 5;
        ASSERT_TRUE(
            single.Open(LoginString("Shop", testing::kReader, testing::kReaderPassword), o));
        alone = Describe(single.Ask(drop));
    }
    OpenShop();
    const std::string keys = kShapes[0];
    const std::string first = Describe(connection.Ask(keys));
    ServerConnection::Answers got = connection.AskAll({keys, drop, keys});
    ASSERT_TRUE(got.answers[0].has_value());
    EXPECT_EQ(Describe(*got.answers[0]), first);
    ASSERT_TRUE(got.answers[1].has_value());
    // brokeAt is 1, the index of the statement during which the connection dropped, and the
    // statement after it gets no answer.
    EXPECT_EQ(Describe(*got.answers[1]), alone);  // the rows before the drop and its error
    EXPECT_EQ(got.brokeAt, std::optional<std::size_t>(1));
    EXPECT_FALSE(got.answers[2].has_value());
}

}  // namespace
}  // namespace vellumark
