// Who may do what and how big things are, as a user meets it: two extractions of a SQL Server
// 2022 database whose second catalogue grants a permission, takes a user out of a role, changes
// the recovery model and has more rows; `changes` reports the first three and not the rows, the
// modern site shows the role tree and the permission matrix, and a project with
// DocumentSecurity=off shows no principal and no permission anywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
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

// The catalogue the Standin serves first: two tables, one procedure, a role chain (Auditors holds
// Stocker, which holds zed_user), three permissions including a column DENY and a grant with grant
// option, a row filter, and a sensitivity label.
json BaseCatalogue() {
    return json::parse(R"js({"servers": [{
      "name": "SHOP1", "aliases": ["127.0.0.1", "localhost"], "version": "2022",
      "logins": [{"name": "vellumark", "password": "pw"}],
      "databases": [{"name": "Shop",
        "options": {"recovery_model": "FULL", "owner": "shop_owner_login"},
        "tables": [
          {"name": "Items", "rows": 120, "primary_key": ["ItemID"],
           "columns": ["ItemID int not null", "Price money not null", "Secret nvarchar(20) null"]},
          {"name": "Orders", "rows": 50000, "columns": ["OrderID int not null", "ItemID int not null"]}],
        "procedures": [{"name": "usp_Buy", "source": "CREATE PROCEDURE usp_Buy AS SELECT 1"}],
        "principals": [
          {"name": "Auditors", "type": "role", "members": ["Stocker"]},
          {"name": "Stocker", "type": "role", "members": ["zed_user"]},
          {"name": "zed_user", "login": "zed_login", "default_schema": "dbo"}],
        "permissions": [
          {"grant": "SELECT", "on": "dbo.Items", "to": "Auditors"},
          {"deny": "SELECT", "on": "dbo.Items", "column": "Secret", "to": "Stocker"},
          {"grant": "EXECUTE", "on": "dbo.usp_Buy", "to": "Stocker", "with_grant_option": true}],
        "security_policies": [{"name": "ItemFilter", "predicates": [
          {"type": "filter", "table": "dbo.Items", "definition": "([dbo].[fn_Visible]([ItemID]))"}]}],
        "sensitivity_classifications": [
          {"table": "dbo.Items", "column": "Secret", "label": "Confidential",
           "information_type": "Credentials", "rank": "high"}]
      }]}]})js");
}

// The second extraction's catalogue: a GRANT added, zed_user out of Stocker, SIMPLE recovery,
// more rows.
json EditedCatalogue() {
    // Edits by position: principals[1] is Stocker and tables[0] is Items. Reordering
    // BaseCatalogue's arrays would change what gets edited.
    json c = BaseCatalogue();
    json& db = c["servers"][0]["databases"][0];
    db["permissions"].push_back({{"grant", "INSERT"}, {"on", "dbo.Orders"}, {"to", "Stocker"}});
    db["principals"][1]["members"] = json::array();
    db["options"]["recovery_model"] = "SIMPLE";
    // Only the row count changes here; the changes test expects this not to be reported.
    db["tables"][0]["rows"] = 99999;
    return c;
}

// Problems of a JSON file against a schema of docs/ (python3-jsonschema, Draft 2020-12); "" for
// none.
std::string SchemaProblem(const std::string& schema, const std::string& document) {
    // The Python script prints each error with its path and exits 1 if there are any. A status of
    // 0 gives "", and anything else gives the status followed by the printed problems.
    RunResult r = RunProgram(
        {"/usr/bin/python3", "-c",
         "import json, sys, jsonschema\n"
         "schema = json.load(open(sys.argv[1]))\n"
         "errors = "
         "list(jsonschema.Draft202012Validator(schema).iter_errors(json.load(open(sys.argv[2]))))\n"
         "print('\\n'.join(e.message + ' at ' + '/'.join(map(str, e.absolute_path)) for e in "
         "errors))\n"
         "sys.exit(1 if errors else 0)\n",
         std::string(VELLUMARK_SOURCE_DIR) + "/docs/" + schema, document});
    return r.status == 0 ? "" : "status " + std::to_string(r.status) + ": " + r.out + r.err;
}

