#include "datastore/ProjectStatements.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/LogFile.h"
#include "core/ProjectOptions.h"
#include "core/Text.h"
#include "datastore/DataStoreClass.h"
#include "datastore/DataStoreSession.h"
#include "support/Postgres.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::ReadFile;
using testing::TestContext;

class StatementsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(testing::MakeDataStore(t.ctx, testing::TestBackend(), &error)) << error;
    }
    std::string Single(const std::string& sql, const std::string& column) {
        DataStoreClass store(t.ctx);
        return store.ExecuteSQLReturnSingleValue(Sql::Raw(sql), column);
    }
    TestContext t;
};

TEST(NewProjectName, DayShortMonthAndTimeWithoutLeadingZeros) {
    EXPECT_EQ(MakeNewProjectName(MakeLocalTime(2026, 12, 5, 9, 7, 3)), "NewProject 5 Dec 9-7-3");
    EXPECT_EQ(MakeNewProjectName(MakeLocalTime(2026, 5, 31, 23, 59, 0)),
              "NewProject 31 May 23-59-0");
}

TEST_F(StatementsFixture, NewProjectReadsBackWithTheDefaults) {
    int id = CreateProjectWithDefaults(t.ctx, "NewProject 5 Dec 9-7-3");
    ASSERT_GT(id, 0);
    ProjectSettings p;
    ASSERT_EQ(LoadProjectByName(t.ctx, "NewProject 5 Dec 9-7-3", p), 1);
    EXPECT_EQ(p.ProjectID, id);
    for (bool on : {p.HTMLOutput, p.TextOutput, p.RTFOutput, p.ColourCodeSource,
                    p.DocumentTableColumnDescriptions, p.DocumentJobs, p.DocumentDTSPackages,
                    p.DocumentStoredProcedures, p.DocumentFullTextCatalogs, p.DocumentTriggers,
                    p.DocumentIndexes, p.DocumentTables, p.DocumentViews, p.ModernSite})
        EXPECT_TRUE(on);
    EXPECT_FALSE(p.HTMLHelpOutput);
    EXPECT_FALSE(p.RTFShowDescriptions);
    EXPECT_FALSE(p.DocumentDependencies);
    EXPECT_EQ(p.ReportTableHeaderFGColour, "#000000");
    EXPECT_EQ(p.ReportTableHeaderBGColour, "#8888DD");
    EXPECT_EQ(p.ReportTableBodyFGColour, "#000000");
    EXPECT_EQ(p.ReportTableBodyBGColour, "#BBBBDD");
    EXPECT_EQ(p.ReportHeaderHTML, "");
    EXPECT_EQ(p.ReportFooterHTML, "");
}

TEST_F(StatementsFixture, SavedSettingsReadBackUnderANameWithAnApostrophe) {
    ProjectSettings p;
    p.ProjectID = CreateProjectWithDefaults(t.ctx, "draft");
    p.ProjectName = "O'Brien";
    p.HTMLHelpOutput = true;
    p.DocumentDependencies = true;
    p.ColourCodeSource = false;
    p.ReportHeaderHTML = "<meta name='x'>";
    p.ReportTableBodyBGColour = "red";
    ASSERT_TRUE(SaveProjectSettings(t.ctx, p));

    ProjectSettings back;
    ASSERT_EQ(LoadProjectByName(t.ctx, "O'Brien", back), 1);
    EXPECT_EQ(back.ProjectID, p.ProjectID);
    EXPECT_TRUE(back.HTMLHelpOutput);
    EXPECT_TRUE(back.DocumentDependencies);
    EXPECT_FALSE(back.ColourCodeSource);
    EXPECT_FALSE(back.DocumentTables);
    EXPECT_EQ(back.ReportHeaderHTML, "<meta name='x'>");
    EXPECT_EQ(back.ReportTableBodyBGColour, "red");
    EXPECT_EQ(ListProjectNames(t.ctx), std::vector<std::string>{"O'Brien"});
}

