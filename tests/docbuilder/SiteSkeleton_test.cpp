// The frameset, the navigation page with its server groups and Reports block, the text report
// starts, and the database and summary pages.
#include <gtest/gtest.h>

#include <string>

#include "core/FileNames.h"
#include "core/LogFile.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/DocumentationRun.h"
#include "support/Golden.h"
#include "support/SampleParses.h"

namespace vellumark::doctest {
namespace {

// A builder set up for the bed's parse the way the run sets it up, without running it.
void Prepare(DocTestBed& bed, DocBuilderClass& b) {
    ProjectSettings& p = bed.project;
    ApplyColourDefaults(p);
    // An ASSERT in a void helper ends only Prepare, not the calling test, which then goes on with
    // a half-set builder.
    ASSERT_TRUE(EnsureFolder(bed.OutputFolder()));
    MakeLogFile(bed.ctx(), "DocGeneration");
    // parseId is narrowed to the builder's 32-bit field.
    b.DocParseID = static_cast<std::int32_t>(bed.parseId);
    b.DocFolderPath = bed.OutputFolder();
    // The output flags are copied from bed.project at this point, so a test must change the
    // project before calling Prepare; later changes are not seen.
    b.MakeRTFFile = p.RTFOutput;
    b.MakeTextFile = p.TextOutput;
    b.MakeHTMLHelp = p.HTMLHelpOutput;
    b.UseColourCoding = p.ColourCodeSource;
    b.UseRTFDescriptions = p.RTFShowDescriptions;
    // A fixed ParseDate keeps the examination time on the pages the same on every run, which the
    // golden trees need.
    b.ParseDate = MakeLocalTime(2026, 11, 30, 16, 45, 0);
}

void WriteSkeleton(DocTestBed& bed, DocBuilderClass& b) {
    b.CreatePage("Documentation", b.DocFolderPath, "Default.htm", "Database Documentation",
                 b.GetDefaultPageHTML(), false);
    b.CreatePage("Databases", b.DocFolderPath, "Databases.htm", "Databases",
                 b.GetDatabaseListPageHTML(), true);
    // This call writes the per-database pages and Introduction.htm, which the FilesCreated list
    // below shows.
    b.CreateDatabasePages();
    (void)bed;
}

TEST(SiteSkeleton, GoldenWithEveryOption) {
    DocTestBed bed;
    DemoParse(bed);
    bed.SetAllOptions(true);
    DocBuilderClass b(bed.ctx(), bed.request());
    Prepare(bed, b);
    WriteSkeleton(bed, b);
    EXPECT_TRUE(testing::MatchesGoldenTree(bed.OutputFolder(), "doc_skeleton"));
    // FilesCreated keeps creation order: the two pages made in WriteSkeleton come first, then the
    // database pages, then the summary.
    EXPECT_EQ(b.FilesCreated,
              (std::vector<std::string>{"Default.htm", "Databases.htm", "Database_1.htm",
                                        "Database_2.htm", "Database_3.htm", "Introduction.htm"}));
}

TEST(SiteSkeleton, GoldenWithEveryOptionOff) {
    DocTestBed bed;
    DemoParse(bed);
    bed.SetAllOptions(false);
    DocBuilderClass b(bed.ctx(), bed.request());
    Prepare(bed, b);
    WriteSkeleton(bed, b);
    EXPECT_TRUE(testing::MatchesGoldenTree(bed.OutputFolder(), "doc_skeleton_options_off"));
}

TEST(SiteSkeleton, ReportsBlockFollowsTheOutputs) {
    struct Case {
        bool help, rtf, text;
    };
    // All off, then each output alone, so every Reports link is checked both present and absent.
    for (Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                   Case{false, false, true}}) {
        DocTestBed bed;
        DemoParse(bed);
        ProjectSettings& p = bed.project;
        p.HTMLHelpOutput = c.help;
        p.RTFOutput = c.rtf;
        p.TextOutput = c.text;
        DocBuilderClass b(bed.ctx(), bed.request());
        Prepare(bed, b);
        const std::string page = b.GetDatabaseListPageHTML();
        EXPECT_EQ(page.find("Demo.chm") != std::string::npos, c.help);
        EXPECT_EQ(page.find("Demo.rtf") != std::string::npos, c.rtf);
        EXPECT_EQ(page.find("Text Reports:<br>") != std::string::npos, c.text);
        // Only GetDatabaseListPageHTML runs between Prepare and this check, so building the
        // navigation page is what starts the text report files.
        EXPECT_EQ(FileExists(bed.OutputFolder() + "/Demo_Orders.txt"), c.text);
        // The last group's server links are not closed by "</p>" before the Reports heading.
        EXPECT_NE(page.find("<br>\r\n &nbsp; <a href=\"Database_3.htm\" target=\"mainFrame\">\r\n"
                            "HR</a><br>\r\n<h2>Reports</h2>\r\n<p><a href=\"Introduction.htm\""),
                  std::string::npos);
    }
}

TEST(SiteSkeleton, TwoConnectionsToOneServerMakeOneGroupWithTheFirstConnection) {
    DocTestBed bed;
    DemoParse(bed);
    bed.project.DocumentDTSPackages = true;
    bed.project.DocumentJobs = true;
    DocBuilderClass b(bed.ctx(), bed.request());
    Prepare(bed, b);
    const std::string page = b.GetDatabaseListPageHTML();
    // SRV1 heads the page at offset 0 and appears nowhere else, so both of its connections share
    // one group.
    EXPECT_EQ(page.find("<p>SRV1"), 0u);
    EXPECT_EQ(page.find("<p>SRV1", 1), std::string::npos);
    EXPECT_NE(page.find("Connection_1_DTSPackages.htm"), std::string::npos);
    // The second connection to SRV1 gets no links of its own; the group's links use connection 1.
    EXPECT_EQ(page.find("Connection_2_"), std::string::npos);
    EXPECT_NE(page.find("Connection_3_Jobs.htm"), std::string::npos);
    // The SRV1 group is closed with "</p>" after its Jobs link, before the SRV2 group opens.
    EXPECT_NE(page.find("Jobs</a><br>\r\n</p>\r\n<p>SRV2"), std::string::npos);
}

TEST(SiteSkeleton, UnsafeDatabaseNamesStayInsideTheOutputFolder) {
    DocTestBed bed;
    bed.AddProject("Demo");
    const auto c = bed.AddConnection("SRV");
    bed.AddDatabase("../../Escape", c);
    bed.AddDatabase("A&B #1", c);
    bed.AddParse();
    bed.project.TextOutput = true;
    DocBuilderClass b(bed.ctx(), bed.request());
    Prepare(bed, b);
    const std::string page = b.GetDatabaseListPageHTML();
    // The slashes in "../../Escape" become underscores in the file name, so the report stays in
    // the output folder; the next line checks that nothing landed outside it.
    EXPECT_TRUE(FileExists(bed.OutputFolder() + "/Demo_.._.._Escape.txt"));
    EXPECT_FALSE(FileExists(bed.ctx().ReportsFolder() + "/Escape.txt"));
    // The new text report holds just the upper-cased title line, with "&" and "#" kept as they
    // are.
    EXPECT_EQ(bed.Read("Demo_A&B #1.txt"), "DATABASE A&B #1\r\n\r\n");
    // In the link, "&" becomes "&amp;" and "#" in the href is percent-encoded as "%23" so it
    // cannot start a fragment; the visible name is only HTML-escaped.
    EXPECT_NE(page.find("<a href=\"Demo_A&amp;B %231.txt\" title=\"Text Report for Project Demo "
                        "database A&amp;B #1\" target=\"mainFrame\">A&amp;B #1</a><br>\r\n"),
              std::string::npos);
}

TEST(DatabasePages, CountsAndNoneFoundTexts) {
    DocTestBed bed;
    bed.AddProject("Demo");
    const auto c = bed.AddConnection("SRV");
    const auto db = bed.AddDatabase("Sales", c);
    bed.AddParse();
    for (const char* name : {"A", "B", "C"}) bed.AddTable(db, name);
    bed.AddRoutine(db, "fn_Only", true);
    ProjectSettings& p = bed.project;
    // Tables, views and procedures are switched on here; the function still shows in the counts
    // below.
    p.DocumentTables = p.DocumentViews = p.DocumentStoredProcedures = true;
    DocBuilderClass b(bed.ctx(), bed.request());
    Prepare(bed, b);
    b.CreateDatabasePages();
    const std::string summary = bed.Read("Introduction.htm");
    EXPECT_NE(
        summary.find("Number of Tables: 3 [ <a href=\"Database_1_Tables.htm\">View Tables</a> "
                     "]<br>\r\nNumber of Views: 0<br>\r\nNumber of Stored Procedures: "
                     "0<br>\r\nNumber of Functions: 1 [ <a "
                     "href=\"Database_1_Functions.htm\">View Functions</a> ]<br>\r\n"),
        std::string::npos);
    // No Triggers line is written, since DocumentTriggers is left unset.
    EXPECT_EQ(summary.find("Number of Triggers"), std::string::npos);
    const std::string page = bed.Read("Database_1.htm");
    EXPECT_NE(page.find("<p></p>\r\n<h2>Tables</h2>\r\n"), std::string::npos);
    // A section with nothing found carries its text straight before the next heading, with no line
    // break in between.
    EXPECT_NE(page.find("<h2>Views</h2>\r\nNo views were found.<h2>Stored Procedures</h2>\r\n"
                        "No stored procedures were found.<h2>Functions</h2>\r\n<a "
                        "href=\"Database_1_Function_1.htm\" target=\"mainFrame\">\r\nfn_Only</a>"),
              std::string::npos);
    // The second time in this sentence is the ParseDate set in Prepare.
    EXPECT_NE(summary.find("\r\n5 December 2026\r\n at \r\n09:07, based on an examination of the "
                           "database(s) performed on \r\n30 November 2026\r\n at \r\n16:45.</p>"),
              std::string::npos);
}

}  // namespace
}  // namespace vellumark::doctest
