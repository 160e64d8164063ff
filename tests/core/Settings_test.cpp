/*
 * Checks start-up settings and small core helpers against fixed expected values.
 * InitialiseSettings and SetServerVersion fill an AppContext. ResolveProgramFolder and the
 * AppContext constructor read the process environment. AdvanceProgress and UpdateStatus report
 * through a view attached with SetView. CConCat grows a text buffer, and MakeSafeFileName turns
 * any name into one file name. Each test makes its own context, so only the environment, which the
 * environment tests set and then unset, passes between them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>

#include "core/AppContext.h"
#include "core/CConCat.h"
#include "core/FileNames.h"
#include "core/Progress.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

TEST(Settings, InitialiseSettingsFixesNamesAddressesAndDataStore) {
    AppContext ctx;
    // Set to false first, so the check below shows InitialiseSettings turning enhanced logging on
    // rather than a default.
    ctx.EnhancedLogging = false;
    // The trailing slash is dropped: ProgramFolder becomes "/opt/vellumark", and the DataStore
    // path joins it with a single slash.
    InitialiseSettings(ctx, "/opt/vellumark/");
    EXPECT_EQ(ctx.AppTitle, "Vellumark");
    EXPECT_EQ(ctx.AppVersion, "8.3");
    EXPECT_EQ(ctx.AppShortCode, "Vemko");
    EXPECT_TRUE(ctx.EnhancedLogging);
    EXPECT_EQ(ctx.ProgramFolder, "/opt/vellumark");
    EXPECT_EQ(ctx.DataStoreConnectionString, "Data Source=/opt/vellumark/DataStore.db;");
    EXPECT_EQ(ctx.ProductWebAddress, ctx.WebHost + "/w/Products.Scriptorix.asp");
    // Both addresses build on whatever WebHost holds; the update address carries the short code
    // and version checked above.
    EXPECT_EQ(ctx.UpdateCheckAddress, ctx.WebHost + "/w/Upgrades.asp?Code=Vemko&Version=8.3");
}

TEST(Settings, SetServerVersionSetsExactlyOneFlag) {
    struct Case {
        int index;
        // Indexes outside 0 to 4 (-1, 5, 1000) all raise flag 1.
        int flag;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {-1, 1}, {5, 1}, {1000, 1}};
    AppContext ctx;
    for (const Case& c : cases) {
        // Raising flag 3 first means each case must also clear a flag, not only set its own.
        SetServerVersion(ctx, 3);
        SetServerVersion(ctx, c.index);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ctx.ServerVersionFlags[i], i == c.flag)
                << "index " << c.index << " flag " << i;
        // Only flags 3 and 4 count as the 2005 class; index 1000 gives flag 1 and so false.
        EXPECT_EQ(ctx.IsSql2005Class(), c.flag == 3 || c.flag == 4);
    }
}

TEST(Settings, ProgramFolderPrefersOptionThenEnvironment) {
    ::setenv("VELLUMARK_HOME", "/from/env", 1);
    EXPECT_EQ(ResolveProgramFolder("/from/option", nullptr), "/from/option");
    EXPECT_EQ(ResolveProgramFolder("", nullptr), "/from/env");
    ::unsetenv("VELLUMARK_HOME");
    // With neither an option nor the variable, some folder is still found; only that it is not
    // empty is checked.
    EXPECT_FALSE(ResolveProgramFolder("", nullptr).empty());
}

// The user's environment settings are read when a context is made; nothing later reads them.
TEST(Settings, EnvironmentSettingsAreReadWhenTheContextIsMade) {
    const std::pair<const char*, const char*> set[] = {
        {"VELLUMARK_HHC", "/opt/help/chmcmd"},
        {"VELLUMARK_ODBC_DRIVER", " {ODBC Driver 18 for SQL Server} "},
        {"VELLUMARK_TDS_VERSION", "7.2"},
        {"VELLUMARK_ODBC_OPTIONS", "Encrypt=no;"},
        {"VELLUMARK_TLS_CA_FILE", "/etc/ssl/ca.pem"},
        {"VELLUMARK_BATCH", "off"},
    };
    // The variables exist only while ctx is built, so its fields can hold them only if the
    // constructor read them.
    for (const auto& [name, value] : set) ::setenv(name, value, 1);
    AppContext ctx;
    for (const auto& [name, value] : set) ::unsetenv(name);
    // Built after the variables are gone, so each field shows what an unset variable gives.
    AppContext without;

    EXPECT_EQ(ctx.HTMLHelpCompiler, "/opt/help/chmcmd");
    EXPECT_EQ(ctx.Odbc.Driver, "{ODBC Driver 18 for SQL Server}");  // trimmed
    EXPECT_EQ(ctx.Odbc.TdsVersion, "7.2");
    EXPECT_EQ(ctx.Odbc.ExtraOptions, "Encrypt=no;");
    EXPECT_EQ(ctx.Odbc.CaFile, "/etc/ssl/ca.pem");  // kept after the environment changed
    EXPECT_EQ(ctx.ExtractionBatching, "off");
    for (const std::string* empty :
         {&without.HTMLHelpCompiler, &without.Odbc.Driver, &without.Odbc.TdsVersion,
          &without.Odbc.ExtraOptions, &without.Odbc.CaFile, &without.ExtractionBatching})
        EXPECT_EQ(*empty, "");
}

TEST(Progress, NeverPassesTheMaximumAndAlwaysYields) {
    struct CountingView : MemoryJobView {
        void ProcessEvents() override { ++yields; }
        void RepaintProgress() override { ++repaints; }
        int yields = 0;
        int repaints = 0;
    } view;
    AppContext ctx;
    ctx.SetView(&view);
    struct Case {
        double value;
        int count;
        double expected;
    } cases[] = {{9, 1, 10}, {10, 1, 10}, {8, 5, 8}, {3, 0, 3}, {0, 10, 10}};
    int calls = 0;
    for (const Case& c : cases) {
        view.maximum = 10;
        view.value = c.value;
        AdvanceProgress(ctx, c.count);
        ++calls;
        EXPECT_EQ(view.value, c.expected) << c.value << "+" << c.count;
    }
    // One yield and one repaint per call, even when the value did not move.
    EXPECT_EQ(view.yields, calls);
    EXPECT_EQ(view.repaints, calls);
}

TEST(Progress, EmptyStatusClearsTheActivityBox) {
    AppContext ctx;
    MemoryJobView view;
    ctx.SetView(&view);
    UpdateStatus(ctx, "Working");
    // An empty status replaces the earlier text instead of being ignored.
    UpdateStatus(ctx, "");
    EXPECT_EQ(view.status, "");
}

TEST(CConCat, GrowsByFixedStepsOrByThePiece) {
    CConCat a;
    EXPECT_EQ(a.Increment(), 50000);
    a.Cat("abc");
    EXPECT_EQ(a.Text(), "abc");
    EXPECT_EQ(a.Length(), 3);
    // A 3-byte first piece still takes a whole step of 50000 bytes.
    EXPECT_EQ(a.BufferSize(), 50000u);

    CConCat big;
    std::string piece(60000, 'x');
    big.Cat(piece);
    // A piece larger than the step (60000 > 50000) sizes the buffer to the piece exactly.
    EXPECT_EQ(big.BufferSize(), 60000u);
    EXPECT_EQ(big.Text(), piece);

    CConCat set;
    set.SetText("xy");
    EXPECT_EQ(set.BufferSize(), 2u);
    set.Cat("z");
    // SetText leaves no spare room, so appending adds one step: 2 + 50000 = 50002.
    EXPECT_EQ(set.BufferSize(), 50002u);
    EXPECT_EQ(set.Text(), "xyz");

    CConCat full;
    full.SetText("xy");
    full.Cat("");
    // An empty piece added to a full buffer still grows it by a step.
    EXPECT_EQ(full.BufferSize(), 50002u);
    EXPECT_EQ(full.Text(), "xy");
}

TEST(CConCat, IgnoresIncrementsNotAboveZeroAndKeepsManyPieces) {
    CConCat c;
    c.SetIncrement(0);
    c.SetIncrement(-5);
    EXPECT_EQ(c.Increment(), 50000);
    // A step of 10 forces many growths across 1000 pieces; all earlier text must survive each one.
    c.SetIncrement(10);
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        std::string piece = std::to_string(i) + ",";
        c.Cat(piece);
        expected += piece;
    }
    EXPECT_EQ(c.Text(), expected);
    EXPECT_EQ(c.Length(), static_cast<int>(expected.size()));
}

TEST(FileNames, SafeNamesStayInsideTheirFolder) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"Sales", "Sales"}, {"../x", ".._x"}, {"a/b", "a_b"},  {"", "_"},
                 {".", "_"},         {"..", "_"},      {"a\\b", "a_b"}, {"tab\there", "tab_here"},
                 {"Café", "Café"}};
    for (const Case& c : cases) EXPECT_EQ(MakeSafeFileName(c.in), c.out) << c.in;
    std::string longName(300, 'n');
    EXPECT_EQ(MakeSafeFileName(longName).size(), 200u);
    std::string accents;
    for (int i = 0; i < 150; ++i) accents += "é";  // two bytes each
    std::string cut = MakeSafeFileName(accents);
    EXPECT_LE(cut.size(), 200u);
    // 150 two-byte letters are cut on a letter boundary: bytes 188 and 189 hold the last "é", and
    // the "~" and hash start at byte 190.
    EXPECT_EQ(cut.substr(188, 2), "é");  // cut between two characters, then "~" and the hash
    EXPECT_EQ(cut[190], '~');
}

TEST(FileNames, LongNamesKeepTheirSuffixAndStayApart) {
    const std::string stem(300, 's');
    const std::string a = MakeSafeFileName(stem + "A", ".rtf");
    const std::string b = MakeSafeFileName(stem + "B", ".rtf");
    // Names that differ only past the cut still come out different.
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 200u);
    EXPECT_EQ(a.substr(a.size() - 4), ".rtf");
    EXPECT_EQ(MakeSafeFileName("Sales", "_Log.txt"), "Sales_Log.txt");
    EXPECT_EQ(MakeSafeFileName("a/b", ".txt"), "a_b.txt");
}

TEST(FileNames, WindowsDeviceNamesAndTrailingDotsAreAvoided) {
    for (const char* device : {"con", "CON", "nul", "Aux", "prn", "com1", "LPT9"})
        EXPECT_EQ(MakeSafeFileName(device), std::string("_") + device) << device;
    EXPECT_EQ(MakeSafeFileName("con", ".rtf"), "_con.rtf");
    EXPECT_EQ(MakeSafeFileName("console"), "console");
    EXPECT_EQ(MakeSafeFileName("com10"), "com10");
    EXPECT_EQ(MakeSafeFileName("x."), "x_");
    EXPECT_EQ(MakeSafeFileName("x "), "x_");
}

}  // namespace
}  // namespace vellumark