// Two projects over the same database, one documenting security and one with it off, each
// extracted from the base and then the edited catalogue, then documented.
class Security : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        home_ = new TempFolder;
        // Under PostgreSQL the store lives in an empty server database. Run then passes it with
        // --datastore to every command of the suite.
        if (testing::TestBackend() == testing::Backend::PostgreSQL) {
            std::string error;
            datastore_ = testing::EmptyServerDatabase(&error);
            ASSERT_NE(datastore_, "") << error;
        }
        ASSERT_EQ(Run({"init"}).status, 0);
        const std::string catalogue = home_->Path() + "/catalogue.json";
        // port 0 lets the first Standin choose a port. The second is started on that same port, so
        // the connection registered on the first pass still reaches it.
        int port = 0;
        for (const json& c : {BaseCatalogue(), EditedCatalogue()}) {
            // Each pass overwrites the file before its Standin starts; dump(1) indents by one
            // space.
            std::ofstream(catalogue, std::ios::trunc) << c.dump(1);
            // The Standin lives only for its pass and stops before the next pass rewrites the
            // catalogue.
            Standin standin(catalogue, "", port);
            ASSERT_EQ(standin.Problem(), "");
            // The connection, projects and databases are created only on the first pass. Both
            // passes extract both projects, so each project has two parses to compare.
            if (port == 0) {
                port = standin.Port();
                RunResult conn = Run({"connection", "add", "--server", standin.Server(), "--user",
                                      "vellumark", "--password-stdin", "--version", "3"},
                                     "pw\n");
                ASSERT_EQ(conn.status, 0) << conn.err;
                const std::string id = conn.out.substr(0, conn.out.find('\n'));
                ASSERT_EQ(Run({"project", "add", "Shop"}).status, 0);
                ASSERT_EQ(Run({"project", "add", "Quiet", "--set", "DocumentSecurity=off"}).status,
                          0);
                for (const char* project : {"Shop", "Quiet"})
                    ASSERT_EQ(Run({"database", "add", project, "Shop", "--connection", id}).status,
                              0);
            }
            for (const char* project : {"Shop", "Quiet"}) {
                RunResult extract = Run({"extract", project});
                ASSERT_EQ(extract.status, 0) << extract.err;
            }
        }
        // Documentation runs after the second extract, so the sites show the edited catalogue.
        for (const char* project : {"Shop", "Quiet"}) {
            RunResult doc = Run({"document", project});
            ASSERT_EQ(doc.status, 0) << doc.err;
        }
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }
    static RunResult Run(std::vector<std::string> args, const std::string& input = "") {
        // --datastore is placed before the command and its arguments.
        if (!datastore_.empty()) args.insert(args.begin(), {"--datastore", datastore_});
        return RunVellumark(home_->Path(), std::move(args), testing::RunOptions().WithInput(input));
    }
    // The change of `type` called `name` in a JSON change report; null when there is none.
    static const json* ChangeOf(const json& report, const std::string& type,
                                const std::string& name) {
        // Returns a pointer into report to the first matching change. It is valid only while
        // report lives.
        for (const json& c : report["changes"])
            if (c["type"] == type && c["name"] == name) return &c;
        return nullptr;
    }
    // A detail matches when every key in expected has an equal value. A missing key reads as null,
    // so it never equals a string. A change without details gives false.
    static bool HasDetail(const json& change, const json& expected) {
        for (const json& d : change.value("details", json::array())) {
            bool all = true;
            for (const auto& [key, value] : expected.items())
                all = all && d.value(key, json()) == value;
            if (all) return true;
        }
        return false;
    }
    // Every file the project's outputs hold: documentation (classic and modern), the JSON and
    // Markdown exports and the change report in each format.
    static std::vector<std::string> OutputsOf(const std::string& project) {
        // Each project gets its own out-<project> folder, which the schema checks read later.
        const std::string out = home_->Path() + "/out-" + project;
        fs::create_directories(out);
        EXPECT_EQ(Run({"export", project, "--format", "json", "--out", out + "/json"}).status, 0);
        EXPECT_EQ(Run({"export", project, "--format", "markdown", "--out", out + "/md"}).status, 0);
        // Each change report returns 3, since the second parse differs from the first for both
        // projects.
        for (const char* format : {"text", "json", "html"})
            EXPECT_EQ(
                Run({"changes", project, "--format", format, "--out", out + "/changes." + format})
                    .status,
                3);
        std::vector<std::string> files;
        // Collects the outputs just written plus everything under Reports/<project>, which holds
        // both the classic and the modern documentation.
        for (const std::string& folder : {out, home_->Path() + "/Reports/" + project})
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                if (entry.is_regular_file()) files.push_back(entry.path().string());
        return files;
    }
    // Returns the first page whose path ends with tail, in the iterator's order. If none matches,
    // it records a non-fatal failure and returns "", so the caller's searches fail too.
    static std::string SitePage(const std::string& project, const std::string& tail) {
        const std::string site = home_->Path() + "/Reports/" + project + "/site";
        for (const auto& entry : fs::recursive_directory_iterator(site)) {
            const std::string path = entry.path().string();
            if (path.size() >= tail.size() &&
                path.compare(path.size() - tail.size(), tail.size(), tail) == 0)
                return ReadFile(path);
        }
        ADD_FAILURE() << "no page " << tail << " under " << site;
        return "";
    }

    static TempFolder* home_;
    static std::string datastore_;
};
TempFolder* Security::home_ = nullptr;
std::string Security::datastore_;

