// lint and the overlay as a user runs them: tests/data/catalogs/lint.json (one case per rule)
// extracted through the stand-in, one table then removed from the DataStore so a view depends
// on an object that no longer exists; the findings in text, JSON and SARIF (against the SARIF
// 2.1.0 schema), a rules file, the exit statuses, the coverage figures, and an overlay folder
// whose descriptions show in lint and reach the server through the generated script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <vector>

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

using Found = std::tuple<std::string, std::string, std::string>;  // rule, severity, object

// Path of the catalogue the Standin serves. VELLUMARK_SOURCE_DIR is a macro set when the test is
// compiled, so the data is found from any working folder.
std::string Catalogue() {
    return std::string(VELLUMARK_SOURCE_DIR) + "/tests/data/catalogs/lint.json";
}

// Every finding of the catalogue with the rules as they come.
std::set<Found> DefaultFindings() {
    // Every later test compares against this set or edits it. It holds 17 findings: 4 errors
    // (no-primary-key twice, missing-dependency, disabled-constraint), 9 warnings and 4 notes.
    // Names carry no server, to match what FindingsOf builds.
    return {
        {"no-primary-key", "error", "Lint.dbo.Heap"},
        {"heap", "warning", "Lint.dbo.Heap"},
        {"no-primary-key", "error", "Lint.dbo.NoKey"},
        {"duplicate-index", "warning", "Lint.dbo.Dup.IX_Dup_B"},
        {"overlapping-index", "note", "Lint.dbo.Overlap.IX_Overlap_Code"},
        {"fk-without-index", "warning", "Lint.dbo.Orders.FK_Orders_Customers"},
        {"nullable-fk-column", "note", "Lint.dbo.Lines.OrderID"},
        {"undocumented-table", "warning", "Lint.dbo.Undoc"},
        {"undocumented-column", "note", "Lint.dbo.HalfDoc.Bare"},
        {"deprecated-type", "warning", "Lint.dbo.Old.Notes"},
        {"undocumented-view", "warning", "Lint.dbo.vUndoc"},
        {"undocumented-procedure", "warning", "Lint.dbo.usp_Undoc"},
        {"undocumented-function", "warning", "Lint.dbo.fn_Undoc"},
        {"undocumented-parameter", "note", "Lint.dbo.usp_Param.@Bare"},
        {"missing-dependency", "error", "Lint.dbo.vGone"},
        {"disabled-constraint", "error", "Lint.dbo.Checked.CK_Checked_Value"},
        {"untrusted-constraint", "warning", "Lint.dbo.Loose.FK_Loose_Customers"},
    };
}

// Reduces a JSON lint report to sorted triples, so the order of findings and fields such as the
// message do not affect comparisons. Two identical findings would collapse into one entry.
std::set<Found> FindingsOf(const json& report) {
    std::set<Found> out;
    for (const json& f : report.at("findings")) {
        const json& o = f.at("object");
        // Builds database.schema.object, so the Heap table becomes "Lint.dbo.Heap". The server is
        // left out here, unlike in the text output.
        std::string name = o.at("database").get<std::string>() + "." +
                           o.at("schema").get<std::string>() + "." +
                           o.at("object").get<std::string>();
        // Findings on a column, index, constraint or parameter carry a part. For example,
        // "IX_Dup_B" turns "Lint.dbo.Dup" into "Lint.dbo.Dup.IX_Dup_B".
        if (o.contains("part")) name += "." + o.at("part").get<std::string>();
        out.insert({f.at("rule"), f.at("severity"), name});
    }
    return out;
}

// Writes one indented "severity rule object" line per finding for failure messages. Lines are
// sorted by rule, then severity, then object, as the tuple orders them.
std::string Describe(const std::set<Found>& s) {
    std::string out;
    for (const auto& [rule, severity, object] : s)
        out += "  " + severity + " " + rule + " " + object + "\n";
    return out;
}

