// The page and file writer: the page frame, the table markup and the failure lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/CConCat.h"
#include "core/FileNames.h"
#include "core/LogFile.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/DocumentationRun.h"
#include "support/SampleParses.h"

namespace vellumark::doctest {
namespace {

// Every expected page head carries this line straight after "<head>\r\n".
const std::string kCharset =
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n";

// Each test gets the "Demo" project with default colours, an output folder and a fresh
// "DocGeneration" log. The log's length is recorded so that NewLogLines returns only what the test
// itself wrote.
struct WriterTest : ::testing::Test {
    void SetUp() override {
        bed.AddProject("Demo");
        ApplyColourDefaults(bed.project);
        // ASSERT inside SetUp stops the test before any page is written if the folder cannot be
        // made.
        ASSERT_TRUE(EnsureFolder(bed.OutputFolder()));
        MakeLogFile(bed.ctx(), "DocGeneration");
        // The offset skips whatever MakeLogFile already wrote, so the expected log strings start
        // at the test's first call.
        logStart = bed.LogText().size();
    }
    std::string NewLogLines() const { return bed.LogText().substr(logStart); }

    // The builder of the bed's project as the test has set it up, made at its first use.
    DocBuilderClass& Builder() {
        // The builder is constructed on the first call only. Tests that change bed.project, such
        // as the header, footer or colour tests, do so before that first call.
        if (!builder) builder.emplace(bed.ctx(), bed.request());
        return *builder;
    }

