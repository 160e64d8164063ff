// The modern site: its addresses, search index and diagram quoting; the site a documentation
// run writes beside the classic outputs (which stay byte for byte as without it), its schemas,
// links and anchors, its swap into place; and, in a real browser (headless Chromium), the search
// page, a table's diagram and how pages look at phone and desktop width.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "core/Process.h"
#include "docbuilder/DocumentationRun.h"
#include "jobs/Documentation.h"
#include "site/Diagrams.h"
#include "site/ModernSiteRun.h"
#include "site/SearchIndex.h"
#include "site/SitePaths.h"
#include "site/SiteWriter.h"
#include "support/Programs.h"
#include "support/SampleParses.h"
#include "support/Utf8.h"

namespace vellumark::doctest {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;

// ------------------------------------------------------------------ addresses

TEST(ModernSitePaths, SegmentsAreReadableAndSafe) {
    // Each pair is a name and its expected segment. Spaces become underscores, and slashes,
    // backslashes, a leading dot, '<', '>', '%' and bytes outside ASCII become "~" plus two hex
    // digits. An empty name becomes "_", and Windows device names such as CON and com1 get a
    // leading underscore.
    const std::pair<const char*, const char*> cases[] = {
        {"dbo.Orders", "dbo.Orders"},
        {"Order Details", "Order_Details"},
        {"a/b\\c", "a~2Fb~5Cc"},
        {"../up", "~2E.~2Fup"},
        {".hidden", "~2Ehidden"},
        {"", "_"},
        {"CON", "_CON"},
        {"com1.txt", "_com1.txt"},
        {"<script>", "~3Cscript~3E"},
        {"Caf\xC3\xA9", "Caf~C3~A9"},
        {"50%", "50~25"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(site::SafeSegment(name), expected) << name;

    // A 300-character name is cut to 80 characters, yet one extra letter at the end must still
    // give a different segment.
    const std::string longName(300, 'x');
    const std::string cut = site::SafeSegment(longName);
    EXPECT_EQ(cut.size(), 80u);
    EXPECT_NE(cut, site::SafeSegment(longName + "y"));  // a hash of the whole name keeps them apart
}

TEST(ModernSitePaths, NamesTakenTwiceOrInOtherCaseGetTheirOwnFile) {
    site::FolderNames names;
    // Take compares names after making them safe and without regard to case. "clients" collides
    // with "Clients" and gets ~2, "a_b" collides with the segment made from "a b", and a third
    // spelling of Clients gets ~3.
    EXPECT_EQ(names.Take("Clients", ".html"), "Clients.html");
    EXPECT_EQ(names.Take("clients", ".html"), "clients~2.html");
    EXPECT_EQ(names.Take("a b", ".html"), "a_b.html");
    EXPECT_EQ(names.Take("a_b", ".html"), "a_b~2.html");
    EXPECT_EQ(names.Take("CLIENTS", ".html"), "CLIENTS~3.html");
}

TEST(ModernSitePaths, RelativeAddresses) {
    // Each case is the page linked from, the page linked to and the expected href. Shared folders
    // are dropped and each remaining folder of the source adds "../". For example, from
    // S/databases/D/tables/dbo.T.html to the root index.html the link climbs four folders, and a
    // link to the same file keeps only its fragment.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"index.html", "S/index.html", "S/index.html"},
        {"S/databases/D/tables/dbo.T.html", "S/databases/D/tables/dbo.U.html#c-ID",
         "dbo.U.html#c-ID"},
        {"S/databases/D/tables/dbo.T.html", "S/databases/D/index.html", "../index.html"},
        {"S/databases/D/tables/dbo.T.html", "index.html", "../../../../index.html"},
        {"S/databases/D/tables/dbo.T.html", "S/databases/D/tables/dbo.T.html#i-X", "#i-X"},
        {"S/jobs/J.html", "T/index.html", "../../T/index.html"},
    };
    for (const auto& [from, to, expected] : cases)
        EXPECT_EQ(site::RelativeHref(from, to), expected) << from << " -> " << to;
}

// ------------------------------------------------------------------ search index and diagrams

TEST(ModernSiteSearchIndex, ScriptStringsCannotEndTheScriptOrTheString) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"</script><!--", "\"\\u003c/script\\u003e\\u003c!--\""},
        {"line\r\nnext\ttab", "\"line\\r\\nnext\\ttab\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {"x\xE2\x80\xA8y\xE2\x80\xA9", "\"x\\u2028y\\u2029\""},
        {"Caf\xC3\xA9", "\"Caf\xC3\xA9\""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(site::SearchIndex::JsString(text), expected);
}

TEST(ModernSiteDiagrams, HostileNamesStayTextInTheGraphAndTheSvg) {
    // The names carry markup, quotes, an entity, a backslash and a tab. The first box has an empty
    // link, and the second links to Archive.B.html.
    site::DiagramBox a{"dbo.<b onmouseover=\"x\">&amp;\\N", "", true, {{"c1", "Id\" ] <i>"}}};
    site::DiagramBox b{"Archive.\"quoted\"\tname", "Archive.B.html", false, {{"c2", "Ref\\G"}}};
    // The DOT text must escape a name twice in different ways: as HTML inside the label, where
    // "&amp;" becomes "&amp;amp;", and with backslashes inside the quoted tooltip attribute.
    const std::string dot = site::DiagramRenderer::DotText({a, b}, {{1, 0, "c2", "c1"}}, true);
    EXPECT_NE(dot.find("&lt;b onmouseover=&quot;x&quot;&gt;&amp;amp;\\N"), std::string::npos);
    EXPECT_NE(dot.find("tooltip=\"dbo.<b onmouseover=\\\"x\\\">&amp;\\\\N\""), std::string::npos);

    site::DiagramRenderer renderer;
    // Rendering needs the Graphviz program; when it is missing, the assertion reports Problem().
    ASSERT_TRUE(renderer.Available()) << renderer.Problem();
    const std::string svg = renderer.Render({a, b}, {{1, 0, "c2", "c1"}}, true);
    // The output must start with "<svg", and no tag from any name may survive into it as markup.
    ASSERT_EQ(svg.rfind("<svg", 0), 0u) << svg.substr(0, 200);
    EXPECT_EQ(svg.find("<b onmouseover"), std::string::npos);
    EXPECT_EQ(svg.find("<i>"), std::string::npos);
    EXPECT_NE(svg.find("dbo.&lt;b onmouseover"), std::string::npos);
    EXPECT_NE(svg.find("xlink:href=\"Archive.B.html\""), std::string::npos);
    EXPECT_EQ(svg.find("xlink:href=\"\""), std::string::npos);  // the page's own box has no link
    EXPECT_NE(svg.find("class=\"edge\""), std::string::npos);
}

// ------------------------------------------------------------------ the run

// The sample parse with schemas: Marketing.Campaigns beside dbo, and two tables called Clients
// in dbo and Archive with a foreign key between them.
void SchemaParse(DocTestBed& bed) {
    using Column = DocTestBed::Column;
    // Extends DemoParse by writing rows straight into the parse's tables through the test bed.
    DemoParse(bed);
    const std::int64_t orders = 1;  // the first database of DemoParse
    const auto campaigns = bed.AddTable(orders, "Campaigns", "PK_Campaigns", "Spring <offers>");
    bed.AddColumn(campaigns, Column{"CampaignID", "int", 0, false, false, true, 1, ""});
    const auto campaignCustomer =
        bed.AddColumn(campaigns, Column{"CustomerID", "int", 0, true, false, false, 0, ""});
    // Both new tables are called Clients in the same database; the second is moved to the Archive
    // schema further down, so the site must give them two pages.
    const auto clients = bed.AddTable(orders, "Clients", "PK_Clients", "");
    const auto clientId =
        bed.AddColumn(clients, Column{"ClientID", "int", 0, false, false, true, 1, ""});
    const auto oldClients = bed.AddTable(orders, "Clients", "PK_OldClients", "Before 2020");
    const auto oldClientId =
        bed.AddColumn(oldClients, Column{"ClientID", "int", 0, false, false, true, 1, ""});
    // Links the two ClientID columns under FK_Archive_Clients, which gives both Clients pages a
    // foreign-key link to the other.
    bed.AddRelationship(clientId, oldClientId, "PK_Clients", "FK_Archive_Clients");
    // Customers and its CustomerID column come from DemoParse, so the column's ID is found by
    // joining columns to tables by name.
    const std::int64_t customerId = std::stoll(bed.ds.ExecuteSQLReturnSingleValue(
        Sql("SELECT t_TableColumns.ColumnID FROM t_TableColumns INNER JOIN t_Tables ON "
            "t_Tables.TableID = t_TableColumns.fk_TableID WHERE t_Tables.TableName = ") +
            Str("Customers") + " AND t_TableColumns.ColumnName = " + Str("CustomerID"),
        "ColumnID"));
    bed.AddRelationship(customerId, campaignCustomer, "PK_Customers", "FK_Campaigns_Customers");
    // TableOwner holds the schema. These two updates put Campaigns in Marketing and the second
    // Clients in Archive, and every other table stays in dbo.
    bed.Insert(Sql("UPDATE t_Tables SET TableOwner = 'Marketing' WHERE TableID = ") +
               Num(campaigns));
    bed.Insert(Sql("UPDATE t_Tables SET TableOwner = 'Archive' WHERE TableID = ") +
               Num(oldClients));
    // The source holds a string, a block comment full of keywords, a line comment and a bracketed
    // name with a space, all of which the colouring test checks later.
    bed.AddRoutine(orders, "usp_PlaceOrder", false,
                   "CREATE PROCEDURE dbo.usp_PlaceOrder @OrderID int OUTPUT AS\r\n"
                   "/* logs the order; select from nowhere */\r\n"
                   "EXEC dbo.usp_LogActivity N'Order placed';\r\n"
                   "SELECT COUNT(*) FROM [Order Details] -- where it went\r\n");
    // SQL Server's placeholder where a schedule's description was not asked for.
    const std::string backup = bed.ds.ExecuteSQLReturnSingleValue(
        Sql("SELECT JobID FROM t_Jobs WHERE JobName = ") + Str("Backup"), "JobID");
    // The placeholder description is stored as given; the site must not show it, which the "not
    // requested" check below relies on.
    bed.Insert(Sql("INSERT INTO t_JobSchedules (fk_JobID, JobScheduleName, "
                   "JobScheduleFrequencyType, JobScheduleFrequencyInterval, "
                   "JobScheduleDescription, JobScheduleCreateDate, JobScheduleStartDate, "
                   "JobScheduleStartTime, JobScheduleIsEnabled) VALUES (") +
               Num(std::stoll(backup)) +
               ", 'Nightly', 'Daily', 'Every 1 day(s)', '(Description not requested.)', "
               "'2026-01-02 10:11:12', '2026-01-03', '01:00:00', True)");
}

// Gives each regular file below the folder, at any depth, as a path relative to it; a missing
// folder gives an empty set.
std::set<std::string> FilesBelow(const std::string& folder) {
    std::set<std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files.insert(fs::relative(e.path(), folder).string());
    return files;
}

// One documentation run over SchemaParse with every option on and HTML Help off, where `modern`
// decides whether the site is written. The constructor fails the test if the run was not built or
// logged any error.
struct SiteRun {
    DocTestBed bed;
    std::string site;
    explicit SiteRun(bool modern = true) {
        SchemaParse(bed);
        bed.SetAllOptions(true);
        bed.project.HTMLHelpOutput = false;
        bed.project.ModernSite = modern;
        EXPECT_TRUE(jobs::Document(bed.ctx(), bed.request()).Built);
        EXPECT_EQ(bed.view().errors, "");
        site = bed.OutputFolder() + "/site";
    }
    // Reads a site file given by its path relative to the site folder.
    std::string Page(const std::string& path) const { return ReadFile(site + "/" + path); }
};

// Built on the first call and kept for the rest of the program; tests that change the output build
// their own run instead.
const SiteRun& Shared() {
    static const SiteRun run;  // one run for the read-only checks
    return run;
}

TEST(ModernSiteRun, ClassicOutputsAreByteForByteAsWithoutIt) {
    // Two separate runs of the same parse, differing only in whether the site is written.
    SiteRun with(true), without(false);
    std::set<std::string> classic = FilesBelow(without.bed.OutputFolder());
    std::set<std::string> all = FilesBelow(with.bed.OutputFolder());
    std::set<std::string> outsideSite;
    // Files under "site/" are set aside, found by a prefix test at offset 0. Every other file must
    // exist in both runs and hold the same bytes.
    for (const std::string& f : all)
        if (f.rfind("site/", 0) != 0) outsideSite.insert(f);
    EXPECT_EQ(outsideSite, classic);
    for (const std::string& f : classic)
        EXPECT_EQ(ReadFile(with.bed.OutputFolder() + "/" + f),
                  ReadFile(without.bed.OutputFolder() + "/" + f))
            << f;
    EXPECT_TRUE(fs::exists(with.site + "/index.html"));
    EXPECT_FALSE(fs::exists(without.site));

    // The run announces the site after the described outputs, before its last line.
    const std::string log = with.bed.LogText();
    // The three log positions must come in order: Jobs documentation, then the site announcement,
    // then the completion line.
    const std::size_t announced = log.find("Building modern site documentation\r\n");
    ASSERT_NE(announced, std::string::npos);
    EXPECT_LT(log.find("Building Jobs documentation"), announced);
    EXPECT_LT(announced, log.find("**Documentation generation completed"));
    EXPECT_NE(log.find("Modern site written: " + with.site + "/index.html"), std::string::npos);
}

TEST(ModernSiteRun, SchemasGroupTheObjectsAndSameNamesGetTwoPages) {
    const SiteRun& run = Shared();
    // Pages sit under server/databases/database/, in one folder per kind, with one file per object
    // named schema.name.
    const std::string db = "SRV1/databases/Orders/";
    for (const char* page : {"tables/dbo.Clients.html", "tables/Archive.Clients.html",
                             "tables/Marketing.Campaigns.html", "schemas/Marketing.html",
                             "schemas/Archive.html", "schemas/dbo.html", "views/dbo.V_Big.html",
                             "procedures/dbo.usp_GetOrders.html", "functions/dbo.fn_Total.html",
                             "triggers/dbo.trg_Orders_Audit.html", "fulltext/ftOrders.html"})
        EXPECT_TRUE(fs::exists(run.site + "/" + db + page)) << page;
    EXPECT_TRUE(fs::exists(run.site + "/SRV1/jobs/Backup.html"));
    EXPECT_TRUE(fs::exists(run.site + "/SRV2/jobs/Reindex.html"));
    EXPECT_TRUE(fs::exists(run.site + "/SRV1/packages/Nightly_Load.html"));

    const std::string marketing = run.Page(db + "schemas/Marketing.html");
    // The Marketing schema page lists its single table and must not mention Customers, which lies
    // in dbo.
    EXPECT_NE(marketing.find("Tables (1)"), std::string::npos);
    EXPECT_NE(marketing.find(">Campaigns</a>"), std::string::npos);
    EXPECT_EQ(marketing.find("Customers"), std::string::npos);
    const std::string archive = run.Page(db + "tables/Archive.Clients.html");
    EXPECT_NE(archive.find("<h1><span class=\"kind\">Table</span>Archive.Clients</h1>"),
              std::string::npos);
    // Breadcrumbs: project, server, database, schema, kind, object.
    const std::regex crumb(
        "<li>(?:<a href=\"[^\"]*\">([^<]*)</a>|<span aria-current=\"page\">([^<]*)</span>)</li>");
    std::vector<std::string> crumbs;
    for (auto it = std::sregex_iterator(archive.begin(), archive.end(), crumb);
         it != std::sregex_iterator(); ++it)
        crumbs.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    EXPECT_EQ(crumbs, (std::vector<std::string>{"Demo", "SRV1", "Orders", "Archive", "Tables",
                                                "Archive.Clients"}));
    // The foreign key links to the referenced column, and the referenced side links back.
    EXPECT_NE(archive.find("href=\"dbo.Clients.html#c-ClientID\">dbo.Clients.ClientID</a>"),
              std::string::npos);
    // The reverse link, from dbo.Clients to the archive table's column.
    EXPECT_NE(run.Page(db + "tables/dbo.Clients.html")
                  .find("href=\"Archive.Clients.html#c-ClientID\">Archive.Clients.ClientID</a>"),
              std::string::npos);
}

TEST(ModernSiteRun, ObjectPagesCarryWhatTheClassicPagesLeaveOut) {
    const SiteRun& run = Shared();
    const std::string db = "SRV1/databases/Orders/";
    // The index row must list its key columns in key order, each linked to its column's anchor on
    // the same page.
    const std::string orders = run.Page(db + "tables/dbo.Orders.html");
    // Index keys in key order, each linked to its column.
    EXPECT_NE(
        orders.find("<td data-label=\"Name\">IX_Orders_Customer</td><td data-label=\"Keys, in key "
                    "order\"><a href=\"#c-CustomerID\">CustomerID</a>, "
                    "<a href=\"#c-ShipToID\">ShipToID</a>"),
        std::string::npos);
    // Trigger events.
    EXPECT_NE(orders.find("dbo.trg_Orders_Audit</a> <span class=\"badge\">insert</span> <span "
                          "class=\"badge\">delete</span>"),
              std::string::npos);
    // Dependencies both ways: the procedure uses the table, the table lists it as a user.
    EXPECT_NE(orders.find("<h2 id=\"used-by\">Used by</h2>"), std::string::npos);
    EXPECT_NE(orders.find("../procedures/dbo.usp_GetOrders.html"), std::string::npos);
    const std::string view = run.Page(db + "views/dbo.V_CustomerOrders.html");
    EXPECT_NE(view.find("../tables/dbo.Customers.html#c-Name\">Name</a>"), std::string::npos);
    EXPECT_NE(view.find("dbo.V_Big.html\">dbo.V_Big</a>"), std::string::npos);  // used by
    const std::string big = run.Page(db + "views/dbo.V_Big.html");
    EXPECT_NE(big.find("dbo.V_CustomerOrders.html#c-Name\">Name"), std::string::npos);
    // Two rows name V_Big as the user of V_CustomerOrders (the view and its column): one entry
    // each way, the column under it.
    auto times = [](const std::string& page, const std::string& text) {
        // Counts each place where the text starts, searching again one byte after every match.
        std::size_t n = 0;
        for (std::size_t at = page.find(text); at != std::string::npos;
             at = page.find(text, at + 1))
            ++n;
        return n;
    };
    // V_Big appears once on V_CustomerOrders, even though both the view and its column name it as
    // their user.
    EXPECT_EQ(times(view, "dbo.V_Big.html\">dbo.V_Big</a>"), 1u);
    EXPECT_EQ(times(big,
                    "<li><a href=\"dbo.V_CustomerOrders.html\">dbo.V_CustomerOrders</a> <span "
                    "class=\"badge\">view</span> columns <a "
                    "href=\"dbo.V_CustomerOrders.html#c-Name\">Name</a></li>"),
              1u);
    EXPECT_EQ(times(big, "dbo.V_CustomerOrders.html\">dbo.V_CustomerOrders</a>"), 1u);
    // Source: coloured, with a copy button and the exact text beside it.
    EXPECT_NE(view.find("<span class=\"kw\">"), std::string::npos);
    // Colouring uses class spans, never font tags.
    EXPECT_EQ(view.find("<font"), std::string::npos);
    EXPECT_NE(view.find("<button class=\"copy\""), std::string::npos);
    // The copy button's textarea holds the raw source, HTML-escaped, with its CRLF line ending
    // kept.
    EXPECT_NE(view.find("c.Name &lt;&gt; '' &amp; 1\r\n</textarea>"), std::string::npos);
    // Descriptions are escaped.
    EXPECT_NE(view.find("Orders per &lt;customer&gt;"), std::string::npos);
    // A job's schedule-less page and the server's lists.
    EXPECT_NE(run.Page("SRV1/index.html").find("jobs/Backup.html\">Backup</a>"), std::string::npos);
}

TEST(ModernSiteRun, EveryPageIsHtml5WithOneStylesheetAndNoOutsideAddress) {
    // Walks every file of the site. Scripts and stylesheets get only the outside-address checks;
    // every other file is counted as a page.
    const SiteRun& run = Shared();
    std::size_t pages = 0;
    for (const std::string& f : FilesBelow(run.site)) {
        const std::string text = run.Page(f);
        // Nothing is loaded or linked from elsewhere (the SVG's namespace names are no address).
        static const std::regex outside("(?:href|src|url)\\s*[=(]\\s*\"?(?:[a-z]+:)?//");
        // The pattern catches href=, src= or url( followed by "//", with or without a scheme
        // before it. SVG namespace declarations use xmlns= and do not match it.
        EXPECT_FALSE(std::regex_search(text, outside)) << f;
        EXPECT_EQ(text.find("@import"), std::string::npos) << f;
        if (f.ends_with(".js") || f.ends_with(".css")) continue;
        ++pages;
        EXPECT_EQ(text.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u) << f;
        EXPECT_NE(text.find("<meta name=\"viewport\""), std::string::npos) << f;
        // No NUL byte may appear in any page.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\0'), 0);
        std::size_t sheets = 0;
        // Counts rel="stylesheet" by moving one past each match; each page must link exactly one
        // stylesheet.
        for (std::size_t at = 0; (at = text.find("rel=\"stylesheet\"", at)) != std::string::npos;
             ++at)
            ++sheets;
        EXPECT_EQ(sheets, 1u) << f;
        EXPECT_EQ(text.find("<frame"), std::string::npos) << f;
        EXPECT_NE(text.find("<form class=\"search\""), std::string::npos) << f;
    }
    // Guards against the walk finding few or no pages and so passing trivially.
    EXPECT_GT(pages, 20u);
}

TEST(ModernSiteRun, OneDateFormPluralsAndNoPlaceholderTexts) {
    const SiteRun& run = Shared();
    // Flags dates written as d/m/yyyy or m/d/yyyy.
    const std::regex dayFirst("\\b\\d{1,2}/\\d{1,2}/\\d{4}\\b");
    const std::regex longDate(
        "\\b\\d{1,2} (?:January|February|March|April|May|June|July|August|"
        "September|October|November|December) \\d{4}\\b");
    // Flags "1" followed by a plural noun. The character before the 1 must not be a digit, dot or
    // comma, so "11 tables" and "2.1 views" are not flagged.
    const std::regex onePlural(
        "(?:^|[^0-9.,])1 (?:tables|views|columns|indexes|jobs|packages|"
        "SQL Agent jobs|DTS packages|procedures and functions)\\b");
    for (const std::string& f : FilesBelow(run.site)) {
        if (!f.ends_with(".html")) continue;
        const std::string text = run.Page(f);
        std::smatch m;
        EXPECT_FALSE(std::regex_search(text, m, dayFirst)) << f << ": " << m.str();
        EXPECT_FALSE(std::regex_search(text, m, longDate)) << f << ": " << m.str();
        EXPECT_FALSE(std::regex_search(text, m, onePlural)) << f << ": " << m.str();
        // The schedule's placeholder description must not show on any page.
        EXPECT_EQ(text.find("not requested"), std::string::npos) << f;
    }
    const std::string index = run.Page("index.html");
    EXPECT_NE(index.find("<title>Demo</title>"), std::string::npos);
    // One table in the singular, and zero views in the plural.
    EXPECT_NE(index.find("<span class=\"ctx\">1 table, 0 views,"), std::string::npos) << index;
    const std::string job = run.Page("SRV1/jobs/Backup.html");
    EXPECT_NE(job.find("<h3>Nightly</h3>"), std::string::npos);
    // The Backup page must show one Created value with its time and another with only a date.
    EXPECT_NE(job.find("<dt>Created</dt><dd>2026-01-02 10:11:12</dd>"), std::string::npos) << job;
    EXPECT_NE(job.find("<dt>Created</dt><dd>2026-01-02</dd>"), std::string::npos);
}

// Every href and src of every page reaches a file of the site, and every "#name" an id there.
std::vector<std::string> BrokenSiteLinks(const std::string& site) {
    // Each entry reads "page -> target", with a note when the file exists but the anchor does not.
    std::vector<std::string> broken;
    std::map<std::string, std::set<std::string>> ids;
    const std::regex idAttribute("\\sid=\"([^\"]*)\"");
    const std::regex link("\\s(?:href|src|xlink:href)=\"([^\"]*)\"");
    // Caches each file's set of id values by path. References into a std::map stay valid as more
    // paths are added, so the returned reference can be used after later calls.
    auto idsOf = [&](const std::string& path) -> const std::set<std::string>& {
        auto found = ids.find(path);
        if (found != ids.end()) return found->second;
        std::set<std::string>& set = ids[path];
        const std::string text = ReadFile(path);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), idAttribute);
             it != std::sregex_iterator(); ++it)
            set.insert((*it)[1].str());
        return set;
    };
    for (const std::string& f : FilesBelow(site)) {
        if (!f.ends_with(".html")) continue;
        const std::string text = ReadFile(site + "/" + f);
        // Relative links resolve against the folder of the page that holds them.
        const fs::path folder = fs::path(site + "/" + f).parent_path();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), link);
             it != std::sregex_iterator(); ++it) {
            const std::string target = (*it)[1].str();
            const std::size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const std::string anchor = hash == std::string::npos ? "" : target.substr(hash + 1);
            // A bare "#name" points to the page itself. Any other target is joined to the page's
            // folder and lexically normalised, so its "../" steps are folded away before the
            // prefix check.
            const std::string path =
                file.empty() ? site + "/" + f : (folder / file).lexically_normal().string();
            // A target that leaves the site folder or names no regular file is broken. An existing
            // file is then searched for the anchor among its ids.
            if (path.rfind(site + "/", 0) != 0 || !fs::is_regular_file(path))
                broken.push_back(f + " -> " + target);
            else if (!anchor.empty() && !idsOf(path).count(anchor))
                broken.push_back(f + " -> " + target + " (no such anchor)");
        }
    }
    return broken;
}

