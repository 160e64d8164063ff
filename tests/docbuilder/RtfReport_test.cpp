// The RTF report: its pieces, its order in a run, and that real readers read it.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/FileNames.h"
#include "core/Process.h"
#include "core/Text.h"
#include "docbuilder/DocumentationRun.h"
#include "support/Golden.h"
#include "support/SampleParses.h"

namespace vellumark::doctest {
namespace {

namespace fs = std::filesystem;

// The text of unrtf's HTML: tags and line breaks dropped, the entities it writes decoded.
std::string PlainText(const std::string& html) {
    // Tags are stripped in one pass: a '<' starts skipping, a '>' ends it, and every other
    // character outside a tag is kept except newlines, so text that the HTML splits over lines
    // joins back into one string that find can match.
    std::string text;
    bool inTag = false;
    for (char c : html) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag && c != '\n')
            text += c;
    }
    // Entities are decoded only after the tags are gone, so a decoded "<" or ">" can no longer be
    // taken for a tag. "&amp;" comes last so that "&amp;lt;" becomes "&lt;" and is not decoded a
    // second time.
    for (auto [entity, character] : {std::pair{"&eacute;", "\xC3\xA9"},
                                     {"&lt;", "<"},
                                     {"&gt;", ">"},
                                     {"&quot;", "\""},
                                     {"&amp;", "&"}})
        text = ReplaceAll(text, entity, character);
    return text;
}

// Each case pairs a builder call with the exact RTF it must return. Every row ends in "\cell\row"
// and CRLF.
TEST(RtfReport, ColumnAndParameterRows) {
    DocTestBed bed;
    DocBuilderClass b(bed.ctx(), bed.request());
    struct Case {
        std::string got, expected;
    };
    // The length cell prints "50" and "10" as given, while "0", "-1" and "abc" all give a blank "
    // " cell.
    const Case cases[] = {
        {b.GetRTFColumnRow("Identity, Primary Key", "ID", "int", "0", "No"),
         "\\intbl Identity, Primary Key\\cell ID\\cell int\\cell  \\cell No\\cell\\row\r\n"},
        {b.GetRTFColumnRow("", "Name", "varchar", "50", "Yes"),
         "\\intbl \\cell Name\\cell varchar\\cell 50\\cell Yes\\cell\\row\r\n"},
        {b.GetRTFColumnRow("", "x", "int", "-1", "Yes"),
         "\\intbl \\cell x\\cell int\\cell  \\cell Yes\\cell\\row\r\n"},
        {b.GetRTFColumnRow("", "x", "int", "abc", "Yes"),
         "\\intbl \\cell x\\cell int\\cell  \\cell Yes\\cell\\row\r\n"},
        {b.GetRTFColumnRowWithDescription("", "Name", "", "varchar", "50", "Yes"),
         "\\intbl \\cell Name\\cell \\cell varchar\\cell 50\\cell Yes\\cell\\row\r\n"},
        {b.GetRTFParameterRow("@p", "int", "0", "Input"),
         "\\intbl \\cell @p\\cell int\\cell  \\cell Input\\cell\\row\r\n"},
        {b.GetRTFParameterRow("@p", "char", "10", "Output"),
         "\\intbl \\cell @p\\cell char\\cell 10\\cell Output\\cell\\row\r\n"},
        // Special characters in catalogue text are escaped; the pieces around them are not.
        {b.GetRTFColumnRow("", "a{b}\\c", "t\xC3\xBCp", "1", "No"),
         "\\intbl \\cell a\\{b\\}\\\\c\\cell t\\u252?p\\cell 1\\cell No\\cell\\row\r\n"},
        {b.GetRTFNoneFoundBlock("No tables were found. \\par"),
         "\\pard\\keepn\\s2\\kerning0\\fs20 \r\nNo tables were found. "
         "\\par\r\n\\pard\\f0\\par\r\n"},
        {b.GetRTFSectionHeading("Sales", " Views \\par", true),
         "\\pard\\keepn\\s2\\b\\kerning0\\fs28 \r\nSales Views "
         "\\par\r\n\\pard\\b0\\f0\\par\\fs20\r\n"},
        {b.GetRTFSectionHeading("Sales", " Views \\par", false),
         "\\page \r\n\\pard\\keepn\\s2\\b\\kerning0\\fs28 \r\nSales Views \\par\r\n"
         "\\pard\\b0\\f0\\par\\fs20\r\n"},
        {b.GetRTFObjectEnd(), "\\pard\\par\r\n"},
        {b.GetRTFDocumentEnd(), "}\r\n"},
    };
    // EXPECT_EQ keeps going after a mismatch, so one run reports every failing case.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(RtfReport, TableHeadingsInBothDescriptionModes) {
    DocTestBed bed;
    DocBuilderClass b(bed.ctx(), bed.request());
    // With UseRTFDescriptions off, the table heading uses the autofit row and drops the
    // description text entirely.
    const std::string plain = b.GetRTFTableHeading("Orders", "All orders");
    EXPECT_TRUE(plain.starts_with("\\trowd\\trautofit1\\trgaph108"));
    EXPECT_NE(plain.find("\\pard\\intbl\\b Orders\\b0\\cell\\row\r\n\\trowd"), std::string::npos);
    EXPECT_TRUE(plain.ends_with("Nullable\\i0\\cell\\row\r\n"));
    EXPECT_EQ(plain.find("All orders"), std::string::npos);

    // Setting the public flag on the same builder changes the format of later calls; no new
    // builder is needed.
    b.UseRTFDescriptions = true;
    const std::string described = b.GetRTFTableHeading("Orders", "All orders");
    EXPECT_TRUE(described.starts_with("\\trowd\\trgaph108\\trleft-108\\trrh288"));
    EXPECT_NE(described.find("\\nowidctlpar\\b Orders\\par\\b0 All orders\\b0\\cell\\row\\trowd"),
              std::string::npos);
    EXPECT_TRUE(
        described.ends_with("\\cell Column Name\\cell Description\\cell Type\\cell "
                            "Length\\cell Nullable\\cell\\row"));
    // The described table heading holds no CRLF at all, while the plain one ends with "\r\n".
    EXPECT_EQ(described.find("\r\n"), std::string::npos);
    // An empty description leaves the "\par\b0 " piece out.
    EXPECT_NE(b.GetRTFTableHeading("Orders", "").find("\\b Orders\\b0\\cell\\row\\trowd"),
              std::string::npos);

    // Views keep the narrow header and carry the description under the name.
    const std::string view = b.GetRTFViewHeading("V", "About V");
    // UseRTFDescriptions is still true here, yet the view heading ends in CRLF, unlike the
    // described table heading.
    EXPECT_TRUE(view.starts_with("\\trowd\\trgaph108\\trleft-108\\trbrdrt"));
    EXPECT_NE(view.find("\\intbl\\b V\\par\\b0 About V\\b0\\cell\\row\r\n"), std::string::npos);
    EXPECT_TRUE(view.ends_with("\\i Nullable\\i0\\cell\\row\r\n"));
}

