// The documentation run end to end: golden output trees of the table and view pages with their
// reports, the log and status lines, the progress sizing and the option switches.
#include "docbuilder/DocumentationRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/FileNames.h"
#include "support/Golden.h"
#include "support/SampleParses.h"

namespace vellumark::doctest {
namespace {

// Remembers what the run did to the window.
struct RecordingView : MemoryJobView {
    // Each override records what it sees and then forwards to MemoryJobView, so the base fields
    // (locked, status, value) still follow the run; maximums keeps every maximum set, in order.
    void SetProgressMaximum(double m) override {
        maximums.push_back(m);
        MemoryJobView::SetProgressMaximum(m);
    }
    // Only the highest value is kept, because the run leaves value at 0 when it ends and the tests
    // need the furthest point the progress reached.
    void SetProgressValue(double v) override {
        peak = std::max(peak, v);
        MemoryJobView::SetProgressValue(v);
    }
    // Every status line is kept, since the base status is empty again once the run finishes.
    void UpdateStatus(const std::string& s) override {
        statuses.push_back(s);
        MemoryJobView::UpdateStatus(s);
    }
    // The flag stays true after the run unlocks the view, so a test can tell the lock happened
    // even though the base locked field ends false.
    void LockForJob() override {
        lockedDuringRun = true;
        MemoryJobView::LockForJob();
    }
    std::vector<double> maximums;
    std::vector<std::string> statuses;
    double peak = 0;
    bool lockedDuringRun = false;
};

// Only the top level of the folder is listed, by bare file name; the set sorts the names so
// comparisons ignore directory order.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// Tables and views documented with every output that carries them; the other builders off.
void TablesAndViews(ProjectSettings& p) {
    // Only these switches are turned on; every other setting keeps the test bed's value.
    p.HTMLOutput = true;
    p.DocumentTables = p.DocumentViews = p.DocumentDependencies = true;
    p.DocumentTableColumnDescriptions = p.TextOutput = p.RTFOutput = p.ColourCodeSource = true;
}

// The whole output folder is compared with the golden tree, and an empty errors string means the
// run reported nothing to the view.
TEST(DocumentationRun, GoldenTablesAndViews) {
    DocTestBed bed;
    DemoParse(bed);
    TablesAndViews(bed.project);
    EXPECT_TRUE(RunDocumentation(bed.ctx(), bed.request()));
    EXPECT_TRUE(testing::MatchesGoldenTree(bed.OutputFolder(), "doc_tables_views"));
    EXPECT_EQ(bed.view().errors, "");
}

TEST(DocumentationRun, GoldenTablesAndViewsOtherSwitches) {
    DocTestBed bed;
    DemoParse(bed);
    ProjectSettings& p = bed.project;
    TablesAndViews(p);
    // Each switch the first golden case turned on is turned off here, and RTF descriptions, custom
    // header and footer HTML and header colours are turned on, so this tree covers the other
    // branch of each.
    p.DocumentDependencies = p.DocumentTableColumnDescriptions = false;
    p.ColourCodeSource = p.TextOutput = false;
    p.RTFShowDescriptions = true;
    p.ReportHeaderHTML = "<link rel=\"stylesheet\" type=\"text/css\" href=\"docs.css\">";
    p.ReportFooterHTML = "<hr><p>Internal use only</p>";
    p.ReportTableHeaderBGColour = "navy";
    p.ReportTableHeaderFGColour = "white";
    EXPECT_TRUE(RunDocumentation(bed.ctx(), bed.request()));
    EXPECT_TRUE(testing::MatchesGoldenTree(bed.OutputFolder(), "doc_tables_views_switches"));
    EXPECT_EQ(bed.view().errors, "");
}

// The job log of a run with every output and statement logged: which statements the run
// issues, in which order, between which page writes. Folders are shown as <program> and <out>.
std::string LogWithEveryStatement(DocTestBed& bed) {
    bed.ctx().EnhancedLogging = true;
    // A compiler name that exists nowhere keeps the log the same whether or not a help compiler is
    // installed.
    bed.ctx().HTMLHelpCompiler = "no-such-help-compiler";  // the compile step finds nothing
    EXPECT_TRUE(RunDocumentation(bed.ctx(), bed.request()));
    std::string log = bed.LogText();
    // Each occurrence is replaced and the search resumes after the inserted text, so a replacement
    // that contains from cannot loop.
    auto replaceAll = [&log](const std::string& from, const std::string& to) {
        for (std::size_t at = 0; (at = log.find(from, at)) != std::string::npos; at += to.size())
            log.replace(at, from.size(), to);
    };
    // The output folder is replaced before the program folder, so that an output folder lying
    // under the program folder becomes <out> rather than <program> followed by the rest of its
    // path.
    replaceAll(bed.OutputFolder(), "<out>");
    // On PostgreSQL the one line naming the DataStore names the database instead of the file.
    if (bed.ctx().DataStoreOnServer())
        replaceAll(bed.ctx().DataStoreConnectionString, "Data Source=<program>/DataStore.db;");
    replaceAll(bed.ctx().ProgramFolder, "<program>");
    return log;
}

// Both logs go into one temporary folder, which is then compared as a single golden tree; each bed
// lives in its own block, so the runs share nothing else.
TEST(DocumentationRun, GoldenLogsWithEveryStatement) {
    testing::TempFolder received;
    {
        DocTestBed bed;  // tables, views, relationships, dependencies of every kind
        DemoParse(bed);
        bed.SetAllOptions(true);
        // Binary mode writes the \r\n line ends of the log unchanged.
        std::ofstream(received.Path() + "/Demo_DocGeneration_Log.txt", std::ios::binary)
            << LogWithEveryStatement(bed);
    }
    {
        DocTestBed bed;  // routines, triggers, indexes, full-text catalogs, packages, jobs
        LedgerParse(bed);
        LedgerOptions(bed);
        std::ofstream(received.Path() + "/Ledger_DocGeneration_Log.txt", std::ios::binary)
            << LogWithEveryStatement(bed);
    }
    EXPECT_TRUE(testing::MatchesGoldenTree(received.Path(), "doc_log_every_statement"));
}

TEST(DocumentationRun, EverythingOffStillWritesTheSiteAndLogsTheSkippedBuilders) {
    DocTestBed bed;
    DemoParse(bed);
    bed.SetAllOptions(false);
    bed.project.HTMLOutput = false;  // not consulted: the site is always written
    RecordingView view;
    bed.ctx().SetView(&view);
    EXPECT_TRUE(RunDocumentation(bed.ctx(), bed.request()));

    // Only the site pages are written: the three fixed pages and one page for each of the demo
    // parse's three databases.
    EXPECT_EQ(FilesIn(bed.OutputFolder()),
              (std::set<std::string>{"Default.htm", "Databases.htm", "Introduction.htm",
                                     "Database_1.htm", "Database_2.htm", "Database_3.htm"}));
    const std::string log = bed.LogText();
    std::vector<std::string> lines;
    // The log is split on \r\n; indented detail lines and file creation lines are dropped so only
    // the step lines remain, and text after the last \r\n is ignored.
    for (std::size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
        if (log.compare(at, 1, "\t") != 0 && log.compare(at, 14, "Creating file ") != 0)
            lines.push_back(log.substr(at, end - at));
    // The guard keeps the erase below in range when the log has fewer than two lines.
    ASSERT_GE(lines.size(), 2u);
    lines.erase(lines.begin(), lines.begin() + 2);  // the header line and its empty line
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "Calling documentation routines",
                  "Building documentation for project Demo",
                  "Building databases documentation",
                  "Building of stored procedure documentation skipped due to project settings",
                  "Building of triggers documentation skipped due to project settings",
                  "Building of indexes documentation skipped due to project settings",
                  "Building of full-text catalogs documentation skipped due to project "
                  "settings",
                  "**Documentation generation completed for project 'Demo'**",
              }));
    // The view was locked during the run and unlocked at its end, with the status cleared and the
    // progress value back at 0.
    EXPECT_TRUE(view.lockedDuringRun);
    EXPECT_FALSE(view.locked);
    EXPECT_EQ(view.status, "");
    EXPECT_EQ(view.value, 0);
    // The first status line carries no database name after its trailing space.
    EXPECT_EQ(view.statuses.at(0), "Building documentation for database ");
    EXPECT_TRUE(view.maximums.empty());  // nothing counted: the maximum is left as it was
}