// All tests of the suite share one home folder, one Standin, one project and one DataStore. Later
// tests re-extract and set OverlayFolder, so each test sees what earlier ones left, and they rely
// on running in the order written.
class Lint : public ::testing::Test {
  protected:
    // Runs in order: init the home, start the Standin, register a connection, create the project
    // and database, extract, then delete one table from the stored parse. A failed ASSERT returns
    // from setup at that step.
    static void SetUpTestSuite() {
        home_ = new TempFolder;
        ASSERT_EQ(Run({"init"}).status, 0);
        standin_ = new Standin(Catalogue());
        // An empty Problem() means the Standin started. Checking it first keeps a startup failure
        // from showing up later as a confusing command error.
        ASSERT_EQ(standin_->Problem(), "");
        // The password is sent on standard input, as --password-stdin asks.
        RunResult conn = Run({"connection", "add", "--server", standin_->Server(), "--user",
                              "vellumark", "--password-stdin", "--version", "3"},
                             "pw\n");
        ASSERT_EQ(conn.status, 0) << conn.err;
        // The connection id is the first line of the command's output; the database add below
        // needs it.
        connection_ = conn.out.substr(0, conn.out.find('\n'));
        ASSERT_EQ(Run({"project", "add", "Lint"}).status, 0);
        ASSERT_EQ(Run({"project", "set", "Lint", "--set", "DocumentDependencies=on"}).status, 0);
        ASSERT_EQ(Run({"database", "add", "Lint", "Lint", "--connection", connection_}).status, 0);
        // This extract makes the parse that every test lints until one of them extracts again.
        RunResult extract = Run({"extract", "Lint"});
        ASSERT_EQ(extract.status, 0) << extract.err;
        // The table goes; the view's dependency row stays, pointing at nothing.
        RunResult gone = RunProgram({"sqlite3", home_->Path() + "/DataStore.db",
                                     "DELETE FROM t_Tables WHERE TableName = 'Gone'"});
        // sqlite3 deletes straight from DataStore.db, so only the stored parse loses Gone. A later
        // extract stores Gone again, which is why the overlay test expects missing-dependency to
        // disappear after its extract.
        ASSERT_EQ(gone.status, 0) << gone.Describe();
    }
    // The Standin is stopped before the home folder it may use is removed.
    static void TearDownTestSuite() {
        delete standin_;
        standin_ = nullptr;
        delete home_;
        home_ = nullptr;
    }
    // Every command runs against the suite's home. Input goes to standard input and is empty
    // unless given.
    static RunResult Run(std::vector<std::string> args, const std::string& input = "") {
        return RunVellumark(home_->Path(), std::move(args), testing::RunOptions().WithInput(input));
    }
    // Creates parent folders so nested names such as "team-overlay/Lint/dbo.vUndoc.yml" work.
    // trunc replaces an earlier file of the same name. Returns the full path for use as a command
    // argument.
    static std::string Write(const std::string& name, const std::string& text) {
        const std::string path = home_->Path() + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    // Created in SetUpTestSuite and freed in TearDownTestSuite; static so every test of the suite
    // uses the same ones.
    static TempFolder* home_;
    static Standin* standin_;
    static std::string connection_;
};
TempFolder* Lint::home_ = nullptr;
Standin* Lint::standin_ = nullptr;
std::string Lint::connection_;

TEST_F(Lint, EachCaseOfTheCatalogueGivesExactlyItsFinding) {
    RunResult r = Run({"lint", "Lint", "--format", "json"});
    // Status 3 comes from the error findings: with the default threshold, errors make lint fail,
    // as ExitStatuses also shows.
    ASSERT_EQ(r.status, 3) << r.Describe();
    const json report = json::parse(r.out);
    const std::set<Found> found = FindingsOf(report);
    // Comparing whole sets means a missing finding and an unexpected one both fail the test.
    EXPECT_EQ(found, DefaultFindings()) << "found:\n" << Describe(found);
    // A SQL Server 2005 catalogue tells every fact the rules need: nothing is skipped.
    EXPECT_TRUE(report.at("skipped").empty()) << report.at("skipped").dump();
    // Every message names its object.
    for (const json& f : report.at("findings"))
        EXPECT_NE(f.at("message").get<std::string>().find(f.at("object").at("object")),
                  std::string::npos)
            << f.dump();

    // The text format prints severity, the rule in brackets, then the object qualified with the
    // server. That is why Server() is prefixed here but not in FindingsOf.
    RunResult text = Run({"lint", "Lint"});
    EXPECT_EQ(text.status, 3);
    EXPECT_NE(text.out.find("error [no-primary-key] " + standin_->Server() +
                            ".Lint.dbo.NoKey: table dbo.NoKey has no primary key\n"),
              std::string::npos)
        << text.out;
    // The summary counts match DefaultFindings: 4 errors + 9 warnings + 4 notes = 17.
    EXPECT_NE(text.out.find("17 findings (4 errors, 9 warnings, 4 notes)\n"), std::string::npos)
        << text.out;
}

TEST_F(Lint, SarifFollowsTheSarifSchemaAndCarriesEveryFinding) {
    // With --out the SARIF goes to this file and nothing is written to standard output.
    const std::string out = home_->Path() + "/lint.sarif";
    RunResult r = Run({"lint", "Lint", "--format", "sarif", "--out", out});
    ASSERT_EQ(r.status, 3) << r.Describe();
    EXPECT_EQ(r.out, "");
    // The Python check first validates the schema itself as Draft 4. It then prints every
    // validation error with its JSON path and exits 1 if there are any, so the status alone tells
    // whether the file is valid.
    RunResult check = RunProgram(
        {"/usr/bin/python3", "-c",
         "import json, sys, jsonschema\n"
         "schema = json.load(open(sys.argv[1]))\n"
         "jsonschema.Draft4Validator.check_schema(schema)\n"
         "errors = "
         "list(jsonschema.Draft4Validator(schema).iter_errors(json.load(open(sys.argv[2]))))\n"
         "print('\\n'.join(e.message + ' at ' + '/'.join(map(str, e.absolute_path)) for e in "
         "errors))\n"
         "sys.exit(1 if errors else 0)\n",
         std::string(VELLUMARK_SOURCE_DIR) + "/tests/data/sarif-schema-2.1.0.json", out});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    const json sarif = json::parse(ReadFile(out));
    EXPECT_EQ(sarif.at("version"), "2.1.0");
    const json& run = sarif.at("runs").at(0);
    std::set<Found> found;
    for (const json& result : run.at("results")) {
        // Each result's ruleIndex must point into tool.driver.rules, at the rule whose id equals
        // the result's ruleId.
        const json& rule =
            run.at("tool").at("driver").at("rules").at(result.at("ruleIndex").get<int>());
        EXPECT_EQ(rule.at("id"), result.at("ruleId"));
        std::string name =
            result.at("locations").at(0).at("logicalLocations").at(0).at("fullyQualifiedName");
        const std::string server = standin_->Server() + ".";
        // rfind(server, 0) == 0 tests for a prefix. The server is stripped so names compare with
        // DefaultFindings.
        ASSERT_EQ(name.rfind(server, 0), 0u) << name;
        // SARIF's level uses the same words (error, warning, note) as the JSON severity, so the
        // same expected set applies.
        found.insert({result.at("ruleId"), result.at("level"), name.substr(server.size())});
    }
    EXPECT_EQ(found, DefaultFindings()) << Describe(found);
    // An empty notification list means the run reported no tool problems during its execution.
    EXPECT_TRUE(run.at("invocations").at(0).at("toolExecutionNotifications").empty());
}

TEST_F(Lint, ARulesFileTurnsRulesOffSetsSeveritiesPatternsAndExclusions) {
    // Each rule can be turned off, given a new severity, or given a map with a severity and its
    // own exclusions. patterns and the top-level exclude apply across all rules.
    const std::string rules = Write("rules.yml", R"(rules:
  undocumented-column: off
  no-primary-key: note
  overlapping-index: {severity: error, exclude: ["dbo.Overlap"]}
  name-pattern: warning
patterns:
  table: "^[A-Z][a-z]+$"
  procedure: "^usp_[A-Z][a-z]+$"
exclude: ["Lint.dbo.Old", "*.vUndoc"]
)");
    RunResult r = Run({"lint", "Lint", "--rules", rules, "--format", "json"});
    ASSERT_EQ(r.status, 3) << r.Describe();  // missing-dependency is still an error
    // Traced from the file: undocumented-column off removes HalfDoc.Bare. no-primary-key drops to
    // note for Heap and NoKey. overlapping-index would become an error, but dbo.Overlap is
    // excluded for it. The global exclude drops Old and vUndoc.
    std::set<Found> want = DefaultFindings();
    want.erase({"undocumented-column", "note", "Lint.dbo.HalfDoc.Bare"});
    want.erase({"no-primary-key", "error", "Lint.dbo.Heap"});
    want.erase({"no-primary-key", "error", "Lint.dbo.NoKey"});
    want.insert({"no-primary-key", "note", "Lint.dbo.Heap"});
    want.insert({"no-primary-key", "note", "Lint.dbo.NoKey"});
    want.erase({"overlapping-index", "note", "Lint.dbo.Overlap.IX_Overlap_Code"});
    want.erase({"deprecated-type", "warning", "Lint.dbo.Old.Notes"});
    want.erase({"undocumented-view", "warning", "Lint.dbo.vUndoc"});
    // The table pattern "^[A-Z][a-z]+$" rejects NoKey and HalfDoc for their second capital; Heap,
    // Orders, Undoc and the rest pass. Both usp_Undoc and usp_Param match the procedure pattern,
    // so only two name-pattern findings appear.
    want.insert({"name-pattern", "warning", "Lint.dbo.NoKey"});
    want.insert({"name-pattern", "warning", "Lint.dbo.HalfDoc"});
    const std::set<Found> found = FindingsOf(json::parse(r.out));
    EXPECT_EQ(found, want) << "found:\n" << Describe(found);
}

TEST_F(Lint, ExitStatuses) {
    // These rules lower both error rules to warning and turn missing-dependency off, leaving no
    // error among the findings.
    const std::string quiet = Write("quiet.yml", R"(rules:
  no-primary-key: warning
  missing-dependency: off
  disabled-constraint: warning
)");
    const std::string unknownRule = Write("unknown.yml", "rules:\n  no-such-rule: on\n");
    // "([" opens a group and a class without closing either, so it cannot compile as a pattern.
    const std::string badPattern = Write("pattern.yml", "patterns:\n  table: \"([\"\n");
    // Each case gives arguments, an expected status and a piece standard error must contain (""
    // skips that check). The quiet rules give 0 until --fail-on lowers the threshold to warning or
    // note. An unknown format or severity gives 2. An unreadable or invalid rules file, or an
    // unknown project, gives 1.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"lint", "Lint"}, 3, ""},
        {{"lint", "Lint", "--rules", quiet}, 0, ""},
        {{"lint", "Lint", "--rules", quiet, "--fail-on", "warning"}, 3, ""},
        {{"lint", "Lint", "--rules", quiet, "--fail-on", "note"}, 3, ""},
        {{"lint", "Lint", "--format", "xml"}, 2, ""},
        {{"lint", "Lint", "--fail-on", "fatal"}, 2, ""},
        {{"lint", "Lint", "--rules", home_->Path() + "/none.yml"}, 1, "cannot read the rules file"},
        {{"lint", "Lint", "--rules", unknownRule}, 1, "no rule \"no-such-rule\""},
        {{"lint", "Lint", "--rules", badPattern}, 1, "is not a regular expression"},
        {{"lint", "Nobody"}, 1, "no project named"},
        {{"lint", "Lint", "--parse", "99"}, 1, ""},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args);
        std::string line;
        // The arguments joined with spaces identify the failing case in the message.
        for (const std::string& a : c.args) line += a + " ";
        EXPECT_EQ(r.status, c.status) << line << r.Describe();
        if (!c.err.empty()) EXPECT_NE(r.err.find(c.err), std::string::npos) << line << r.err;
    }
}