TEST(ModernSiteRun, EveryLinkAndAnchorResolves) {
    const std::vector<std::string> broken = BrokenSiteLinks(Shared().site);
    // gtest builds this message only when the check fails, so front() is reached only when the
    // list has entries.
    EXPECT_TRUE(broken.empty()) << broken.size() << " broken, first: " << broken.front();
}

// The index's shard files as one text, each with its name.
std::string AllShards(const std::string& site) {
    // Each shard's text is preceded by a "// name" line, so a single search covers every shard.
    std::string all;
    for (const std::string& f : FilesBelow(site + "/assets/search"))
        all += "// " + f + "\n" + ReadFile(site + "/assets/search/" + f);
    return all;
}

TEST(ModernSiteRun, SearchIndexListsPagesNamesColumnsAndDescriptions) {
    const SiteRun& run = Shared();
    const std::string index = run.Page("assets/search-index.js");
    // The index is a script that assigns one object to window.vmkSearch.
    ASSERT_EQ(index.rfind("window.vmkSearch={", 0), 0u);
    // The word starts of Clients, Customer, Orders each name their shard file.
    for (const char* key : {"\"cl\":", "\"cu\":", "\"or\":"})
        EXPECT_NE(index.find(key), std::string::npos) << key;
    const std::string shards = AllShards(run.site);
    // Each entry is a JSON array of page path, displayed name and context.
    EXPECT_NE(shards.find("[\"SRV1/databases/Orders/tables/Archive.Clients.html\","
                          "\"Archive.Clients\",\"Orders on SRV1\"]"),
              std::string::npos);
    EXPECT_NE(shards.find(",\"CustomerID\","), std::string::npos);
    EXPECT_NE(shards.find("\"Customer master \\u003cdata\\u003e & \\\"more\\\"\""),
              std::string::npos);
    // Neither the index nor any shard may contain '<', since JsString escapes it.
    EXPECT_EQ(index.find('<'), std::string::npos);
    EXPECT_EQ(shards.find('<'), std::string::npos);
    // search-source.js holds lower-cased source text, so the view's CREATE VIEW line appears in
    // lower case.
    const std::string source = run.Page("assets/search-source.js");
    EXPECT_NE(source.find("create view v_customerorders"), std::string::npos);
}

