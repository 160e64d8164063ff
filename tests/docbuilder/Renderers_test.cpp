// The page renderers on their own, with no DataStore: catalogue text that is markup in disguise,
// and objects or parses with nothing in them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CConCat.h"
#include "core/Text.h"
#include "docbuilder/PageNames.h"
#include "docbuilder/render/CatalogPages.h"
#include "docbuilder/render/DatabasePages.h"
#include "docbuilder/render/HelpFiles.h"
#include "docbuilder/render/ListPages.h"
#include "docbuilder/render/ServerPages.h"
#include "docbuilder/render/SiteSkeleton.h"

namespace vellumark {
namespace {

using namespace render;

// A name that closes the attribute and the element it lands in, opens a script, and carries
// the characters that mean something in an address.
const std::string kHostile = "a\"><script>x</script>&#%";

// Every object kind is switched on so that each renderer has something to show. The colours are
// fixed at black on white so that cell markup can be matched exactly.
ProjectSettings EverythingDocumented() {
    ProjectSettings p;
    p.ProjectName = kHostile;
    p.DocumentTables = p.DocumentViews = p.DocumentStoredProcedures = p.DocumentTriggers =
        p.DocumentIndexes = p.DocumentFullTextCatalogs = p.DocumentDTSPackages = p.DocumentJobs =
            true;
    p.ReportTableHeaderFGColour = p.ReportTableBodyFGColour = "#000000";
    p.ReportTableHeaderBGColour = p.ReportTableBodyBGColour = "#FFFFFF";
    return p;
}

// Connection 1 holds one database, id 7, whose text fields all hold kHostile.
model::ServerGroup HostileServer() {
    model::ServerGroup group;
    group.DatabaseServer = kHostile;
    group.ConnectionID = 1;
    group.Databases.push_back({7, kHostile, kHostile});
    return group;
}

// Renders the help contents into a fresh CConCat and returns its text; the task string is only
// there to satisfy the call.
std::string HelpContents(const ProjectSettings& project, const std::vector<std::string>& items,
                         const std::vector<HelpServer>& servers) {
    CConCat out;
    std::string task;
    AppendHelpContents(out, task, project, items, servers);
    return out.Text();
}

// Each renderer gets kHostile in every text field. Its output must hold the escaped form, with no
// raw script and no quote that closes an attribute. Its links come from the numeric ids, so no
// hostile text reaches an href.
TEST(Renderers, CatalogueTextIsEscapedAndAddressesComeFromIds) {
    const ProjectSettings project = EverythingDocumented();
    // The 3 is the database number that the index and catalogue addresses below start with.
    const PageContext page{project, TableColours::Of(project), 3};
    const std::string escaped = HtmlEscape(kHostile);

    // The key's numbers become the anchor and page of the link: table 5, column 6 gives
    // "Database_3_Table_5.htm#6".
    model::Index index{9, kHostile, kHostile, kHostile, {{6, 5, kHostile}}};
    model::FullTextCatalog catalog{4, kHostile, {{5, kHostile, kHostile, {{6, kHostile}}}}};
    model::Package package{2, kHostile, kHostile, kHostile, kHostile, 10};
    model::Job job;
    job.JobID = 8;
    job.Name = job.Description = job.Category = kHostile;
    job.Steps.push_back({kHostile, kHostile, kHostile});
    job.Schedules.push_back({kHostile, kHostile, "DAILY", kHostile, "", "", "", kHostile, true});
    const model::ServerGroup server = HostileServer();
    DatabaseContents contents;
    contents.Tables.push_back({12, kHostile});

    ReportFiles reports;
    reports.Text = true;
    // The text report name holds '#' and '%'. The navigation page must percent-encode them, giving
    // "P_a%231%25.txt".
    reports.TextFiles[7] = "P_" + std::string("a#1%.txt");
    HelpServer helpServer{&server, {package}, {job}};
    // The stored help item carries the page name built from database 7 and table 12, which must
    // come out as the value "Database_7_Table_12.htm".
    const std::vector<std::string> items{StoredHelpIndexItem(
        {kHostile, "Table", PageNames::Object(7, PageNames::Kind::Table, 12), "", 7, 12, 0})};

    struct Case {
        const char* what;
        std::string rendered;
        std::vector<std::string> addresses;  // each must appear as written
    };
    const Case cases[] = {
        {"list entry",
         ObjectListEntry(PageNames::Object(3, PageNames::Kind::Table, 12), kHostile),
         {"href=\"Database_3_Table_12.htm\""}},
        {"server list entry",
         ServerListEntry(PageNames::Job(1, 8), kHostile),
         {"href=\"Connection_1_Job_8.htm\""}},
        {"index page", IndexPageBody(page, index), {"href=\"Database_3_Table_5.htm#6\""}},
        {"full-text catalog page",
         FullTextCatalogPageBody(page, catalog),
         {"href=\"Database_3_Table_5.htm\"", "href=\"Database_3_Table_5.htm#6\""}},
        {"package page", PackagePageBody(page.Colours, package), {}},
        {"job page", JobPageBody(page.Colours, job), {}},
        {"database page",
         DatabasePageOf(project, server.Databases[0], contents).Body,
         {"href=\"Database_7_Table_12.htm\""}},
        {"summary",
         DatabasePageOf(project, server.Databases[0], contents).Summary,
         {"href=\"Database_7.htm\"", "href=\"Database_7_Tables.htm\""}},
        {"navigation page",
         NavigationPage(project, {server}, reports, {"https://example.org/", "1", "V"}),
         {"href=\"Database_7.htm\"", "href=\"Database_7_FullTextCatalogs.htm\"",
          "href=\"Connection_1_Jobs.htm\"", "href=\"P_a%231%25.txt\""}},
        {"help contents",
         HelpContents(project, items, {helpServer}),
         {"value=\"Database_7_Table_12.htm\"", "value=\"Connection_1_Package_2.htm\"",
          "value=\"Connection_1_Job_8.htm\""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rendered.find("<script>"), std::string::npos) << c.what;
        // Finding this would mean the quote in kHostile had closed an attribute and then its
        // element.
        EXPECT_EQ(c.rendered.find("a\">"), std::string::npos) << c.what;
        EXPECT_NE(c.rendered.find(escaped), std::string::npos) << c.what;
        for (const std::string& address : c.addresses)
            EXPECT_NE(c.rendered.find(address), std::string::npos) << c.what << ": " << address;
    }
}

// Renderers given no servers, no contents or no members still produce fixed, complete markup,
// checked here string for string.
TEST(Renderers, NothingToShow) {
    const ProjectSettings project = EverythingDocumented();
    const PageContext page{project, TableColours::Of(project), 3};
    // A body cell in the fixed black colour with nothing between the font tags.
    const std::string emptyCell = "<font color=\"#000000\"></font></td>\r\n";

    ReportFiles reports;
    reports.Text = true;
    // With an empty server list, the Reports block comes first, and the text reports line closes
    // with no links after its label.
    const std::string navigation = NavigationPage(project, {}, reports, {"w", "1", "V"});
    // No server: the page starts with the Reports block, and the text reports have no entry.
    EXPECT_TRUE(navigation.starts_with("<h2>Reports</h2>\r\n<p><a href=\"Introduction.htm\""));
    EXPECT_NE(navigation.find("Text Reports:<br></p>\r\n"), std::string::npos);

    // Database 7, "D", has no contents. Each section heading is followed by its "No ... were
    // found." sentence, with no line break before the next heading, and the summary counts zero of
    // every kind.
    const DatabasePage database = DatabasePageOf(project, {7, "D", ""}, {});
    EXPECT_EQ(database.Body,
              "<p></p>\r\n<h2>Tables</h2>\r\nNo tables were found.<h2>Views</h2>\r\nNo views "
              "were found.<h2>Stored Procedures</h2>\r\nNo stored procedures were found."
              "<h2>Functions</h2>\r\nNo functions were found.<h2>Triggers</h2>\r\nNo triggers "
              "were found.<h2>Indexes</h2>\r\nNo indexes were found.<h2>Full-Text Catalogs</h2>"
              "\r\nNo full-text catalogs were found.");
    EXPECT_EQ(database.Summary,
              "<h3>Database <a href=\"Database_7.htm\">D</a></h3>\r\nNumber of Tables: "
              "0<br>\r\nNumber of Views: 0<br>\r\nNumber of Stored Procedures: 0<br>\r\nNumber "
              "of Functions: 0<br>\r\nNumber of Triggers: 0<br>\r\nNumber of Indexes: 0<br>\r\n"
              "Number of Full-Text Catalogs: 0<br>\r\n");

    // A catalogue with no columns gets a single sentence instead of a table.
    EXPECT_EQ(FullTextCatalogPageBody(page, {4, "F", {}}),
              "There are no table columns in this full-text catalog.");
    // An index without keys: the keys cell is there, empty, and closes the row.
    EXPECT_NE(IndexPageBody(page, {9, "I", "", "T", {}}).find(emptyCell + "\t</tr>\r\n"),
              std::string::npos);
    // A job with only a name still gets the closed steps table with its header row, and the page
    // ends on the schedule heading.
    model::Job job;
    job.Name = "J";
    const std::string jobPage = JobPageBody(page.Colours, job);
    EXPECT_TRUE(
        jobPage.ends_with("Command</font></td>\r\n\t</tr>\r\n</table></p>\r\n<h2>Job "
                          "Schedule</h2>\r\n"));
    // No server: the contents only close the list the summary opened.
    EXPECT_EQ(HelpContents(project, {}, {}), "</UL>\r\n");
}

}  // namespace
}  // namespace vellumark