    DocTestBed bed;
    std::optional<DocBuilderClass> builder;
    std::size_t logStart = 0;
};

// With the last argument true, the first argument becomes the title, the fourth becomes the h1,
// and the body is followed by an extra CRLF before "</body>". One "Creating file" line with the
// full path and the title goes to the log.
TEST_F(WriterTest, PageWithBodyTagsAndNoHeaderOrFooter) {
    Builder().CreatePage("Databases", bed.OutputFolder(), "Databases.htm", "Databases",
                         "<p>x</p>\r\n", true);
    EXPECT_EQ(bed.Read("Databases.htm"),
              "<html>\r\n<head>\r\n" + kCharset +
                  "<title>Databases</title>\r\n</head>\r\n<body>\r\n<h1>Databases</h1>\r\n"
                  "<p>x</p>\r\n\r\n</body>\r\n</html>\r\n");
    EXPECT_EQ(NewLogLines(),
              "Creating file " + bed.OutputFolder() + "/Databases.htm (Databases)\r\n");
}

// The header goes into the head of both pages, after the title. With false there is no body
// element and no h1, the body text sits right after "</head>", and the footer is left out.
TEST_F(WriterTest, HeaderOnEveryPageFooterOnlyWithBodyTags) {
    ProjectSettings& p = bed.project;
    p.ReportHeaderHTML = "<link rel=\"stylesheet\" href=\"site.css\">";
    p.ReportFooterHTML = "<p>Confidential</p>";
    Builder().CreatePage("Documentation", bed.OutputFolder(), "Default.htm",
                         "Database Documentation", "<frameset>\r\n", false);
    Builder().CreatePage("Page", bed.OutputFolder(), "Page.htm", "Heading", "body\r\n", true);

    EXPECT_EQ(bed.Read("Default.htm"), "<html>\r\n<head>\r\n" + kCharset +
                                           "<title>Documentation</title>\r\n" + p.ReportHeaderHTML +
                                           "\r\n</head>\r\n<frameset>\r\n\r\n</html>\r\n");
    EXPECT_EQ(bed.Read("Page.htm"),
              "<html>\r\n<head>\r\n" + kCharset + "<title>Page</title>\r\n" + p.ReportHeaderHTML +
                  "\r\n</head>\r\n<body>\r\n<h1>Heading</h1>\r\nbody\r\n\r\n" + p.ReportFooterHTML +
                  "\r\n</body>\r\n</html>\r\n");
}

// FilesCreated records each name in call order: the repeated "A.htm" appears twice, and "B.htm" is
// listed even though its folder does not exist and nothing was written.
TEST_F(WriterTest, FilesCreatedKeepsOrderDuplicatesAndFailedPages) {
    Builder().CreatePage("A", bed.OutputFolder(), "A.htm", "A", "", true);
    Builder().CreatePage("B", bed.OutputFolder() + "/missing", "B.htm", "B", "", true);
    Builder().CreatePage("A", bed.OutputFolder(), "A.htm", "A", "", true);
    EXPECT_EQ(Builder().FilesCreated, (std::vector<std::string>{"A.htm", "B.htm", "A.htm"}));
    EXPECT_FALSE(FileExists(bed.OutputFolder() + "/missing/B.htm"));
    // The failed write reports under the method's own name.
    EXPECT_NE(bed.view().errors.find("DocBuilderClass.CreatePage()"), std::string::npos);
}

// A failed create sets the status line. It also writes an error block to the log whose last two
// lines are the ERROR line and the indented Details line with the error number and system message.
// The task and argument lines come earlier in the block.
TEST_F(WriterTest, CreateFileFailureShowsStatusAndLogsTwoLines) {
    const std::string folder = bed.OutputFolder() + "/missing";
    Builder().CreateFile(folder, "Demo.rtf", "{\\rtf1}");
    EXPECT_EQ(bed.view().status, "Problem creating file " + folder + "/Demo.rtf");
    const std::string log = NewLogLines();
    const std::string expectedTail = "ERROR: Problem creating the file: " + folder +
                                     "/Demo.rtf\r\n\tDetails: (76) Path not found: No such file "
                                     "or directory\r\n";
    // This guard keeps substr from throwing out_of_range when the log is shorter than the expected
    // tail.
    ASSERT_GE(log.size(), expectedTail.size());
    EXPECT_EQ(log.substr(log.size() - expectedTail.size()), expectedTail);
    EXPECT_NE(log.find("Error Task: Creating File"), std::string::npos);
    EXPECT_NE(log.find("Error Argument Values: " + folder + ", Demo.rtf, N/A"), std::string::npos);
}

// A page builder's caught failure keeps the number a CConCat error carries; anything else is
// reported with number 5.
TEST_F(WriterTest, CaughtFailuresKeepTheConcatenationErrorNumber) {
    // A reference to std::exception lets both failure types share one Case. concat and other
    // outlive the loop, so the references stay valid.
    struct Case {
        const char* label;
        const std::exception& failure;
        const char* headline;
    };
    // This error carries the number 9, which must reach the headline. The plain runtime_error
    // below has no number and is reported as 5.
    const CConCatError concat(9, "Subscript out of range", "CConCat");
    const std::runtime_error other("basic_string::_M_create");
    for (const Case& c :
         {Case{"concatenation", concat,
               "Error 9: Subscript out of range in DocBuilderClass.CreateJobsPages()"},
          Case{"other", other,
               "Error 5: basic_string::_M_create in DocBuilderClass.CreateJobsPages()"}}) {
        SCOPED_TRACE(c.label);
        // Clearing the errors and moving the log offset for each case keeps the second case from
        // matching text that the first case wrote.
        bed.view().errors.clear();
        logStart = bed.LogText().size();
        // The third argument is what shows up as "Error Task" in the log.
        Builder().ReportFailure("CreateJobsPages", c.failure, "Building HTML");
        EXPECT_NE(bed.view().errors.find(c.headline), std::string::npos) << bed.view().errors;
        EXPECT_NE(NewLogLines().find("Error Task: Building HTML"), std::string::npos);
    }
}

// Appending to a file that is not there writes an error block with Details number 53, creates no
// file and leaves the status alone. Once CreateFile has made the file, the same append adds its
// text after the existing contents.
TEST_F(WriterTest, AppendFileNeverCreatesAMissingFile) {
    // This sentinel shows whether AppendFile touched the status.
    bed.view().status = "unchanged";
    Builder().AppendFile(bed.OutputFolder(), "Demo_Orders.txt", "TABLES\r\n");
    EXPECT_FALSE(FileExists(bed.OutputFolder() + "/Demo_Orders.txt"));
    EXPECT_EQ(bed.view().status, "unchanged");
    const std::string log = NewLogLines();
    EXPECT_NE(log.find("ERROR: Problem appending the file: " + bed.OutputFolder() +
                       "/Demo_Orders.txt\r\n\tDetails: (53) "),
              std::string::npos);
    EXPECT_NE(log.find("Error Task: Appending to File"), std::string::npos);

    Builder().CreateFile(bed.OutputFolder(), "Demo_Orders.txt", "DATABASE ORDERS\r\n\r\n");
    Builder().AppendFile(bed.OutputFolder(), "Demo_Orders.txt", "TABLES\r\n");
    EXPECT_EQ(bed.Read("Demo_Orders.txt"), "DATABASE ORDERS\r\n\r\nTABLES\r\n");
}

// The header cell takes the colours exactly as typed, "red" included. Body cells use the defaults
// "#BBBBDD" and "#000000" that SetUp applied. "NoWrap" is glued to the closing quote of valign
// with no space.
TEST_F(WriterTest, TableMarkup) {
    ProjectSettings& p = bed.project;
    p.ReportTableHeaderBGColour = "red";
    p.ReportTableHeaderFGColour = "#FFFFFF";
    struct Case {
        const char* what;
        std::string got, expected;
    };
    // The Builder() calls in this list run after the colours are set, and a braced list evaluates
    // them left to right.
    const std::vector<Case> cases = {
        {"opener", Builder().GetHTMLTableOpener(),
         "<p align=\"left\"><table border=\"0\" cellpadding=\"2\" cellspacing=\"2\" "
         "width=\"100%\">\r\n"},
        {"width 60", Builder().GetHTMLTableOpenerWithWidth(60),
         "<p align=\"left\"><table border=\"0\" cellpadding=\"2\" cellspacing=\"2\" "
         "width=\"60%\">\r\n"},
        {"width 25", Builder().GetHTMLTableOpenerWithWidth(25),
         "<p align=\"left\"><table border=\"0\" cellpadding=\"2\" cellspacing=\"2\" "
         "width=\"25%\">\r\n"},
        {"closer", Builder().GetHTMLTableCloser(), "</table></p>\r\n"},
        {"row opener", Builder().GetHTMLTableRowOpener(), "\t<tr>\r\n"},
        {"row closer", Builder().GetHTMLTableRowCloser(), "\t</tr>\r\n"},
        {"body cell NoWrap", Builder().GetHTMLTableBodyCell("x", true),
         "\t\t<td bgcolor=\"#BBBBDD\" align=\"left\" valign=\"top\"NoWrap><font "
         "color=\"#000000\">x</font></td>\r\n"},
        {"body cell", Builder().GetHTMLTableBodyCell("<a href=\"a.htm\">a</a>", false),
         "\t\t<td bgcolor=\"#BBBBDD\" align=\"left\" valign=\"top\"><font "
         "color=\"#000000\"><a href=\"a.htm\">a</a></font></td>\r\n"},
        {"header cell in the colours as typed", Builder().GetHTMLTableHeaderCell("&nbsp;", false),
         "\t\t<td bgcolor=\"red\" align=\"left\" valign=\"top\"><font "
         "color=\"#FFFFFF\">&nbsp;</font></td>\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// Only the empty colour fields receive defaults; the "navy" set before the call survives.
TEST(ColourDefaults, OnlyEmptyColoursAreFilled) {
    ProjectSettings p;
    p.ReportTableHeaderBGColour = "navy";
    ApplyColourDefaults(p);
    EXPECT_EQ(p.ReportTableHeaderBGColour, "navy");
    EXPECT_EQ(p.ReportTableHeaderFGColour, "#000000");
    EXPECT_EQ(p.ReportTableBodyFGColour, "#000000");
    EXPECT_EQ(p.ReportTableBodyBGColour, "#BBBBDD");
}

// The expected shares fit a tenth and two fifths of the total, with halves going to the even
// neighbour. For example, 25 gives help 2.5 → 2, 15 gives 1.5 → 2, 35 gives 3.5 → 4, 125 gives
// 12.5 → 12, and 1 gives compile 0.4 → 0.
TEST(ProgressArithmetic, SharesRoundHalfToEven) {
    struct Case {
        int total;
        int help, compile, step;
        double maximumWithHelp;
    };
    const std::vector<Case> cases = {
        {25, 2, 10, 0, 37}, {15, 2, 6, 0, 23}, {35, 4, 14, 1, 53},
        {5, 0, 2, 0, 7},    {1, 0, 0, 0, 1},   {125, 12, 50, 2, 187},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DocBuilderClass::HTMLHelpShare(c.total), c.help) << c.total;
        EXPECT_EQ(DocBuilderClass::HTMLHelpCompileShare(c.total), c.compile) << c.total;
        EXPECT_EQ(DocBuilderClass::HTMLHelpStep(c.total), c.step) << c.total;
        // In every row, the maximum with help is the total plus both shares, for example 25 + 2 +
        // 10 = 37. Without help it is the total alone.
        EXPECT_EQ(DocBuilderClass::ProgressMaximumFor(c.total, true), c.maximumWithHelp);
        EXPECT_EQ(DocBuilderClass::ProgressMaximumFor(c.total, false), c.total);
    }
}

}  // namespace
}  // namespace vellumark::doctest