TEST_F(Lint, CoverageCountsEveryKindPerDatabaseAndSchema) {
    RunResult r = Run({"lint", "Lint", "--format", "json"});
    const json coverage = json::parse(r.out).at("coverage");
    // Coverage has one entry per database, and this project has one.
    ASSERT_EQ(coverage.size(), 1u) << coverage.dump();
    auto counts = [](const json& c) {
        std::vector<int> out;
        for (const char* kind : {"tables", "columns", "views", "routines", "parameters"})
            for (const char* n : {"documented", "total"}) out.push_back(c.at(kind).at(n));
        return out;
    };
    // Documented/total pairs in the order counts reads them: tables 11/12, columns 21/22, views
    // 2/3, routines 2/4, parameters 1/2. All objects are in dbo, so the schema's counts equal the
    // database's.
    const std::vector<int> want = {11, 12, 21, 22, 2, 3, 2, 4, 1, 2};
    EXPECT_EQ(counts(coverage[0].at("counts")), want);
    ASSERT_EQ(coverage[0].at("schemas").size(), 1u);
    EXPECT_EQ(coverage[0].at("schemas")[0].at("schema"), "dbo");
    EXPECT_EQ(counts(coverage[0].at("schemas")[0].at("counts")), want);
    RunResult text = Run({"lint", "Lint"});
    // The total sums the kinds: 11+21+2+2+1 = 37 of 12+22+3+4+2 = 43. 37/43 = 0.8605 prints as
    // 86.0%, and each figure has one decimal, e.g. 11/12 = 0.9167 gives 91.7%.
    EXPECT_NE(text.out.find(standin_->Server() +
                            ".Lint: 37/43 (86.0%) - tables 11/12 (91.7%), columns 21/22 "
                            "(95.5%), views 2/3 (66.7%), routines 2/4 (50.0%), parameters 1/2 "
                            "(50.0%)\n"),
              std::string::npos)
        << text.out;
}