TEST(ModernSiteSearchIndex, NamesSplitIntoWordsAsTheScriptSplitsQueries) {
    using W = std::vector<std::string>;
    // Each case is a name, a description and the expected words. A name splits at a lower-to-upper
    // change and at underscores or spaces, and the whole name is added when it split, so
    // "HTMLPage", with no such change, stays one word. From the description, "a" and the repeated
    // "orders" are not added.
    const std::tuple<const char*, const char*, W> cases[] = {
        {"CustomerOrders", "", W{"customer", "orders", "customerorders"}},
        {"V_Big", "", W{"v", "big", "v_big"}},
        {"HTMLPage", "", W{"htmlpage"}},
        {"ID", "", W{"id"}},
        {"Orders", "All the orders a customer placed",
         W{"orders", "all", "the", "customer", "placed"}},
        {"Caf\xC3\xA9 2", "", W{"caf\xC3\xA9", "2", "caf\xC3\xA9 2"}},
    };
    for (const auto& [name, description, expected] : cases)
        EXPECT_EQ(site::SearchIndex::WordsOf(name, description), expected) << name;
}

// Many entries and a small shard size: the starts that hold too much split by their next
// letter, every file but a single start's stays within the size, and every entry is in the
// shard its words name.
TEST(ModernSiteSearchIndex, ShardsStayWithinTheirSizeAndHoldEveryEntryUnderEachWord) {
    // Every entry points at the same page; only the shard layout is under test.
    site::SearchIndex index;
    const int page = index.AddPage("p.html", "dbo.P", "D on S");
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i) {
        // Names run Ordera0, Orderb1, … Orderz25, Ordera26, so the 600 columns share the start
        // "order" and spread over 26 letters after it, about 23 each.
        names.push_back("Order" + std::string(1, char('a' + i % 26)) + std::to_string(i));
        index.Add(site::SearchKind::Column, names.back(), page, "c-" + std::to_string(i), "");
    }
    index.Add(site::SearchKind::Table, "Or", page, "", "");  // as short as a split start
    names.push_back("Or");
    // Starts are whole characters: two bytes of these would end inside their second letter.
    for (const char* name : {"a\xC3\xA9t\xC3\xA9", "a\xC3\xA8re"}) {
        index.Add(site::SearchKind::Table, name, page, "", "");
        names.push_back(name);
    }
    // IndexFiles returns (name, text) pairs. The first pair is the manifest script and the rest
    // are shard files, with a requested size of 4096 bytes.
    const auto files = index.IndexFiles(4096);
    ASSERT_GT(files.size(), 3u);
    // Cuts the object between "shards:" and the last '}'. For example,
    // window.vmkSearch={…,shards:{"or":1}} gives {"or":1}, where the +7 skips "shards:" and the
    // outer closing brace is left out.
    const nlohmann::json manifest = nlohmann::json::parse(
        files[0].second.substr(files[0].second.find("shards:") + 7,
                               files[0].second.rfind('}') - files[0].second.find("shards:") - 7));
    std::map<std::string, std::string> text;
    // Every file must be valid UTF-8, which fails if a start cuts a multi-byte character in two.
    for (const auto& [name, file] : files) EXPECT_TRUE(testing::IsUtf8(file)) << name;
    for (std::size_t i = 1; i < files.size(); ++i) {
        text[files[i].first] = files[i].second;
        // A shard may reach twice the requested 4096 bytes, the room left for a single start that
        // cannot split further.
        EXPECT_LT(files[i].second.size(), 2 * 4096u) << files[i].first;
    }
    // "or" keeps only the name as short as itself; the 600 others went to longer starts.
    EXPECT_TRUE(manifest.contains("or"));
    // The crowded start has split down by its next letters, e.g. "ordera" for Ordera0, Ordera26
    // and so on, leaving no "ord" key.
    EXPECT_TRUE(manifest.contains("ordera"));
    EXPECT_FALSE(manifest.contains("ord"));
    // Each name is in a file of a start that is a prefix of its word (as the script looks).
    for (const std::string& name : names) {
        std::string folded;
        // std::tolower on each byte folds the ASCII letters, matching the lower-case starts in the
        // manifest.
        for (char c : name)
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bool found = false;
        // A name counts as found when some manifest start is a prefix of its folded form and that
        // start's shard, search/N.js, contains the name in quotes.
        for (const auto& [key, file] : manifest.items())
            if (folded.rfind(key, 0) == 0 &&
                text["search/" + std::to_string(file.get<int>()) + ".js"].find(
                    "\"" + name + "\"") != std::string::npos)
                found = true;
        EXPECT_TRUE(found) << name;
    }
}

