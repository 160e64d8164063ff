// changes and export as a user runs them: a small catalogue extracted through the stand-in, the
// same catalogue again, then the catalogue with one edit of every kind; the reports, the JSON
// against its published schemas, exports of identical parses, and every Markdown page read by
// cmark.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "support/Postgres.h"
#include "support/Programs.h"
#include "support/Standin.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using json = nlohmann::json;
using testing::ReadFile;
using testing::RunProgram;
using testing::RunResult;
using testing::RunVellumark;
using testing::Standin;
using testing::TempFolder;
namespace fs = std::filesystem;

// Catalogue the Standin server serves: one server with one database, Shop, holding four tables, a
// view, two procedures and a full-text catalog, plus a server job and a package. Each call parses
// the text afresh, so edits to one copy never reach another.
json BaseCatalogue() {
    return json::parse(R"js({"servers": [{
  "name": "SHOP1", "aliases": ["127.0.0.1", "localhost"], "version": "2005",
  "logins": [{"name": "vellumark", "password": "pw"}],
  "databases": [{
    "name": "Shop",
    "fulltext_catalogs": [{"name": "ShopText"}],
    "tables": [
      {"name": "Customers", "description": "People who buy <b>*things*</b> | more",
       "columns": [{"name": "CustomerID", "type": "int", "identity": true},
                   {"name": "Name", "type": "nvarchar(50)", "nullable": false},
                   {"name": "Phone", "type": "varchar(20)", "nullable": true},
                   {"name": "Fax", "type": "varchar(20)", "nullable": true}],
       "primary_key": {"name": "PK_Customers", "columns": ["CustomerID"]}},
      {"name": "Orders", "columns": ["OrderID int not null", "CustomerID int not null", "Total money not null"],
       "primary_key": {"name": "PK_Orders", "columns": ["OrderID"]},
       "foreign_keys": [{"name": "FK_Orders_Customers", "columns": ["CustomerID"], "references": "Customers"}],
       "indexes": [{"name": "IX_Orders_Customer", "columns": ["CustomerID"]},
                   {"name": "IX_Orders_Total", "columns": ["Total"]}],
       "triggers": [{"name": "trg_Orders", "on": ["insert"],
                     "source": ["CREATE TRIGGER trg_Orders ON Orders AFTER INSERT", "AS", "SELECT 1"]}]},
      {"name": "Lines", "columns": ["OrderID int not null", "LineNo int not null", "Qty int not null",
                                    "Price decimal(10,2) not null"],
       "primary_key": {"name": "PK_Lines", "columns": ["OrderID"]},
       "checks": [{"name": "CK_Lines_Qty", "definition": "([Qty]>(0))", "column": "Qty"}]},
      {"name": "Legacy", "columns": ["Id int not null"]}
    ],
    "views": [{"name": "vOrders", "source": ["CREATE VIEW vOrders AS", "SELECT OrderID, Total FROM Orders"],
               "columns": ["OrderID int not null", "Total money not null"]}],
    "procedures": [
      {"name": "usp_Orders", "parameters": ["@CustomerID int"],
       "source": ["CREATE PROCEDURE usp_Orders @CustomerID int", "AS", "SELECT * FROM Orders",
                  "WHERE CustomerID = @CustomerID"]},
      {"name": "usp_Calc", "source": ["CREATE PROCEDURE usp_Calc AS SELECT 1"]}]
  }],
  "jobs": [{"name": "Nightly", "enabled": true,
            "steps": [{"step_name": "Backup", "subsystem": "TSQL", "command": "BACKUP DATABASE Shop TO DISK = 'a.bak'"}],
            "schedules": [{"name": "Every night", "freq_type": 4, "freq_interval": 1,
                           "active_start_date": 20260101, "active_start_time": 20000}]}],
  "dts_packages": [{"name": "Import", "description": "Loads prices"}]
}]})js");
}

// Returns a reference to the only database, so edits made through it change the catalogue in
// place.
json& Db(json& c) {
    return c["servers"][0]["databases"][0];
}
// Linear search by name. A missing table throws, so an edit that names a table an earlier edit
// removed fails loudly.
json& TableNamed(json& c, const std::string& name) {
    for (json& t : Db(c)["tables"])
        if (t["name"] == name) return t;
    throw std::runtime_error("no table " + name);
}

// One edit of the catalogue and the lines it must bring to the text report. A line ending in
// "..." need only start with what comes before.
struct Edit {
    // Label printed when one of this edit's lines is missing from the report.
    const char* what;
    // Mutates the catalogue in place; every edit runs on the same copy.
    std::function<void(json&)> apply;
    // Lines the text report must contain for this edit, each matched by HasLine.
    std::vector<std::string> lines;
};