TEST(DocumentationRun, ProgressMaximumWithHTMLHelp) {
    DocTestBed bed;
    bed.AddProject("Demo");
    const auto db = bed.AddDatabase("Sales", bed.AddConnection("SRV"));
    bed.AddParse();
    for (int i = 0; i < 25; ++i) bed.AddTable(db, "T" + std::to_string(i));
    ProjectSettings& p = bed.project;
    p.DocumentTables = p.HTMLHelpOutput = true;
    // A compiler path that does not exist makes the compile step find nothing, while its share of
    // the progress is still counted.
    bed.ctx().HTMLHelpCompiler = bed.ctx().ProgramFolder + "/no-such-compiler";
    RecordingView view;
    bed.ctx().SetView(&view);
    RunDocumentation(bed.ctx(), bed.request());
    // The maximum is set once, to 37, two more than the peak of 35 that the value reaches.
    EXPECT_EQ(view.maximums, std::vector<double>{37});
    EXPECT_EQ(view.peak, 35);  // 25 tables, four help steps of 0, then the compile share of 10
}

TEST(DocumentationRun, NoParseSelectedBuildsNothing) {
    DocTestBed bed;
    DemoParse(bed);
    // A parse id of 0 selects no parse, so the run fails before creating the output folder.
    bed.parseId = 0;
    // The stale error text shows that the run clears errors even when it builds nothing.
    bed.view().errors = "from an earlier job";
    EXPECT_FALSE(RunDocumentation(bed.ctx(), bed.request()));
    EXPECT_FALSE(FolderExists(bed.OutputFolder()));
    EXPECT_EQ(bed.view().errors, "");
    EXPECT_FALSE(bed.view().locked);
}

