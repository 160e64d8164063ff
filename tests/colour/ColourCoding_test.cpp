// The T-SQL converters: what the keyword and comment passes colour, and what they miss.
#include "colour/ColourCoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Text.h"

namespace vellumark {
namespace {

// These strings are the exact markup the HTML converter emits. Blue opens a keyword and green
// opens a comment, kBr closes every line including the last, and kNb4 is what a tab or a pair of
// spaces becomes.
const std::string kBlue = "<font color=\"blue\">";
const std::string kGreen = "<font color=\"green\">";
const std::string kEnd = "</font>";
const std::string kBr = "<br>\r\n";
const std::string kNb4 = "&nbsp;&nbsp;&nbsp;&nbsp;";

// Wraps one word the way a coloured keyword must appear, so expectations can be built without
// repeating the tag text.
std::string Blue(const std::string& word) {
    return kBlue + word + kEnd;
}

// The name is streamed into the failure message, so a failing row can be found without a line
// number.
struct Case {
    const char* name;
    std::string source;
    std::string expected;
};

TEST(ColorCodeHTML, EdgeCases) {
    // Every expected line carries one added space before its break. So an empty source still
    // yields " <br>", and a source ending in CR LF yields one extra line of that form. The rows
    // also pin down gaps, such as "END;" and a doubled keyword staying plain; changing the
    // converter to colour them must change these rows too.
    const std::vector<Case> cases = {
        {"plain select", "select * from t", Blue("select") + " * " + Blue("from") + " t " + kBr},
        {"keeps the keyword's case", "SeLeCt x", Blue("SeLeCt") + " x " + kBr},
        {"END before a semicolon is missed", "END;", "END; " + kBr},
        {"END before a closing parenthesis", "(END)", "(" + Blue("END") + ") " + kBr},
        {"END before a space", "END x", Blue("END") + " x " + kBr},
        {"a tab after SELECT is already text", "SELECT\tx", "SELECT" + kNb4 + "x " + kBr},
        {"CURRENT_TIMESTAMP is one keyword", "CURRENT_TIMESTAMP,",
         Blue("CURRENT_TIMESTAMP") + ", " + kBr},
        {"keyword inside a word", "selected fromage", "selected fromage " + kBr},
        {"trailing comment loses its keyword colours", "select a -- from b",
         Blue("select") + " a " + kGreen + "-- from b " + kEnd + kBr},
        {"comment line is green as a whole", "-- select x", kGreen + "-- select x " + kEnd + kBr},
        {"one space before the dashes is still a comment line", " -- select x",
         kGreen + " -- select x " + kEnd + kBr},
        {"indented comment line gets the trailing treatment", "    -- select x",
         kNb4 + kNb4 + kGreen + "-- select x " + kEnd + kBr},
        {"block comment over three lines", "/* one\r\ntwo\r\nthree */",
         kGreen + "/* one " + kEnd + kBr + kGreen + "two " + kEnd + kBr + kGreen + "three */" +
             kEnd + " " + kBr},
        {"keywords on the first line of a block comment stay blue", "/* select",
         kGreen + "/* " + Blue("select") + " " + kEnd + kBr},
        {"one-line block comment", "/* if */ x",
         kGreen + "/* " + Blue("if") + " */" + kEnd + " x " + kBr},
        {"the same keyword twice in a row: the second is missed", "AND AND x",
         Blue("AND") + " AND x " + kBr},
        {"neighbouring keywords of different passes are both coloured", "AND BY x",
         Blue("AND") + " " + Blue("BY") + " x " + kBr},
        {"NATIONAL carries its space and is never coloured in HTML", "national char",
         "national char " + kBr},
        {"lone LF does not split and counts as a following character", "select\nfrom",
         Blue("select") + "\n" + Blue("from") + " " + kBr},
        {"final CR LF gives a last, empty line", "x\r\n", "x " + kBr + " " + kBr},
        {"empty source", "", " " + kBr},
        {"angle brackets and pairs of spaces", "a<b  c>d", "a&lt;b" + kNb4 + "c&gt;d " + kBr},
        {"ampersand is encoded", "a & b &lt;", "a &amp; b &amp;lt; " + kBr},
        {"keyword after an encoded bracket", "x<in y", "x&lt;" + Blue("in") + " y " + kBr},
        // Before any keyword pass has run in a call, Global is still off: only the first "*/"
        // of the line is marked.
        {"block close before any keyword pass replaces the first */ only", "-- /*\r\nx */ y */",
         kGreen + "-- /* " + kEnd + kBr + kGreen + "x */" + kEnd + " y */ " + kBr},
        {"block close after a keyword pass replaces every */", "go\r\n-- /*\r\nx */ y */",
         "go " + kBr + kGreen + "-- /* " + kEnd + kBr + kGreen + "x */" + kEnd + " y */" + kEnd +
             " " + kBr},
        // Sixteen tag removals take out eight keywords; the ninth keeps its colour.
        {"at most sixteen tags are removed from a trailing comment",
         "x -- add by commit current dbcc drop for having into",
         "x " + kGreen + "-- add by commit current dbcc drop for having " + Blue("into") + " " +
             kEnd + kBr},
    };
    // Each row converts on its own, so a row never depends on state left behind by an earlier row.
    for (const Case& c : cases) EXPECT_EQ(ColorCodeHTML(c.source), c.expected) << c.name;
}

// In RTF a keyword is "\cf3 " + word + "\cf0 ", a comment uses \cf1, and every line ends in "
// \par" plus CR LF. Each control word ends in its own delimiting space, so a source space right
// after a keyword shows up as two spaces.
TEST(ColorCodeRTF, EdgeCases) {
    const std::string par = "\\par\r\n";
    // The colour flag switches colouring on or off. With it off, the rows show that the line
    // structure and escaping stay the same.
    struct RtfCase {
        const char* name;
        std::string source;
        bool colour;
        std::string expected;
    };
    // Unlike HTML, RTF keeps angle brackets raw, colours a keyword before a tab, and treats an
    // indented "--" line as a whole comment line. An escaped backslash "\\" must stay a pair
    // directly before "\cf3", or it would merge into the control word.
    const std::vector<RtfCase> cases = {
        {"colour off: line, space, par", "select * from t", false, "select * from t " + par},
        {"colour off still tracks block comments silently", "/* a\r\nselect */", false,
         "/* a " + par + "select */ " + par},
        {"plain select", "select * from t", true, "\\cf3 select\\cf0  * \\cf3 from\\cf0  t " + par},
        {"a tab after SELECT is coloured in RTF", "SELECT\tx", true,
         "\\cf3 SELECT\\cf0 \tx " + par},
        {"NATIONAL with its space", "national  x", true, "\\cf3 national \\cf0  x " + par},
        {"trailing comment is green without keyword colours", "select a -- from b", true,
         "\\cf3 select\\cf0  a \\cf1 -- from b \\cf0 " + par},
        {"angle brackets in a trailing comment are kept", "x -- a <b> c", true,
         "x \\cf1 -- a <b> c \\cf0 " + par},
        {"indented comment line is a comment line in RTF", "    -- select", true,
         "\\cf1     -- select \\cf0 " + par},
        {"block comment over two lines", "/* a\r\nb */", true,
         "\\cf1 /* a \\cf0 " + par + "\\cf1 b */\\cf0  " + par},
        {"special characters are escaped", "select {x}\\ \xC3\xA9", false,
         "select \\{x\\}\\\\ \\u233? " + par},
        {"an escaped backslash before a keyword stays a pair", "\\select x", true,
         "\\\\\\cf3 select\\cf0  x " + par},
        {"escaped backslash inside a trailing comment survives", "x -- a\\b select", true,
         "x \\cf1 -- a\\\\b select \\cf0 " + par},
        {"empty source", "", true, " " + par},
    };
    // The colour flag is part of each row, so the same source can be checked with colouring on and
    // off.
    for (const RtfCase& c : cases)
        EXPECT_EQ(ColorCodeRTF(c.source, c.colour), c.expected) << c.name;
}

// The keywords an RTF conversion coloured, in order.
std::vector<std::string> RtfKeywords(const std::string& rtf) {
    // Collects the text between each "\cf3 " and the next "\cf0 ". The +5 skips the five
    // characters of "\cf3 ", so "\cf3 AS\cf0 " yields "AS".
    std::vector<std::string> out;
    // Each search restarts one past the previous match, so the same marker is not found twice. If
    // no "\cf0 " follows, the npos end gives a huge length, which substr clamps to the rest of the
    // string.
    for (std::size_t at = rtf.find("\\cf3 "); at != std::string::npos;
         at = rtf.find("\\cf3 ", at + 1)) {
        const std::size_t end = rtf.find("\\cf0 ", at);
        out.push_back(rtf.substr(at + 5, end - at - 5));
    }
    return out;
}

// Source saved with LF or CR line ends is one line for the converter; its line ends still
// separate keywords as CR LF does, and they still become RTF line breaks.
TEST(ColorCodeRTF, LoneLineEndsSeparateKeywordsAsCrLfDoes) {
    // A stored procedure whose keywords sit at line starts and ends. This shows whether a lone
    // line end still counts as a separator around a keyword.
    const std::string crlf =
        "CREATE PROCEDURE byroyalty @percentage int\r\nAS\r\nselect au_id from titleauthor\r\n"
        "where titleauthor.royaltyper = @percentage\r\nGROUP\r\nBY au_id";
    // SCOPED_TRACE labels each failure with the line-end style being tested.
    for (const char* lineEnd : {"\n", "\r"}) {
        SCOPED_TRACE(lineEnd[0] == '\n' ? "LF" : "CR");
        const std::string source = ReplaceAll(crlf, "\r\n", lineEnd);
        const std::string rtf = ColorCodeRTF(source, true);
        // Each lone line end must turn into "\line " and leave both of its neighbouring keywords
        // coloured, for example AS standing alone between two line ends.
        EXPECT_NE(rtf.find("int\\line \\cf3 AS\\cf0 \\line \\cf3 select\\cf0  au_id"),
                  std::string::npos)
            << rtf;
        // Comparing the keyword lists, rather than the whole output, lets the line-break markup
        // differ while coloured words must still match one for one.
        EXPECT_EQ(RtfKeywords(rtf), RtfKeywords(ColorCodeRTF(crlf, true)));
        // The only raw line end left is the closing "\par" CR LF. So '\n' must be the last byte
        // and '\r' the one before it.
        EXPECT_EQ(rtf.find('\n'), rtf.size() - 1) << "only the closing line end stays raw";
        EXPECT_EQ(rtf.find('\r'), rtf.size() - 2);
    }
    // Other control characters are still escaped, and no escape hides a keyword.
    EXPECT_EQ(ColorCodeRTF(std::string("\x01select x\x1b", 10), true),
              "\\'01\\cf3 select\\cf0  x\\'1b \\par\r\n");
}

// Tabs and each pair of spaces become four nbsp entities. Three spaces give one pair plus a plain
// space. CR LF becomes <br> and keeps its bytes, while a lone LF stays raw. No trailing space is
// added here, so empty input stays empty.
TEST(CodeHTML, EncodesTabsBracketsSpacePairsAndLineEnds) {
    EXPECT_EQ(CodeHTML("a\tb  c   d<e>\r\nf&g\n"),
              "a" + kNb4 + "b" + kNb4 + "c" + kNb4 + " d&lt;e&gt;<br>\r\nf&amp;g\n");
    EXPECT_EQ(CodeHTML(""), "");
}

// Only &, < and > change. Quotes, tabs and line ends pass through. The expected "a&lt;b" shows
// each bracket is encoded only once, while an existing "&lt;" becomes "&amp;lt;".
TEST(CodeHTMLBasic, ReplacesAmpersandsAndAngleBracketsOnly) {
    // The text area shows its text decoded: "&lt;" in the source must stay "&lt;" there.
    EXPECT_EQ(CodeHTMLBasic("a<b>c & \"d\"\r\n\t&lt;/textarea&gt;"),
              "a&lt;b&gt;c &amp; \"d\"\r\n\t&amp;lt;/textarea&amp;gt;");
}

TEST(RtfEscape, SpecialAndNonAsciiCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Plain text 123", "Plain text 123"},
        {"a{b}c\\d", "a\\{b\\}c\\\\d"},
        {"Caf\xC3\xA9", "Caf\\u233?"},                // U+00E9
        {"\xE2\x82\xAC", "\\u8364?"},                 // U+20AC euro
        {"\xEA\xB0\x80", "\\u-21504?"},               // U+AC00: above 0x7FFF
        {"\xEF\xBF\xBD", "\\u-3?"},                   // U+FFFD
        {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},  // U+1F600: surrogate pair
        {"x\xFFy", "x\\u-3?y"},                       // not UTF-8
        {"\xC3", "\\u-3?"},                           // cut short
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(RtfEscape(in), out) << in;
}

TEST(RtfEscape, LineEndsAndControlCharacters) {
    // RTF takes no raw control characters; a line end becomes a line break, the tab stays.
    EXPECT_EQ(RtfEscape("a\r\nb\rc\nd\te"), "a\\line b\\line c\\line d\te");
    // Bytes below 0x20 other than tab become \'hh in hex. DEL (0x7F) passes through raw.
    EXPECT_EQ(RtfEscape(std::string("\x01\x1b[31m\x7f", 7)), "\\'01\\'1b[31m\x7f");
}

// Two thousand lines must each convert independently to the same pattern, with no state leaking
// from one line to the next.
TEST(ColorCodeHTML, LongSourceConvertsLineByLine) {
    std::string source;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        source += "select col" + std::to_string(i) + " from t\r\n";
        expected += Blue("select") + " col" + std::to_string(i) + " " + Blue("from") + " t " + kBr;
    }
    // The source ends in CR LF, which leaves one last empty line to convert.
    expected += " " + kBr;
    EXPECT_EQ(ColorCodeHTML(source), expected);
}

}  // namespace
}  // namespace vellumark