// All edits run in order on one copy to make parse 3, so later edits see the earlier ones. "column
// removed" erases columns[3], which is still Fax, because "column added" appended Email at index
// 4.
std::vector<Edit> Edits() {
    return {
        {"table added",
         [](json& c) {
             // A table that exists only in parse 3; the Markdown re-export of parse 1 later checks
             // that its page goes away.
             Db(c)["tables"].push_back(
                 json::parse(R"js({"name": "Invoices", "columns": ["InvoiceID int not null"]})js"));
         },
         {"  + table dbo.Invoices"}},
        {"table removed",
         [](json& c) {
             json& tables = Db(c)["tables"];
             // Removes Legacy by name, so the table's position does not matter.
             tables.erase(std::remove_if(tables.begin(), tables.end(),
                                         [](const json& t) { return t["name"] == "Legacy"; }),
                          tables.end());
         },
         {"  - table dbo.Legacy"}},
        {"view renamed",
         [](json& c) { Db(c)["views"][0]["name"] = "vOrderList"; },
         {"  - view dbo.vOrders", "  + view dbo.vOrderList"}},
        {"column type",
         [](json& c) { TableNamed(c, "Customers")["columns"][2]["type"] = "char(20)"; },
         {"  ~ table dbo.Customers", "      ~ column Phone type: varchar -> char"}},
        {"column length",
         [](json& c) { TableNamed(c, "Customers")["columns"][1]["type"] = "nvarchar(80)"; },
         {"      ~ column Name length: 50 -> 80"}},
        {"column nullability",
         [](json& c) { TableNamed(c, "Customers")["columns"][1]["nullable"] = true; },
         {"      ~ column Name nullable: no -> yes"}},
        {"column added",
         [](json& c) {
             // Appended after the four existing columns, at index 4.
             TableNamed(c, "Customers")["columns"].push_back(json::parse(
                 R"js({"name": "Email", "type": "nvarchar(100)", "nullable": true})js"));
         },
         {"      + column Email: nvarchar(100) null"}},
        {"column removed",
         [](json& c) { TableNamed(c, "Customers")["columns"].erase(3); },
         {"      - column Fax: varchar(20) null"}},
        {"identity",
         [](json& c) { TableNamed(c, "Orders")["columns"][0] = "OrderID int not null identity"; },
         {"  ~ table dbo.Orders", "      ~ column OrderID identity: no -> yes"}},
        {"table description",
         [](json& c) { TableNamed(c, "Customers")["description"] = "People who buy from us"; },
         {"      ~ description: People who buy <b>*things*</b> | more -> People who buy from us"}},
        {"column description",
         [](json& c) { TableNamed(c, "Customers")["columns"][0]["description"] = "The key"; },
         {"      ~ column CustomerID description: (none) -> The key"}},
        {"key membership and order",
         [](json& c) {
             // The key goes from (OrderID) to (LineNo, OrderID): OrderID moves from key position 1
             // to 2, and LineNo joins the key.
             TableNamed(c, "Lines")["primary_key"]["columns"] = json::array({"LineNo", "OrderID"});
         },
         {"  ~ table dbo.Lines", "      ~ column OrderID key order: 1 -> 2",
          "      ~ column LineNo primary key: no -> yes"}},
        {"relationship removed",
         [](json& c) { TableNamed(c, "Orders").erase("foreign_keys"); },
         {"      - relationship FK_Orders_Customers: CustomerID -> dbo.Customers.CustomerID"}},
        {"relationship added",
         [](json& c) {
             // Lines had no foreign_keys member, so this creates the list.
             TableNamed(c, "Lines")["foreign_keys"] = json::parse(
                 R"js([{"name": "FK_Lines_Orders", "columns": ["OrderID"], "references": "Orders"}])js");
         },
         {"      + relationship FK_Lines_Orders: OrderID -> dbo.Orders.OrderID"}},
        {"index keys and uniqueness",
         [](json& c) {
             // Replaces IX_Orders_Customer in place under the same name: it gains the Total key
             // and becomes unique, so it reads as changed rather than removed and added.
             TableNamed(c, "Orders")["indexes"][0] = json::parse(
                 R"js({"name": "IX_Orders_Customer", "columns": ["CustomerID", "Total"], "unique": true})js");
         },
         {"  ~ index dbo.Orders.IX_Orders_Customer",
          "      ~ keys: CustomerID -> CustomerID, Total",
          "      ~ uniqueness: not unique -> unique"}},
        {"index removed",
         [](json& c) { TableNamed(c, "Orders")["indexes"].erase(1); },
         {"  - index dbo.Orders.IX_Orders_Total"}},
        {"trigger events and source",
         [](json& c) {
             json& t = TableNamed(c, "Orders")["triggers"][0];
             // Events go from insert to insert and update, and the source line changes to match,
             // giving both the events line and a -/+ source diff.
             t["on"] = json::array({"insert", "update"});
             t["source"] = json::array(
                 {"CREATE TRIGGER trg_Orders ON Orders AFTER INSERT, UPDATE", "AS", "SELECT 1"});
         },
         {"  ~ trigger dbo.trg_Orders (on Orders)", "      ~ events: INSERT -> INSERT, UPDATE",
          "          -CREATE TRIGGER trg_Orders ON Orders AFTER INSERT",
          "          +CREATE TRIGGER trg_Orders ON Orders AFTER INSERT, UPDATE"}},
        {"procedure source and parameters",
         [](json& c) {
             // The first procedure is usp_Orders. It gains a last source line and a parameter, and
             // the report shows the unchanged line before the added one as context.
             json& p = Db(c)["procedures"][0];
             p["source"].push_back("ORDER BY OrderID");
             p["parameters"].push_back("@Limit int");
         },
         {"  ~ procedure dbo.usp_Orders", "      + parameter @Limit: int Input", "      ~ source:",
          "           WHERE CustomerID = @CustomerID", "          +ORDER BY OrderID"}},
        {"procedure became a function",
         [](json& c) {
             json& procedures = Db(c)["procedures"];
             // Erases index 1, usp_Calc, and adds a function with the same name below, so the
             // report shows one changed object flagged as a function.
             procedures.erase(1);
             Db(c)["functions"] = json::parse(R"js([{"name": "usp_Calc", "returns": "int",
                 "source": ["CREATE FUNCTION usp_Calc() RETURNS int AS BEGIN RETURN 1 END"]}])js");
         },
         {"  ~ function dbo.usp_Calc", "      ~ function: no -> yes"}},
        {"full-text catalog removed",
         [](json& c) { Db(c).erase("fulltext_catalogs"); },
         {"  - full-text catalog ShopText"}},
        {"job enabled, steps and schedule",
         [](json& c) {
             // Changes the job's enabled flag, its first step's command and its schedule, and adds
             // a step. The schedule's wording is expected only as a prefix ("...").
             json& job = c["servers"][0]["jobs"][0];
             job["enabled"] = false;
             job["steps"][0]["command"] = "BACKUP DATABASE Shop TO DISK = 'b.bak'";
             job["steps"].push_back(json::parse(
                 R"js({"step_name": "Verify", "subsystem": "TSQL", "command": "RESTORE VERIFYONLY"})js"));
             job["schedules"][0]["freq_type"] = 8;
             job["schedules"][0]["freq_interval"] = 2;
         },
         {"  ~ job Nightly", "      ~ enabled: yes -> no",
          "      ~ step Backup command:", "          +BACKUP DATABASE Shop TO DISK = 'b.bak'",
          "      + step Verify: TSQL", "      ~ schedule Every night wording: ..."}},
        // What the catalog views add: a precision, a default and a check constraint.
        {"precision and scale",
         [](json& c) { TableNamed(c, "Lines")["columns"][3] = "Price decimal(18,4) not null"; },
         {"  ~ table dbo.Lines", "      ~ column Price type: decimal(10,2) -> decimal(18,4)",
          "      ~ column Price precision: 10 -> 18", "      ~ column Price scale: 2 -> 4"}},
        {"default added",
         [](json& c) { TableNamed(c, "Customers")["columns"][1]["default"] = "(N'anonymous')"; },
         {"  ~ table dbo.Customers", "      ~ column Name default: (none) -> (N'anonymous')"}},
        {"check constraint edited",
         [](json& c) {
             // Widens the check's definition, which the report shows as old -> new.
             TableNamed(c, "Lines")["checks"][0]["definition"] = "([Qty]>(0) AND [Qty]<(1000))";
         },
         {"      ~ constraint CK_Lines_Qty definition: ([Qty]>(0)) -> ([Qty]>(0) AND "
          "[Qty]<(1000))"}},
        {"packages",
         [](json& c) {
             json& packages = c["servers"][0]["dts_packages"];
             // One description edited and one package added: "~ package Import" and "+ package
             // Export".
             packages[0]["description"] = "Loads all prices";
             packages.push_back(
                 json::parse(R"js({"name": "Export", "description": "Sends orders"})js"));
         },
         {"  ~ package Import", "      ~ description: Loads prices -> Loads all prices",
          "  + package Export"}},
    };
}

