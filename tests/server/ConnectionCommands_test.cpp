// vellumark connection add | list | test | remove, run as the built program in a fresh home.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestServer.h"
#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"
#include "datastore/DataStoreSession.h"
#include "server/ConnectionTest.h"
#include "support/Programs.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::RunResult;

// A saved connection as the DataStore holds it.
struct StoredConnection {
    // The fields are filled from the t_Connections columns of the same names.
    std::string server, user, password, connectionString;
    bool trusted = false, useConnectionString = false;
    // The defaults -1 and found=false let a row that is not there be told apart from a stored one.
    int version = -1;
    bool found = false;
};

class ConnectionCommandsTest : public ::testing::Test {
  protected:
    // Each test starts with a new TempFolder home, and init must succeed there. A failing ASSERT
    // in SetUp stops the test before its body runs.
    void SetUp() override {
        RunResult init = Run({"init"});
        ASSERT_EQ(init.status, 0) << init.err;
    }

    // vellumark --home <home> args..., with `env` (NAME=VALUE) added to the environment.
    RunResult Run(std::vector<std::string> args, const std::string& input = "",
                  const std::vector<std::string>& env = {}) {
        // Every run is the built program pointed at this test's home with --home. Input goes to
        // standard input and env entries are added to its environment.
        return testing::RunVellumark(home.Path(), std::move(args),
                                     testing::RunOptions().WithEnv(env).WithInput(input));
    }

    // Adds a connection and returns its id (0 on failure).
    int Add(std::vector<std::string> args, const std::string& input = "",
            const std::vector<std::string>& env = {}) {
        // "connection add" is put in front, so callers pass only the options.
        args.insert(args.begin(), {"connection", "add"});
        RunResult r = Run(args, input, env);
        EXPECT_EQ(r.status, 0) << r.err;
        // The program prints the new id. atoi reads the leading digits and ignores the newline,
        // and gives 0 if the output does not start with a number.
        return std::atoi(r.out.c_str());
    }

    // The stored row is read directly through a fresh context on the same home, not through the
    // program. This checks what was really saved.
    StoredConnection Read(int id) {
        AppContext ctx;
        InitialiseSettings(ctx, home.Path());
        DataStoreClass store(ctx);
        RecordSet rows =
            store.GetRecordSet(Sql("SELECT * FROM t_Connections WHERE ConnectionID = ") + Num(id));
        StoredConnection c;
        // When no row has that id, only found stays false and every other field keeps its default.
        if (rows.AtEnd()) return c;
        c.found = true;
        c.server = rows.Text("DatabaseServer");
        c.user = rows.Text("DatabaseUserName");
        c.password = rows.Text("DatabasePassword");
        c.connectionString = rows.Text("ConnectionString");
        c.trusted = rows.Bool("UseTrustedConnection");
        c.useConnectionString = rows.Bool("UseConnectionString");
        c.version = static_cast<int>(rows.Int("fk_ConnectionVersionID"));
        return c;
    }

    // A project with databases that use connection `id`.
    void UseInProject(const std::string& project, int id,
                      const std::vector<std::string>& databases) {
        AppContext ctx;
        InitialiseSettings(ctx, home.Path());
        DataStoreClass store(ctx);
        // The project row's identity is needed as the foreign key of each database row inserted
        // below.
        int projectId = store.ExecuteSQLReturnIdentity(
            Sql("INSERT INTO t_Projects ( ProjectName ) VALUES ( ") + Str(project) + " )");
        ASSERT_GT(projectId, 0);
        for (const std::string& db : databases)
            ASSERT_TRUE(
                store.ExecuteSQL(Sql("INSERT INTO t_Databases ( DatabaseName, fk_ProjectID, "
                                     "fk_ConnectionID ) VALUES ( ") +
                                 Str(db) + ", " + Num(projectId) + ", " + Num(id) + ") "));
    }

    // The error log lives in the home folder, so tests can check that secrets never reach it.
    std::string ErrorLog() { return testing::ReadFile(home.Path() + "/Error.log"); }

    testing::TempFolder home;
};