TEST_F(Lint, AnOverlayFillsGapsMarksNothingElseAndItsScriptReachesTheServer) {
    const std::string folder = home_->Path() + "/overlay";
    // Files are named database/schema.object.yml under the folder, and the command lists each file
    // it writes.
    RunResult init = Run({"overlay", "init", "Lint", "--out", folder, "--undocumented"});
    ASSERT_EQ(init.status, 0) << init.Describe();
    // Only the objects with something undocumented, only their undocumented places.
    EXPECT_NE(init.out.find("Lint/dbo.Undoc.yml"), std::string::npos) << init.out;
    EXPECT_NE(init.out.find("Lint/dbo.usp_Param.yml"), std::string::npos) << init.out;
    EXPECT_EQ(init.out.find("Lint/dbo.Customers.yml"), std::string::npos) << init.out;
    const std::string param = ReadFile(folder + "/Lint/dbo.usp_Param.yml");
    // An empty value for "@Bare" marks the gap to fill. No description key is written because
    // usp_Param itself is documented.
    EXPECT_NE(param.find("\"@Bare\": \"\""), std::string::npos) << param;
    EXPECT_EQ(param.find("description"), std::string::npos) << param;

    // The team writes two descriptions, one with quotes that must reach the server intact.
    std::ofstream(folder + "/Lint/dbo.Undoc.yml", std::ios::trunc)
        << "kind: table\ndescription: '"
        << "Rows nobody documented; it''s \"quoted\" ]] here"
        << "'\n";
    // The Undoc file above uses YAML single quotes, where '' stands for one apostrophe. The text
    // read back is therefore it's, with plain double quotes and ]].
    std::ofstream(folder + "/Lint/dbo.usp_Param.yml", std::ios::trunc)
        << "parameters:\n  \"@Bare\": The bare one\n";
    // With --overlay, the overlay's descriptions count as documentation for the lint rules.
    RunResult lint = Run({"lint", "Lint", "--format", "json", "--overlay", folder});
    // Still 3: the overlay fills only documentation gaps, so the errors remain.
    ASSERT_EQ(lint.status, 3) << lint.Describe();
    const std::set<Found> found = FindingsOf(json::parse(lint.out));
    EXPECT_EQ(found.count({"undocumented-table", "warning", "Lint.dbo.Undoc"}), 0u);
    EXPECT_EQ(found.count({"undocumented-parameter", "note", "Lint.dbo.usp_Param.@Bare"}), 0u);
    // 17 − 2 = 15, so the overlay removed nothing beyond its two gaps.
    EXPECT_EQ(found.size(), DefaultFindings().size() - 2) << Describe(found);
    const json tables = json::parse(lint.out).at("coverage")[0].at("counts").at("tables");
    // Undoc now counts as documented: 11 + 1 = 12 of 12 tables.
    EXPECT_EQ(tables.at("documented"), 12);

    // The export shows the overlay's text and marks where it came from.
    RunResult exported = Run({"export", "Lint", "--format", "json", "--out",
                              home_->Path() + "/export", "--overlay", folder});
    ASSERT_EQ(exported.status, 0) << exported.Describe();
    const json db = json::parse(ReadFile(home_->Path() + "/export/Lint.json"))
                        .at("servers")[0]
                        .at("databases")[0];
    // The export holds the unescaped text that YAML produced.
    for (const json& t : db.at("tables"))
        if (t.at("name") == "Undoc")
            EXPECT_EQ(t.at("description"), "Rows nobody documented; it's \"quoted\" ]] here");
    // One overlay entry per filled file, and each is marked as coming from the overlay.
    ASSERT_EQ(db.at("overlay").size(), 2u) << db.at("overlay").dump();
    EXPECT_EQ(db.at("overlay")[0].at("mark"), "from overlay");
    EXPECT_EQ(db.at("coverage").at("counts").at("tables").at("documented"), 12);

    const std::string script = home_->Path() + "/overlay.sql";
    RunResult written = Run({"overlay", "script", "Lint", "--overlay", folder, "--out", script});
    ASSERT_EQ(written.status, 0) << written.Describe();
    const std::string sql = ReadFile(script);
    // With XACT_ABORT ON inside a transaction, a runtime error rolls the batch back, so either all
    // the descriptions land or none do.
    EXPECT_NE(sql.find("USE [Lint];\nGO\nSET XACT_ABORT ON;\nBEGIN TRANSACTION;\n"),
              std::string::npos)
        << sql;
    // In an N'...' literal the apostrophe is doubled, while the double quotes and ]] pass through
    // unchanged.
    EXPECT_NE(sql.find("EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = "
                       "N'Rows nobody documented; it''s \"quoted\" ]] here'"),
              std::string::npos)
        << sql;
    // A parameter description is set at level 2 with type PARAMETER, named by the parameter with
    // its @.
    EXPECT_NE(sql.find("@level2type = N'PARAMETER', @level2name = N'@Bare'"), std::string::npos)
        << sql;
    EXPECT_NE(sql.find("COMMIT TRANSACTION;\nGO\n"), std::string::npos) << sql;

    // The script is sent with tsql. Without it the test ends here, and the re-extract checks below
    // do not run.
    if (::access("/usr/bin/tsql", X_OK) != 0) GTEST_SKIP() << "tsql (freetds-bin) is not installed";
    // Sends the script and then exit on standard input to the Standin's port, using the suite's
    // login.
    RunResult ran = RunProgram({"tsql", "-H", "127.0.0.1", "-p", std::to_string(standin_->Port()),
                                "-U", "vellumark", "-P", "pw"},
                               testing::RunOptions().WithInput(sql + "exit\n"));
    ASSERT_EQ(ran.status, 0) << ran.Describe();
    // "Msg " is searched for in both streams to catch any server error the script raised.
    EXPECT_EQ((ran.out + ran.err).find("Msg "), std::string::npos) << ran.out << ran.err;
    // Run twice, the add fails as SQL Server's does: the property is there now.
    RunResult again = RunProgram({"tsql", "-H", "127.0.0.1", "-p", std::to_string(standin_->Port()),
                                  "-U", "vellumark", "-P", "pw"},
                                 testing::RunOptions().WithInput(sql + "exit\n"));
    // A second run over properties that now exist must report error number 15233 rather than
    // succeed.
    EXPECT_NE((again.out + again.err).find("15233"), std::string::npos) << again.out << again.err;

    // This extract reads the properties the script set, so lint without --overlay no longer finds
    // the two gaps.
    RunResult extract = Run({"extract", "Lint"});
    ASSERT_EQ(extract.status, 0) << extract.err;
    RunResult after = Run({"lint", "Lint", "--format", "json"});
    const std::set<Found> now = FindingsOf(json::parse(after.out));
    EXPECT_EQ(now.count({"undocumented-table", "warning", "Lint.dbo.Undoc"}), 0u) << Describe(now);
    EXPECT_EQ(now.count({"undocumented-parameter", "note", "Lint.dbo.usp_Param.@Bare"}), 0u);
    // The newest parse has the table Gone again, so nothing depends on a missing object.
    EXPECT_EQ(now.count({"missing-dependency", "error", "Lint.dbo.vGone"}), 0u);
    // Without --undocumented the folder covers objects with their current texts, here the ones the
    // script set on the server.
    RunResult fresh_init = Run({"overlay", "init", "Lint", "--out", home_->Path() + "/fresh"});
    ASSERT_EQ(fresh_init.status, 0);
    const std::string fresh = ReadFile(home_->Path() + "/fresh/Lint/dbo.Undoc.yml");
    // The fresh file writes the description in double quotes, so each " becomes \" while the
    // apostrophe and ]] stay as they are.
    EXPECT_NE(fresh.find("it's \\\"quoted\\\" ]] here"), std::string::npos) << fresh;
}