// Splits on '\n' and keeps empty lines. Text after the last newline is dropped, so an unfinished
// last line is never returned.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& expected) {
    // Prefix mode needs more than the three dots: "      ~ schedule Every night wording: ..."
    // matches any line that starts with "      ~ schedule Every night wording: ".
    const bool prefix = expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0;
    const std::string want = prefix ? expected.substr(0, expected.size() - 3) : expected;
    for (const std::string& line : lines)
        if (prefix ? line.rfind(want, 0) == 0 : line == want) return true;
    return false;
}

// Checks a JSON file against a schema of docs/ with Debian's python3 and its jsonschema
// (python3-jsonschema, Draft 2020-12), whatever other python3 comes first on the PATH.
std::string SchemaProblem(const std::string& schema, const std::string& document) {
    // The script first checks that the schema itself is valid, then collects every validation
    // error as "message at path" and exits 1 if there are any.
    RunResult r = RunProgram(
        {"/usr/bin/python3", "-c",
         "import json, sys, jsonschema\n"
         "schema = json.load(open(sys.argv[1]))\n"
         "jsonschema.Draft202012Validator.check_schema(schema)\n"
         "errors = "
         "list(jsonschema.Draft202012Validator(schema).iter_errors(json.load(open(sys.argv[2]))))\n"
         "print('\\n'.join(e.message + ' at ' + '/'.join(map(str, e.absolute_path)) for e in "
         "errors))\n"
         "sys.exit(1 if errors else 0)\n",
         std::string(VELLUMARK_SOURCE_DIR) + "/docs/" + schema, document});
    // Empty text means the document validated; otherwise the status and the script's output, so a
    // failed assertion shows the reasons.
    return r.status == 0 ? "" : "status " + std::to_string(r.status) + ": " + r.out + r.err;
}

