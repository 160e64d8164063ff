// What the catalog views add, as a user meets it: `vellumark demo` extracts the sample (a SQL
// Server 2022 database with check constraints, defaults, a computed column, a sequence, a
// synonym, a table type used by a procedure, a temporal table, a filtered index, a partitioned
// table, properties other than MS_Description), and the modern site and the JSON export show
// each of them; the described outputs know nothing of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/Programs.h"
#include "support/Standin.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using json = nlohmann::json;
using testing::ReadFile;
using testing::RunResult;
using testing::RunVellumark;
using testing::Standin;
using testing::TempFolder;
namespace fs = std::filesystem;

// The project name that `demo` creates. The JSON export test passes it to `export`, so it has to
// match the name the demo sets up.
constexpr const char* kProject = "Harbour Lights Demo";

// A suite fixture: the demo runs once, in one home folder, for every test below. Each test only
// reads the folders and logs that run left behind. TheJsonExportHasEveryDetail also writes its
// export into that shared home.
class DemoDetails : public ::testing::Test {
  protected:
    // Runs `vellumark demo` and takes the first line of its output, the path of the classic
    // Default page. That page's folder is the classic output folder, and the modern site is its
    // `site` subfolder.
    static void SetUpTestSuite() {
        home_ = new TempFolder;
        RunResult demo = RunVellumark(home_->Path(), {"demo"});
        ASSERT_EQ(demo.status, 0) << demo.err;
        // If the output has no newline, find returns npos and substr keeps the whole output as the
        // path. For example, an output beginning "<folder>/Default.htm\n" gives classic_
        // "<folder>" and site_ "<folder>/site".
        const std::string classic = demo.out.substr(0, demo.out.find('\n'));
        site_ = new std::string(fs::path(classic).parent_path().string() + "/site");
        classic_ = new std::string(fs::path(classic).parent_path().string());
    }
    // Frees what SetUpTestSuite allocated. Deleting a null pointer does nothing, so these lines
    // also run when setup stopped before allocating all three.
    static void TearDownTestSuite() {
        delete home_;
        delete site_;
        delete classic_;
        home_ = nullptr;
    }

    // The text of the site page whose path (from the site folder) ends with `tail`.
    static std::string Page(const std::string& tail) {
        for (const auto& entry : fs::recursive_directory_iterator(*site_)) {
            const std::string path = entry.path().string();
            // The length check comes first so that path.size() - tail.size() cannot wrap around as
            // an unsigned value when the path is shorter than the tail.
            if (path.size() >= tail.size() &&
                path.compare(path.size() - tail.size(), tail.size(), tail) == 0)
                return ReadFile(path);
        }
        // A missing page is a non-fatal failure that returns "". Each later find in the caller
        // then also fails and reports the text the page lacks.
        ADD_FAILURE() << "no page " << tail << " under " << *site_;
        return "";
    }

    // Shared by every test in the suite: set in SetUpTestSuite, freed in TearDownTestSuite.
    static TempFolder* home_;
    static std::string* site_;
    static std::string* classic_;
};
TempFolder* DemoDetails::home_ = nullptr;
std::string* DemoDetails::site_ = nullptr;
std::string* DemoDetails::classic_ = nullptr;

