// Turning the program's connection strings into strings for the installed ODBC driver.
#include "server/OdbcConnectionString.h"

#include <gtest/gtest.h>

#include "core/AppContext.h"
#include "server/ConnectionString.h"

namespace vellumark {
namespace {

// A FreeTDS setting at TDS version 7.4, which is why every mapped FreeTDS case below ends in
// kTail. Both drivers are listed as installed, so a typed Driver={FreeTDS} or the Microsoft
// driver's name can be told apart from the names the program writes.
OdbcDriverSetting FreeTds() {
    OdbcDriverSetting s;
    s.driver = "FreeTDS";
    s.freeTds = true;
    s.tdsVersion = "7.4";
    s.installedDrivers = {"FreeTDS", "ODBC Driver 18 for SQL Server"};
    return s;
}

// No TDS version is set here. The expected strings for this driver carry no TDS_Version or
// ClientCharset; they end in Encrypt=no;TrustServerCertificate=no; instead.
OdbcDriverSetting Microsoft() {
    OdbcDriverSetting s;
    s.driver = "ODBC Driver 18 for SQL Server";
    s.freeTds = false;
    s.installedDrivers = {"FreeTDS", "ODBC Driver 18 for SQL Server"};
    return s;
}

// Every mapped FreeTDS string ends so; "request" is the default encryption.
constexpr const char* kTail = "TDS_Version=7.4;ClientCharset=UTF-8;Encryption=request;";

// name becomes the gtest parameter name, so it must be a valid test name. microsoft picks
// Microsoft() over FreeTds(). program is the string as the program or user wrote it. odbc is the
// whole expected result. password is what the mapping reads out as the password, empty for trusted
// logins.
struct MapCase {
    const char* name;
    bool microsoft;
    std::string program;
    std::string odbc;
    std::string password;
};

class ToOdbcConnectionStringTest : public ::testing::TestWithParam<MapCase> {};

// The result text is compared whole, so key order, brace quoting of each mapped value and the tail
// are all checked. Key order is Driver, Server, Port, Database, UID, PWD, Trusted_Connection, then
// the driver's own options. No case may report a problem.
TEST_P(ToOdbcConnectionStringTest, MapsTheKeysTheDriverUnderstands) {
    const MapCase& c = GetParam();
    OdbcConnectionString r =
        ToOdbcConnectionString(c.program, c.microsoft ? Microsoft() : FreeTds());
    EXPECT_EQ(r.text, c.odbc);
    EXPECT_EQ(r.password, c.password);
    EXPECT_EQ(r.problem, "");
}

// The cases cover both input forms (Driver= strings and OLE DB Provider= strings) with SQL and
// trusted logins. "host,port" becomes a separate Port for FreeTDS but stays in Server for the
// Microsoft driver. "(local)" and the "tcp:" prefix are rewritten, and options such as Packet
// Size, Auto Translate and Application Name are dropped. Strings naming an installed driver or a
// DSN come back byte for byte.
INSTANTIATE_TEST_SUITE_P(
    Strings, ToOdbcConnectionStringTest,
    ::testing::Values(
        MapCase{"NativeClientSqlLogin", false,
                "Driver={SQL Native Client};Server=SRV1;Database=Sales;Uid=reader;Pwd=secret;",
                std::string("Driver={FreeTDS};Server={SRV1};Database={Sales};UID={reader};"
                            "PWD={secret};") +
                    kTail,
                "secret"},
        MapCase{"OleDbSqlLoginWithPort", false,
                "Provider=SQLOLEDB.1;Persist Security Info=True;Data Source=127.0.0.1,1433;"
                "Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;"
                "Initial Catalog=Sales;User Id=reader;PASSWORD=secret;",
                std::string("Driver={FreeTDS};Server={127.0.0.1};Port={1433};Database={Sales};"
                            "UID={reader};PWD={secret};") +
                    kTail,
                "secret"},
        MapCase{"OlderTrustedDropsTheWindowsOptions", false,
                "Driver={SQL Server};Trusted_Connection=yes;Server=SRV1;Initial Catalog=Sales;"
                "Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;",
                std::string("Driver={FreeTDS};Server={SRV1};Database={Sales};"
                            "Trusted_Connection=Yes;") +
                    kTail,
                ""},
        MapCase{"NamedInstance", false,
                "Driver={SQL Native Client};Trusted_Connection=yes;Server=SRV1\\SQLExpress;",
                std::string("Driver={FreeTDS};Server={SRV1\\SQLExpress};Trusted_Connection=Yes;") +
                    kTail,
                ""},
        MapCase{"LocalAndTcpPrefix", false,
                "Provider=SQLOLEDB;Data Source=tcp:(local),1500;User Id=sa;Password=x;",
                std::string("Driver={FreeTDS};Server={localhost};Port={1500};UID={sa};PWD={x};") +
                    kTail,
                "x"},
        MapCase{
            "IntegratedSecurity", false,
            "Provider=SQLOLEDB.1;Integrated Security=SSPI;Data Source=SRV1;Initial Catalog=Sales;",
            std::string("Driver={FreeTDS};Server={SRV1};Database={Sales};Trusted_Connection=Yes;") +
                kTail,
            ""},
        MapCase{"UnknownKeysDropped", false,
                "Driver={SQL Server};Server=SRV1;Application Name=Reports;Network Library=DBMSSOCN;"
                "Uid=u;Pwd=p;",
                std::string("Driver={FreeTDS};Server={SRV1};UID={u};PWD={p};") + kTail, "p"},
        // FreeTDS takes a braced value as it stands up to "};", so nothing is escaped for it.
        MapCase{
            "OddPasswordForFreeTds", false,
            "Driver={SQL Native Client};Server=SRV1;Uid=odd;Pwd={p;w d'x}}y{z=1};",
            std::string("Driver={FreeTDS};Server={SRV1};UID={odd};PWD={p;w d'x}y{z=1};") + kTail,
            "p;w d'x}y{z=1"},
        MapCase{"MicrosoftDriverKeepsPortInServer", true,
                "Provider=SQLOLEDB.1;Data Source=127.0.0.1,1433;Initial Catalog=Sales;"
                "User Id=reader;PASSWORD=secret;",
                "Driver={ODBC Driver 18 for SQL Server};Server={127.0.0.1,1433};Database={Sales};"
                "UID={reader};PWD={secret};Encrypt=no;TrustServerCertificate=no;",
                "secret"},
        MapCase{"MicrosoftDriverDoublesBraces", true,
                "Driver={SQL Native Client};Server=SRV1;Uid=odd;Pwd={a}};b};",
                "Driver={ODBC Driver 18 for SQL Server};Server={SRV1};UID={odd};PWD={a}};b};"
                "Encrypt=no;TrustServerCertificate=no;",
                "a};b"},
        MapCase{"MicrosoftDriverTrusted", true,
                "Driver={SQL Server};Trusted_Connection=yes;Server=SRV1;",
                "Driver={ODBC Driver 18 for SQL Server};Server={SRV1};Trusted_Connection=yes;"
                "Encrypt=no;TrustServerCertificate=no;",
                ""},
        // A string that names an installed driver, or a DSN, is the user's business.
        MapCase{"InstalledDriverAsTyped", false,
                "Driver={FreeTDS};Server=h;Port=1;UID=u;PWD=p;TDS_Version=7.2;",
                "Driver={FreeTDS};Server=h;Port=1;UID=u;PWD=p;TDS_Version=7.2;", "p"},
        MapCase{"InstalledDriverAnyLetterCase", true, "DRIVER={freetds};SERVER=h;",
                "DRIVER={freetds};SERVER=h;", ""},
        MapCase{"DsnAsTyped", false, "DSN=warehouse;Uid=u;Pwd=p", "DSN=warehouse;Uid=u;Pwd=p", "p"},
        MapCase{"MissingLibraryIsMapped", false,
                "Driver=/nowhere/libmissing.so;Server=SRV1;Uid=u;Pwd=p;",
                std::string("Driver={FreeTDS};Server={SRV1};UID={u};PWD={p};") + kTail, "p"}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

// Each password goes through BuildConnectionString at server versions 2 and 3, the two SQL login
// forms, then through both driver settings. For FreeTDS the braced value must appear as the raw
// password and freeTds.password must equal it exactly.
TEST(ToOdbcConnectionStringTest, PasswordsSurviveBothSqlLoginForms) {
    // These passwords hold ';', quotes, braces, blanks and non-ASCII bytes, but none holds "};".
    // That is the one sequence FreeTDS cannot take, as the next test shows.
    for (const std::string password :
         {"plain", "se;cret", "it's", " spaced out ", "a}b", "{braced}", "p;w d'x}y{z=1", "ünï€"}) {
        for (int version : {2, 3}) {
            AppContext ctx;
            SetServerVersion(ctx, version);
            const std::string program =
                BuildConnectionString(ctx, "SRV1", "Sales", "u", password, false);
            OdbcConnectionString freeTds = ToOdbcConnectionString(program, FreeTds());
            EXPECT_EQ(freeTds.password, password) << program;
            EXPECT_NE(freeTds.text.find("PWD={" + password + "};"), std::string::npos)
                << freeTds.text;
            EXPECT_NE(freeTds.text.find("Database={Sales};"), std::string::npos) << freeTds.text;

            OdbcConnectionString microsoft = ToOdbcConnectionString(program, Microsoft());
            std::string doubled;
            // The Microsoft driver escapes a closing brace by doubling it. For example, "{braced}"
            // becomes "{braced}}", so the expected text is "PWD={{braced}}};".
            for (char ch : password) doubled += ch == '}' ? std::string("}}") : std::string(1, ch);
            EXPECT_NE(microsoft.text.find("PWD={" + doubled + "};"), std::string::npos)
                << microsoft.text;
        }
    }
}

// A braced FreeTDS value ends at the first "};", so a password such as "a};b" cannot be written
// for that driver. The mapping must report this in problem and leave the password out of the text
// entirely.
TEST(ToOdbcConnectionStringTest, FreeTdsCannotTakeAValueWithBraceSemicolon) {
    OdbcConnectionString r = ToOdbcConnectionString(
        "Driver={SQL Native Client};Server=SRV1;Uid=u;Pwd={a}};b};", FreeTds());
    EXPECT_EQ(r.problem, "The FreeTDS ODBC driver cannot take a password that contains \"};\".");
    EXPECT_EQ(r.text.find("a};b"), std::string::npos);
}

// A driver given as a library path goes into Driver= unbraced, and tdsVersion 7.1 replaces 7.4 in
// the tail. extraOptions is appended after the default Encryption=request.
TEST(ToOdbcConnectionStringTest, DriverGivenAsALibraryPathAndExtraOptions) {
    OdbcDriverSetting s = FreeTds();
    s.driver = "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so";
    s.tdsVersion = "7.1";
    s.extraOptions = "Encryption=off";
    EXPECT_EQ(
        ToOdbcConnectionString("Driver={SQL Server};Server=SRV1;Trusted_Connection=yes;", s).text,
        "Driver=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so;Server={SRV1};"
        "Trusted_Connection=Yes;TDS_Version=7.1;ClientCharset=UTF-8;Encryption=request;"
        "Encryption=off;");  // the extra options come last, and FreeTDS takes the last value
}

// The setting follows the context's choice; without one it is the installed FreeTDS driver.
TEST(ChooseOdbcDriverSettingTest, FollowsTheChosenDriverElseFindsTheInstalledFreeTds) {
    // The build machine has FreeTDS registered with unixODBC (tdsodbc).
    const OdbcDriverSetting found = ChooseOdbcDriverSetting({});
    // With nothing chosen, the setting found must be FreeTDS at 7.4 with no extra options.
    EXPECT_TRUE(found.freeTds);
    EXPECT_EQ(found.tdsVersion, "7.4");
    EXPECT_EQ(found.extraOptions, "");
    // The driver found must be either a name listed by InstalledOdbcDrivers or an absolute library
    // path.
    bool registered = false;
    for (const InstalledOdbcDriver& d : InstalledOdbcDrivers())
        if (d.name == found.driver) registered = true;
    EXPECT_TRUE(registered || found.driver.front() == '/') << found.driver;

    // The first case checks that braces around a chosen driver name are removed and that an empty
    // TDS version falls back to 7.4. The second checks that surrounding blanks are trimmed, that a
    // libtdsodbc path counts as FreeTDS and that a given version "7.1" is kept. In both,
    // ExtraOptions passes through unchanged.
    struct Case {
        OdbcSettings chosen;
        std::string driver;
        bool freeTds;
        std::string tdsVersion;
    };
    const Case cases[] = {
        {{"{ODBC Driver 18 for SQL Server}", "", "Encrypt=no;", ""},
         "ODBC Driver 18 for SQL Server",
         false,
         "7.4"},
        {{" /opt/lib/libtdsodbc.so ", "7.1", "", ""}, "/opt/lib/libtdsodbc.so", true, "7.1"},
    };
    for (const Case& c : cases) {
        const OdbcDriverSetting s = ChooseOdbcDriverSetting(c.chosen);
        EXPECT_EQ(s.driver, c.driver);
        EXPECT_EQ(s.freeTds, c.freeTds) << c.driver;
        EXPECT_EQ(s.tdsVersion, c.tdsVersion) << c.driver;
        EXPECT_EQ(s.extraOptions, c.chosen.ExtraOptions) << c.driver;
    }
}

// The CA file the context names wins over every freetds.conf.
TEST(FindFreeTdsCaFileTest, TheChosenFileWins) {
    // A chosen path comes back exactly as given.
    EXPECT_EQ(FindFreeTdsCaFile("/etc/ssl/mine.pem"), "/etc/ssl/mine.pem");
}

}  // namespace
}  // namespace vellumark