TEST_F(ConnectionCommandsTest, AddedConnectionsAreStoredListedAndTested) {
    const std::string server = testing::StandinServer();
    // The password comes from standard input with a trailing newline, and --version 3 is given
    // explicitly.
    int id = Add(
        {"--server", server, "--user", testing::kOddLogin, "--password-stdin", "--version", "3"},
        std::string(testing::kOddPassword) + "\n");
    ASSERT_GT(id, 0);
    StoredConnection c = Read(id);
    EXPECT_EQ(c.server, server);
    EXPECT_EQ(c.user, testing::kOddLogin);
    // The stored password equals the typed one, without the newline.
    EXPECT_EQ(c.password, testing::kOddPassword);  // stored as typed
    EXPECT_FALSE(c.trusted);
    EXPECT_FALSE(c.useConnectionString);
    EXPECT_EQ(c.version, 3);

    RunResult list = Run({"connection", "list"});
    EXPECT_EQ(list.status, 0) << list.err;
    // A list line is tab-separated: id, server, version text, login kind and encryption setting.
    EXPECT_EQ(list.out, std::to_string(id) + "\t" + server +
                            "\tSQL Server 2005 9.0\tSQL login 'odd'\tencrypt request\n");

    RunResult test = Run({"connection", "test", std::to_string(id)});
    EXPECT_EQ(test.status, 0) << test.err;
    // The connection string is printed with the password replaced by asterisks.
    EXPECT_EQ(test.out, "Connection string: \nDriver={SQL Native Client};Server=" + server +
                            ";Uid=odd;Pwd=******;\n\nConnection test totally successful!\n"
                            "Encryption: the session is not encrypted.\n");
    EXPECT_EQ(test.out.find(testing::kOddPassword), std::string::npos);
}

TEST_F(ConnectionCommandsTest, AFailedTestPrintsTheDriversErrorsAndExitsWithOne) {
    const std::string server = testing::StandinServer();
    // A password the server refuses is kept only when the login is not tried first.
    int id = Add({"--server", server, "--user", testing::kReader, "--version", "2", "--no-check"},
                 "", {"VELLUMARK_PASSWORD=WrongPassword42"});
    EXPECT_EQ(Read(id).password, "WrongPassword42");

    RunResult test = Run({"connection", "test", std::to_string(id)});
    // A failed test exits with 1 and writes everything to standard error, the driver's messages
    // included, with the password masked.
    EXPECT_EQ(test.status, 1);
    EXPECT_EQ(test.out, "");
    EXPECT_EQ(
        test.err,
        "Connection string: \nProvider=SQLOLEDB.1;Persist Security Info=True;Data Source=" +
            server +
            ";Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;"
            "User Id=reader;PASSWORD=******;\n"
            "Cannot open the SQL Server database due to the following: \n\n"
            "  [FreeTDS][SQL Server]Login failed for user 'reader'.\n"
            "  [FreeTDS][SQL Server]Unable to connect to data source\n\n\n"
            "Please check that the database server name, username and password are correct.\n");
    // The refused password must not reach Error.log either.
    EXPECT_EQ(ErrorLog().find("WrongPassword42"), std::string::npos);
}