TEST(ModernSiteRun, TableDiagramsShowTheNeighboursAndSchemasOverTheLimitGetANote) {
    const SiteRun& run = Shared();
    const std::string customers = run.Page("SRV1/databases/Orders/tables/dbo.Customers.html");
    // The diagram's SVG is inlined in a figure, not loaded from a separate file.
    ASSERT_NE(customers.find("<figure class=\"diagram\"><svg"), std::string::npos);
    // Customers, Orders (two keys) and Marketing.Campaigns.
    std::size_t boxes = 0;
    for (std::size_t at = 0; (at = customers.find("class=\"node\"", at)) != std::string::npos; ++at)
        ++boxes;
    // Orders is one box even though it reaches Customers through two keys.
    EXPECT_EQ(boxes, 3u);
    EXPECT_NE(customers.find("xlink:href=\"Marketing.Campaigns.html\""), std::string::npos);
    EXPECT_NE(run.Page("SRV1/databases/Orders/schemas/dbo.html").find("<figure class=\"diagram\">"),
              std::string::npos);

    // The same parse with a schema limit of two: dbo (four tables) gets a note.
    DocTestBed bed;
    SchemaParse(bed);
    site::SiteContent content;
    // Loads the parse straight into the site model and writes it with WriteSite, without a
    // documentation run, so settings can be changed.
    const site::SiteParse parse =
        site::LoadSiteParse(bed.ds, static_cast<std::int32_t>(bed.parseId), "Demo", content);
    site::SiteSettings settings;
    // dbo holds four tables, so a limit of two leaves its schema page without a diagram.
    settings.SchemaDiagramLimit = 2;
    site::DiagramRenderer renderer;
    const std::string folder = bed.OutputFolder() + "/limited";
    site::WriteSite(parse, content, settings, folder, &renderer);
    const std::string dbo = ReadFile(folder + "/SRV1/databases/Orders/schemas/dbo.html");
    EXPECT_NE(dbo.find("This schema has 4 tables; a schema diagram is drawn for at most 2."),
              std::string::npos);
    EXPECT_EQ(dbo.find("<svg"), std::string::npos);
}