// The whole report of a run (tables, views, procedures and functions) and the text reports.
TEST(RtfReport, GoldenReportsOfARun) {
    DocTestBed bed;
    LedgerParse(bed);
    LedgerOptions(bed);
    // ASSERT stops the test when the run fails, because copy_file below would then throw on the
    // missing files.
    ASSERT_TRUE(RunDocumentation(bed.ctx(), bed.request()));
    const std::string folder = bed.ctx().ProgramFolder + "/reports";
    fs::create_directories(folder);
    // Only these four files are copied into a separate folder, so the golden comparison covers the
    // RTF and the text reports and nothing else the run writes.
    for (const char* name :
         {"Ledger.rtf", "Ledger_Sales.txt", "Ledger_Empty.txt", "Ledger_Stock.txt"})
        fs::copy_file(bed.OutputFolder() + "/" + name, folder + "/" + name);
    EXPECT_TRUE(testing::MatchesGoldenTree(folder, "doc_rtf_and_text_reports"));
}

TEST(RtfReport, ReadsBackWithUnrtf) {
    // Without unrtf on PATH the test is reported as skipped, not failed.
    if (FindProgramOnPath("unrtf").empty()) GTEST_SKIP() << "unrtf is needed";
    DocTestBed bed;
    LedgerParse(bed);
    LedgerOptions(bed);
    // Descriptions are turned on so that the procedure's description, with its "<", ">" and "&",
    // appears in the text read back.
    bed.project.RTFShowDescriptions = true;
    ASSERT_TRUE(RunDocumentation(bed.ctx(), bed.request()));
    ProcessOptions options;
    // The converter writes to a file, and the 60-second limit bounds how long a hung converter can
    // hold up the suite.
    options.OutputFile = bed.ctx().ProgramFolder + "/unrtf.txt";
    options.TimeLimitSeconds = 60;
    // unrtf's text mode writes ASCII only; its HTML mode keeps every character (as entities).
    ProcessResult r = RunProcess({"unrtf", "--html", bed.OutputFolder() + "/Ledger.rtf"}, options);
    // Started is false when the program could not be launched; r.Error then says why.
    ASSERT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(r.ExitCode, 0);
    // PlainText joins the lines, so expected strings that the HTML splits over several lines can
    // still be found.
    const std::string text = PlainText(testing::ReadFile(options.OutputFile));
    for (const char* expected :
         {"SQL Server Documentation for project Ledger", "Sales Tables", "Customer", "Orders",
          "Sales Views", "V_Names", "Sales Stored Procedures", "usp_GetOrders", "usp_Calls",
          "Sales Functions", "fn_Total", "No tables were found.", "No functions were found.",
          "Gets the <orders> of a customer & counts them",
          // "{", "}", "\" and a non-ASCII letter, in a name and in source.
          "usp_Odd{1}\\Caf\xC3\xA9", "SELECT '{x}\\y'"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // A "\cf" in the read-back text would be a colour control word that reached the reader as
    // literal text.
    EXPECT_EQ(text.find("\\cf"), std::string::npos);
}

}  // namespace
}  // namespace vellumark::doctest
