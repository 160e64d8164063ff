// Reading connection strings and keeping their passwords out of sight.
#include "core/PasswordMask.h"

#include <gtest/gtest.h>

#include "core/ConnectionStringSyntax.h"

namespace vellumark {
namespace {

// name becomes the gtest test name. masked is the complete string expected back, so every byte
// outside the password values is checked too.
struct MaskCase {
    const char* name;
    std::string text;
    std::string masked;
};

class MaskPasswordsTest : public ::testing::TestWithParam<MaskCase> {};

// Each password value, however it was quoted, becomes exactly six asterisks, so its length is not
// shown. Whatever follows the value (';', blanks, the rest of the string) is kept.
TEST_P(MaskPasswordsTest, ReplacesOnlyThePasswordValues) {
    EXPECT_EQ(MaskPasswords(GetParam().text), GetParam().masked);
}

// Keys match regardless of letter case and surrounding blanks, but only as whole keys, so "OldPwd"
// and "My_Password" stay. Values may be braced or single- or double-quoted. An unquoted value runs
// on past a ';' not followed by a key: "Pwd=ab;cd;Database=y" gives "Pwd=******;Database=y". An
// unterminated brace hides everything after it.
INSTANTIATE_TEST_SUITE_P(
    Strings, MaskPasswordsTest,
    ::testing::Values(
        MaskCase{"NativeClient", "Driver={SQL Native Client};Server=S;Uid=u;Pwd=secret;",
                 "Driver={SQL Native Client};Server=S;Uid=u;Pwd=******;"},
        MaskCase{"OleDb", "Provider=SQLOLEDB.1;Data Source=S;User Id=u;PASSWORD=secret;",
                 "Provider=SQLOLEDB.1;Data Source=S;User Id=u;PASSWORD=******;"},
        MaskCase{"LetterCaseAndBlanks", "server=S; pAsSwOrD = secret ;uid=u",
                 "server=S; pAsSwOrD = ****** ;uid=u"},
        MaskCase{"Braced", "Pwd={se;cr}}et};Server=x", "Pwd=******;Server=x"},
        MaskCase{"Quoted", "Password='it''s; here';Server=x", "Password=******;Server=x"},
        MaskCase{"DoubleQuoted", "Password=\"a;b\";Server=x", "Password=******;Server=x"},
        MaskCase{"SemicolonWithoutBracesStaysHidden", "Server=x;Pwd=ab;cd;Database=y",
                 "Server=x;Pwd=******;Database=y"},
        MaskCase{"AtTheEnd", "Server=x;Pwd=abc", "Server=x;Pwd=******"},
        MaskCase{"Empty", "Server=x;Pwd=;", "Server=x;Pwd=******;"},
        MaskCase{"TwoPasswords", "Pwd=a;Password=b;", "Pwd=******;Password=******;"},
        MaskCase{"UnterminatedBraceHidesTheRest", "Server=x;Pwd={abc;Database=y",
                 "Server=x;Pwd=******"},
        MaskCase{"NoPassword", "Driver={SQL Server};Trusted_Connection=yes;Server=pwd;",
                 "Driver={SQL Server};Trusted_Connection=yes;Server=pwd;"},
        MaskCase{"KeyLikeWordsInValues", "Uid=Pwd;Server=Password", "Uid=Pwd;Server=Password"},
        MaskCase{"KeysThatOnlyEndLikeOne", "OldPwd=a;My_Password=b;", "OldPwd=a;My_Password=b;"},
        MaskCase{"QuotedInADriverMessage", "[drv]Bad attribute PWD=abc;",
                 "[drv]Bad attribute PWD=******;"},
        MaskCase{"NotAConnectionString", "[FreeTDS][SQL Server]Login failed for user 'x'.",
                 "[FreeTDS][SQL Server]Login failed for user 'x'."},
        // A user's own string goes to the driver as typed; what the driver takes for the
        // password is hidden even where this program's reader ends the value sooner.
        MaskCase{"BraceBlankSemicolonInsideTheValueForFreeTds",
                 "Driver=FreeTDS;Server=h;PWD={my} ;pass};Database=d",
                 "Driver=FreeTDS;Server=h;PWD=******;Database=d"},
        MaskCase{"TextAfterTheClosingQuote", "Server=h;PWD='abc'def;Database=d",
                 "Server=h;PWD=******;Database=d"},
        MaskCase{"DoubledBraceFreeTdsDoesNotUnescape",
                 "Driver=FreeTDS;UID={u}};PWD=secret;x};Server=h",
                 "Driver=FreeTDS;UID={u}};PWD=******;x};Server=h"},
        MaskCase{"QuotesADriverDoesNotKnow", "Server='a;Pwd=secret;';Uid=u",
                 "Server='a;Pwd=******;';Uid=u"}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

// Every occurrence of the given secret is hidden, in free text and behind a password key alike.
TEST(MaskSecretTest, HidesThePasswordWhereverADriverEchoesIt) {
    EXPECT_EQ(MaskSecret("bad login 'Lighthouse#2006' for PWD=Lighthouse#2006;", "Lighthouse#2006"),
              "bad login '******' for PWD=******;");
    // A very short password is not hunted for in free text, only behind a password key.
    EXPECT_EQ(MaskSecret("Login failed for user 'sa'. Pwd=sa;", "sa"),
              "Login failed for user 'sa'. Pwd=******;");
}

// Each value is quoted with QuoteConnectionValue, placed between two other attributes and parsed
// back. There must be exactly three attributes, the value must be unchanged and the following Uid
// intact, so no quoting lets a value swallow the next key.
TEST(ConnectionStringSyntaxTest, QuotedValuesReadBackUnchanged) {
    for (const std::string value :
         {"plain", "a;b", "{x}", "}", "a}}b", " lead", "trail ", "'q'", "\"dq\"", "=", "x=y;z",
          "p;w d'x}y{z=1", "};", "{", "ünï;cøde"}) {
        const std::string text = "Server=s;Pwd=" + QuoteConnectionValue(value) + ";Uid=u";
        auto attributes = ParseConnectionString(text);
        ASSERT_EQ(attributes.size(), 3u) << text;
        EXPECT_EQ(attributes[1].key, "Pwd");
        EXPECT_EQ(attributes[1].value, value) << text;
        EXPECT_EQ(attributes[2].value, "u") << text;
    }
}

// Quoting is added only when needed: backslashes, apostrophes and the empty value stay bare, while
// ';' forces braces. A braced value has each '}' doubled, for example "{a}" becomes "{" + "{a}}" +
// "}" = "{{a}}}".
TEST(ConnectionStringSyntaxTest, PlainValuesStayAsTheyAre) {
    EXPECT_EQ(QuoteConnectionValue("SRV1\\SQLExpress"), "SRV1\\SQLExpress");
    EXPECT_EQ(QuoteConnectionValue("O'Brien"), "O'Brien");
    EXPECT_EQ(QuoteConnectionValue(""), "");
    EXPECT_EQ(QuoteConnectionValue("a;b"), "{a;b}");
    EXPECT_EQ(QuoteConnectionValue("{a}"), "{{a}}}");
}

// The value is found under any listed key, ignoring letter case, with surrounding blanks trimmed
// (" SRV1 " gives "SRV1") and braces removed ("{Sa;les}" gives "Sa;les"). When no key matches, the
// result is "" and found is set to false; the found pointer may be left out.
TEST(ConnectionStringSyntaxTest, FindsValuesByAnyOfTheirKeys) {
    auto attributes =
        ParseConnectionString("Provider=SQLOLEDB.1;Data Source = SRV1 ;Initial Catalog={Sa;les}");
    bool found = false;
    EXPECT_EQ(FindConnectionStringValue(attributes, {"Server", "data source"}, &found), "SRV1");
    EXPECT_TRUE(found);
    EXPECT_EQ(FindConnectionStringValue(attributes, {"Database", "Initial Catalog"}), "Sa;les");
    EXPECT_EQ(FindConnectionStringValue(attributes, {"Uid"}, &found), "");
    EXPECT_FALSE(found);
}

}  // namespace
}  // namespace vellumark