// For each modern-site page, every listed text must appear somewhere in that page's HTML.
TEST_F(DemoDetails, TheModernSiteShowsEachNewKindOfObject) {
    struct Case {
        const char* page;
        std::vector<std::string> shows;
    };
    // Texts are raw substrings of the HTML, so markup such as `<code>` and entities such as `&gt;`
    // are part of what must match. For example, the check `[UnitPrice]>=(0)` appears as `&gt;=`.
    const Case cases[] = {
        // Types with precision and scale, a column's own collation aside; defaults by name.
        {"/tables/dbo.Products.html",
         {"decimal(10,2)", "CK_Products_UnitPrice", "([UnitPrice]&gt;=(0))", "IX_Products_Current",
          "includes UnitPrice, CategoryID", "where <code>([Discontinued]=(0))", "fill factor 90",
          "page compression", "Purchasing", "The product catalogue, as printed twice a year."}},
        {"/tables/dbo.Orders.html", {"default <code>(getdate())", "DF_Orders_OrderDate"}},
        {"/tables/dbo.OrderLines.html",
         {"([Quantity]*[UnitPrice]*((1)-[Discount]))", "CK_OrderLines_Discount",
          "CK__OrderLine__Quantity__"}},
        {"/tables/dbo.ProductPrices.html",
         {"system versioned", "dbo.ProductPricesHistory", "ValidFrom to ValidTo",
          "generated always as row start"}},
        {"/tables/dbo.ProductPricesHistory.html", {"History of", "dbo.ProductPrices"}},
        {"/tables/dbo.OrderArchive.html",
         {"by OrderDate on scheme", "PS_OrderYear", "PF_OrderYear", "nonclustered columnstore"}},
        {"/tables/dbo.ShoppingCarts.html", {"Memory optimized", "schema_only", "4096 buckets"}},
        {"/tables/dbo.Customers.html", {"masked with <code>default()"}},
        {"/procedures/dbo.usp_AddOrderLines.html", {"OrderLineList", "table type"}},
        {"/objects/sequence_dbo.InvoiceNumbers.html",
         {"InvoiceNumbers", "100000", "Numbers printed on invoices."}},
        {"/objects/synonym_dbo.StockLevels.html", {"[Warehouse].[dbo].[StockLevels]"}},
        {"/objects/table_type_dbo.OrderLineList.html",
         {"decimal(10,2)", "CK_OrderLineList_Quantity", "usp_AddOrderLines", "@Lines"}},
        {"/objects/alias_type_dbo.Phone.html", {"nvarchar(24)"}},
        {"/objects/partition_scheme_PS_OrderYear.html",
         {"ARCHIVE2004, ARCHIVE2005, PRIMARY", "PF_OrderYear", "dbo.OrderArchive"}},
        {"/objects/partition_function_PF_OrderYear.html", {"RANGE RIGHT", "2005-01-01"}},
        {"/objects/ddl_trigger_trg_AuditSchemaChanges.html",
         {"CREATE_TABLE", "Schema change recorded."}},
        {"/objects/xml_schema_collection_dbo.OrderNotesSchema.html", {"OrderNotesSchema"}},
    };
    // Each page is read once. If it is missing, Page returns "" and every text listed for it fails
    // separately.
    for (const Case& c : cases) {
        const std::string page = Page(c.page);
        for (const std::string& text : c.shows) {
            EXPECT_NE(page.find(text), std::string::npos) << c.page << " lacks " << text;
        }
    }
    // The database page lists them, and the schema's other property.
    const std::string db = Page("/Sales/index.html");
    // The database overview must name each group of new objects and carry the collation text.
    for (const char* text : {"Sequences", "Synonyms", "Table types", "Partition schemes",
                             "Database triggers", "SQL_Latin1_General_CP1_CI_AS"})
        EXPECT_NE(db.find(text), std::string::npos) << "database page lacks " << text;
}