TEST(ModernSiteRun, WithoutGraphvizTheSiteSaysSoOnceAndHasNoDiagrams) {
    DocTestBed bed;
    SchemaParse(bed);
    site::SiteContent content;
    const site::SiteParse parse =
        site::LoadSiteParse(bed.ds, static_cast<std::int32_t>(bed.parseId), "Demo", content);
    const std::string folder = bed.OutputFolder() + "/plain";
    // With no renderer, no page may carry an SVG, yet the site must still be complete and its
    // links must resolve.
    const site::SiteSummary summary =
        site::WriteSite(parse, content, site::SiteSettings{}, folder, nullptr);
    EXPECT_FALSE(summary.Failed);
    EXPECT_EQ(summary.Diagrams, 0);
    std::size_t notes = 0;
    for (const std::string& f : FilesBelow(folder)) {
        const std::string text = ReadFile(folder + "/" + f);
        EXPECT_EQ(text.find("<svg"), std::string::npos) << f;
        if (text.find("has no relationship diagrams") != std::string::npos) ++notes;
    }
    // The missing-diagram note appears on exactly one page, not on each page that would have had a
    // diagram.
    EXPECT_EQ(notes, 1u);
    EXPECT_TRUE(BrokenSiteLinks(folder).empty());
}

TEST(ModernSiteRun, ANewRunReplacesTheWholeFolder) {
    DocTestBed bed;
    SchemaParse(bed);
    bed.SetAllOptions(true);
    bed.project.HTMLHelpOutput = false;
    bed.project.ModernSite = true;
    ASSERT_TRUE(jobs::Document(bed.ctx(), bed.request()).Built);
    const std::string site = bed.OutputFolder() + "/site";
    // A file the new run does not write, placed inside the previous site.
    std::ofstream(site + "/SRV1/stale.html") << "from an earlier parse";
    ASSERT_TRUE(jobs::Document(bed.ctx(), bed.request()).Built);
    EXPECT_FALSE(fs::exists(site + "/SRV1/stale.html"));
    EXPECT_TRUE(fs::exists(site + "/index.html"));
    // No ".site-" entry may be left in the output folder once the new site has replaced the old
    // one.
    for (const auto& e : fs::directory_iterator(bed.OutputFolder()))
        EXPECT_EQ(e.path().filename().string().rfind(".site-", 0), std::string::npos) << e.path();
}

// ------------------------------------------------------------------ in a browser

// Runs headless Chromium on a page of the site; its standard output (the dumped DOM) is returned.
std::string Chromium(const std::vector<std::string>& flags, const std::string& url,
                     const std::string& profile) {
    // An empty result means chromium is not on the PATH; the test then fails with the hint and
    // gets an empty output.
    const std::string browser = FindProgramOnPath("chromium");
    EXPECT_NE(browser, "") << "chromium is not installed (packages.txt)";
    if (browser.empty()) return "";
    // --user-data-dir keeps each call's browser profile in the given folder. --virtual-time-budget
    // lets the page's scripts and timers run for 5000 ms of virtual time before the DOM is dumped
    // or the screenshot taken.
    std::vector<std::string> args = {browser,
                                     "--headless",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--disable-extensions",
                                     "--user-data-dir=" + profile,
                                     "--virtual-time-budget=5000"};
    args.insert(args.end(), flags.begin(), flags.end());
    args.push_back(url);
    const testing::RunResult r = testing::RunProgram(args, testing::RunOptions().WithLimit(120));
    // Fails the test with the run's description when the status is -1, and returns the output
    // either way.
    EXPECT_NE(r.status, -1) << r.Describe();
    return r.out;
}