// Two runs into the same folder must give byte-identical reports, so each report is rewritten, not
// appended to.
TEST(DocumentationRun, SecondRunReplacesTheReports) {
    DocTestBed bed;
    DemoParse(bed);
    TablesAndViews(bed.project);
    RunDocumentation(bed.ctx(), bed.request());
    const std::string rtf = bed.Read("Demo.rtf");
    const std::string text = bed.Read("Demo_Orders.txt");
    RunDocumentation(bed.ctx(), bed.request());
    EXPECT_EQ(bed.Read("Demo.rtf"), rtf);
    EXPECT_EQ(bed.Read("Demo_Orders.txt"), text);
}

// Which dependents and used objects appear follows the options of their kinds.
TEST(DocumentationRun, DependencyLinksFollowTheKindOptions) {
    // what labels the case, the next four fields set the kind options, and the last five say which
    // links must appear.
    struct Case {
        const char* what;
        bool views, triggers, procedures, tables;
        bool viewOnTable, triggerOnTable, procedureOnTable, tableColumnOnView, procedureOnView;
    };
    // With views off the view page holds neither link; with tables off the table pages lose their
    // links and the view loses its table column link but keeps the procedure link.
    const std::vector<Case> cases = {
        {"all on", true, true, true, true, true, true, true, true, true},
        {"views off", false, true, true, true, false, true, true, false, false},
        {"triggers off", true, false, true, true, true, false, true, true, true},
        {"procedures off", true, true, false, true, true, true, true, true, false},
        {"tables off", true, true, true, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        DocTestBed bed;
        DemoParse(bed);
        ProjectSettings& p = bed.project;
        p.DocumentDependencies = true;
        p.DocumentViews = c.views;
        p.DocumentTriggers = c.triggers;
        p.DocumentStoredProcedures = c.procedures;
        p.DocumentTables = c.tables;
        // The missing compiler keeps the run from depending on an installed help compiler.
        bed.ctx().HTMLHelpCompiler = bed.ctx().ProgramFolder + "/no-such-compiler";
        RunDocumentation(bed.ctx(), bed.request());
        const std::string customers = bed.Read("Database_1_Table_1.htm");
        const std::string orders = bed.Read("Database_1_Table_2.htm");
        const std::string view = bed.Read("Database_1_View_1.htm");
        // A plain substring test, so each expected link must match byte for byte, line ends
        // included.
        auto has = [](const std::string& page, const std::string& piece) {
            return page.find(piece) != std::string::npos;
        };
        EXPECT_EQ(has(customers, "<a href=\"Database_1_View_1.htm\">V_CustomerOrders</a><br>"),
                  c.viewOnTable)
            << c.what;
        EXPECT_EQ(has(orders, "<a href=\"Database_1_Trigger_1.htm\">trg_Orders_Audit</a><br>\r\n"),
                  c.triggerOnTable)
            << c.what;
        // Procedures that depend on a table are listed whatever the procedures option says.
        EXPECT_EQ(has(orders,
                      "<a href=\"Database_1_StoredProcedure_1.htm\">usp_GetOrders</a>"
                      "<br>\r\n<a href=\"Database_1_Function_2.htm\">fn_Total</a><br>"),
                  c.procedureOnTable)
            << c.what;
        EXPECT_EQ(has(view, "<a href=\"Database_1_Table_1.htm#2\">Customers.Name</a><br>"),
                  c.tableColumnOnView)
            << c.what;
        EXPECT_EQ(has(view, "<a href=\"Database_1_StoredProcedure_1.htm\">usp_GetOrders</a>"),
                  c.procedureOnView)
            << c.what;
    }
}

// Characters <, >, & and " in table and column names become entities in the HTML title and
// anchors, while the text report keeps the raw name.
TEST(DocumentationRun, NamesAreEscapedInPagesButNotInTheTextReport) {
    DocTestBed bed;
    bed.AddProject("Demo");
    const auto db = bed.AddDatabase("Sales", bed.AddConnection("SRV"));
    bed.AddParse();
    const auto t = bed.AddTable(db, "Odd<Name>&\"Co\"", "", "");
    bed.AddColumn(t, DocTestBed::Column{"a<b", "int", 0, false, false, false, 0, ""});
    ProjectSettings& p = bed.project;
    p.DocumentTables = p.TextOutput = true;
    RunDocumentation(bed.ctx(), bed.request());
    const std::string page = bed.Read("Database_1_Table_1.htm");
    EXPECT_NE(page.find("<title>Table Sales..Odd&lt;Name&gt;&amp;&quot;Co&quot;</title>"),
              std::string::npos);
    EXPECT_NE(page.find("<a name=\"1\">a&lt;b</a>"), std::string::npos);
    // The raw name must not appear anywhere on the page, not even once, besides the escaped forms.
    EXPECT_EQ(page.find("Odd<Name>"), std::string::npos);
    // In the text report the name follows the TABLES heading exactly as given, separated by blank
    // \r\n lines.
    EXPECT_NE(bed.Read("Demo_Sales.txt").find("TABLES\r\n\r\nOdd<Name>&\"Co\"\r\n\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace vellumark::doctest