TEST_F(DemoDetails, TheJsonExportHasEveryDetail) {
    // The export goes into a new `json` folder inside the suite's home folder.
    const std::string out = home_->Path() + "/json";
    RunResult r =
        RunVellumark(home_->Path(), {"export", kProject, "--format", "json", "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string file;
    // Keeps the last file the iterator yields. The folder is expected to hold the single export
    // file; with more files, which one is kept depends on unspecified order.
    for (const auto& entry : fs::directory_iterator(out)) file = entry.path().string();
    const json doc = json::parse(ReadFile(file));
    const json* sales = nullptr;
    // Looks for Sales among the first server's databases. If several match, the last one wins. If
    // none match, sales stays null and the ASSERT below stops the test.
    for (const json& db : doc["servers"][0]["databases"])
        if (db["name"] == "Sales") sales = &db;
    ASSERT_NE(sales, nullptr);
    const json& catalogue = (*sales)["catalogue"];
    // Returns the first item whose objectName, name or constraintName equals name, or null if none
    // does. value() gives "" for a missing key, so one helper can search tables, columns,
    // constraints and catalogue lists alike.
    auto named = [](const json& list, const std::string& name) -> const json* {
        for (const json& item : list)
            if (item.value("objectName", "") == name || item.value("name", "") == name ||
                item.value("constraintName", "") == name)
                return &item;
        return nullptr;
    };
    const json* sequence = named(catalogue["sequences"], "InvoiceNumbers");
    ASSERT_NE(sequence, nullptr);
    // The sequence values are compared as JSON strings, so a number 100000 in the export would not
    // pass.
    EXPECT_EQ((*sequence)["startValue"], "100000");
    EXPECT_EQ((*sequence)["cacheSize"], "50");
    ASSERT_NE(named(catalogue["synonyms"], "StockLevels"), nullptr);
    const json* tableType = named(catalogue["tableTypes"], "OrderLineList");
    ASSERT_NE(tableType, nullptr);
    // The table type must export exactly three columns, and its own check constraint must be among
    // its constraints.
    EXPECT_EQ((*tableType)["columns"].size(), 3u);
    EXPECT_NE(named((*tableType)["constraints"], "CK_OrderLineList_Quantity"), nullptr);
    const json* scheme = named(catalogue["partitionSchemes"], "PS_OrderYear");
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ((*scheme)["definition"], "PF_OrderYear");
    EXPECT_NE(named(catalogue["ddlTriggers"], "trg_AuditSchemaChanges"), nullptr);
    bool otherProperty = false;
    // Ends true once any property row has the name Description on the object Products. The `||`
    // short-circuits, so rows after a match are not compared.
    for (const json& p : catalogue["extendedProperties"])
        otherProperty =
            otherProperty || (p["propertyName"] == "Description" && p["objectName"] == "Products");
    EXPECT_TRUE(otherProperty);

    const json* products = named((*sales)["tables"], "Products");
    ASSERT_NE(products, nullptr);
    const json* price = named((*products)["columns"], "UnitPrice");
    ASSERT_NE(price, nullptr);
    // Precision and scale are exported twice: as integers and inside typeName. Precision 10 and
    // scale 2 give "decimal(10,2)".
    EXPECT_EQ((*price)["details"]["typeName"], "decimal(10,2)");
    EXPECT_EQ((*price)["details"]["numericPrecision"], 10);
    EXPECT_EQ((*price)["details"]["numericScale"], 2);
    // The default keeps the definition text with its parentheses, "((0))", not the bare value 0.
    EXPECT_EQ((*price)["details"]["defaultDefinition"], "((0))");
    EXPECT_NE(named((*products)["constraints"], "CK_Products_UnitPrice"), nullptr);
    const json* filtered = named((*products)["indexes"], "IX_Products_Current");
    ASSERT_NE(filtered, nullptr);
    // The included columns form one comma-separated string, in the order the page also shows.
    EXPECT_EQ((*filtered)["details"]["includedColumns"], "UnitPrice, CategoryID");
    EXPECT_EQ((*filtered)["details"]["filterDefinition"], "([Discontinued]=(0))");

    const json* lines = named((*sales)["tables"], "OrderLines");
    ASSERT_NE(lines, nullptr);
    const json* total = named((*lines)["columns"], "LineTotal");
    ASSERT_NE(total, nullptr);
    // The computed column's definition is exported verbatim, the same text the OrderLines page
    // must show.
    EXPECT_EQ((*total)["details"]["computedDefinition"],
              "([Quantity]*[UnitPrice]*((1)-[Discount]))");
    const json* prices = named((*sales)["tables"], "ProductPrices");
    ASSERT_NE(prices, nullptr);
    // The export has the upper-case "SYSTEM VERSIONED", while the site page is checked for the
    // lower-case wording.
    EXPECT_EQ((*prices)["details"]["temporalType"], "SYSTEM VERSIONED");
    EXPECT_EQ((*prices)["details"]["historyTable"], "dbo.ProductPricesHistory");
    const json* archive = named((*sales)["tables"], "OrderArchive");
    ASSERT_NE(archive, nullptr);
    // The partition scheme and partition column are kept on the table's details, not in the
    // catalogue lists.
    EXPECT_EQ((*archive)["details"]["partitionScheme"], "PS_OrderYear");
    EXPECT_EQ((*archive)["details"]["partitionColumn"], "OrderDate");
}

// The sample's users, roles and grants: its Security page has the role tree (SalesClerk's
// members under SalesClerk under SalesReader) and the permission matrix with the DENY; the
// database page has its settings and the tables largest first; a classified column is labelled.
TEST_F(DemoDetails, TheSiteShowsTheSamplesRoleTreeAndPermissionMatrix) {
    // Three role-tree names are searched in turn. Each search starts where the previous one was
    // found, so they must appear in this order after the `roles` anchor.
    const std::string security = Page("/Sales/security.html");
    const std::size_t tree = security.find("id=\"roles\"");
    ASSERT_NE(tree, std::string::npos);
    // If a name is missing, the next search starts at npos and also returns npos, so the ASSERTs
    // below catch any break in the chain.
    const std::size_t reader = security.find(">SalesReader</a>", tree);
    const std::size_t clerk = security.find(">SalesClerk</a>", reader);
    const std::size_t maria = security.find(">maria.lopez</a>", clerk);
    ASSERT_NE(reader, std::string::npos);
    ASSERT_NE(clerk, std::string::npos);
    ASSERT_NE(maria, std::string::npos);
    // An opening `<ul>` between reader and clerk, and another between clerk and the member, is
    // what the test takes as nesting under the role above.
    EXPECT_LT(security.find("<ul>", reader), clerk);
    EXPECT_LT(security.find("<ul>", clerk), maria);
    const std::size_t matrix = security.find("id=\"perm-matrix\"");
    ASSERT_NE(matrix, std::string::npos);
    // The column-level row is searched only after the permission-matrix anchor, so a mention of it
    // elsewhere on the page does not count.
    const std::size_t deny = security.find("dbo.Customers (CreditLimit)", matrix);
    ASSERT_NE(deny, std::string::npos);
    // The DENY search is limited to that row: from the row text up to the next `</tr>`. If no
    // `</tr>` follows, the length wraps to a huge value and substr takes the rest of the page.
    EXPECT_NE(security.substr(deny, security.find("</tr>", deny) - deny).find("DENY"),
              std::string::npos);
    // The filter name only has to appear somewhere on the Security page.
    EXPECT_NE(security.find("OrderDeskFilter"), std::string::npos);

    const std::string db = Page("/Sales/index.html");
    // The settings are matched as exact `<dt>`/`<dd>` pairs, so any whitespace or markup between
    // the tags fails the check.
    for (const char* text :
         {"<dt>Recovery model</dt><dd>FULL</dd>", "<dt>Compatibility level</dt><dd>160</dd>",
          "Tables by size", "Users, roles and permissions", "Classified columns"})
        EXPECT_NE(db.find(text), std::string::npos) << "database page lacks " << text;
    // Largest first: after the `sizes` anchor, dbo.OrderArchive must come before dbo.Regions. If
    // the anchor is missing, both finds return npos and EXPECT_LT fails.
    const std::size_t sizes = db.find("id=\"sizes\"");
    EXPECT_LT(db.find("dbo.OrderArchive", sizes), db.find("dbo.Regions", sizes));
    // The classified column on the Customers page carries its label inside a span.
    EXPECT_NE(Page("/tables/dbo.Customers.html").find(">Highly Confidential</span>"),
              std::string::npos);
}

// The described outputs stay as described: the classic pages and reports do not know the new
// objects, and the extraction's log names none of the catalog views.
TEST_F(DemoDetails, TheDescribedOutputsAndTheLogKnowNothingOfThem) {
    // Walks every file under the classic output folder, subfolders included. The modern site lives
    // inside that folder, so paths containing "/site/" are skipped.
    for (const auto& entry : fs::recursive_directory_iterator(*classic_)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        if (path.find("/site/") != std::string::npos) continue;
        // Only .htm pages and .txt reports are read. Files such as .rtf, .hhp and .chm are not
        // checked.
        if (entry.path().extension() != ".htm" && entry.path().extension() != ".txt") continue;
        const std::string text = ReadFile(path);
        EXPECT_EQ(text.find("InvoiceNumbers"), std::string::npos) << path;
        EXPECT_EQ(text.find("CK_Products_UnitPrice"), std::string::npos) << path;
        EXPECT_EQ(text.find("SalesClerk"), std::string::npos) << path;
    }
    // No file in the home's Logs folder may name the catalog views or the details query.
    for (const auto& entry : fs::directory_iterator(home_->Path() + "/Logs")) {
        const std::string text = ReadFile(entry.path().string());
        EXPECT_EQ(text.find("sys.objects"), std::string::npos) << entry.path();
        EXPECT_EQ(text.find("x_ColumnDetails"), std::string::npos) << entry.path();
    }
}

// A catalog view the login may not read is one warning kept with the parse; the rest of the
// details are read, and the extraction ends as it would have without them.
TEST(CatalogueDetails, AViewThatCannotBeReadIsOneWarningAndTheParseIsComplete) {
    // A fresh home and a catalogue file for Standin to serve, independent of the demo fixture.
    TempFolder home;
    const std::string catalogue = home.Path() + "/catalogue.json";
    // One server with two aliases and one login, serving one table with a check and a default. The
    // `faults` entry makes the read of extended_properties fail with the permission-denied error
    // given in its message.
    std::ofstream(catalogue) << R"js({"servers": [{
      "name": "SHOP1", "aliases": ["127.0.0.1", "localhost"], "version": "2016",
      "logins": [{"name": "vellumark", "password": "pw"}],
      "databases": [{"name": "Shop",
        "tables": [{"name": "Items", "properties": {"Owner": "Stock"},
                    "columns": ["ItemID int not null", {"name": "Price", "type": "numeric(9,3)", "default": "((1))"}],
                    "checks": [{"name": "CK_Items_Price", "definition": "([Price]>(0))", "column": "Price"}]}]}],
      "faults": [{"procedure": "extended_properties", "error": {"number": 229, "severity": 14,
        "message": "The SELECT permission was denied on the object 'extended_properties', database 'mssqlsystemresource', schema 'sys'."}}]
    }]})js";
    Standin standin(catalogue);
    // An empty Problem() means Standin accepted the catalogue and is ready to serve it.
    ASSERT_EQ(standin.Problem(), "");
    // Passes `input` on the program's standard input; the default "" sends nothing.
    auto run = [&](std::vector<std::string> args, const std::string& input = "") {
        return RunVellumark(home.Path(), std::move(args), testing::RunOptions().WithInput(input));
    };
    ASSERT_EQ(run({"init"}).status, 0);
    // The password goes through stdin and must match the catalogue's login. The first line of
    // output is the connection id, used below in `database add`.
    RunResult conn = run({"connection", "add", "--server", standin.Server(), "--user", "vellumark",
                          "--password-stdin", "--version", "3"},
                         "pw\n");
    ASSERT_EQ(conn.status, 0) << conn.err;
    ASSERT_EQ(run({"project", "add", "Shop"}).status, 0);
    ASSERT_EQ(run({"database", "add", "Shop", "Shop", "--connection",
                   conn.out.substr(0, conn.out.find('\n'))})
                  .status,
              0);
    RunResult extract = run({"extract", "Shop"});
    // EXPECT, not ASSERT, so the export is still checked even if the extraction's status is wrong.
    EXPECT_EQ(extract.status, 0) << extract.err;
    const std::string out = home.Path() + "/json";
    ASSERT_EQ(run({"export", "Shop", "--format", "json", "--out", out}).status, 0);
    std::string file;
    for (const auto& entry : fs::directory_iterator(out)) file = entry.path().string();
    // The first database of the first server is Shop, the only one in this catalogue.
    const json db = json::parse(ReadFile(file))["servers"][0]["databases"][0];
    const json& warnings = db["catalogue"]["warnings"];
    // One unreadable view gives exactly one warning, not one per table or property.
    ASSERT_EQ(warnings.size(), 1u) << warnings.dump();
    const std::string warning = warnings[0].get<std::string>();
    EXPECT_NE(warning.find("sys.extended_properties"), std::string::npos) << warning;
    // The warning names the view with its schema and mentions the VIEW DEFINITION permission.
    EXPECT_NE(warning.find("VIEW DEFINITION"), std::string::npos) << warning;
    // No extended property rows are exported when their view could not be read.
    EXPECT_TRUE(db["catalogue"]["extendedProperties"].empty());
    // What the other views hold is there.
    const json& items = db["tables"][0];
    // Column [1] is Price, the second entry in the catalogue's column list. Its type and default
    // come from the views that could be read.
    EXPECT_EQ(items["constraints"][0]["constraintName"], "CK_Items_Price");
    EXPECT_EQ(items["columns"][1]["details"]["typeName"], "numeric(9,3)");
    EXPECT_EQ(items["columns"][1]["details"]["defaultDefinition"], "((1))");
    // The job log says nothing of it.
    for (const auto& entry : fs::directory_iterator(home.Path() + "/Logs"))
        EXPECT_EQ(ReadFile(entry.path().string()).find("extended_properties'"), std::string::npos);
}