// Every file under `folder` whose name contains `piece`, read whole.
std::string PagesNamed(const std::string& folder, const std::string& piece) {
    // Files are appended in the directory iterator's order, which is unspecified. Callers only
    // search the result, so order does not matter.
    std::string out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() &&
            entry.path().filename().string().find(piece) != std::string::npos)
            out += ReadFile(entry.path().string());
    return out;
}

TEST_F(Lint, TheProjectsOverlayFolderReachesTheSiteAndExportAndItsEditsAreReportedApart) {
    const std::string folder = home_->Path() + "/team-overlay";
    // vUndoc has no description on the server. Customers has one, which this overlay contradicts.
    Write("team-overlay/Lint/dbo.vUndoc.yml", "description: A view kept in Git\n");
    Write("team-overlay/Lint/dbo.Customers.yml", "description: Not what the server says\n");
    // With OverlayFolder set on the project, extract records the folder's texts and later commands
    // use it without --overlay. The setting stays for the test after this one.
    ASSERT_EQ(Run({"project", "set", "Lint", "--set", "OverlayFolder=" + folder}).status, 0);
    RunResult first = Run({"extract", "Lint"});
    ASSERT_EQ(first.status, 0) << first.Describe();
    // Between the two extracts, vUndoc's text changes and Customers gains a column description.
    Write("team-overlay/Lint/dbo.vUndoc.yml", "description: A view kept in Git, edited\n");
    Write("team-overlay/Lint/dbo.Customers.yml",
          "description: Not what the server says\ncolumns:\n  Name: The customer's name\n");
    RunResult second = Run({"extract", "Lint"});
    ASSERT_EQ(second.status, 0) << second.Describe();

    // The server did not change; the overlay did, and the report says so on its own.
    RunResult text = Run({"changes", "Lint"});
    // 3 from changes means something was reported, here only overlay edits.
    EXPECT_EQ(text.status, 3) << text.Describe();
    EXPECT_NE(
        text.out.find("\nOverlay folder, database Lint\n"
                      "  ~ overlay dbo.Customers\n"
                      "      + column Name description: The customer's name\n"
                      "  ~ overlay dbo.vUndoc\n"
                      "      ~ description: A view kept in Git -> A view kept in Git, edited\n"),
        std::string::npos)
        << text.out;
    // No Server section appears, because the catalogue did not change between the extracts.
    EXPECT_EQ(text.out.find("\nServer "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("0 objects changed. Overlay descriptions edited on 2 objects."),
              std::string::npos)
        << text.out;
    const std::string reportFile = home_->Path() + "/changes.json";
    RunResult asJson = Run({"changes", "Lint", "--format", "json", "--out", reportFile});
    // jsonschema.validate picks the validator from the schema's $schema and raises on the first
    // error, which gives a nonzero status.
    RunResult valid = RunProgram(
        {"/usr/bin/python3", "-c",
         "import json, sys, jsonschema\n"
         "jsonschema.validate(json.load(open(sys.argv[2])), json.load(open(sys.argv[1])))\n",
         std::string(VELLUMARK_SOURCE_DIR) + "/docs/changes.schema.json", reportFile});
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
    const json report = json::parse(ReadFile(reportFile));
    EXPECT_TRUE(report.at("changes").empty()) << report.dump();
    ASSERT_EQ(report.at("overlay").size(), 2u) << report.dump();
    // Overlay entries appear in the same order as the text report, Customers before vUndoc, so
    // index 1 is vUndoc.
    EXPECT_EQ(report.at("overlay")[1].at("name"), "vUndoc");
    EXPECT_EQ(report.at("overlay")[1].at("details")[0].at("after"), "A view kept in Git, edited");

    // The modern site shows the overlay's text where the server has none, and marks where the
    // two differ (the server's text stays).
    RunResult documented = Run({"document", "Lint"});
    ASSERT_EQ(documented.status, 0) << documented.Describe();
    const std::string site = home_->Path() + "/Reports/Lint/site";
    ASSERT_TRUE(fs::exists(site)) << documented.out;
    const std::string view = PagesNamed(site, "vUndoc");
    // Where the server has no text, the overlay's text is shown, followed by an overlay badge.
    EXPECT_NE(view.find("A view kept in Git, edited <span class=\"badge overlay\""),
              std::string::npos)
        << view;
    const std::string customers = PagesNamed(site, "Customers");
    // Where both have text, the server's stays in the page and the overlay's goes into the badge's
    // title.
    EXPECT_NE(customers.find("Clean: documented, keyed. <span class=\"badge overlay differs\" "
                             "title=\"the overlay folder says: Not what the server says\">"),
              std::string::npos)
        << customers;
    // The coverage page: linked from the home page, every undocumented object linked to its
    // page, the view the overlay documents no longer among them.
    EXPECT_NE(ReadFile(site + "/index.html").find("href=\"coverage.html\""), std::string::npos);
    const std::string coverage = ReadFile(site + "/coverage.html");
    EXPECT_NE(coverage.find("<h1>Documentation coverage</h1>"), std::string::npos) << coverage;
    EXPECT_NE(coverage.find("Undocumented in Lint.dbo"), std::string::npos) << coverage;
    // Finds the routine's link text, then walks back to its href. The + 9 skips the 9 characters
    // of <a href=".
    const std::size_t routine = coverage.find(">usp_Undoc</a></li>");
    ASSERT_NE(routine, std::string::npos) << coverage;
    const std::size_t href = coverage.rfind("<a href=\"", routine) + 9;
    // The href is relative to the site folder, which is why it is joined to site before the
    // existence check.
    const std::string target = coverage.substr(href, coverage.find('"', href) - href);
    EXPECT_TRUE(fs::exists(site + "/" + target)) << target;
    // The overlay documents vUndoc, so the coverage page must not list it anywhere.
    EXPECT_EQ(coverage.find("vUndoc"), std::string::npos) << coverage;
    // The classic pages keep the server's texts only.
    for (const auto& entry : fs::directory_iterator(home_->Path() + "/Reports/Lint"))
        if (entry.is_regular_file())
            EXPECT_EQ(ReadFile(entry.path().string()).find("A view kept in Git"), std::string::npos)
                << entry.path();

    // The export takes the project's folder when none is given.
    RunResult exported =
        Run({"export", "Lint", "--format", "json", "--out", home_->Path() + "/export2"});
    ASSERT_EQ(exported.status, 0) << exported.Describe();
    const json db = json::parse(ReadFile(home_->Path() + "/export2/Lint.json"))
                        .at("servers")[0]
                        .at("databases")[0];
    // The view's description in the export is the overlay's edited text, since the server has
    // none.
    for (const json& v : db.at("views"))
        if (v.at("name") == "vUndoc") EXPECT_EQ(v.at("description"), "A view kept in Git, edited");
}

TEST_F(Lint, RulesWhoseFactsAParseLacksAreSkippedWithANoteNeverGuessed) {
    // A parse without the catalogue's details (an older parse, SQL Server 2000): which index is
    // clustered and the constraints' states are unknown.
    RunResult extract = Run({"extract", "Lint"});
    ASSERT_EQ(extract.status, 0) << extract.Describe();
    // The parse id is the extract's first output line. The deletes below are limited to that
    // parse.
    const std::string parse = extract.out.substr(0, extract.out.find('\n'));
    // Removing this parse's rows from these detail tables leaves the parse without the facts a
    // newer catalogue reports.
    for (const char* table :
         {"x_ColumnDetails", "x_ConstraintDetails", "x_IndexDetails", "x_TableDetails",
          "x_CatalogueObjects", "x_ExtendedProperties", "x_CatalogueWarnings",
          "x_DatabaseProperties", "x_TableSizes", "x_Principals", "x_RoleMembers", "x_Permissions",
          "x_SecurityPolicies", "x_SensitivityClassifications"}) {
        RunResult gone =
            RunProgram({"sqlite3", home_->Path() + "/DataStore.db",
                        std::string("DELETE FROM ") + table + " WHERE fk_ParseID = " + parse});
        ASSERT_EQ(gone.status, 0) << gone.Describe();
    }
    // --parse lints this parse by id, not the newest one.
    RunResult r = Run({"lint", "Lint", "--parse", parse, "--format", "json"});
    // Still 3: the no-primary-key errors do not depend on the removed facts.
    ASSERT_EQ(r.status, 3) << r.Describe();
    const json report = json::parse(r.out);
    std::set<std::string> skipped;
    for (const json& s : report.at("skipped")) skipped.insert(s.at("rule"));
    // Exactly these three rules are skipped, so every other rule still ran.
    EXPECT_EQ(skipped,
              (std::set<std::string>{"heap", "disabled-constraint", "untrusted-constraint"}));
    const std::set<Found> found = FindingsOf(report);
    for (const auto& [rule, severity, object] : found)
        EXPECT_TRUE(rule != "disabled-constraint" && rule != "untrusted-constraint") << object;
    // The table without any index is a heap whatever else is known; NoKey's index may be
    // clustered, so it is not called one.
    EXPECT_EQ(found.count({"heap", "warning", "Lint.dbo.Heap"}), 1u) << Describe(found);
    EXPECT_EQ(found.count({"heap", "warning", "Lint.dbo.NoKey"}), 0u) << Describe(found);
    RunResult text = Run({"lint", "Lint", "--parse", parse});
    // The text output lists each skipped rule as "skipped", the rule in brackets, and the reason.
    EXPECT_NE(text.out.find("skipped [disabled-constraint] skipped for "), std::string::npos)
        << text.out;
    // The newest parse has its details again for the tests after this one.
    ASSERT_EQ(Run({"extract", "Lint"}).status, 0);
}

}  // namespace
}  // namespace vellumark
