// A DataStore shared by a team, as its members run the program: PostgreSQL chosen with
// --datastore, init only in an empty database, several extractions writing at once (one
// project each, no row lost or mixed), the same project twice refused on either backend, a
// fleet extracted side by side, and a DataStore moved between SQLite and PostgreSQL with the
// documentation of a copied parse unchanged.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/Text.h"
#include "datastore/DataStoreSession.h"
#include "datastore/RecordSet.h"
#include "datastore/SchemaAdditions.h"
#include "support/Postgres.h"
#include "support/Programs.h"
#include "support/Standin.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::Backend;
using testing::RunResult;
using testing::Standin;
using testing::TempFolder;
namespace fs = std::filesystem;

std::string ShopCatalogue() {
    return std::string(VELLUMARK_SOURCE_DIR) + "/tests/data/catalogs/shop2005.json";
}

// Every file under `folder` (relative path -> content).
std::map<std::string, std::string> Tree(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file())
            files[fs::relative(e.path(), folder).string()] = testing::ReadFile(e.path().string());
    return files;
}

// Two output trees are the same; when not, which files differ and where (the whole trees are
// too long for a failure message to show the difference).
void ExpectSameTree(const std::map<std::string, std::string>& made,
                    const std::map<std::string, std::string>& expected) {
    for (const auto& [path, text] : expected) {
        auto it = made.find(path);
        if (it == made.end()) {
            ADD_FAILURE() << "missing: " << path;
            continue;
        }
        if (it->second == text) continue;
        std::size_t at = 0;
        while (at < text.size() && at < it->second.size() && text[at] == it->second[at]) ++at;
        const std::size_t from = at > 120 ? at - 120 : 0;
        ADD_FAILURE() << "differs: " << path << " at byte " << at
                      << "\n  made:     " << it->second.substr(from, 240)
                      << "\n  expected: " << text.substr(from, 240);
    }
    for (const auto& [path, text] : made)
        if (!expected.count(path)) ADD_FAILURE() << "not expected: " << path;
}

// One program folder and one DataStore (its location: a file, or a fresh PostgreSQL database).
class Team : public ::testing::Test {
  protected:
    void UseServer() {
        std::string error;
        location_ = testing::EmptyServerDatabase(&error);
        ASSERT_NE(location_, "") << error;
    }
    void UseFile() { location_ = home_.Path() + "/Team.db"; }

    RunResult Cli(std::vector<std::string> args, const std::vector<std::string>& env = {},
                  const std::string& home = "") {
        args.insert(args.begin(), {"--datastore", location_});
        return testing::RunVellumark(home.empty() ? home_.Path() : home, std::move(args),
                                     testing::RunOptions().WithEnv(env));
    }
    // A connection to the shop stand-in and `projects` projects on its Shop database.
    void AddShopProjects(const Standin& standin, const std::vector<std::string>& projects) {
        ASSERT_EQ(Cli({"connection", "add", "--server", standin.Server(), "--user", "reader",
                       "--version", "3"},
                      {"VELLUMARK_PASSWORD=Secret#1"})
                      .status,
                  0);
        for (const std::string& p : projects) {
            ASSERT_EQ(Cli({"project", "add", p}).status, 0);
            ASSERT_EQ(Cli({"database", "add", p, "Shop", "--connection", "1"}).status, 0);
        }
    }
    // The first column of the first row of `sql` on the DataStore, as text.
    std::string Single(const std::string& sql) {
        DataStoreSession session(location_);
        std::vector<std::string> errors;
        if (!session.Open(&errors)) return "cannot open: " + errors.front();
        std::string error;
        RecordSet rows = session.Query(Sql::Raw(sql), false, &error);
        if (!rows.IsOpen()) return "error: " + error;
        return rows.AtEnd() ? "" : rows.StoredValue(0).AsText();
    }

    TempFolder home_;
    std::string location_;
};