// The spid of each batch in a stand-in's verbose log whose text (its "batch:" line and the lines
// after it, up to the next "[spid" line) holds `piece`.
std::vector<std::string> SpidsOfBatches(const std::string& log, const std::string& piece) {
    // Spids are collected in log order, one per matching batch, so the same spid can appear more
    // than once.
    std::vector<std::string> spids;
    std::string spid, batch;
    // Closes the batch being collected: records its spid if the batch text holds piece, then
    // clears it for the next one.
    auto end = [&] {
        if (!batch.empty() && batch.find(piece) != std::string::npos) spids.push_back(spid);
        batch.clear();
    };
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 is a starts-with test. Any "[spid " line ends the previous batch,
        // whether or not the new line starts a batch itself.
        if (line.rfind("[spid ", 0) == 0) {
            end();
            // The spid keeps its brackets: "[spid 7] batch: ..." gives "[spid 7]". With no `]`,
            // npos + 1 wraps to 0 and the spid is "".
            spid = line.substr(0, line.find(']') + 1);
            // Only lines holding "] batch: " open a batch. Other spid lines leave batch empty, so
            // the lines after them are ignored.
            if (line.find("] batch: ") != std::string::npos) batch = line;
        } else if (!batch.empty()) {
            // A line without a spid prefix continues the open batch, so a query split over several
            // lines is still searched as one text.
            batch += "\n" + line;
        }
    }
    // Closes the last batch, which no later "[spid " line would end.
    end();
    return spids;
}

