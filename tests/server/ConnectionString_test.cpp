// The connection strings the program builds, which one it chooses, and how it announces them.
#include "server/ConnectionString.h"

#include <gtest/gtest.h>

#include "core/AppContext.h"
#include "core/JobView.h"
#include "core/LogFile.h"
#include "server/ConnectionAnnouncement.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

// Options that every older-server string carries. Trusted older strings end with them after
// Initial Catalog, while SQLOLEDB login strings put them before Initial Catalog and the
// credentials, as the rows below show.
constexpr const char* kOldOptions =
    "Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;";

// One row of the table: the inputs handed to BuildConnectionString and the exact text it must
// return. The name also becomes the suffix of the generated test's name.
struct BuildCase {
    const char* name;
    int version;  // connection version id handed to SetServerVersion
    const char* server;
    const char* database;
    const char* user;
    const char* password;
    // When true, user and password are left out of the result even if they are given, as
    // TrustedDropsUserAndPassword shows.
    bool trusted;
    // A std::string rather than a pointer, so that older-server rows can append kOldOptions by
    // concatenation.
    std::string expected;
};

class BuildConnectionStringTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildConnectionStringTest, BuildsTheStringOfItsLoginAndServerVersion) {
    const BuildCase& c = GetParam();
    AppContext ctx;
    // The version picks the form. Versions 3 and 4 give SQL Native Client with Database=, while 2,
    // 1, 0 and an unknown -1 give the SQL Server driver or SQLOLEDB with Initial Catalog=.
    SetServerVersion(ctx, c.version);
    EXPECT_EQ(BuildConnectionString(ctx, c.server, c.database, c.user, c.password, c.trusted),
              c.expected);
}