TEST_F(ConnectionCommandsTest, PasswordsNeverComeFromTheArguments) {
    // A connection string that holds a password is refused as an argument with usage status 2. The
    // error points to --connection-string-stdin, and nothing is stored.
    RunResult refused = Run({"connection", "add", "--server", "S", "--connection-string",
                             "Driver={SQL Server};Server=S;Uid=u;Pwd=topsecret;"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--connection-string-stdin"), std::string::npos) << refused.err;
    EXPECT_EQ(Run({"connection", "list"}).out, "");

    // The same string on standard input is kept, used as typed and shown masked.
    const std::string custom =
        "Driver={FreeTDS};Server=127.0.0.1;Port=" + std::to_string(testing::StandinPort()) +
        ";UID=reader;PWD=" + testing::kReaderPassword + ";TDS_Version=7.4;";
    // The same kind of string given on standard input is stored exactly as typed, with the
    // use-connection-string flag set.
    int id = Add({"--server", "custom", "--connection-string-stdin"}, custom + "\n");
    StoredConnection c = Read(id);
    EXPECT_TRUE(c.useConnectionString);
    EXPECT_EQ(c.connectionString, custom);

    RunResult list = Run({"connection", "list"});
    EXPECT_EQ(list.out.find(testing::kReaderPassword), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("connection string Driver={FreeTDS};Server=127.0.0.1;"),
              std::string::npos);
    // The list shows the connection string with only its PWD value masked.
    EXPECT_NE(list.out.find("PWD=******;"), std::string::npos) << list.out;

    RunResult test = Run({"connection", "test", std::to_string(id)});
    EXPECT_EQ(test.status, 0) << test.err;
    EXPECT_NE(test.out.find("Connection test totally successful!"), std::string::npos);
    EXPECT_EQ(test.out.find(testing::kReaderPassword), std::string::npos);

    // A string without a password may come as an argument; both inputs at once are refused.
    EXPECT_GT(Add({"--server", "dsn", "--connection-string", "DSN=warehouse", "--version", "2"}),
              0);
    // --password-stdin and --connection-string-stdin cannot both read standard input, so together
    // they are a usage error.
    RunResult both =
        Run({"connection", "add", "--server", "S", "--password-stdin", "--connection-string-stdin"},
            "x\n");
    EXPECT_EQ(both.status, 2);
}

TEST_F(ConnectionCommandsTest, ATrustedConnectionKeepsNoUserOrPassword) {
    // --trusted wins over the user and the environment password: neither one is stored.
    int id =
        Add({"--server", "SRV1\\SQLExpress", "--trusted", "--user", "someone", "--version", "2"},
            "", {"VELLUMARK_PASSWORD=pw"});
    StoredConnection c = Read(id);
    EXPECT_TRUE(c.trusted);
    EXPECT_EQ(c.user, "");
    EXPECT_EQ(c.password, "");
    EXPECT_EQ(c.version, 2);
    EXPECT_EQ(Run({"connection", "list"}).out,
              std::to_string(id) +
                  "\tSRV1\\SQLExpress\tSQL Server 2000 8.0\ttrusted connection\tencrypt request\n");
}

TEST_F(ConnectionCommandsTest, AConnectionInUseIsNotRemoved) {
    const std::vector<std::string> pw = {"VELLUMARK_PASSWORD=pw"};
    // The apostrophe in the server name tests the quoting in the stored row and in the messages.
    int used = Add({"--server", "O'Brien", "--user", "u", "--version", "2"}, "", pw);
    int spare = Add({"--server", "SPARE", "--user", "u", "--version", "2"}, "", pw);
    UseInProject("Sales", used, {"Orders", "Stock"});

    // Removal of a connection in use is refused with status 1, even with --yes. The error lists
    // every database using it with its project, and the row stays.
    RunResult refused = Run({"connection", "remove", std::to_string(used), "--yes"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "This connection cannot be deleted because it is in use by these project "
              "connections: \n\n"
              "  Database 'Orders' in project 'Sales'\n"
              "  Database 'Stock' in project 'Sales'\n\n"
              "You will need to delete these projects before the connection can be deleted.\n");
    EXPECT_TRUE(Read(used).found);

    // Without --yes the question decides.
    RunResult no = Run({"connection", "remove", std::to_string(spare)}, "n\n");
    EXPECT_EQ(no.status, 1);
    EXPECT_NE(no.err.find("Are you sure you want to remove this database connection?"),
              std::string::npos);
    EXPECT_TRUE(Read(spare).found);

    RunResult yes = Run({"connection", "remove", std::to_string(spare)}, "y\n");
    EXPECT_EQ(yes.status, 0) << yes.err;
    EXPECT_FALSE(Read(spare).found);

    // Removing an id that is already gone fails with status 1 and names the id.
    RunResult missing = Run({"connection", "remove", std::to_string(spare), "--yes"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("there is no connection with id " + std::to_string(spare)),
              std::string::npos);
}

TEST_F(ConnectionCommandsTest, WithoutAVersionTheServerIsAskedAndAnUnreachableOneIsRefused) {
    // The test server runs SQL Server 2005: version 3, where descriptions are read.
    const std::string server = testing::StandinServer();
    // No --version is given, so the program asks the server. The list shows version 3 as SQL
    // Server 2005 9.0.
    int id = Add({"--server", server, "--user", testing::kOddLogin, "--password-stdin"},
                 std::string(testing::kOddPassword) + "\n");
    ASSERT_GT(id, 0);
    EXPECT_EQ(Read(id).version, 3);
    EXPECT_NE(Run({"connection", "list"}).out.find("\tSQL Server 2005 9.0\t"), std::string::npos);

    // Port 1 cannot be reached, so the version cannot be found. The command exits 1, names both
    // --version and the server, and stores nothing.
    RunResult unreachable =
        Run({"connection", "add", "--server", "127.0.0.1,1", "--user", "u", "--password-stdin"},
            "pw\n");
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_NE(unreachable.err.find("--version"), std::string::npos) << unreachable.err;
    EXPECT_NE(unreachable.err.find("127.0.0.1,1"), std::string::npos) << unreachable.err;
    EXPECT_EQ(unreachable.out, "");
    // Nothing is stored under the next id after the earlier connection.
    EXPECT_FALSE(Read(id + 1).found);
}

TEST_F(ConnectionCommandsTest, AMissingLoginOrPasswordSourceIsNamedAndNothingIsStored) {
    struct Case {
        std::vector<std::string> args;
        const char* named;  // what the error line must name
    };
    // Each case lacks a login or a password source. The error must name the option or variable
    // that would supply it.
    const Case cases[] = {
        {{"--server", "S", "--version", "2"}, "--user"},
        {{"--server", "S"}, "--trusted"},
        {{"--server", "S", "--user", "u", "--version", "2"}, "--password-stdin"},
        {{"--server", "S", "--user", "u", "--version", "2"}, "VELLUMARK_PASSWORD"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"connection", "add"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = Run(args);
        EXPECT_EQ(r.status, 2) << c.named;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        // The error is exactly one line, usage status 2, and nothing is stored, as the empty list
        // after the loop shows.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(Run({"connection", "list"}).out, "");
    // An empty password typed on purpose is a password source.
    EXPECT_GT(Add({"--server", "S", "--user", "u", "--version", "2", "--password-stdin"}, "\n"), 0);
}

TEST_F(ConnectionCommandsTest, BadUsageAndAMissingDataStore) {
    // A --version value the command rejects and a missing --server are usage errors (status 2),
    // and so is "test" without an id.
    EXPECT_EQ(Run({"connection", "add", "--server", "S", "--version", "7"}).status, 2);
    EXPECT_EQ(Run({"connection", "add", "--user", "u"}).status, 2);
    EXPECT_EQ(Run({"connection", "test"}).status, 2);
    // An id that is well formed but unknown is a run failure (status 1), not a usage error.
    EXPECT_EQ(Run({"connection", "test", "42"}).status, 1);

    testing::TempFolder empty;
    // A home without a DataStore fails with status 1, and the message points to init.
    RunResult r = testing::RunVellumark(empty.Path(), {"connection", "list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("init"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vellumark

namespace vellumark {
namespace {

TEST(SecretStatementValueTest, RendersMaskedButBindsTheValue) {
    // Secret shows '******' when given one value, or the given display text when given two, while
    // the real value is bound.
    const Sql insert =
        Sql("INSERT INTO t_Connections ( DatabasePassword, ConnectionString ) VALUES ( ") +
        Secret("it's secret") + ", " + Secret("Server=s;Pwd=x;", "Server=s;Pwd=******;") + " ) ";
    // Render gives the masked text meant for logs, and Template gives ? placeholders for the bound
    // values.
    EXPECT_EQ(insert.Render(),
              "INSERT INTO t_Connections ( DatabasePassword, ConnectionString ) VALUES ( '******', "
              "'Server=s;Pwd=******;' ) ");
    EXPECT_EQ(insert.Template(),
              "INSERT INTO t_Connections ( DatabasePassword, ConnectionString ) VALUES ( ?, ? ) ");

    testing::TestContext t;
    std::string error;
    ASSERT_TRUE(CreateDataStore(t.ctx.DataStorePath(), &error)) << error;
    DataStoreClass store(t.ctx);
    ASSERT_TRUE(store.ExecuteSQL(insert));
    // The stored value is the real one, apostrophe included, so the masked text never reaches the
    // table.
    EXPECT_EQ(store.ExecuteSQLReturnSingleValue("SELECT DatabasePassword FROM t_Connections",
                                                "DatabasePassword"),
              "it's secret");
}

}  // namespace
}  // namespace vellumark

namespace vellumark {
namespace {

TEST(ConnectionVersionTest, EveryProductVersionMapsToItsVersionAndOddTextsToNone) {
    // The major number before the first dot decides the result: 6 gives 0, 7 gives 1, 8 gives 2, 9
    // gives 3, and 10 or more gives 4. Surrounding spaces are allowed. An empty text, a major of
    // 5, stray letters next to the major, or a five-digit major give -1.
    const std::pair<const char*, int> cases[] = {
        {"6.50.416", 0},    {"7.00.1063", 1},     {"8.00.2039", 2},   {"9.00.5000.00", 3},
        {"10.0.5500.0", 4}, {"10.50.6000.34", 4}, {"16.0.1000.6", 4}, {" 9.00.1399.06 ", 3},
        {"", -1},           {"5.0", -1},          {"x9.0", -1},       {"9x.0", -1},
        {"12345.0", -1}};
    for (const auto& [text, version] : cases)
        EXPECT_EQ(ConnectionVersionForProductVersion(text), version) << text;
}

}  // namespace
}  // namespace vellumark