// The details are read on a connection of their own while the described stages run on theirs;
// a server that allows one connection at a time gets them on the extraction's connection, and
// the parse is the same either way.
TEST(CatalogueDetails, ReadOnAConnectionOfTheirOwnOrOnTheExtractionsWhenTheServerAllowsOne) {
    // One export per run, indexed by the connection limit, 0 or 1.
    json exported[2];
    // Runs the same extraction twice, the only difference being the catalogue's user_connections
    // value. The test expects the details on their own connection with 0 and on the extraction's
    // connection with 1.
    for (int limit : {0, 1}) {
        SCOPED_TRACE("user_connections " + std::to_string(limit));
        TempFolder home;
        const std::string catalogue = home.Path() + "/catalogue.json";
        std::ofstream(catalogue) << R"js({"servers": [{
          "name": "SHOP1", "aliases": ["127.0.0.1", "localhost"], "version": "2016",
          "user_connections": )js"
                                 << limit << R"js(,
          "logins": [{"name": "vellumark", "password": "pw"}],
          "databases": [{"name": "Shop",
            "tables": [{"name": "Items", "properties": {"Owner": "Stock"},
                        "columns": ["ItemID int not null", {"name": "Price", "type": "numeric(9,3)", "default": "((1))"}],
                        "checks": [{"name": "CK_Items_Price", "definition": "([Price]>(0))", "column": "Price"}]}]}]
        }]})js";
        // Standin writes each batch it receives, tagged with its spid, to this log. SpidsOfBatches
        // reads that log below.
        const std::string verbose = home.Path() + "/standin.log";
        Standin standin(catalogue, verbose);
        ASSERT_EQ(standin.Problem(), "");
        auto run = [&](std::vector<std::string> args, const std::string& input = "") {
            return RunVellumark(home.Path(), std::move(args),
                                testing::RunOptions().WithInput(input));
        };
        ASSERT_EQ(run({"init"}).status, 0);
        // --no-check saves the connection unchecked, as in the unreachable-server test.
        RunResult conn = run({"connection", "add", "--server", standin.Server(), "--user",
                              "vellumark", "--password-stdin", "--version", "3", "--no-check"},
                             "pw\n");
        ASSERT_EQ(conn.status, 0) << conn.err;
        ASSERT_EQ(run({"project", "add", "Shop"}).status, 0);
        ASSERT_EQ(run({"database", "add", "Shop", "Shop", "--connection",
                       conn.out.substr(0, conn.out.find('\n'))})
                      .status,
                  0);
        RunResult extract = run({"extract", "Shop"});
        EXPECT_EQ(extract.status, 0) << extract.out << extract.err;
        const std::string out = home.Path() + "/json";
        ASSERT_EQ(run({"export", "Shop", "--format", "json", "--out", out}).status, 0);
        for (const auto& entry : fs::directory_iterator(out))
            exported[limit] = json::parse(ReadFile(entry.path().string()));

        const std::string log = ReadFile(verbose);
        // Batches holding sp_tables are taken as the described stages, and batches holding
        // sys.check_constraints as the details read. Exactly one details batch is expected.
        const std::vector<std::string> described = SpidsOfBatches(log, "sp_tables");
        const std::vector<std::string> details = SpidsOfBatches(log, "sys.check_constraints");
        ASSERT_EQ(details.size(), 1u) << log;
        ASSERT_FALSE(described.empty()) << log;
        // The details batch's spid is compared with the spid of the last described batch:
        // different when the limit is 0, equal when it is 1.
        if (limit == 0)
            EXPECT_NE(details[0], described.back()) << log;
        else
            EXPECT_EQ(details[0], described.back()) << log;
    }
    const json& own = exported[0]["servers"][0]["databases"][0];
    const json& shared = exported[1]["servers"][0]["databases"][0];
    EXPECT_EQ(own["tables"][0]["constraints"][0]["constraintName"], "CK_Items_Price");
    EXPECT_TRUE(own["catalogue"]["warnings"].empty()) << own["catalogue"].dump();
    // The tables and catalogue must be equal JSON values in both runs, so the choice of connection
    // changes nothing that was parsed.
    EXPECT_EQ(own["tables"], shared["tables"]);
    EXPECT_EQ(own["catalogue"], shared["catalogue"]);
}

}  // namespace
}  // namespace vellumark