// Loads a page of the site in a frame of `width` x `height` pixels and runs `probe` (the body of
// a function of the frame's document `d` and window `w`, returning a value) once the page has
// loaded and its scripts had `settle` milliseconds; the value comes back as JSON.
nlohmann::json Probe(const std::string& page, int width, int height, const std::string& probe,
                     int settle = 300) {
    // The harness lives in a temporary folder of its own, together with the browser profile.
    testing::TempFolder work;
    const std::string harness = work.Path() + "/probe.html";
    // The harness frames the page at the given size and holds a pre that reads "pending". Once the
    // frame loads and `settle` ms pass, the probe runs as an async function of d and w. Its JSON
    // result, or {error: …} if it throws, replaces that text.
    std::ofstream(harness)
        << "<!DOCTYPE html><html><body style=\"margin:0\"><iframe id=\"f\" style=\"border:0;width:"
        << width << "px;height:" << height << "px\" src=\"file://" << page
        << "\"></iframe><pre id=\"out\">pending</pre><script>\n"
           "const f = document.getElementById('f');\n"
           "f.onload = () => setTimeout(async () => {\n"
           "  const d = f.contentDocument, w = f.contentWindow;\n"
           "  try { const v = await (async (d, w) => {"
        << probe
        << "})(d, w); document.getElementById('out').textContent = JSON.stringify(v); }\n"
           "  catch (e) { document.getElementById('out').textContent = JSON.stringify({error: "
           "String(e)}); }\n"
           "}, "
        << settle << ");\n</script></body></html>\n";
    // The window is made 20 px wider and 200 px taller than the frame so that both the frame and
    // the output fit, and file access lets the harness reach the framed page's document.
    const std::string dom = Chromium(
        {"--dump-dom", "--allow-file-access-from-files",
         "--window-size=" + std::to_string(width + 20) + "," + std::to_string(height + 200)},
        "file://" + harness, work.Path() + "/profile");
    const std::size_t at = dom.find("<pre id=\"out\">");
    if (at == std::string::npos) return {{"error", "no output: " + dom.substr(0, 300)}};
    // 14 is the length of <pre id="out">, so start is the first character of the JSON, and end is
    // the following </pre>.
    const std::size_t start = at + 14, end = dom.find("</pre>", start);
    std::string text = dom.substr(start, end - start);
    // The dumped DOM carries the JSON as HTML-escaped text. &amp; is undone last, so an escaped
    // "&amp;lt;" comes back as "&lt;" rather than "<".
    for (auto [from, to] :
         {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p))
            text.replace(p, std::string(from).size(), to);
    // Parsing without exceptions turns bad text into a discarded value, which is then reported as
    // an error object.
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) return {{"error", "not JSON: " + text.substr(0, 300)}};
    return value;
}

TEST(ModernSiteBrowser, TablePageOnAPhoneShowsItsForeignKeysWithoutScrollingSideways) {
    const SiteRun& run = Shared();
    const std::string page = run.site + "/SRV1/databases/Orders/tables/dbo.Orders.html";
    // Collects the links in the Foreign keys cells of the table after #columns, with their boxes,
    // the page's scroll width against the window's width, and the computed position of that
    // table's header.
    const std::string probe =
        "const cells = [...d.querySelectorAll('#columns + .scroll td[data-label=\"Foreign "
        "keys\"] a')];\n"
        "return {page: d.documentElement.scrollWidth, view: w.innerWidth,\n"
        "  links: cells.map(a => { const r = a.getBoundingClientRect();\n"
        "    return {text: a.textContent, left: r.left, right: r.right, width: r.width}; }),\n"
        "  head: w.getComputedStyle(d.querySelector('#columns + .scroll thead')).position};";
    const nlohmann::json phone = Probe(page, 390, 844, probe);
    ASSERT_FALSE(phone.contains("error")) << phone.dump();
    // On a phone the page must not be wider than the window, so nothing scrolls sideways.
    EXPECT_LE(phone["page"].get<int>(), phone["view"].get<int>()) << phone.dump();
    EXPECT_EQ(phone["head"], "absolute");  // the headings move into each card
    ASSERT_GE(phone["links"].size(), 2u) << phone.dump();
    for (const auto& link : phone["links"]) {
        EXPECT_GT(link["width"].get<double>(), 0) << link.dump();
        EXPECT_GE(link["left"].get<double>(), 0) << link.dump();
        // Every link lies wholly inside the 390 px frame.
        EXPECT_LE(link["right"].get<double>(), 390) << link.dump();
    }
    // On a desktop the same columns are a table again.
    const nlohmann::json desktop = Probe(page, 1366, 900, probe);
    EXPECT_EQ(desktop["head"], "static") << desktop.dump();
    EXPECT_LE(desktop["page"].get<int>(), desktop["view"].get<int>());
}

TEST(ModernSiteBrowser, TheTreeFindsATableAndKeepsItsPlaceFromPageToPage) {
    const SiteRun& run = Shared();
    const std::string page = run.site + "/SRV1/databases/Orders/tables/dbo.Orders.html";
    // Where the page sits, the filter finding Campaigns, and the next page after following it.
    const std::string probe = R"(
        const tree = d.getElementById('vmk-tree');
        const shown = w.getComputedStyle(tree).display;
        const here = [...tree.querySelectorAll('a.here')].map(a => a.textContent);
        const openLabels = [...tree.querySelectorAll('details[open] > summary > a')].map(a => a.textContent);
        const input = tree.querySelector('.tree-filter');
        input.value = 'campa';
        input.dispatchEvent(new w.Event('input'));
        await new Promise(r => setTimeout(r, 400));
        const found = [...tree.querySelectorAll('li > a')].map(a => a.textContent);
        const link = [...tree.querySelectorAll('li > a')].find(a => a.textContent === 'Campaigns');
        f.onload = null;
        const next = new Promise(r => f.addEventListener('load', r));
        link.click();
        await next;
        await new Promise(r => setTimeout(r, 500));
        const d2 = f.contentDocument, tree2 = d2.getElementById('vmk-tree');
        return {shown, here, openLabels, found, nextPage: d2.body.getAttribute('data-page'),
                nextFilter: tree2.querySelector('.tree-filter').value,
                nextHere: [...tree2.querySelectorAll('a.here')].map(a => a.textContent)};
    )";
    const nlohmann::json desktop = Probe(page, 1366, 900, probe);
    ASSERT_FALSE(desktop.contains("error")) << desktop.dump();
    EXPECT_EQ(desktop["shown"], "block");
    EXPECT_EQ(desktop["here"], nlohmann::json::array({"Orders"})) << desktop.dump();
    // Only the branches leading to the current page are open.
    EXPECT_EQ(desktop["openLabels"], nlohmann::json::array({"SRV1", "Orders", "dbo", "Tables"}));
    EXPECT_EQ(desktop["found"], nlohmann::json::array({"Campaigns"}));
    EXPECT_EQ(desktop["nextPage"], "SRV1/databases/Orders/tables/Marketing.Campaigns.html");
    // The filter text and the marked entry carry over to the page that was followed.
    EXPECT_EQ(desktop["nextFilter"], "campa");
    EXPECT_EQ(desktop["nextHere"], nlohmann::json::array({"Campaigns"}));

    // On a phone the tree waits behind the button in the top bar.
    const nlohmann::json phone = Probe(page, 390, 844, R"(
        const tree = d.getElementById('vmk-tree');
        const before = w.getComputedStyle(tree).display;
        d.querySelector('.tree-toggle').click();
        return {before, after: w.getComputedStyle(tree).display,
                wide: d.documentElement.scrollWidth <= w.innerWidth};
    )");
    // At phone width the tree starts hidden and shows only after the toggle is clicked.
    EXPECT_EQ(phone["before"], "none") << phone.dump();
    EXPECT_EQ(phone["after"], "block");
    EXPECT_EQ(phone["wide"], true);
}

