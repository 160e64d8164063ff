// Passwords with ";", "'" and blanks through every job of the command line: saved from standard
// input, from the environment and inside a connection string, used to log in (and a wrong one
// refused), through extraction with a fault and a database that is not there, documentation,
// the listings, delete and purge. Afterwards no file the program wrote (logs, Error.log, pages,
// reports, help files) and none of its terminal output holds a password, whole or in pieces.
// The DataStore keeps the passwords it needs to log in again; it is owner-only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "HostileSupport.h"

namespace vellumark::hostile {
namespace {

namespace fs = std::filesystem;

// The login "keeper" of depot.json.
const std::string kPassword = "Qx7 Kestrel;Zw'9 Harrier";
// A password the server does not take.
const std::string kWrongPassword = "Wr0ng pa'ss;w0rd";

// What would give a password away: itself, as a statement's log line renders it (apostrophes
// doubled), and its rarer pieces.
std::vector<std::string> Giveaways() {
    return {kPassword,      "Qx7 Kestrel;Zw''9 Harrier",
            "Kestrel",      "Harrier",
            "Zw'9",         "Zw''9",
            kWrongPassword, "pa''ss;w0rd",
            "Wr0ng",        "w0rd",
            "ss;w0"};
}

class Secrets : public ::testing::Test {
  protected:
    Scratch scratch;
    Program vellumark{scratch};
    std::string terminal;  // every run's standard output and error

    RunResult Run(const std::vector<std::string>& args, RunOptions options = {}) {
        const RunResult r = vellumark.Run(args, options);
        terminal += r.out + r.err;
        return r;
    }
};

TEST_F(Secrets, NoPasswordReachesAFileOrTheTerminal) {
    auto standin = std::make_unique<Standin>(CatalogWithFaults(
        "depot.json",
        R"([{"procedure": "sp_columns", "database": "Ledger", "contains": "Entries",
             "drop_after_rows": 1}])",
        scratch.Io()));
    ASSERT_EQ(standin->Problem(), "");
    const std::string server = standin->Server();
    const std::string port = server.substr(server.find(',') + 1);

    ASSERT_EQ(Run({"init"}).status, 0);
    RunOptions stdinPassword, envPassword, stdinString, wrongPassword;
    stdinPassword.input = kPassword + "\n";
    envPassword.env = {"VELLUMARK_PASSWORD=" + kPassword};
    stdinString.input = "Driver=FreeTDS;Server=127.0.0.1;Port=" + port +
                        ";UID=keeper;PWD={Qx7 Kestrel;Zw'9 Harrier};TDS_Version=7.4;";
    wrongPassword.env = {"VELLUMARK_PASSWORD=" + kWrongPassword};
    // 1: from standard input; 2: from the environment; 3: a connection string with the
    // password; 4: a password the server refuses.
    EXPECT_EQ(Run({"connection", "add", "--server", server, "--user", "keeper", "--version", "3",
                   "--password-stdin"},
                  stdinPassword)
                  .status,
              0);
    EXPECT_EQ(Run({"connection", "add", "--server", server, "--user", "keeper", "--version", "3"},
                  envPassword)
                  .status,
              0);
    EXPECT_EQ(Run({"connection", "add", "--server", server, "--version", "3",
                   "--connection-string-stdin"},
                  stdinString)
                  .status,
              0);
    // The server refuses that one: it is saved only unchecked.
    EXPECT_EQ(Run({"connection", "add", "--server", server, "--user", "keeper", "--version", "3"},
                  wrongPassword)
                  .status,
              1);
    EXPECT_EQ(Run({"connection", "add", "--server", server, "--user", "keeper", "--version", "3",
                   "--no-check"},
                  wrongPassword)
                  .status,
              0);
    // A password on the command line is refused without being repeated.
    const RunResult onTheLine = Run({"connection", "add", "--server", server, "--connection-string",
                                     "Server=x;UID=keeper;PWD={Qx7 Kestrel;Zw'9 Harrier};"});
    EXPECT_EQ(onTheLine.status, 2) << onTheLine.Describe();

    const RunResult list = Run({"connection", "list"});
    EXPECT_EQ(list.status, 0);
    for (const char* id : {"1", "2", "3"}) {
        const RunResult test = Run({"connection", "test", id});
        EXPECT_EQ(test.status, 0) << id << ": " << test.Describe();
    }
    const RunResult refused = Run({"connection", "test", "4"});
    EXPECT_EQ(refused.status, 1) << refused.Describe();
    EXPECT_NE(refused.err.find("Login failed"), std::string::npos) << refused.err;

    // Projects on each connection; the extraction meets a dropped connection, a database that
    // is not there and a refused login, each of which is reported.
    std::vector<std::string> add = {"project", "add", "Secret"};
    for (const std::string& a : EveryOptionOn()) add.push_back(a);
    ASSERT_EQ(Run(add).status, 0);
    for (const auto& [db, connection] : std::vector<std::pair<std::string, std::string>>{
             {"Depot", "1"}, {"Ledger", "2"}, {"Depot", "3"}, {"Nowhere", "1"}, {"Depot", "4"}})
        ASSERT_EQ(Run({"database", "add", "Secret", db, "--connection", connection}).status, 0);
    const RunResult extract = Run({"extract", "Secret"});
    EXPECT_EQ(extract.status, 1) << extract.Describe();
    EXPECT_NE(extract.err.find("The connection to SQL Server was lost"), std::string::npos);
    // The parse ended with errors: it is documented when named.
    EXPECT_EQ(Run({"document", "Secret", "--parse", "1"}).status, 0);
    EXPECT_EQ(Run({"parses", "Secret"}).status, 0);
    EXPECT_EQ(Run({"project", "show", "Secret"}).status, 0);
    EXPECT_EQ(Run({"extract", "Secret"}).status, 1);
    EXPECT_EQ(Run({"delete-parse", "1", "--yes"}).status, 0);
    EXPECT_EQ(Run({"document", "Secret", "--parse", "2"}).status, 0);
    // The server gone: every login fails.
    standin.reset();
    const RunResult unreachable = Run({"extract", "Secret"});
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_EQ(Run({"purge", "--data", "--yes"}).status, 0);
    EXPECT_EQ(Run({"connection", "remove", "4", "--yes"}).status, 1);  // still in use

    // The passwords are nowhere but in the DataStore, which only its owner can read.
    std::size_t files = 0;
    for (const std::string& path : FilesBelow(scratch.Sandbox())) {
        if (fs::path(path).filename().string().rfind("DataStore.db", 0) == 0) continue;
        ++files;
        const std::string text = ReadFile(path);
        for (const std::string& giveaway : Giveaways())
            EXPECT_EQ(text.find(giveaway), std::string::npos) << path << " holds " << giveaway;
    }
    EXPECT_GT(files, 20u);
    for (const std::string& giveaway : Giveaways())
        EXPECT_EQ(terminal.find(giveaway), std::string::npos)
            << "the terminal showed " << giveaway << ":\n"
            << terminal.substr(terminal.find(giveaway) > 300 ? terminal.find(giveaway) - 300 : 0,
                               600);
    struct stat st {};
    ASSERT_EQ(::stat(vellumark.DataStore().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Sanity: the search would have found them there.
    std::string error;
    EXPECT_EQ(Query(vellumark.DataStore(),
                    "SELECT count(*) AS n FROM t_Connections WHERE DatabasePassword = '" +
                        std::string("Qx7 Kestrel;Zw''9 Harrier") + "'",
                    &error)
                  .at(0)
                  .at("n"),
              "2");
}

}  // namespace
}  // namespace vellumark::hostile