TEST_F(Security, ChangesReportAGrantAddedARoleMembershipRemovedAndASettingButNoRowCounts) {
    const std::string file = home_->Path() + "/changes.json";
    RunResult r = Run({"changes", "Shop", "--format", "json", "--out", file});
    ASSERT_EQ(r.status, 3) << r.err;
    const json report = json::parse(ReadFile(file));
    const json* stocker = ChangeOf(report, "role", "Stocker");
    ASSERT_NE(stocker, nullptr) << report.dump(1);
    // Stocker changed twice: it lost zed_user and gained INSERT on dbo.Orders.
    EXPECT_EQ((*stocker)["change"], "changed");
    EXPECT_TRUE(
        HasDetail(*stocker, {{"part", "member"}, {"change", "removed"}, {"name", "zed_user"}}))
        << stocker->dump(1);
    EXPECT_TRUE(HasDetail(*stocker, {{"part", "permission"},
                                     {"change", "added"},
                                     {"name", "INSERT on dbo.Orders"},
                                     {"after", "GRANT"}}))
        << stocker->dump(1);
    const json* settings = ChangeOf(report, "database settings", "Shop");
    ASSERT_NE(settings, nullptr) << report.dump(1);
    EXPECT_TRUE(HasDetail(
        *settings,
        {{"part", "setting"}, {"name", "RecoveryModel"}, {"before", "FULL"}, {"after", "SIMPLE"}}))
        << settings->dump(1);
    // The rows of Items grew: a figure, not a change. Nothing else changed.
    EXPECT_EQ(ChangeOf(report, "table", "Items"), nullptr) << report.dump(1);
    // Exactly two changes: the role Stocker and the database settings. zed_user's leaving is
    // reported under Stocker, not as its own change.
    EXPECT_EQ(report["changes"].size(), 2u) << report.dump(1);

    // The text report says the same in its lines.
    RunResult text = Run({"changes", "Shop"});
    ASSERT_EQ(text.status, 3) << text.err;
    for (const char* words : {"Stocker", "zed_user", "INSERT on dbo.Orders", "RecoveryModel"})
        EXPECT_NE(text.out.find(words), std::string::npos) << words << " not in\n" << text.out;
}