TEST(ModernSiteBrowser, ATypoFindsTheTableMarkedAndNothingOffersTheSourceText) {
    const SiteRun& run = Shared();
    testing::TempFolder profile;
    const std::string dom =
        Chromium({"--dump-dom"}, "file://" + run.site + "/search.html#q=Ordr", profile.Path());
    const std::size_t tables = dom.find("<section data-kind=\"Tables\">");
    ASSERT_NE(tables, std::string::npos) << dom.substr(0, 3000);
    const std::string section = dom.substr(tables, dom.find("</section>", tables) - tables);
    EXPECT_NE(section.find("href=\"SRV1/databases/Orders/tables/dbo.Orders.html\">dbo.<mark>Orde"
                           "</mark>rs"),
              std::string::npos)
        << section;
    // Exact and prefix matches come before the near ones.
    const std::string exact =
        Chromium({"--dump-dom"}, "file://" + run.site + "/search.html#q=Order", profile.Path());
    const std::size_t first = exact.find("<section data-kind=\"Tables\">");
    ASSERT_NE(first, std::string::npos);
    // With "Order", the prefix match dbo.OrderLines must appear within the Tables section.
    EXPECT_NE(exact.find("<li><a href=\"SRV1/databases/Orders/tables/dbo.OrderLines.html\">dbo."
                         "<mark>Order</mark>Lines",
                         first),
              std::string::npos)
        << exact.substr(first, 600);
    // Found in no name: the page offers the source text, and one click finds the procedure.
    const nlohmann::json offer = Probe(run.site + "/search.html#q=usp_LogActivity", 1366, 900, R"(
        const status = d.querySelector('.status').textContent;
        const button = d.querySelector('.results .offer button');
        if (!button) return {status};
        button.click();
        await new Promise(r => setTimeout(r, 500));
        return {status, offered: button.textContent,
                after: [...d.querySelectorAll('.results a')].map(a => a.getAttribute('href'))};
    )");
    // No name matches, so the page offers a source search, and the button's text is checked.
    EXPECT_EQ(offer["offered"], "Search the source text too") << offer.dump();
    // usp_PlaceOrder is the only routine whose source mentions usp_LogActivity, through its EXEC
    // from SchemaParse.
    EXPECT_EQ(offer["after"],
              nlohmann::json::array({"SRV1/databases/Orders/procedures/dbo.usp_PlaceOrder.html"}))
        << offer.dump();
}

// A schema of 83 tables: chains of five linked by foreign keys (one of them with a
// self-reference) and 28 tables linked to nothing.
struct WideSchemaSite {
    DocTestBed bed;
    std::string site;
    WideSchemaSite() {
        using Column = DocTestBed::Column;
        bed.AddProject("Wide");
        const auto db = bed.AddDatabase("Shop", bed.AddConnection("SRV"));
        bed.AddParse();
        // Holds the ID column of the table made just before, which the next ParentID refers to.
        std::int64_t previous = 0;
        for (int i = 0; i < 83; ++i) {
            // Tables are named Table100 to Table182.
            const std::string name = "Table" + std::to_string(100 + i);
            const auto table = bed.AddTable(db, name, "PK_" + name);
            const auto id =
                bed.AddColumn(table, Column{name + "ID", "int", 0, false, false, true, 1, ""});
            // Tables at i = 0, 5, …, 50 start the 11 chains. Every other table below 55 gets a
            // ParentID to the one made just before, e.g. Table107.ParentID refers to Table106. The
            // 28 tables from 55 to 82 get no key.
            if (i < 55 && i % 5 != 0) {
                const auto ref =
                    bed.AddColumn(table, Column{"ParentID", "int", 0, true, false, false, 0, ""});
                bed.AddRelationship(previous, ref, "PK_x", "FK_" + name);
            }
            // Table103 refers to itself through ManagerID.
            if (i == 3) {
                const auto self =
                    bed.AddColumn(table, Column{"ManagerID", "int", 0, true, false, false, 0, ""});
                bed.AddRelationship(id, self, "PK_" + name, "FK_" + name + "_Self");
            }
            previous = id;
        }
        bed.SetAllOptions(true);
        bed.project.HTMLHelpOutput = false;
        bed.project.ModernSite = true;
        EXPECT_TRUE(jobs::Document(bed.ctx(), bed.request()).Built);
        site = bed.OutputFolder() + "/site";
    }
};

TEST(ModernSiteBrowser, ASchemaOf83TablesIsPackedReadableAndZoomable) {
    WideSchemaSite wide;
    const std::string schema = wide.site + "/SRV/databases/Shop/schemas/dbo.html";
    const std::string page = ReadFile(schema);
    // The packed diagram: about as wide as a page is high, not one long row.
    std::smatch size;
    // Reads the diagram's width and height in points from the svg tag.
    ASSERT_TRUE(std::regex_search(page, size,
                                  std::regex("<figure class=\"diagram\"><svg width=\"([0-9.]+)pt\" "
                                             "height=\"([0-9.]+)pt\"")))
        << page.substr(0, 3000);
    const double width = std::stod(size[1]), height = std::stod(size[2]);
    // The ratio must lie between 0.33 and 3, which a single long row of 83 boxes would fail.
    EXPECT_LT(width / height, 3.0) << width << " x " << height;
    EXPECT_GT(width / height, 0.33) << width << " x " << height;
    // The self-reference is a loop on its own box's side.
    const std::string table3 = ReadFile(wide.site + "/SRV/databases/Shop/tables/dbo.Table103.html");
    // The self-reference is drawn as an edge even though its only box is Table103's own.
    EXPECT_NE(table3.find("class=\"edge\""), std::string::npos);

    // Reads the first zoom, clicks "+", then "100%". It then measures the smallest box-name height
    // against the body's font size, scrolls the view by 300 px and reports how far it moved.
    const std::string probe = R"(
        const fig = d.querySelector('figure.diagram'), view = fig.querySelector('.zoom-view');
        const svg = view.querySelector('svg');
        const texts = [...svg.querySelectorAll('g.node text')];
        const first = Number(fig.dataset.zoom);
        const plus = [...fig.querySelectorAll('.zoom-bar button')].find(b => b.textContent === '+');
        plus.click();
        const zoomedIn = Number(fig.dataset.zoom);
        [...fig.querySelectorAll('.zoom-bar button')].find(b => b.textContent === '100%').click();
        // Font size of the box names at 100 %, in CSS pixels.
        const smallest = Math.min(...texts.map(t => t.getBoundingClientRect().height));
        const body = parseFloat(w.getComputedStyle(d.body).fontSize);
        view.scrollLeft = 300;
        return {first, zoomedIn, boxes: svg.querySelectorAll('g.node').length, smallest, body,
                panned: view.scrollLeft, pageWide: d.documentElement.scrollWidth <= w.innerWidth,
                svgWidth: svg.getBoundingClientRect().width};
    )";
    const nlohmann::json desktop = Probe(schema, 1366, 900, probe);
    ASSERT_FALSE(desktop.contains("error")) << desktop.dump();
    EXPECT_EQ(desktop["boxes"], 83);
    // One "+" multiplies the zoom by 1.25, within 0.01.
    EXPECT_NEAR(desktop["zoomedIn"].get<double>(), desktop["first"].get<double>() * 1.25, 0.01);
    // At 100 %, box names are at least 95 % of the body text's size.
    EXPECT_GE(desktop["smallest"].get<double>(), desktop["body"].get<double>() * 0.95)
        << desktop.dump();
    EXPECT_GT(desktop["panned"].get<double>(), 0) << desktop.dump();
    EXPECT_TRUE(desktop["pageWide"]);
    const nlohmann::json phone = Probe(schema, 390, 844, probe);
    EXPECT_TRUE(phone["pageWide"]) << phone.dump();  // the diagram scrolls inside its frame

    // Screenshots go into the current folder and stay after the test.
    const std::string shots = fs::current_path().string() + "/modern-site-screenshots";
    fs::create_directories(shots);
    testing::TempFolder profile;
    for (const auto& [name, size] :
         {std::pair{"desktop-schema-83", "1366,2000"}, std::pair{"phone-schema-83", "390,3000"}}) {
        const std::string file = shots + "/" + name + ".png";
        Chromium(
            {"--hide-scrollbars", std::string("--window-size=") + size, "--screenshot=" + file},
            "file://" + schema, profile.Path());
        EXPECT_TRUE(fs::exists(file)) << name;
    }
}