// Each option on its own: changed, saved and read back, it alone differs from a new project's
// values. Two options sharing a column, member or x_ProjectOptions row show here.
TEST_F(StatementsFixture, EveryOptionIsSavedAndReadBackOnItsOwn) {
    ProjectSettings fresh;
    SetNewProjectValues(fresh);
    auto same = [](const ProjectOption& o, const ProjectSettings& a, const ProjectSettings& b) {
        return o.kind == OptionKind::OnOff ? a.*o.flag == b.*o.flag : a.*o.text == b.*o.text;
    };
    for (const ProjectOption& changed : ProjectOptions()) {
        const std::string name = std::string("P ") + changed.name;
        ProjectSettings p = fresh;
        p.ProjectID = CreateProjectWithDefaults(t.ctx, name);
        ASSERT_GT(p.ProjectID, 0);
        p.ProjectName = name;
        if (changed.kind == OptionKind::OnOff)
            p.*changed.flag = !changed.newOn;
        else
            p.*changed.text = "it's changed";
        ASSERT_TRUE(SaveProjectSettings(t.ctx, p)) << changed.name;

        ProjectSettings back;
        ASSERT_EQ(LoadProjectByName(t.ctx, name, back), 1) << changed.name;
        for (const ProjectOption& o : ProjectOptions())
            EXPECT_TRUE(same(o, back, &o == &changed ? p : fresh))
                << changed.name << " changed, " << o.name << " read back wrong";
    }
}

// A project made before an x_ProjectOptions option existed has no row for it: it reads as off,
// and saving the project writes the row.
TEST_F(StatementsFixture, AnOlderProjectWithoutTheOptionRowReadsItAsOff) {
    DataStoreClass store(t.ctx);
    ASSERT_TRUE(
        store.ExecuteSQL("INSERT INTO t_Projects (ProjectName, DocumentTables) VALUES "
                         "('Old', True)"));
    ProjectSettings p;
    ASSERT_EQ(LoadProjectByName(t.ctx, "Old", p), 1);
    EXPECT_TRUE(p.DocumentTables);
    EXPECT_FALSE(p.ModernSite);
    p.ProjectName = "Old";
    p.ModernSite = true;
    ASSERT_TRUE(SaveProjectSettings(t.ctx, p));
    ProjectSettings back;
    ASSERT_EQ(LoadProjectByName(t.ctx, "Old", back), 1);
    EXPECT_TRUE(back.ModernSite);
    EXPECT_EQ(ReadProjectOption(t.ctx, p.ProjectID, "ModernSite"), "True");
}

