// The modern site's T-SQL tokenizer and the coloured HTML made from it: nothing inside a string,
// a comment or a quoted name is coloured as a keyword, and the text comes back exactly.
#include "site/TsqlTokens.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vellumark::site {
namespace {

using K = TsqlTokenKind;

// The tokens of `source` without the white space, as (kind, text) pairs.
std::vector<std::pair<K, std::string>> Solid(std::string_view source) {
    // Space tokens are dropped so that each expected list below names only the meaningful tokens;
    // the round-trip test still covers the white space.
    std::vector<std::pair<K, std::string>> out;
    for (const TsqlToken& t : TokenizeTsql(source))
        if (t.Kind != K::Space) out.emplace_back(t.Kind, std::string(t.Text));
    return out;
}

// Each construct is taken whole, so a keyword inside it stays uncoloured. An N or n prefix joins
// its quote, a doubled quote or doubled ] escapes rather than closes, an unclosed string runs to
// the end, and block comments nest. A word is a Function only when a parenthesis follows, even
// after a space, so LEFT in LEFT JOIN is a Keyword; nOrders without a quote stays a Word.
TEST(SiteTsqlTokens, EachConstructIsOneTokenOfItsKind) {
    const std::pair<const char*, std::vector<std::pair<K, std::string>>> cases[] = {
        {"N'Order placed'", {{K::String, "N'Order placed'"}}},
        {"'it''s SELECT'", {{K::String, "'it''s SELECT'"}}},
        {"'never closed FROM x", {{K::String, "'never closed FROM x"}}},
        {"-- select from\nGO", {{K::Comment, "-- select from"}, {K::Keyword, "GO"}}},
        {"/* a /* nested */ select */ 1",
         {{K::Comment, "/* a /* nested */ select */"}, {K::Number, "1"}}},
        {"[Order Details]", {{K::Identifier, "[Order Details]"}}},
        {"[a]]select]", {{K::Identifier, "[a]]select]"}}},
        {"\"Order\"\"x\"", {{K::Identifier, "\"Order\"\"x\""}}},
        {"@Total @@ROWCOUNT", {{K::Variable, "@Total"}, {K::Variable, "@@ROWCOUNT"}}},
        {"0x1F 12.5 .5e-3 $4.20",
         {{K::Number, "0x1F"}, {K::Number, "12.5"}, {K::Number, ".5e-3"}, {K::Number, "$4.20"}}},
        {"@Id int OUTPUT", {{K::Variable, "@Id"}, {K::DataType, "int"}, {K::Keyword, "OUTPUT"}}},
        {"nvarchar(50)",
         {{K::DataType, "nvarchar"}, {K::Other, "("}, {K::Number, "50"}, {K::Other, ")"}}},
        {"COUNT (*)", {{K::Function, "COUNT"}, {K::Other, "("}, {K::Other, "*"}, {K::Other, ")"}}},
        {"LEFT JOIN", {{K::Keyword, "LEFT"}, {K::Keyword, "JOIN"}}},
        {"LEFT(x, 2)",
         {{K::Function, "LEFT"},
          {K::Other, "("},
          {K::Word, "x"},
          {K::Other, ","},
          {K::Number, "2"},
          {K::Other, ")"}}},
        {"o.Date #Temp Orders",
         {{K::Word, "o"},
          {K::Other, "."},
          {K::Word, "Date"},
          {K::Word, "#Temp"},
          {K::Word, "Orders"}}},
        {"nOrders n'x'", {{K::Word, "nOrders"}, {K::String, "n'x'"}}},
    };
    for (const auto& [source, expected] : cases) EXPECT_EQ(Solid(source), expected) << source;
}

// Truncated inputs such as a lone quote, bracket, comment opener, at sign or 0x must still yield
// non-empty tokens that join back into the source, so HTML built from them neither loses nor
// doubles any text.
TEST(SiteTsqlTokens, TheTokensGiveTheTextBackExactly) {
    const char* sources[] = {
        "CREATE PROCEDURE dbo.p @a int = 0x0F OUTPUT AS\r\n/* open",
        "SELECT N'caf\xC3\xA9 ''x''' AS [\xE2\x80\x9Cq\xE2\x80\x9D], \"a\"\"b\" -- end",
        "'",
        "[",
        "/*",
        "@",
        "0x",
        "N",
        "\t\r\n",
        "a.b.c(1e+)",
    };
    for (const char* source : sources) {
        std::string back;
        for (const TsqlToken& t : TokenizeTsql(source)) {
            EXPECT_FALSE(t.Text.empty()) << source;
            back += t.Text;
        }
        EXPECT_EQ(back, source);
    }
}

// The second argument controls the spans: with false no spans are written, but quotes and angle
// brackets still become entities. The raw <b> from the string must never reach the output.
TEST(SiteTsqlHtml, NoKeywordInsideAStringAndEverythingEscaped) {
    const std::string html =
        TsqlHtml("INSERT INTO Log (Note) VALUES (N'Order placed <b>&</b>') -- by <me>", true);
    EXPECT_NE(
        html.find("<span class=\"st\">N&#39;Order placed &lt;b&gt;&amp;&lt;/b&gt;&#39;</span>"),
        std::string::npos)
        << html;
    EXPECT_NE(html.find("<span class=\"kw\">INSERT</span> <span class=\"kw\">INTO</span>"),
              std::string::npos);
    EXPECT_NE(html.find("<span class=\"cm\">-- by &lt;me&gt;</span>"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_EQ(TsqlHtml("SELECT '<x>'", false), "SELECT &#39;&lt;x&gt;&#39;");
}

// A span never crosses a line break. The comment or string is cut at each CR LF or LF, the break
// is written outside the spans, and an empty line gets no span at all.
TEST(SiteTsqlHtml, AStringOrCommentOverSeveralLinesIsColouredLineByLine) {
    EXPECT_EQ(TsqlHtml("/* one\r\n\r\ntwo */ GO", true),
              "<span class=\"cm\">/* one</span>\r\n\r\n<span class=\"cm\">two */</span> "
              "<span class=\"kw\">GO</span>");
    EXPECT_EQ(TsqlHtml("'a\nb'", true),
              "<span class=\"st\">&#39;a</span>\n<span class=\"st\">b&#39;</span>");
}

}  // namespace
}  // namespace vellumark::site