TEST(ModernSiteBrowser, SearchPageFromDiskListsTheObjectsOfAQuery) {
    const SiteRun& run = Shared();
    testing::TempFolder profile;
    const std::string dom = Chromium(
        {"--dump-dom"}, "file://" + run.site + "/search.html#q=CustomerID", profile.Path());
    // The search reads its query from the fragment after "#q=".
    ASSERT_NE(dom.find("class=\"results\""), std::string::npos) << dom.substr(0, 500);
    // Grouped by kind: the columns called CustomerID of Orders, Customers and Campaigns.
    const std::size_t columns = dom.find("<section data-kind=\"Columns\">");
    ASSERT_NE(columns, std::string::npos) << dom;
    const std::string section = dom.substr(columns, dom.find("</section>", columns) - columns);
    // Each CustomerID column is listed with its table as context.
    for (const char* table : {"dbo.Customers", "dbo.Orders", "Marketing.Campaigns"})
        EXPECT_NE(section.find(std::string("<span class=\"ctx\">") + table + "</span>"),
                  std::string::npos)
            << table;
    EXPECT_NE(section.find("tables/Marketing.Campaigns.html#c-CustomerID"), std::string::npos);
    // The results heading quotes the query between typographic quotation marks.
    EXPECT_NE(dom.find("results for \xE2\x80\x9c"
                       "CustomerID\xE2\x80\x9d"),
              std::string::npos);
    // A name outside any index finds nothing.
    const std::string none = Chromium(
        {"--dump-dom"}, "file://" + run.site + "/search.html#q=NoSuchName", profile.Path());
    // An unknown name gives a zero count and no result sections.
    EXPECT_NE(none.find("0 results for"), std::string::npos);
    EXPECT_EQ(none.find("<section data-kind="), std::string::npos);
}

TEST(ModernSiteBrowser, TablePageRendersItsDiagramWithABoxPerNeighbour) {
    const SiteRun& run = Shared();
    testing::TempFolder profile;
    const std::string dom = Chromium(
        {"--dump-dom"}, "file://" + run.site + "/SRV1/databases/Orders/tables/dbo.Orders.html",
        profile.Path());
    const std::size_t figure = dom.find("<figure class=\"diagram\"");
    ASSERT_NE(figure, std::string::npos) << dom.substr(0, 400);
    // The figure's markup as dumped after the page's scripts ran.
    const std::string svg = dom.substr(figure, dom.find("</figure>", figure) - figure);
    // Orders itself, Customers (two foreign keys) and OrderLines.
    std::set<std::string> boxes;
    // Only neighbour boxes carry links; Orders' own box has none, so the set holds two files while
    // the node count is three.
    const std::regex box("<a xlink:href=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), box); it != std::sregex_iterator();
         ++it)
        boxes.insert((*it)[1].str());
    EXPECT_EQ(boxes, (std::set<std::string>{"dbo.Customers.html", "dbo.OrderLines.html"}));
    std::size_t nodes = 0;
    for (std::size_t at = 0; (at = svg.find("class=\"node\"", at)) != std::string::npos; ++at)
        ++nodes;
    EXPECT_EQ(nodes, 3u);
}

TEST(ModernSiteBrowser, SourceColouringLeavesStringsCommentsAndQuotedNamesAlone) {
    const SiteRun& run = Shared();
    testing::TempFolder profile;
    const std::string dom =
        Chromium({"--dump-dom"},
                 "file://" + run.site + "/SRV1/databases/Orders/procedures/dbo.usp_PlaceOrder.html",
                 profile.Path());
    const std::size_t pre = dom.find("<pre class=\"source\">");
    ASSERT_NE(pre, std::string::npos) << dom.substr(0, 400);
    // The source block's markup after colouring.
    const std::string source = dom.substr(pre, dom.find("</pre>", pre) - pre);
    EXPECT_NE(source.find("<span class=\"st\">N'Order placed'</span>"), std::string::npos)
        << source;
    EXPECT_NE(source.find("<span class=\"cm\">/* logs the order; select from nowhere */</span>"),
              std::string::npos);
    EXPECT_NE(source.find("<span class=\"ty\">int</span> <span class=\"kw\">OUTPUT</span>"),
              std::string::npos);
    EXPECT_NE(source.find("<span class=\"fn\">COUNT</span>"), std::string::npos);
    // The bracketed name keeps its space and gets no span.
    EXPECT_NE(source.find("FROM</span> [Order Details]"), std::string::npos);
    // The words "Order", "select", "from" appear only inside those spans.
    const std::regex keyword("<span class=\"kw\">([^<]*)</span>");
    std::set<std::string> keywords;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), keyword);
         it != std::sregex_iterator(); ++it)
        keywords.insert((*it)[1].str());
    // Only these words are keyword spans; the same words inside the string, the comments and
    // [Order Details] stay plain.
    EXPECT_EQ(keywords, (std::set<std::string>{"CREATE", "PROCEDURE", "OUTPUT", "AS", "EXEC",
                                               "SELECT", "FROM"}));
}

TEST(ModernSiteBrowser, ScreenshotsAtPhoneAndDesktopWidth) {
    const SiteRun& run = Shared();
    testing::TempFolder profile;
    // Kept in the build folder for a person to look at.
    const std::string shots = fs::current_path().string() + "/modern-site-screenshots";
    fs::create_directories(shots);
    // Each case is a file name, a window size and a page of the site.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"phone-table", "390,844", "/SRV1/databases/Orders/tables/dbo.Orders.html"},
        {"desktop-table", "1366,900", "/SRV1/databases/Orders/tables/dbo.Customers.html"},
        {"phone-search", "390,844", "/search.html#q=Customer"},
        {"desktop-view", "1366,900", "/SRV1/databases/Orders/views/dbo.V_CustomerOrders.html"},
    };
    for (const auto& [name, size, page] : cases) {
        const std::string file = shots + "/" + name + ".png";
        // The old screenshot is removed first, so the existence check proves this run wrote the
        // file.
        fs::remove(file);
        Chromium(
            {"--hide-scrollbars", std::string("--window-size=") + size, "--screenshot=" + file},
            "file://" + run.site + page, profile.Path());
        ASSERT_TRUE(fs::exists(file)) << name;
        const std::string png = ReadFile(file);
        // Bytes 1 to 3 of a PNG signature spell "PNG".
        EXPECT_EQ(png.substr(1, 3), "PNG");
        // A page that failed to render would give a much smaller file.
        EXPECT_GT(png.size(), 5000u) << name << " looks empty";
    }
}

}  // namespace
}  // namespace vellumark::doctest