// The project statements as the job log shows them, word for word: the table of options builds
// them, so a column in the wrong place or a wrong default shows here.
TEST_F(StatementsFixture, ProjectStatementsKeepTheirTextInTheLog) {
    t.ctx.CurrentProject.ProjectName = "Sales";
    MakeLogFile(t.ctx, "DataExtraction");
    const int id = CreateProjectWithDefaults(t.ctx, "Sales");
    ASSERT_EQ(id, 1);
    ProjectSettings p;
    ASSERT_EQ(LoadProjectByName(t.ctx, "Sales", p), 1);
    p.ProjectName = "O'Brien";
    p.HTMLHelpOutput = true;
    p.DocumentJobs = false;
    p.ColourCodeSource = false;
    p.ModernSite = false;
    p.ReportHeaderHTML = "<b>";
    ASSERT_TRUE(SaveProjectSettings(t.ctx, p));

    std::vector<std::string> statements;
    std::istringstream log(ReadFile(t.ctx.CurrentLogFile));
    for (std::string line; std::getline(log, line);) {
        const std::size_t open = line.find("(\""), close = line.rfind("\")");
        if (open != std::string::npos && close != std::string::npos && close > open &&
            line.find("SetConnectionString") == std::string::npos)
            statements.push_back(line.substr(open + 2, close - open - 2));
    }
    const std::vector<std::string> expected = {
        "INSERT INTO t_Projects ( ProjectName, HTMLOutput, HTMLHelpOutput, TextOutput, RTFOutput, "
        "RTFShowDescriptions, ColourCodeSource, DocumentTableColumnDescriptions, DocumentJobs, "
        "DocumentStoredProcedures, DocumentFullTextCatalogs, DocumentTriggers, DocumentIndexes, "
        "DocumentTables, DocumentViews, DocumentDependencies, DocumentDTSPackages, "
        "ReportHeaderHTML, ReportFooterHTML, ReportTableHeaderFGColour, ReportTableHeaderBGColour, "
        "ReportTableBodyFGColour, ReportTableBodyBGColour )  VALUES ('Sales', True, False, True, "
        "True, False, True, True, True, True, True, True, True, True, True, False, True, '', '', "
        "'#000000', '#8888DD', '#000000', '#BBBBDD' )",
        "INSERT OR REPLACE INTO x_ProjectOptions (fk_ProjectID, OptionName, OptionValue) VALUES "
        "(1, 'ModernSite', 'True')",
        "SELECT t_Projects.* FROM t_Projects WHERE ProjectName = 'Sales'",
        "SELECT OptionValue FROM x_ProjectOptions WHERE fk_ProjectID = 1 AND OptionName = "
        "'ModernSite'",
        "update t_Projects set ProjectName = 'O''Brien', ReportTableHeaderFGColour = '#000000', "
        "ReportTableHeaderBGColour = '#8888DD', ReportTableBodyFGColour = '#000000', "
        "ReportTableBodyBGColour = '#BBBBDD', ReportHeaderHTML = '<b>', ReportFooterHTML = '', "
        "HTMLOutput = True, HTMLHelpOutput = True, TextOutput = True, RTFOutput = True, "
        "RTFShowDescriptions = False, DocumentTableColumnDescriptions = True, DocumentJobs = "
        "False, DocumentDTSPackages = True, DocumentStoredProcedures = True, "
        "DocumentFullTextCatalogs = True, DocumentTriggers = True, DocumentIndexes = True, "
        "DocumentTables = True, DocumentViews = True, DocumentDependencies = False, "
        "ColourCodeSource = False where ProjectID = 1",
        "INSERT OR REPLACE INTO x_ProjectOptions (fk_ProjectID, OptionName, OptionValue) VALUES "
        "(1, 'ModernSite', 'False')",
    };
    ASSERT_EQ(statements.size(), expected.size()) << ReadFile(t.ctx.CurrentLogFile);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(statements[i], expected[i]);
}

// The options table also writes the t_Projects table of a new DataStore: its text stays as it was.
TEST_F(StatementsFixture, ProjectsTableIsCreatedWithTheColumnsInTheirOrder) {
    const std::string created =
        "CREATE TABLE t_Projects (ProjectID INTEGER PRIMARY KEY AUTOINCREMENT, ProjectName "
        "VARCHAR(255) COLLATE NOCASE, HTMLOutput YESNO NOT NULL DEFAULT 0, HTMLHelpOutput YESNO "
        "NOT "
        "NULL DEFAULT 0, TextOutput YESNO NOT NULL DEFAULT 0, RTFOutput YESNO NOT NULL DEFAULT 0, "
        "RTFShowDescriptions YESNO NOT NULL DEFAULT 0, ColourCodeSource YESNO NOT NULL DEFAULT 0, "
        "DocumentTableColumnDescriptions YESNO NOT NULL DEFAULT 0, DocumentJobs YESNO NOT NULL "
        "DEFAULT 0, DocumentDTSPackages YESNO NOT NULL DEFAULT 0, DocumentStoredProcedures YESNO "
        "NOT NULL DEFAULT 0, DocumentFullTextCatalogs YESNO NOT NULL DEFAULT 0, DocumentTriggers "
        "YESNO NOT NULL DEFAULT 0, DocumentIndexes YESNO NOT NULL DEFAULT 0, DocumentTables YESNO "
        "NOT NULL DEFAULT 0, DocumentViews YESNO NOT NULL DEFAULT 0, DocumentDependencies YESNO "
        "NOT "
        "NULL DEFAULT 0, ReportTableHeaderFGColour VARCHAR(255) COLLATE NOCASE, "
        "ReportTableHeaderBGColour VARCHAR(255) COLLATE NOCASE, ReportTableBodyFGColour "
        "VARCHAR(255) COLLATE NOCASE, ReportTableBodyBGColour VARCHAR(255) COLLATE NOCASE, "
        "ReportHeaderHTML LONGTEXT COLLATE NOCASE, ReportFooterHTML LONGTEXT COLLATE NOCASE)";
    if (testing::TestBackend() == testing::Backend::SQLite) {
        EXPECT_EQ(Single("SELECT sql FROM sqlite_master WHERE name = 't_Projects'", "sql"),
                  created);
        return;
    }
    // PostgreSQL: the same columns in the same order (its names in lower case).
    std::string names;
    for (const std::string& column : Split(created.substr(created.find('(') + 1), ','))
        names += (names.empty() ? "" : ",") + ToLowerAscii(Split(Trim(column), ' ').front());
    EXPECT_EQ(Single("SELECT string_agg(column_name::text, ',' ORDER BY ordinal_position) AS n "
                     "FROM information_schema.columns WHERE table_name = 't_projects'",
                     "n"),
              names);
}