namespace vellumark {
namespace {

// The converters try each keyword pattern only where a keyword can start; that must give
// exactly what a global replace over the whole line gives. Random lines of keywords, near
// keywords, words, punctuation, comments and non-ASCII text, with a fixed seed.
TEST(ColorCodeHTML, SkippingImpossiblePositionsChangesNothing) {
    // These pieces mix keywords, near misses inside longer words and words that also occur inside
    // the emitted tags. They also include every character that affects comments, escaping or line
    // splitting. The single space is listed twice, so it is drawn twice as often.
    const std::vector<std::string> pieces = {"SELECT",
                                             "select",
                                             "AND",
                                             "and",
                                             "national",
                                             "NATIONAL ",
                                             "CURRENT",
                                             "CURRENT_TIMESTAMP",
                                             "current_date",
                                             "IN",
                                             "INTO",
                                             "Index",
                                             "END",
                                             "end;",
                                             "x",
                                             "_in",
                                             "in_",
                                             "a1",
                                             "9",
                                             "font",
                                             "blue",
                                             "cf3",
                                             " ",
                                             " ",
                                             "  ",
                                             "\t",
                                             "(",
                                             ")",
                                             ",",
                                             "'",
                                             "%",
                                             ":",
                                             "|",
                                             ";",
                                             "<",
                                             ">",
                                             "&",
                                             "--",
                                             "/*",
                                             "*/",
                                             "\\",
                                             "{",
                                             "}",
                                             "\xC3\xA9",
                                             "\r\n",
                                             "\n",
                                             "\r",
                                             "=",
                                             "."};
    std::uint32_t seed = 12345;
    // This is a linear congruential generator, reduced modulo 2^32 by unsigned overflow. The shift
    // drops the low bits, which in such a generator repeat with short periods. The fixed seed
    // makes any failing source reproducible.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string source;
        // Each line joins between 1 and 24 random pieces.
        const int length = 1 + static_cast<int>(next() % 24);
        for (int i = 0; i < length; ++i) source += pieces[next() % pieces.size()];
        // The optimised converters are checked against the full-scan versions. ASSERT stops at the
        // first mismatch and prints the source that caused it.
        ASSERT_EQ(ColorCodeHTML(source), ColorCodeHTMLFullScans(source)) << source;
        ASSERT_EQ(ColorCodeRTF(source, true), ColorCodeRTFFullScans(source)) << source;
    }
}

}  // namespace
}  // namespace vellumark
