// File > DataStore...: the window moves to another DataStore (a file or a PostgreSQL database)
// only when it opens, and remembers the choice; a failure leaves it where it was.
#include <filesystem>

#include "MainWindowFixture.h"
#include "support/Postgres.h"

namespace vellumark::testing {
namespace {

class ChooseDataStore : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        seed->Project("First");
    }
    // Chooses `location` in File > DataStore...
    void Choose(const std::string& location) {
        services.textAnswers = {location};
        services.boxes.clear();
        Action("ChooseDataStore")->trigger();
    }
    std::vector<std::string> Projects() { return Texts(List("ListProjects")); }
};

TEST_F(ChooseDataStore, AnotherFileShowsItsProjectsAndIsRemembered) {
    Main();
    EXPECT_EQ(Projects(), std::vector<std::string>{"First"});
    const std::string other = t.ctx.ProgramFolder + "/Other.db";
    std::string error;
    ASSERT_TRUE(CreateDataStore(other, &error)) << error;
    Seed(other).Project("Second");

    Choose(other);
    ASSERT_EQ(services.asked.size(), 1u);
    EXPECT_EQ(services.asked[0], t.ctx.ProgramFolder + "/DataStore.db");  // the current one
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_EQ(Projects(), std::vector<std::string>{"Second"});
    EXPECT_EQ(services.remembered, other);
    EXPECT_EQ(t.ctx.DataStoreConnectionString, "Data Source=" + other + ";");
}

TEST_F(ChooseDataStore, OneThatCannotBeOpenedLeavesTheWindowOnItsDataStore) {
    Main();
    SelectProject("First");
    struct Case {
        const char* location;
        const char* said;
    } cases[] = {
        {"postgresql://dba@127.0.0.1:1/nothing", "cannot be opened"},
        {"postgresql://dba:secret@127.0.0.1:1/nothing", "names a password"},
    };
    for (const Case& c : cases) {
        Choose(c.location);
        ASSERT_EQ(services.boxes.size(), 1u) << c.location;
        EXPECT_NE(services.boxes[0].text.find(c.said), std::string::npos) << services.boxes[0].text;
        EXPECT_EQ(services.boxes[0].text.find("secret"), std::string::npos);
        EXPECT_EQ(Projects(), std::vector<std::string>{"First"});
        EXPECT_TRUE(services.remembered.empty());
        EXPECT_TRUE(t.ctx.DataStoreLocation.empty());
        EXPECT_TRUE(Action("AddNewProject")->isEnabled());
    }
    // Cancel changes nothing either.
    services.textAnswers.clear();
    Action("ChooseDataStore")->trigger();
    EXPECT_EQ(Projects(), std::vector<std::string>{"First"});
}

TEST_F(ChooseDataStore, APostgreSQLDatabaseShowsItsProjects) {
    PostgresServer* server = PostgresServer::Shared();
    if (!server) GTEST_SKIP() << PostgresServer::StartFailure();
    std::string error;
    AppContext serverCtx;
    InitialiseSettings(serverCtx, t.ctx.ProgramFolder);
    ASSERT_TRUE(MakeDataStore(serverCtx, Backend::PostgreSQL, &error)) << error;
    ASSERT_TRUE(RunOnDataStore(
        serverCtx, "",
        "INSERT INTO t_Projects (ProjectName, HTMLOutput, TextOutput, DocumentTables) "
        "VALUES ('On the server', -1, -1, -1)",
        &error))
        << error;
    Main();
    Choose(serverCtx.DataStoreLocation);
    EXPECT_TRUE(services.boxes.empty()) << services.boxes[0].text;
    EXPECT_EQ(Projects(), std::vector<std::string>{"On the server"});
    EXPECT_EQ(services.remembered, serverCtx.DataStoreLocation);
    EXPECT_TRUE(Action("AddNewProject")->isEnabled());
}

}  // namespace
}  // namespace vellumark::testing