// Relative paths of regular files, sorted, so two folders can be compared as lists whatever order
// the directory walk took.
std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// A project over the catalogue's database, extracted four times: the base catalogue twice
// (parses 1 and 2), then with every edit (parse 3), then with the stand-in gone (parse 4, which
// ends with errors). The stand-in is started again on the same
// port for each extraction.
class History : public ::testing::Test {
  protected:
    // Runs once for the whole suite, so every test reads the same four parses and the same home.
    static void SetUpTestSuite() {
        home_ = new TempFolder;
        // The DataStore of the test run's backend: the program folder's file, or a database of
        // the tests' own PostgreSQL named with --datastore on every command.
        if (testing::TestBackend() == testing::Backend::PostgreSQL) {
            std::string error;
            datastore_ = testing::EmptyServerDatabase(&error);
            ASSERT_NE(datastore_, "") << error;
        }
        ASSERT_EQ(Run({"init"}).status, 0);
        const std::string catalogue = home_->Path() + "/catalogue.json";
        json edited = BaseCatalogue();
        // Applies every edit to a single copy, which becomes the third catalogue.
        for (const Edit& edit : Edits()) edit.apply(edited);
        // 0 lets the first Standin choose a port. That port is then reused so the saved
        // connection's server name stays valid for later extractions.
        int port = 0;
        // Base, base, edited: extracted in this order they become parses 1, 2 and 3.
        for (const json& c : {BaseCatalogue(), BaseCatalogue(), edited}) {
            // The file is rewritten in full before each Standin reads it.
            std::ofstream(catalogue, std::ios::trunc) << c.dump(1);
            // The Standin lives only for one loop pass, so after the loop no server answers on the
            // port and parse 4 fails.
            Standin standin(catalogue, "", port);
            ASSERT_EQ(standin.Problem(), "");
            // Only the first pass saves the connection, the project and its database; later passes
            // just extract again.
            if (port == 0) {
                port = standin.Port();
                RunResult conn = Run({"connection", "add", "--server", standin.Server(), "--user",
                                      "vellumark", "--password-stdin", "--version", "3"},
                                     "pw\n");
                ASSERT_EQ(conn.status, 0) << conn.err;
                ASSERT_EQ(Run({"project", "add", "Shop"}).status, 0);
                // The add prints the new connection id followed by a newline; the substr keeps
                // only the id.
                ASSERT_EQ(Run({"database", "add", "Shop", "Shop", "--connection",
                               conn.out.substr(0, conn.out.find('\n'))})
                              .status,
                          0);
            }
            RunResult extract = Run({"extract", "Shop"});
            ASSERT_EQ(extract.status, 0) << extract.err;
        }
        // Parse 4: the server is gone, the extraction ends with errors.
        RunResult failed = Run({"extract", "Shop"});
        // The failed extraction still records a parse, prints its id 4 and exits 1.
        ASSERT_EQ(failed.status, 1);
        ASSERT_EQ(failed.out, "4\n");
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }
    static RunResult Run(std::vector<std::string> args, const std::string& input = "") {
        // Inserts the DataStore option ahead of the command's own arguments.
        if (!datastore_.empty()) args.insert(args.begin(), {"--datastore", datastore_});
        return RunVellumark(home_->Path(), std::move(args), testing::RunOptions().WithInput(input));
    }
    static TempFolder* home_;
    static std::string datastore_;
};
TempFolder* History::home_ = nullptr;
std::string History::datastore_;

TEST_F(History, EveryKindOfEditShowsInTheReportAndTheExitStatusIsThree) {
    // The newest complete parse and the complete one before it: the failed parse 4 is skipped.
    RunResult r = Run({"changes", "Shop"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.out.rfind("Changes in project Shop from parse 2 (", 0), 0u) << r.out;
    ASSERT_NE(r.out.find(") to parse 3 ("), std::string::npos) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    // Each edit's expected lines must appear somewhere in the report, and a failure names the edit
    // and prints the whole report.
    for (const Edit& edit : Edits())
        for (const std::string& line : edit.lines)
            EXPECT_TRUE(HasLine(lines, line)) << edit.what << ": no line \"" << line << "\" in\n"
                                              << r.out;
    // Jobs and packages come under their server, after its databases.
    const auto serverLine = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        // A server heading starts with "Server " and names no database; the first such line must
        // be followed directly by the job.
        return l.rfind("Server ", 0) == 0 && l.find(", database ") == std::string::npos;
    });
    ASSERT_NE(serverLine, lines.end()) << r.out;
    EXPECT_EQ(*std::next(serverLine), "  ~ job Nightly");
    // Objects no edit touched are not named.
    for (const char* untouched :
         {"  ~ table dbo.Invoices", "  ~ view dbo.vOrderList", "  ~ table dbo.Legacy"})
        EXPECT_FALSE(HasLine(lines, untouched)) << untouched;
}