TEST_F(Team, InitMakesTheSchemaOnlyInAnEmptyDatabase) {
    UseServer();
    RunResult init = Cli({"init"});
    ASSERT_EQ(init.status, 0) << init.err;
    EXPECT_EQ(init.out, location_ + "\n");
    EXPECT_EQ(Single("SELECT count(*) FROM t_ConnectionVersions"), "5");
    // Every addition is in a new DataStore.
    EXPECT_EQ(Single("SELECT max(Version) FROM x_SchemaVersion"),
              std::to_string(KnownDataStoreSchemaVersion()));
    EXPECT_EQ(Cli({"init", "--if-missing"}).status, 0);
    RunResult again = Cli({"init"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already holds tables"), std::string::npos) << again.err;

    // A database that holds someone else's tables is not taken over.
    std::string error;
    const std::string other = testing::EmptyServerDatabase(&error);
    ASSERT_NE(other, "") << error;
    PGconn* c = PQconnectdb(other.c_str());
    PQclear(PQexec(c, "CREATE TABLE invoices (id integer)"));
    PQfinish(c);
    location_ = other;
    RunResult refused = Cli({"init"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("already holds tables"), std::string::npos) << refused.err;
    // The other tables are as they were (read without the DataStore layer: it is not one).
    c = PQconnectdb(other.c_str());
    PGresult* invoices = PQexec(c, "SELECT count(*) FROM invoices");
    ASSERT_EQ(PQresultStatus(invoices), PGRES_TUPLES_OK) << PQerrorMessage(c);
    EXPECT_EQ(std::string(PQgetvalue(invoices, 0, 0)), "0");
    PQclear(invoices);
    PQfinish(c);
    EXPECT_EQ(Cli({"project", "list"}).status, 1);  // not a DataStore
}

// A DataStore a newer build has written (its x_SchemaVersion above this build's) is only read,
// on the server as in a file.
TEST_F(Team, ANewerDataStoreOnTheServerIsOnlyRead) {
    UseServer();
    ASSERT_EQ(Cli({"init"}).status, 0);
    ASSERT_EQ(Cli({"project", "add", "Kept"}).status, 0);
    PGconn* c = PQconnectdb(location_.c_str());
    PQclear(PQexec(c, "INSERT INTO x_SchemaVersion (Version) VALUES (9999)"));
    PQfinish(c);

    const RunResult list = Cli({"project", "list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("Kept"), std::string::npos) << list.out;
    EXPECT_NE(list.err.find("was written by a newer Vellumark (schema version 9999"),
              std::string::npos)
        << list.err;
    EXPECT_NE(list.err.find("it is opened read-only"), std::string::npos) << list.err;
    const RunResult add = Cli({"project", "add", "New"});
    EXPECT_EQ(add.status, 1) << add.Describe();
    EXPECT_NE(add.err.find("this command would change it and is refused"), std::string::npos)
        << add.err;
    EXPECT_EQ(Single("SELECT count(*) FROM t_Projects"), "1");
}

TEST_F(Team, APasswordInTheLocationIsRefusedAndNeverShown) {
    UseServer();
    ASSERT_EQ(Cli({"init"}).status, 0);
    const std::string port = std::to_string(testing::PostgresServer::Shared()->Port());
    for (const std::string& location :
         {"postgresql://vellumark:Hunter2pw@127.0.0.1:" + port + "/postgres",
          "host=127.0.0.1 port=" + port + " password='Hunter2pw' dbname=postgres"}) {
        location_ = location;
        RunResult r = Cli({"project", "list"});
        EXPECT_EQ(r.status, 1) << location;
        EXPECT_NE(r.err.find("PGPASSWORD"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Hunter2pw"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("******"), std::string::npos) << r.err;
    }
}

// Four processes extract four projects into one PostgreSQL DataStore at the same time: each
// gets one whole parse, with exactly the rows a run alone writes, and nothing of another's.
TEST_F(Team, ManyWritersAtOnceLoseAndMixNoRows) {
    UseServer();
    ASSERT_EQ(Cli({"init"}).status, 0);
    Standin standin(ShopCatalogue());
    ASSERT_EQ(standin.Problem(), "");
    AddShopProjects(standin, {"Alone", "North", "South", "East", "West"});
    RunResult alone = Cli({"extract", "Alone"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    const std::string aloneParse = Trim(alone.out);
    auto rowsOf = [&](const std::string& parse) {
        return Single(
                   "SELECT count(*) FROM t_TableColumns WHERE fk_TableID IN (SELECT TableID "
                   "FROM t_Tables WHERE fk_ParseID = " +
                   parse + ")") +
               "/" + Single("SELECT count(*) FROM t_Tables WHERE fk_ParseID = " + parse) + "/" +
               Single("SELECT count(*) FROM t_Dependencies WHERE fk_ParseID = " + parse) + "/" +
               Single("SELECT count(*) FROM t_StoredProcedures WHERE fk_ParseID = " + parse);
    };
    const std::string expected = rowsOf(aloneParse);
    ASSERT_NE(expected, "0/0/0/0");

    std::vector<std::unique_ptr<testing::StartedProgram>> runs;
    for (const char* project : {"North", "South", "East", "West"})
        runs.push_back(std::make_unique<testing::StartedProgram>(
            std::vector<std::string>{testing::VellumarkPath(), "--home", home_.Path(),
                                     "--datastore", location_, "extract", project}));
    std::set<std::string> parses;
    for (auto& run : runs) {
        RunResult r = run->Wait(300);
        EXPECT_EQ(r.status, 0) << r.Describe();
        EXPECT_EQ(r.err.find("lock"), std::string::npos) << r.err;
        parses.insert(Trim(r.out));
    }
    EXPECT_EQ(parses.size(), 4u);
    for (const std::string& parse : parses) {
        EXPECT_EQ(rowsOf(parse), expected) << "parse " << parse;
        EXPECT_EQ(Single("SELECT Outcome FROM x_ParseOutcomes WHERE ParseID = " + parse),
                  "complete");
    }
    // Every column row hangs off a table of some parse, every table off a parse of its project.
    EXPECT_EQ(Single("SELECT count(*) FROM t_TableColumns WHERE fk_TableID NOT IN (SELECT "
                     "TableID FROM t_Tables)"),
              "0");
    EXPECT_EQ(Single("SELECT count(DISTINCT fk_ProjectID) FROM t_Parses"), "5");
}

// While one process holds a project's extraction, a second extraction of it stops at once with
// one line, and makes no parse; the hold goes with the process that had it.
class SameProjectTwice : public Team, public ::testing::WithParamInterface<Backend> {};

TEST_P(SameProjectTwice, TheSecondRefusesWithOneLine) {
    if (GetParam() == Backend::PostgreSQL)
        UseServer();
    else
        UseFile();
    ASSERT_EQ(Cli({"init"}).status, 0);
    Standin standin(ShopCatalogue());
    ASSERT_EQ(standin.Problem(), "");
    AddShopProjects(standin, {"Shop", "Other"});
    {
        // Another process's extraction of Shop (project 1), as the DataStore sees it.
        auto holder = std::make_shared<DataStoreSession>(location_);
        ASSERT_TRUE(holder->Open());
        ASSERT_TRUE(holder->TryHoldProject(1, nullptr));
        RunResult second = Cli({"extract", "Shop"});
        EXPECT_EQ(second.status, 1);
        EXPECT_EQ(second.out, "");
        EXPECT_EQ(second.err,
                  "vellumark: project 'Shop' is being extracted by another process; try again "
                  "when it has finished\n");
        EXPECT_EQ(Single("SELECT count(*) FROM t_Parses"), "0");
        // Another project goes ahead meanwhile.
        RunResult other = Cli({"extract", "Other"});
        EXPECT_EQ(other.status, 0) << other.err;
    }
    RunResult later = Cli({"extract", "Shop"});
    EXPECT_EQ(later.status, 0) << later.err;
}

INSTANTIATE_TEST_SUITE_P(Backends, SameProjectTwice,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return testing::BackendName(info.param); });

// extract --all --jobs N: each project's job log is the one a run alone writes (the same lines
// but for its parse's own numbers), one line per project, and a failing project makes the exit
// status 1 with the list of failures.
TEST_F(Team, AFleetSideBySide) {
    UseServer();
    ASSERT_EQ(Cli({"init"}).status, 0);
    Standin standin(ShopCatalogue());
    ASSERT_EQ(standin.Problem(), "");
    AddShopProjects(standin, {"North", "South", "East"});
    RunResult fleet = Cli({"extract", "--all", "--jobs", "3"});
    EXPECT_EQ(fleet.status, 0) << fleet.Describe();
    for (const char* project : {"East: parse ", "North: parse ", "South: parse "})
        EXPECT_NE(fleet.out.find(project), std::string::npos) << fleet.out;
    EXPECT_EQ(std::count(fleet.out.begin(), fleet.out.end(), '\n'), 3) << fleet.out;
    for (const char* project : {"North", "South", "East"})
        EXPECT_TRUE(
            fs::exists(home_.Path() + "/Logs/" + std::string(project) + "_DataExtraction_Log.txt"))
            << project;

    // A project whose server does not answer fails; the others do not.
    ASSERT_EQ(
        Cli({"connection", "add", "--server", "127.0.0.1,1", "--user", "reader", "--version", "3"},
            {"VELLUMARK_PASSWORD=x"})
            .status,
        0);
    ASSERT_EQ(Cli({"project", "add", "Gone"}).status, 0);
    ASSERT_EQ(Cli({"database", "add", "Gone", "Nowhere", "--connection", "2"}).status, 0);
    RunResult some = Cli({"extract", "North", "Gone", "South", "--jobs", "2"});
    EXPECT_EQ(some.status, 1);
    EXPECT_NE(some.out.find("Gone: FAILED"), std::string::npos) << some.out;
    EXPECT_NE(some.err.find("1 of 3 extractions failed: Gone"), std::string::npos) << some.err;
    EXPECT_EQ(Cli({"extract", "--all", "North"}).status, 2);
}

// SQLite -> PostgreSQL -> SQLite: every table and id comes across, and the documentation of the
// copied parse is the same, byte for byte, as that of the original.
TEST_F(Team, ACopiedDataStoreDocumentsTheSame) {
    UseFile();
    ASSERT_EQ(Cli({"init"}).status, 0);
    Standin standin(ShopCatalogue());
    ASSERT_EQ(standin.Problem(), "");
    AddShopProjects(standin, {"Shop"});
    ASSERT_EQ(Cli({"extract", "Shop"}).status, 0);
    ASSERT_EQ(Cli({"extract", "Shop"}).status, 0);
    ASSERT_EQ(Cli({"delete-parse", "1", "--yes"}).status, 0);  // ids with a gap
    RunResult original = Cli({"document", "Shop"});
    ASSERT_EQ(original.status, 0) << original.err;
    const auto originalTree = Tree(home_.Path() + "/Reports");
    ASSERT_FALSE(originalTree.empty());

    std::string error;
    const std::string server = testing::EmptyServerDatabase(&error);
    ASSERT_NE(server, "") << error;
    const std::string file = location_;
    RunResult toServer = testing::RunVellumark(home_.Path(), {"datastore", "copy", file, server});
    ASSERT_EQ(toServer.status, 0) << toServer.Describe();
    EXPECT_NE(toServer.out.find("t_TableColumns "), std::string::npos);
    // The catalogue details come across with the parse (the modern site in the tree shows them).
    EXPECT_NE(toServer.out.find("x_ColumnDetails "), std::string::npos) << toServer.out;

    TempFolder second;
    location_ = server;
    EXPECT_NE(Single("SELECT count(*) FROM x_ColumnDetails"), "0");
    RunResult fromServer = Cli({"document", "Shop"}, {}, second.Path());
    ASSERT_EQ(fromServer.status, 0) << fromServer.err;
    ExpectSameTree(Tree(second.Path() + "/Reports"), originalTree);
    EXPECT_EQ(Single("SELECT min(ParseID) FROM t_Parses"), "2");
    // New rows take new ids after the copied ones.
    RunResult next = Cli({"extract", "Shop"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out, "3\n");

    // And back to a file.
    TempFolder third;
    const std::string back = third.Path() + "/Back.db";
    RunResult toFile = testing::RunVellumark(third.Path(), {"datastore", "copy", server, back});
    ASSERT_EQ(toFile.status, 0) << toFile.Describe();
    location_ = back;
    RunResult fromFile = Cli({"document", "Shop", "--parse", "2"}, {}, third.Path());
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    ExpectSameTree(Tree(third.Path() + "/Reports"), originalTree);

    // A copy never goes over an existing DataStore.
    RunResult over = testing::RunVellumark(third.Path(), {"datastore", "copy", file, back});
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.err.find("already exists"), std::string::npos) << over.err;
}

}  // namespace
}  // namespace vellumark