TEST_F(Security, TheSiteShowsTheRoleTreeThePermissionMatrixLabelsAndSizes) {
    const std::string security = SitePage("Shop", "/security.html");
    // The role tree: Stocker under Auditors (the second parse has no member under Stocker).
    const std::size_t tree = security.find("id=\"roles\"");
    ASSERT_NE(tree, std::string::npos) << security;
    // Searching from tree onward keeps matches inside the role tree section.
    const std::size_t auditors = security.find(">Auditors</a>", tree);
    const std::size_t nested = security.find("<ul>", auditors);
    const std::size_t stocker = security.find(">Stocker</a>", auditors);
    ASSERT_NE(auditors, std::string::npos);
    ASSERT_NE(stocker, std::string::npos);
    // Auditors' nested list opens before Stocker's link, which places Stocker inside it.
    EXPECT_LT(nested, stocker) << "Stocker is not nested under Auditors";
    // The matrix: a row per securable and principal, DENY marked, the new grant there.
    const std::size_t matrix = security.find("id=\"perm-matrix\"");
    ASSERT_NE(matrix, std::string::npos);
    const std::string rows = security.substr(matrix);
    // Cuts a matrix row from its first text to the next </tr>. If the text is missing it returns
    // "", so the following find fails.
    auto row = [&](const std::string& start) {
        const std::size_t at = rows.find(start);
        return at == std::string::npos ? std::string()
                                       : rows.substr(at, rows.find("</tr>", at) - at);
    };
    // The column-level DENY has its own row, with the column in parentheses after the table.
    EXPECT_NE(row("dbo.Items (Secret)").find("DENY"), std::string::npos) << rows;
    EXPECT_NE(row("dbo.usp_Buy").find("granted with grant option"), std::string::npos) << rows;
    EXPECT_NE(row("dbo.Orders").find("title=\"granted\""), std::string::npos) << rows;
    EXPECT_NE(security.find("perm-filter"), std::string::npos);
    EXPECT_NE(security.find("([dbo].[fn_Visible]([ItemID]))"), std::string::npos);

    const std::string items = SitePage("Shop", "/tables/dbo.Items.html");
    EXPECT_NE(items.find(">Confidential</span>"), std::string::npos);
    EXPECT_NE(items.find("id=\"permissions\""), std::string::npos);
    EXPECT_NE(items.find("<strong>DENY</strong>"), std::string::npos);

    // Largest first: Items (99,999 rows now) before Orders (50,000).
    const std::string db = SitePage("Shop", "/Shop/index.html");
    const std::size_t sizes = db.find("id=\"sizes\"");
    ASSERT_NE(sizes, std::string::npos) << db;
    // Items now has 99,999 rows, more than Orders' 50,000, so it is listed first; the figure is
    // printed with a thousands separator.
    EXPECT_LT(db.find("dbo.Items", sizes), db.find("dbo.Orders", sizes));
    EXPECT_NE(db.find("99,999"), std::string::npos);
    EXPECT_NE(db.find("<dt>Recovery model</dt><dd>SIMPLE</dd>"), std::string::npos) << db;
    EXPECT_NE(db.find("shop_owner_login"), std::string::npos);
    const std::string classified = SitePage("Shop", "/classified.html");
    EXPECT_NE(classified.find("dbo.Items.Secret"), std::string::npos);
    EXPECT_NE(classified.find("Credentials"), std::string::npos);
}

TEST_F(Security, DocumentSecurityOffLeavesNoPrincipalOrPermissionInAnyOutput) {
    const char* names[] = {"zed_user",         "zed_login",  "Stocker",    "Auditors",
                           "shop_owner_login", "ItemFilter", "fn_Visible", "INSERT on"};
    // With it on, each name is in the outputs (so the search below can find them).
    std::string on;
    // Proving each name appears with security on makes its absence from Quiet's outputs
    // meaningful.
    for (const std::string& f : OutputsOf("Shop")) on += ReadFile(f);
    for (const char* name : names) EXPECT_NE(on.find(name), std::string::npos) << name;

    const std::vector<std::string> files = OutputsOf("Quiet");
    // Requiring more than 10 files keeps the loop from passing on an almost empty output.
    ASSERT_GT(files.size(), 10u);
    for (const std::string& f : files) {
        const std::string text = ReadFile(f);
        for (const char* name : names)
            EXPECT_EQ(text.find(name), std::string::npos) << name << " in " << f;
        EXPECT_EQ(text.find("\"principals\""), std::string::npos) << f;
        EXPECT_EQ(text.find("\"permissions\""), std::string::npos) << f;
        // The security page is not written at all when security is off.
        EXPECT_EQ(f.find("security.html"), std::string::npos) << f;
    }
    // Both projects' exports and change reports follow their schemas.
    for (const char* project : {"Shop", "Quiet"}) {
        const std::string out = home_->Path() + "/out-" + project;
        // These files are the ones OutputsOf wrote above, so this check depends on that call.
        EXPECT_EQ(SchemaProblem("parse.schema.json", out + "/json/" + project + ".json"), "");
        EXPECT_EQ(SchemaProblem("changes.schema.json", out + "/changes.json"), "");
    }
    // What is no principal nor permission is still read: sizes, settings, labels.
    const std::string json = ReadFile(home_->Path() + "/out-Quiet/json/Quiet.json");
    EXPECT_NE(json.find("\"tableSizes\""), std::string::npos);
    EXPECT_NE(json.find("\"RecoveryModel\""), std::string::npos);
    EXPECT_NE(json.find("Confidential"), std::string::npos);
}