TEST_F(StatementsFixture, ProjectNamesComeInNameOrderIgnoringCase) {
    for (const char* name : {"beta", "Alpha", "gamma"}) CreateProjectWithDefaults(t.ctx, name);
    bool opened = false;
    EXPECT_EQ(ListProjectNames(t.ctx, &opened),
              (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_TRUE(opened);
}

TEST_F(StatementsFixture, ParsesComeNewestFirstWithTheirDates) {
    int project = CreateProjectWithDefaults(t.ctx, "Sales");
    DataStoreClass store(t.ctx);
    for (const char* date : {"2009-12-11 14:05:09", "2009-12-12 08:00:00", "2009-12-10 23:59:59"})
        ASSERT_TRUE(
            store.ExecuteSQL(Sql("INSERT INTO t_Parses (fk_ProjectID, ParseDate) VALUES (") +
                             Num(project) + ", " + Str(date) + ")"));
    std::vector<ParseRow> parses = ListParses(t.ctx, project);
    ASSERT_EQ(parses.size(), 3u);
    EXPECT_EQ(parses[0].ParseID, 3);
    EXPECT_EQ(parses[2].ParseID, 1);
    EXPECT_EQ(FormatParseEntry(parses[2]), "11 December 2009 14:05:09");
    EXPECT_EQ(FormatParseEntry(parses[0]), "10 December 2009 23:59:59");
    EXPECT_EQ(ParseProjectID(t.ctx, 2), project);
    EXPECT_EQ(ParseProjectID(t.ctx, 99), 0);
    EXPECT_TRUE(ListParses(t.ctx, project + 1).empty());
}

TEST_F(StatementsFixture, DatabasesAddChangeAndRemove) {
    int project = CreateProjectWithDefaults(t.ctx, "Sales");
    ASSERT_TRUE(AddDatabase(t.ctx, "Orders", project, 0));
    ASSERT_TRUE(AddDatabase(t.ctx, "Cust'omers", project, 4));
    ASSERT_TRUE(AddDatabase(t.ctx, "Elsewhere", project + 1, 4));
    std::vector<IdAndName> list = ListProjectDatabases(t.ctx, project);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Cust'omers");
    EXPECT_EQ(ReadDatabaseConnectionID(t.ctx, list[0].id), 4);
    EXPECT_EQ(ReadDatabaseConnectionID(t.ctx, list[1].id), 0);

    // The connection id goes in between apostrophes and comes back as a number.
    ASSERT_TRUE(UpdateDatabase(t.ctx, list[1].id, "Orders2", 7));
    EXPECT_EQ(ReadDatabaseName(t.ctx, list[1].id), "Orders2");
    const bool server = testing::TestBackend() == testing::Backend::PostgreSQL;
    EXPECT_EQ(Single(std::string("SELECT ") +
                         (server ? "pg_typeof(fk_ConnectionID)::text" : "typeof(fk_ConnectionID)") +
                         " AS k FROM t_Databases WHERE DatabaseName = 'Orders2'",
                     "k"),
              server ? "bigint" : "integer");

    // Removing checks the project too.
    ASSERT_TRUE(RemoveDatabase(t.ctx, list[0].id, project + 1));
    EXPECT_EQ(ListProjectDatabases(t.ctx, project).size(), 2u);
    ASSERT_TRUE(RemoveDatabase(t.ctx, list[0].id, project));
    EXPECT_EQ(ListProjectDatabases(t.ctx, project).size(), 1u);
}

TEST_F(StatementsFixture, ConnectionsRoundTripWithoutTheirSecretsInTheLog) {
    t.ctx.CurrentProject.ProjectName = "Sales";
    MakeLogFile(t.ctx, "DataExtraction");  // an earlier job's log receives the enhanced lines

    ConnectionRow row;
    row.DatabaseServer = "SRV'1\\SQLExpress";
    row.DatabaseUserName = "sa";
    row.DatabasePassword = "pa55word!";
    row.UseConnectionString = true;
    row.ConnectionString = "Driver={FreeTDS};Server=x;UID=sa;PWD=hunter2;";
    row.fk_ConnectionVersionID = -1;
    row.ConnectionID = AddConnection(t.ctx, row);
    ASSERT_GT(row.ConnectionID, 0);

    ConnectionRow back = ReadConnection(t.ctx, row.ConnectionID);
    EXPECT_EQ(back.DatabaseServer, "SRV'1\\SQLExpress");
    EXPECT_EQ(back.DatabaseUserName, "sa");
    EXPECT_EQ(back.DatabasePassword, "pa55word!");
    EXPECT_FALSE(back.UseTrustedConnection);
    EXPECT_TRUE(back.UseConnectionString);
    EXPECT_EQ(back.ConnectionString, row.ConnectionString);
    EXPECT_EQ(back.fk_ConnectionVersionID, -1);

    back.UseTrustedConnection = true;
    back.DatabasePassword = "s3cond";
    back.fk_ConnectionVersionID = 3;
    ASSERT_TRUE(UpdateConnection(t.ctx, back));
    ConnectionRow again = ReadConnection(t.ctx, row.ConnectionID);
    EXPECT_TRUE(again.UseTrustedConnection);
    EXPECT_EQ(again.DatabasePassword, "s3cond");
    EXPECT_EQ(again.fk_ConnectionVersionID, 3);

    const std::string log = ReadFile(t.ctx.CurrentLogFile);
    EXPECT_NE(log.find("INSERT INTO t_Connections"), std::string::npos);
    EXPECT_NE(log.find("PWD=******"), std::string::npos);
    for (const char* secret : {"pa55word!", "hunter2", "s3cond"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(StatementsFixture, ConnectionUsersAreDatabasesOfExistingProjects) {
    ConnectionRow row;
    row.DatabaseServer = "SRV1";
    int connection = AddConnection(t.ctx, row);
    int sales = CreateProjectWithDefaults(t.ctx, "Sales");
    int gone = CreateProjectWithDefaults(t.ctx, "Gone");
    AddDatabase(t.ctx, "Orders", sales, connection);
    AddDatabase(t.ctx, "Stock", sales, connection);
    AddDatabase(t.ctx, "Old", gone, connection);
    DataStoreClass store(t.ctx);
    store.ExecuteSQL(Sql("delete from t_Projects where ProjectID = ") + Num(gone));

    std::vector<ConnectionUse> users = ConnectionUsers(t.ctx, connection);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].ProjectName, "Sales");
    EXPECT_TRUE(ConnectionUsers(t.ctx, connection + 1).empty());

    EXPECT_EQ(ListConnections(t.ctx).size(), 1u);
    ASSERT_TRUE(DeleteConnection(t.ctx, connection));
    EXPECT_TRUE(ListConnections(t.ctx).empty());
    EXPECT_TRUE(ListConnectionServers(t.ctx).empty());
}

TEST_F(StatementsFixture, ConnectionVersionsInIdOrder) {
    std::vector<IdAndName> versions = ListConnectionVersions(t.ctx);
    ASSERT_EQ(versions.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(versions[i].id, i);
    EXPECT_EQ(versions[3].name, "SQL Server 2005 9.0");
}

}  // namespace
}  // namespace vellumark