// Quoting rules the rows pin down: apostrophes, a backslash instance name and a lone closing brace
// pass through unchanged. A semicolon, blanks at either end or a leading quote wrap the part in
// braces, and inside braces each closing brace is doubled, so {a};b} becomes {{a}};b}}}.
INSTANTIATE_TEST_SUITE_P(
    Forms, BuildConnectionStringTest,
    ::testing::Values(
        BuildCase{"Trusted2005WithDatabase", 3, "SRV1", "Sales", "", "", true,
                  "Driver={SQL Native Client};Trusted_Connection=yes;Server=SRV1;Database=Sales;"},
        BuildCase{"Trusted2008WithoutDatabase", 4, "SRV1", "", "", "", true,
                  "Driver={SQL Native Client};Trusted_Connection=yes;Server=SRV1;"},
        BuildCase{"TrustedOlderWithDatabase", 2, "SRV1", "Sales", "", "", true,
                  std::string("Driver={SQL Server};Trusted_Connection=yes;Server=SRV1;"
                              "Initial Catalog=Sales;") +
                      kOldOptions},
        BuildCase{
            "TrustedOlderWithoutDatabaseEndsWithTheOptions", 0, "SRV1", "", "", "", true,
            std::string("Driver={SQL Server};Trusted_Connection=yes;Server=SRV1;") + kOldOptions},
        BuildCase{"TrustedDropsUserAndPassword", 3, "SRV1", "Sales", "reader", "secret", true,
                  "Driver={SQL Native Client};Trusted_Connection=yes;Server=SRV1;Database=Sales;"},
        BuildCase{"SqlLogin2005", 3, "SRV1", "Sales", "reader", "secret", false,
                  "Driver={SQL Native Client};Server=SRV1;Database=Sales;Uid=reader;Pwd=secret;"},
        BuildCase{"SqlLogin2005EmptyPassword", 4, "SRV1", "Sales", "reader", "", false,
                  "Driver={SQL Native Client};Server=SRV1;Database=Sales;Uid=reader;Pwd=;"},
        BuildCase{"SqlLogin2005WithoutDatabase", 3, "SRV1", "", "reader", "secret", false,
                  "Driver={SQL Native Client};Server=SRV1;Uid=reader;Pwd=secret;"},
        BuildCase{"SqlLoginOlderOptionsBeforeTheDatabase", 2, "SRV1", "Sales", "reader", "secret",
                  false,
                  std::string("Provider=SQLOLEDB.1;Persist Security Info=True;Data Source=SRV1;") +
                      kOldOptions + "Initial Catalog=Sales;User Id=reader;PASSWORD=secret;"},
        BuildCase{"SqlLoginOlderWithoutDatabase", 1, "SRV1", "", "reader", "secret", false,
                  std::string("Provider=SQLOLEDB.1;Persist Security Info=True;Data Source=SRV1;") +
                      kOldOptions + "User Id=reader;PASSWORD=secret;"},
        BuildCase{"UnknownVersionIsAnOlderServer", -1, "SRV1", "Sales", "", "", true,
                  std::string("Driver={SQL Server};Trusted_Connection=yes;Server=SRV1;"
                              "Initial Catalog=Sales;") +
                      kOldOptions},
        BuildCase{"InstanceAndApostrophesUnchanged", 3, "SRV1\\SQLExpress", "O'Brien's", "o'neil",
                  "it's", false,
                  "Driver={SQL Native Client};Server=SRV1\\SQLExpress;Database=O'Brien's;"
                  "Uid=o'neil;Pwd=it's;"},
        BuildCase{"ClosingBraceAloneUnchanged", 3, "SRV1", "", "reader", "a}b", false,
                  "Driver={SQL Native Client};Server=SRV1;Uid=reader;Pwd=a}b;"},
        // A part that would split or bend the string goes in braces, so the server gets it whole.
        BuildCase{"SemicolonPasswordInBraces", 3, "SRV1", "", "reader", "se;cret", false,
                  "Driver={SQL Native Client};Server=SRV1;Uid=reader;Pwd={se;cret};"},
        BuildCase{"BracesInsideBracesDoubled", 2, "SRV1", "", "reader", "{a};b}", false,
                  std::string("Provider=SQLOLEDB.1;Persist Security Info=True;Data Source=SRV1;") +
                      kOldOptions + "User Id=reader;PASSWORD={{a}};b}}};"},
        BuildCase{"BlanksAtTheEndsInBraces", 3, "SRV1", "", "reader", " pass ", false,
                  "Driver={SQL Native Client};Server=SRV1;Uid=reader;Pwd={ pass };"},
        BuildCase{"LeadingQuoteInBraces", 3, "SRV1", "", "reader", "'quoted'", false,
                  "Driver={SQL Native Client};Server=SRV1;Uid=reader;Pwd={'quoted'};"}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

// Checks precedence by switching one field at a time on the same request: a custom string beats a
// trusted login, and a trusted login beats user and password.
TEST(ChooseConnectionStringTest, CustomStringWinsOverEverythingElse) {
    AppContext ctx;
    SetServerVersion(ctx, 3);
    ServerLoginRequest r;
    r.server = "SRV1";
    r.database = "Sales";
    r.userName = "reader";
    r.password = "secret";
    r.trusted = true;
    r.useConnectionString = true;
    r.connectionString = "Driver={SQL Server};Server=OTHER;Uid=x;Pwd=y;";
    EXPECT_EQ(ChooseLogin(r), LoginChoice::CustomString);
    // The custom string comes back verbatim, even though it names a different server and login
    // from the request's own fields.
    EXPECT_EQ(ChooseConnectionString(ctx, r), r.connectionString);

    // With the custom string off, trusted wins and the user name and password are ignored; the
    // version 3 set above gives the SQL Native Client form.
    r.useConnectionString = false;
    EXPECT_EQ(ChooseLogin(r), LoginChoice::Trusted);
    EXPECT_EQ(ChooseConnectionString(ctx, r),
              "Driver={SQL Native Client};Trusted_Connection=yes;Server=SRV1;Database=Sales;");

    // Only when neither custom nor trusted applies do the user and password reach the string.
    r.trusted = false;
    EXPECT_EQ(ChooseLogin(r), LoginChoice::SqlLogin);
    EXPECT_EQ(ChooseConnectionString(ctx, r),
              "Driver={SQL Native Client};Server=SRV1;Database=Sales;Uid=reader;Pwd=secret;");
}

// One announcement row: custom and trusted feed the request's choice, activity is the status text
// the job view must show, and logLine is the whole log file afterwards, so exactly one line may be
// written.
struct AnnouncementCase {
    const char* name;
    bool custom;
    bool trusted;
    ConnectionPurpose purpose;
    std::string activity;
    std::string logLine;
};

class AnnouncementTest : public ::testing::TestWithParam<AnnouncementCase> {};

TEST_P(AnnouncementTest, ShowsOneActivityTextAndLogsOneLineWithoutThePassword) {
    const AnnouncementCase& c = GetParam();
    testing::TestContext t;
    // A fresh log path inside the test home, so the file read back holds only what
    // AnnounceConnection wrote.
    t.ctx.CurrentLogFile = t.home.Path() + "/job.log";
    ServerLoginRequest r;
    r.server = "SRV1";
    // Server content connects to msdb and the catalogue to Sales, so each purpose names its own
    // database in the texts.
    r.database = c.purpose == ConnectionPurpose::ServerContent ? "msdb" : "Sales";
    r.userName = "reader";
    r.password = "S3cret!";
    r.trusted = c.trusted;
    r.useConnectionString = c.custom;
    // The custom string carries the password in clear; the expected log shows it masked as
    // Pwd=******.
    r.connectionString = "Driver={SQL Server};Server=SRV1;Uid=reader;Pwd=S3cret!;";

    AnnounceConnection(t.ctx, r, c.purpose);

    EXPECT_EQ(t.view.status, c.activity);
    const std::string log = testing::ReadFile(t.ctx.CurrentLogFile);
    EXPECT_EQ(log, c.logLine);
    // Checked separately, so the password's absence is reported on its own even if the wording of
    // the log line changes.
    EXPECT_EQ(log.find("S3cret!"), std::string::npos);
}

// Activity texts differ by choice and purpose: custom server content and SQL login say "database",
// while trusted and custom catalogue do not. Every log line has one form: a tab, the choice, "to
// connect to database", the name in quotes, then CRLF. CustomServer has trusted set, yet it is
// announced as custom.
INSTANTIATE_TEST_SUITE_P(
    Choices, AnnouncementTest,
    ::testing::Values(
        AnnouncementCase{"CustomDatabase", true, false, ConnectionPurpose::DatabaseCatalogue,
                         "Using user-specified connection string to connect to Sales",
                         "\tUsing user-specified connection string [Driver={SQL Server};"
                         "Server=SRV1;Uid=reader;Pwd=******;] to connect to database 'Sales'\r\n"},
        AnnouncementCase{"CustomServer", true, true, ConnectionPurpose::ServerContent,
                         "Using user-specified connection string to connect to database msdb",
                         "\tUsing user-specified connection string [Driver={SQL Server};"
                         "Server=SRV1;Uid=reader;Pwd=******;] to connect to database 'msdb'\r\n"},
        AnnouncementCase{"TrustedDatabase", false, true, ConnectionPurpose::DatabaseCatalogue,
                         "Using trusted database connection to connect to Sales",
                         "\tUsing trusted database connection to connect to database 'Sales'\r\n"},
        AnnouncementCase{"TrustedServer", false, true, ConnectionPurpose::ServerContent,
                         "Using trusted database connection to connect to msdb",
                         "\tUsing trusted database connection to connect to database 'msdb'\r\n"},
        AnnouncementCase{"SqlLoginDatabase", false, false, ConnectionPurpose::DatabaseCatalogue,
                         "Using SQL login 'reader' to connect to database Sales",
                         "\tUsing SQL login 'reader' to connect to database 'Sales'\r\n"},
        AnnouncementCase{"SqlLoginServer", false, false, ConnectionPurpose::ServerContent,
                         "Using SQL login 'reader' to connect to database msdb",
                         "\tUsing SQL login 'reader' to connect to database 'msdb'\r\n"}),
    [](const ::testing::TestParamInfo<AnnouncementCase>& info) {
        // The row's name becomes the parameter suffix in the test's reported name.
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace vellumark