// Without VIEW DATABASE STATE the sizes are one warning kept with the parse; the rest is read.
// A SQL Server 2014 is not asked for row-level security or sensitivity classifications, which
// it does not have, so they are no warnings.
TEST(SecurityViews,
     SizesWithoutViewDatabaseStateAreOneWarningAndOlderServersAreNotAskedForNewViews) {
    // Uses its own home and Standin, separate from the fixture, so nothing here touches the
    // suite's store.
    TempFolder home;
    const std::string catalogue = home.Path() + "/catalogue.json";
    json c = BaseCatalogue();
    // A 2014 catalogue without the newer features. The fault makes the Standin answer
    // dm_db_partition_stats with the given error.
    c["servers"][0]["version"] = "2014";
    c["servers"][0]["databases"][0].erase("security_policies");
    c["servers"][0]["databases"][0].erase("sensitivity_classifications");
    c["servers"][0]["faults"] = json::parse(R"js([{"procedure": "dm_db_partition_stats",
        "error": {"number": 300, "severity": 14,
        "message": "VIEW DATABASE STATE permission denied in database 'Shop'."}}])js");
    std::ofstream(catalogue) << c.dump(1);
    Standin standin(catalogue);
    ASSERT_EQ(standin.Problem(), "");
    auto run = [&](std::vector<std::string> args, const std::string& input = "") {
        return RunVellumark(home.Path(), std::move(args), testing::RunOptions().WithInput(input));
    };
    ASSERT_EQ(run({"init"}).status, 0);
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
    EXPECT_EQ(extract.status, 0) << extract.err;
    const std::string out = home.Path() + "/json";
    ASSERT_EQ(run({"export", "Shop", "--format", "json", "--out", out}).status, 0);
    const json db = json::parse(ReadFile(out + "/Shop.json"))["servers"][0]["databases"][0];
    const json& catalogueJson = db["catalogue"];
    // Exactly one warning: the failed sizes query. No warnings arise for the views the 2014 server
    // was not asked about.
    ASSERT_EQ(catalogueJson["warnings"].size(), 1u) << catalogueJson["warnings"].dump();
    const std::string warning = catalogueJson["warnings"][0].get<std::string>();
    EXPECT_NE(warning.find("sys.dm_db_partition_stats"), std::string::npos) << warning;
    EXPECT_NE(warning.find("VIEW DATABASE STATE"), std::string::npos) << warning;
    // When the sizes query fails, the export has no tableSizes key at all.
    EXPECT_FALSE(catalogueJson.contains("tableSizes"));
    // The principals, their roles and permissions are read all the same, by name.
    bool deny = false;
    for (const json& p : catalogueJson["permissions"])
        deny = deny || (p["permissionState"] == "DENY" && p["grantee"] == "Stocker" &&
                        p["columnName"] == "Secret" && p["objectName"] == "Items");
    EXPECT_TRUE(deny) << catalogueJson["permissions"].dump(1);
    bool mapped = false;
    for (const json& p : catalogueJson["principals"])
        mapped = mapped || (p["principalName"] == "zed_user" && p["loginName"] == "zed_login");
    EXPECT_TRUE(mapped) << catalogueJson["principals"].dump(1);
    // The owner comes from the database options. ProductVersion is the string the Standin reports
    // for a 2014 server.
    EXPECT_EQ(catalogueJson["properties"]["database"]["Owner"], "shop_owner_login");
    EXPECT_EQ(catalogueJson["properties"]["server"]["ProductVersion"], "12.0.6024.0");
}

}  // namespace
}  // namespace vellumark