TEST_F(History, IdenticalParsesGiveNothingAndExitZero) {
    // Parses 1 and 2 come from the same catalogue: the text report is empty and the status is 0.
    RunResult text = Run({"changes", "Shop", "--from", "1", "--to", "2"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "");
    const std::string file = home_->Path() + "/same.json";
    RunResult js =
        Run({"changes", "Shop", "--from", "1", "--to", "2", "--format", "json", "--out", file});
    EXPECT_EQ(js.status, 0) << js.err;
    const json doc = json::parse(ReadFile(file));
    // The JSON form has an empty changes list, still names parse 1 as its start, and must still
    // validate against the schema.
    EXPECT_TRUE(doc["changes"].empty());
    EXPECT_EQ(doc["from"]["parse"], 1);
    EXPECT_EQ(SchemaProblem("changes.schema.json", file), "");
}

TEST_F(History, TheJsonReportFollowsItsSchemaAndTheHtmlNamesTheEarlierDate) {
    const std::string file = home_->Path() + "/changes.json";
    ASSERT_EQ(Run({"changes", "Shop", "--format", "json", "--out", file}).status, 3);
    EXPECT_EQ(SchemaProblem("changes.schema.json", file), "");
    const json doc = json::parse(ReadFile(file));
    bool renamedAway = false, sourceDiff = false;
    // The renamed view's old name must appear as removed, and usp_Orders's source detail must
    // carry the added line in its diff.
    for (const json& c : doc["changes"]) {
        if (c["type"] == "view" && c["name"] == "vOrders") renamedAway = c["change"] == "removed";
        if (c["name"] == "usp_Orders")
            for (const json& d : c["details"])
                if (d["part"] == "source")
                    sourceDiff = d["diff"].get<std::string>().find("+ORDER BY OrderID\n") !=
                                 std::string::npos;
    }
    EXPECT_TRUE(renamedAway);
    EXPECT_TRUE(sourceDiff);

    const std::string html = home_->Path() + "/changes.htm";
    ASSERT_EQ(Run({"changes", "Shop", "--format", "html", "--out", html}).status, 3);
    const std::string page = ReadFile(html);
    EXPECT_NE(page.find("Changes since " + doc["from"]["date"].get<std::string>()),
              std::string::npos);
    // The description's markup must be escaped on the HTML page and must never appear raw.
    EXPECT_NE(page.find("People who buy &lt;b&gt;*things*&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(page.find("<b>*things"), std::string::npos);
}

TEST_F(History, ExportsOfIdenticalParsesAreTheSameBytes) {
    const std::string a = home_->Path() + "/a", b = home_->Path() + "/b";
    // Parses 1 and 2 are exported to sibling folders named a or b with the format appended
    // ("ajson", "bmarkdown"), so one folder's output never overwrites another's.
    for (const char* format : {"json", "markdown"}) {
        RunResult first =
            Run({"export", "Shop", "--parse", "1", "--format", format, "--out", a + format});
        RunResult second =
            Run({"export", "Shop", "--parse", "2", "--format", format, "--out", b + format});
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_EQ(second.status, 0) << second.err;
        const std::vector<std::string> files = FilesUnder(a + format);
        ASSERT_FALSE(files.empty());
        // Same file list, then the same bytes in each file.
        EXPECT_EQ(files, FilesUnder(b + format)) << format;
        for (const std::string& f : files)
            EXPECT_EQ(ReadFile(a + format + "/" + f), ReadFile(b + format + "/" + f))
                << format << " " << f;
    }
    const std::string parse = a + "json/Shop.json";
    EXPECT_EQ(SchemaProblem("parse.schema.json", parse), "");
    // No id of the DataStore: the parse id and the database id are not in the file.
    EXPECT_EQ(ReadFile(parse).find("ParseID"), std::string::npos);
    // Written piece by piece, laid out as the whole document dumped at once (two-space indent,
    // empty lists as [], members in order).
    const std::string text = ReadFile(parse);
    // ordered_json keeps members in file order, so re-dumping with an indent of two and a final
    // newline must give back exactly the same text.
    EXPECT_EQ(text, nlohmann::ordered_json::parse(text).dump(2) + "\n");
}

TEST_F(History, EveryMarkdownPageReadsAsMarkdownAndShowsServerTextAsText) {
    const std::string out = home_->Path() + "/md";
    RunResult r = Run({"export", "Shop", "--format", "markdown", "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    // stdout names only the root README of the export.
    EXPECT_EQ(r.out, out + "/README.md\n");
    const std::vector<std::string> files = FilesUnder(out);
    // The server's folder is named as its connection ("127.0.0.1,<port>").
    std::string server;
    // Every file below the root sits under the server's folder, so the first path part of any
    // nested file gives its name.
    for (const std::string& f : files)
        if (f.find('/') != std::string::npos) server = f.substr(0, f.find('/'));
    ASSERT_EQ(server.rfind("127.0.0.1,", 0), 0u) << server;
    for (const std::string page :
         {"Shop/README.md", "Shop/dbo/README.md", "Shop/dbo/tables/Customers.md",
          "Shop/dbo/procedures/usp_Orders.md", "Shop/dbo/functions/usp_Calc.md",
          "Shop/dbo/triggers/trg_Orders.md", "Shop/dbo/views/vOrderList.md", "jobs/Nightly.md",
          "packages/Export.md"})
        EXPECT_NE(std::find(files.begin(), files.end(), server + "/" + page), files.end()) << page;
    EXPECT_NE(std::find(files.begin(), files.end(), "README.md"), files.end());
    std::map<std::string, std::string> html;
    for (const std::string& f : files) {
        // Only .md pages are run through cmark.
        if (f.size() < 3 || f.compare(f.size() - 3, 3, ".md") != 0) continue;
        // Each page must render with an h1 and with no <b> tag, so server text never turns into
        // markup.
        RunResult cmark = RunProgram({"cmark", out + "/" + f});
        ASSERT_EQ(cmark.status, 0) << f << ": " << cmark.err;
        EXPECT_NE(cmark.out.find("<h1>"), std::string::npos) << f;
        EXPECT_EQ(cmark.out.find("<b>"), std::string::npos) << f;  // no markup from the server
        html[f] = cmark.out;
    }
    EXPECT_NE(html[server + "/Shop/dbo/procedures/usp_Orders.md"].find(
                  "<code class=\"language-sql\">CREATE PROCEDURE"),
              std::string::npos);
    const std::string& lines = html[server + "/Shop/dbo/tables/Lines.md"];
    // The Lines page holds a mermaid diagram that includes the relationship parse 3 added.
    EXPECT_NE(lines.find("<code class=\"language-mermaid\">erDiagram"), std::string::npos) << lines;
    EXPECT_NE(lines.find("dbo_Orders ||--o{ dbo_Lines : &quot;FK_Lines_Orders&quot;"),
              std::string::npos)
        << lines;

    // A second export into the same folder replaces the first: a page of an object that went
    // away goes too, and a file the user put there stays.
    std::ofstream(out + "/mine.txt") << "keep";

    // Re-exporting parse 1 into the same folder: Invoices existed only in parse 3, so its page
    // goes; Legacy existed in parse 1, so its page comes back; the user's mine.txt stays.
    RunResult older = Run({"export", "Shop", "--parse", "1", "--format", "markdown", "--out", out});
    ASSERT_EQ(older.status, 0) << older.err;
    EXPECT_FALSE(fs::exists(out + "/" + server + "/Shop/dbo/tables/Invoices.md"));
    EXPECT_TRUE(fs::exists(out + "/" + server + "/Shop/dbo/tables/Legacy.md"));
    EXPECT_TRUE(fs::exists(out + "/mine.txt"));
    // The first parse's description of Customers holds markup characters: they show as text.
    RunResult customers =
        RunProgram({"cmark", out + "/" + server + "/Shop/dbo/tables/Customers.md"});
    // Parse 1 still has the description with markup characters, which cmark must print as escaped
    // text.
    EXPECT_NE(customers.out.find("<p>People who buy &lt;b&gt;*things*&lt;/b&gt; | more</p>"),
              std::string::npos)
        << customers.out;

    // A folder with other files and no earlier export is refused.
    const std::string other = home_->Path() + "/other";
    fs::create_directories(other);
    std::ofstream(other + "/notes.txt") << "x";
    // A folder that holds other files but no earlier export is refused with 1.
    EXPECT_EQ(Run({"export", "Shop", "--format", "markdown", "--out", other}).status, 1);
}

// The modern site of a parse, as `document` writes it: the folder of its index page ("" when
// the run printed none).
std::string DocumentSite(const RunResult& r) {
    // Keeps the path up to and including "/site" (5 characters):
    // ".../Reports/Shop/site/index.html" gives ".../Reports/Shop/site".
    const std::string suffix = "/site/index.html";
    for (const std::string& line : Lines(r.out))
        if (line.size() > suffix.size() &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            return line.substr(0, line.size() - suffix.size() + 5);
    return "";
}

// Every page of a site whose heading carries a change mark, by its path with the server's
// folder written "SRV", with the mark's kind; and every mark's link target (page#anchor).
struct SiteMarks {
    // Page path with its server folder written as SRV, mapped to the mark in its h1: "changed" or
    // "added".
    std::map<std::string, std::string> headings;
    // Resolved target of every mark found on any page, as a file path with its anchor.
    std::vector<std::string> links;
};

SiteMarks MarksOf(const std::string& site) {
    SiteMarks marks;
    // The badge must be on the same line as the h1, since [^\n]* stops at a newline.
    const std::regex heading("<h1>[^\n]*<a class=\"badge (changed|added)\"");
    const std::regex badge("<a class=\"badge (?:changed|added)\" href=\"([^\"]*)\"");
    for (const std::string& file : FilesUnder(site)) {
        if (file.size() < 5 || file.compare(file.size() - 5, 5, ".html") != 0) continue;
        const std::string page = ReadFile(site + "/" + file);
        std::string name = file;
        if (name.find('/') != std::string::npos && name.rfind("assets/", 0) != 0)
            name = "SRV" + name.substr(name.find('/'));
        std::smatch m;
        if (std::regex_search(page, m, heading)) marks.headings[name] = m[1].str();
        const std::string folder = fs::path(file).parent_path().string();
        for (auto it = std::sregex_iterator(page.begin(), page.end(), badge);
             it != std::sregex_iterator(); ++it) {
            const std::string href = (*it)[1].str();
            // A bare "#anchor" link points into the page itself; any other link is resolved from
            // the page's folder and normalised so its ".." parts collapse.
            marks.links.push_back(
                href.rfind('#', 0) == 0
                    ? site + "/" + file + href
                    : fs::path(site + "/" + folder + "/" + href).lexically_normal().string());
        }
    }
    return marks;
}

// The site's folder of the stand-in's server ("127.0.0.1~2C<port>").
std::string ServerFolder(const std::string& site) {
    // Picks the first entry of the site that has a "databases" folder.
    for (const auto& e : fs::directory_iterator(site))
        if (fs::exists(e.path() / "databases")) return e.path().filename().string();
    return "";
}

// Headless Chromium's DOM of a page, or its screenshot when `screenshot` names a file.
std::string Browse(const std::string& url, const std::string& profile,
                   const std::string& screenshot = "") {
    std::vector<std::string> args = {"chromium",
                                     "--headless",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--disable-extensions",
                                     "--hide-scrollbars",
                                     "--user-data-dir=" + profile,
                                     "--virtual-time-budget=3000"};
    // Without a screenshot file, Chromium prints the DOM to stdout; with one, it writes a picture
    // at a fixed window size.
    if (screenshot.empty())
        args.push_back("--dump-dom");
    else {
        args.push_back("--window-size=1280,900");
        args.push_back("--screenshot=" + screenshot);
    }
    args.push_back(url);
    RunResult r = RunProgram(args, testing::RunOptions().WithLimit(120));
    // A failed run is recorded, but its output is still returned.
    EXPECT_EQ(r.status, 0) << "chromium (packages.txt): " << r.err;
    return r.out;
}

TEST_F(History, TheModernSiteHasAChangesPageAndMarksWhatChanged) {
    // The date of the report's starting parse (parse 2), which the edited site's changes-page
    // title must name.
    const std::string earlierDate = [&] {
        const std::string file = home_->Path() + "/site-changes.json";
        Run({"changes", "Shop", "--format", "json", "--out", file});
        return json::parse(ReadFile(file))["from"]["date"].get<std::string>();
    }();
    const std::string db = "SRV/databases/Shop/";
    // The expected marked headings of the parse 3 site. The old view name and Legacy are absent
    // because they have no pages.
    const std::map<std::string, std::string> edited = {
        {db + "tables/dbo.Invoices.html", "added"},
        {db + "tables/dbo.Customers.html", "changed"},
        {db + "tables/dbo.Orders.html", "changed"},  // a column and its indexes
        {db + "tables/dbo.Lines.html", "changed"},
        {db + "views/dbo.vOrderList.html", "added"},  // renamed: the old name has no page
        {db + "procedures/dbo.usp_Orders.html", "changed"},
        {db + "functions/dbo.usp_Calc.html", "changed"},
        {db + "triggers/dbo.trg_Orders.html", "changed"},
        {"SRV/jobs/Nightly.html", "changed"},
        {"SRV/packages/Import.html", "changed"},
        {"SRV/packages/Export.html", "added"},
    };
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string title;  // "" when the site has no changes page
        std::map<std::string, std::string> marked;
    };
    // Parse 1 has nothing earlier, so it gets no changes page. Parse 2 against parse 1 has one,
    // checked only up to "Changes since ", with no marks. The default is the edited parse 3.
    const std::vector<Case> cases = {
        {"first parse: nothing earlier", {"--parse", "1"}, "", {}},
        {"same catalogue again", {"--parse", "2"}, "Changes since ", {}},
        {"edited catalogue", {}, "Changes since " + earlierDate, edited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"document", "Shop"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string site = DocumentSite(r);
        ASSERT_NE(site, "") << r.out;
        const std::string index = ReadFile(site + "/index.html");
        const SiteMarks marks = MarksOf(site);
        // The marked headings must match the case exactly, so an extra mark fails the test as
        // surely as a missing one.
        EXPECT_EQ(marks.headings, c.marked);
        if (c.title.empty()) {
            EXPECT_FALSE(fs::exists(site + "/changes.html"));
            EXPECT_EQ(index.find("changes.html"), std::string::npos);
            EXPECT_TRUE(marks.links.empty());
            continue;
        }
        // Linked from the home page and from every page's header.
        const std::string page = ReadFile(site + "/changes.html");
        EXPECT_NE(page.find("<h1>" + c.title), std::string::npos) << page.substr(0, 2000);
        EXPECT_NE(index.find("<a href=\"changes.html\">" + c.title), std::string::npos);
        // The database's index page links the changes page three folders up.
        EXPECT_NE(ReadFile(site + "/" + ServerFolder(site) + "/databases/Shop/index.html")
                      .find("class=\"changes\" href=\"../../../changes.html\""),
                  std::string::npos);
        // A changes page with no marks must say so.
        if (c.marked.empty()) {
            EXPECT_NE(page.find("No changes."), std::string::npos);
        }
        // Every mark, on a page or beside a link in a list, leads to the panel of what changed
        // on the object's page, and the panel to the object's entry on the changes page.
        for (const std::string& link : marks.links) {
            const std::size_t hash = link.find('#');
            ASSERT_NE(hash, std::string::npos) << link;
            EXPECT_EQ(link.substr(hash), "#what-changed");
            const std::string target = ReadFile(link.substr(0, hash));
            const std::size_t panel =
                target.find("<details class=\"what-changed\" id=\"what-changed\">");
            ASSERT_NE(panel, std::string::npos) << link;
            std::smatch entry;
            // The panel text runs from its opening tag to its closing </details>; its link must
            // name an id that exists on the changes page.
            const std::string rest = target.substr(panel, target.find("</details>", panel) - panel);
            ASSERT_TRUE(std::regex_search(rest, entry, std::regex("changes\\.html#([^\"]+)\"")))
                << rest;
            EXPECT_NE(page.find("id=\"" + entry[1].str() + "\""), std::string::npos) << link;
        }
    }

    // In a browser: the schema page lists the new and changed tables with their marks, a mark
    // leads to the object's entry, and the pages are kept as pictures in the build folder.
    const std::string site = home_->Path() + "/Reports/Shop/site";
    // The site that the last, argument-free document run wrote, which holds parse 3.
    const std::string server = ServerFolder(site);
    ASSERT_NE(server, "");
    const std::string schema = site + "/" + server + "/databases/Shop/schemas/dbo.html";
    TempFolder profile;
    const std::string dom = Browse("file://" + schema, profile.Path());
    const std::size_t tables = dom.find("<h2 id=\"tables\">");
    ASSERT_NE(tables, std::string::npos) << dom.substr(0, 500);
    // The tables section runs up to the first </ul> after its heading.
    const std::string list = dom.substr(tables, dom.find("</ul>", tables) - tables);
    // Captures each table's link text and, if present, its badge kind. A table without a badge
    // would map to "" and break the equality below.
    const std::regex item("<li><a href=\"[^\"]*\">([^<]*)</a>( <a class=\"badge ([a-z]+)\")?");
    std::map<std::string, std::string> listed;
    for (auto it = std::sregex_iterator(list.begin(), list.end(), item);
         it != std::sregex_iterator(); ++it)
        listed[(*it)[1].str()] = (*it)[3].str();
    EXPECT_EQ(listed, (std::map<std::string, std::string>{{"Customers", "changed"},
                                                          {"Invoices", "added"},
                                                          {"Lines", "changed"},
                                                          {"Orders", "changed"}}));
    // The table's badge opens its panel of what changed, which names the changed columns.
    const std::string tablesFolder = site + "/" + server + "/databases/Shop/tables/";
    const std::string customers = ReadFile(tablesFolder + "dbo.Customers.html");
    EXPECT_TRUE(std::regex_search(
        customers, std::regex("<h1>[^\n]*class=\"badge changed\" href=\"#what-changed\"")));
    // Opening the page at #what-changed must leave the panel's details element open.
    const std::string opened =
        Browse("file://" + tablesFolder + "dbo.Customers.html#what-changed", profile.Path());
    EXPECT_NE(opened.find("<details class=\"what-changed\" id=\"what-changed\" open=\"\">"),
              std::string::npos)
        << opened.substr(0, 2000);
    // The changes page's entry links to the table, and its column detail to the column's row,
    // which the table marks as changed.
    const std::string changes = ReadFile(site + "/changes.html");
    // The changes page's entry for the Customers table, from its link to the end of its list.
    const std::size_t at = changes.find("</span> <a href=\"" + server +
                                        "/databases/Shop/tables/dbo.Customers.html\">table "
                                        "dbo.Customers</a>");
    ASSERT_NE(at, std::string::npos) << changes;
    const std::string entry = changes.substr(at, changes.find("</ul>", at) - at);
    std::smatch row;
    // Takes a column detail's link, the page and its "c-..." anchor, from that entry.
    ASSERT_TRUE(std::regex_search(entry, row,
                                  std::regex("href=\"([^\"]*dbo\\.Customers\\.html)#(c-[^\"]*)\"")))
        << entry;
    const std::string rowPage =
        Browse("file://" + site + "/" + row[1].str() + "#" + row[2].str(), profile.Path());
    // The linked row carries that anchor as its id and is marked as changed.
    EXPECT_NE(rowPage.find("<tr id=\"" + row[2].str() + "\" class=\"changed-row\">"),
              std::string::npos)
        << entry;
    // The table's panel links to the same row anchor.
    EXPECT_NE(opened.find("<a href=\"#" + row[2].str() + "\">column "), std::string::npos);
    // The history page counts the changes between each pair of complete parses.
    const std::string history = ReadFile(site + "/history.html");
    EXPECT_NE(history.find("<td data-label=\"Parse\">1</td>"), std::string::npos) << history;
    EXPECT_NE(history.find("the first parse"), std::string::npos);
    // Pictures go under the working folder. Each file is removed first, so an old file cannot pass
    // the exists and size checks.
    const std::string shots = fs::current_path().string() + "/changes-site-screenshots";
    fs::create_directories(shots);
    for (const auto& [name, page] : std::vector<std::pair<std::string, std::string>>{
             {"changes", site + "/changes.html"},
             {"table", site + "/" + server + "/databases/Shop/tables/dbo.Customers.html"},
             {"history", site + "/history.html"},
             {"schema", schema}}) {
        const std::string file = shots + "/" + name + ".png";
        fs::remove(file);
        Browse("file://" + page, profile.Path(), file);
        ASSERT_TRUE(fs::exists(file)) << name;
        // A picture of 5000 bytes or less counts as blank.
        EXPECT_GT(fs::file_size(file), 5000u) << name << " looks empty";
    }
}

TEST_F(History, AFailedParseIsNamedWhenAskedFor) {
    // With only --to 4, the report starts from the newest complete parse, 3. Stderr warns that
    // parse 4 did not complete, and the text names how it ended.
    RunResult r = Run({"changes", "Shop", "--to", "4"});  // from the complete parse 3
    EXPECT_EQ(r.status, 3);  // the objects it never reached read as removed
    EXPECT_NE(r.err.find("warning: parse 4 did not complete (ended with"), std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("from parse 3 ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("to parse 4 ("), std::string::npos);
    EXPECT_NE(r.out.find(") [ended with"), std::string::npos) << r.out;
    const std::string file = home_->Path() + "/failed.json";
    ASSERT_EQ(Run({"changes", "Shop", "--to", "4", "--format", "json", "--out", file}).status, 3);
    const json doc = json::parse(ReadFile(file));
    // The JSON marks the end parse as incomplete and the start parse as complete, and still
    // validates.
    EXPECT_EQ(doc["to"]["complete"], false);
    EXPECT_EQ(doc["from"]["complete"], true);
    EXPECT_EQ(SchemaProblem("changes.schema.json", file), "");
}

TEST_F(History, BadUsageIsTwoAndUnknownThingsAreOne) {
    // Each of these is bad usage and exits 2, for example a missing project name, an unknown
    // format, a non-numeric --from, or an export without --format or --out.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"changes"},
                                               {"changes", "Shop", "--format", "xml"},
                                               {"changes", "Shop", "--from", "x"},
                                               {"export", "Shop", "--out", "x"},
                                               {"export", "Shop", "--format", "pdf", "--out", "x"},
                                               {"export", "Shop", "--format", "json"}}) {
        RunResult r = Run(args);
        EXPECT_EQ(r.status, 2) << args.size() << " " << r.err;
    }
    // These name a project or parse that does not exist: status 1, with a message on stderr.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"changes", "Nowhere"},
             {"changes", "Shop", "--from", "99"},
             {"export", "Shop", "--parse", "99", "--format", "json", "--out", "x"}}) {
        RunResult r = Run(args);
        EXPECT_EQ(r.status, 1) << args[1] << " " << r.err;
        EXPECT_FALSE(r.err.empty());
    }
}

}  // namespace
}  // namespace vellumark
