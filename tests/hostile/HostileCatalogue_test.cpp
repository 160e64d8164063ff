// A hostile catalogue extracted and documented with every option on, through the vellumark
// executable: every stored text equals the catalogue's, no page carries markup the catalogue
// supplied, the RTF report, text reports and HTML Help files stay well-formed, and every link
// and anchor resolves.
//
// catalogs/hostile.json holds names, descriptions and source with ' " ] [ < > & | { } \ %, tabs,
// CR LF, "--", "/*", markup ("<script>", "</textarea>", attributes), non-ASCII and right-to-left
// text, control characters (no NUL), empty and blank names and descriptions, names of 128
// characters (the most a server's sysname holds) and descriptions, bodies and job commands of
// 4,000 characters, names that are LIKE patterns of other names (x_y and xzy, Pct% and PctOther,
// a[b] and ab), a procedure name with ";", and two databases whose names share their first 120
// characters (long enough, in UTF-8, to need shortening as file names).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "HostileSupport.h"
#include "PageChecks.h"
#include "support/Utf8.h"

namespace vellumark::hostile {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vellumark::testing::IsUtf8;

// Holds <, >, &, a quoted word, "|" and an apostrophe, so every place that prints the project's
// name (page titles, the RTF report, sitemap items) must escape it. The RTF test later expects
// this exact string in the report's text.
const char* const kProject = "Hostile <i>&amp;</i> \"docs\" | 'x'";
const char* const kPassword = "Hostile#2026";

// ------------------------------------------------------------------ the catalogue's texts

std::string SourceText(const json& source) {
    // A source given as one string is kept as is. A source given as an array of lines is joined
    // with CR LF and has no line end after the last line: ["a","b"] gives "a\r\nb", and an empty
    // array gives "".
    if (source.is_string()) return source.get<std::string>();
    std::string out;
    for (const json& line : source) out += (out.empty() ? "" : "\r\n") + line.get<std::string>();
    return out;
}

// A string item such as "Qty int" is a name followed by its type, so the name is everything before
// the first space ("Qty"). A string with no space is taken whole, since find returns npos. An
// object item must have "name"; otherwise at() throws and the test fails.
std::string NameOf(const json& item) {
    if (item.is_string()) {
        const std::string text = item.get<std::string>();
        return text.substr(0, text.find(' '));
    }
    return item.at("name").get<std::string>();
}

// Gives "" when the item is a bare string, when it lacks the key, or when the value is not a
// string (null, a number). A missing catalogue description is therefore expected to be stored as
// an empty description.
std::string Text(const json& item, const char* key) {
    return item.is_object() && item.contains(key) && item[key].is_string()
               ? item[key].get<std::string>()
               : std::string();
}

// Keeps the catalogue's order, because the stored lists are compared to this list in ID order.
std::vector<std::string> Names(const json& list) {
    std::vector<std::string> out;
    for (const json& item : list) out.push_back(NameOf(item));
    return out;
}

// What a reader is promised to find, compared without blanks: pages show tabs as &nbsp; and
// lines as <br>, so only the characters themselves can be held to.
std::string NoBlanks(std::string_view text) {
    // Removes only space, tab, CR and LF, so "a b\r\nc" becomes "abc". Every other character,
    // including markup characters and non-ASCII bytes, must still match.
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
    return out;
}

// Keeps failure messages readable with 4,000-character texts. Anything up to 80 bytes is shown
// whole. Longer text gives its first 60 bytes plus a byte count, e.g. a 4,000-byte body gives 60
// bytes and "...(4000 bytes)".
std::string Short(const std::string& text) {
    return text.size() <= 80
               ? text
               : text.substr(0, 60) + "...(" + std::to_string(text.size()) + " bytes)";
}

// ------------------------------------------------------------------ the run, once

struct HostileRun {
    // Owns the home, working and sandbox folders for the whole suite, so every test looks at the
    // files of the same single run.
    Scratch scratch;
    json catalogue;
    // Only the first server of the catalogue is set up and checked; its databases, jobs and
    // dts_packages are what the tests expect to find.
    json server;
    std::string problem;
    RunResult extract, document;
    std::string store;   // DataStore.db
    // Derived from the document run's output in SetUpTestSuite; stays empty if set-up never
    // reached the document run.
    std::string output;  // the project's output folder
};

// Every test reads one shared extraction and documentation run, made once before the first test.
// The tests only read its results and never run the program again.
class HostileCatalogue : public ::testing::Test {
  protected:
    // Runs init, connection add, project add and one database add per catalogue database, then
    // extract and document. A failing set-up step does not stop the later set-up steps, but it
    // does stop extract and document.
    static void SetUpTestSuite() {
        run_ = new HostileRun;
        HostileRun& r = *run_;
        r.catalogue = json::parse(ReadFile(CatalogPath("hostile.json")));
        r.server = r.catalogue.at("servers").at(0);
        r.store = r.scratch.Home() + "/DataStore.db";
        Standin standin(CatalogPath("hostile.json"));
        if (!standin.Problem().empty()) {
            r.problem = standin.Problem();
            return;
        }
        const std::string home = r.scratch.Home();
        RunOptions options;
        // Every run starts in the scratch working folder; the last test checks that this folder is
        // still empty afterwards.
        options.cwd = r.scratch.Cwd();
        auto cli = [&](std::vector<std::string> args, const RunOptions& o) {
            return testing::RunVellumark(home, std::move(args), o);
        };
        // Only the first failure is kept, so the reported problem is the step that broke first
        // rather than one that failed because of it.
        auto step = [&](const char* what, const RunResult& result) {
            if (result.status != 0 && r.problem.empty())
                r.problem = std::string(what) + ": " + result.Describe();
        };
        step("init", cli({"init"}, options));
        RunOptions withPassword = options;
        // The password is passed only in this run's environment, not as an argument.
        withPassword.env = {std::string("VELLUMARK_PASSWORD=") + kPassword};
        // This is the only connection added, so the later "--connection 1" and the page names
        // "Connection_1_..." refer to it.
        step("connection add", cli({"connection", "add", "--server", standin.Server(), "--user",
                                    "vellumark", "--version", "3"},
                                   withPassword));
        std::vector<std::string> add = {"project", "add", kProject};
        // The project is made with every option on, so every kind of output the tests look for is
        // produced.
        for (const std::string& a : EveryOptionOn()) add.push_back(a);
        step("project add", cli(add, options));
        // One database add per database of the first server, in catalogue order.
        for (const json& db : r.server.at("databases"))
            step("database add", cli({"database", "add", kProject, db.at("name").get<std::string>(),
                                      "--connection", "1"},
                                     options));
        // Extract and document run only when every step before them succeeded.
        if (!r.problem.empty()) return;
        // Both results are kept whatever their status; BothJobsFinishWithoutErrors is the test
        // that judges them.
        r.extract = cli({"extract", kProject}, options);
        r.document = cli({"document", kProject}, options);
        const std::string out = r.document.out;
        // The first line the document run prints is a path inside the project's output folder, and
        // its parent is taken as that folder. If no newline is printed, find gives npos and the
        // whole output is taken as the path.
        r.output = fs::path(out.substr(0, out.find('\n'))).parent_path().string();
    }
    static void TearDownTestSuite() {
        // The destructor of HostileRun releases the scratch folders once every test of the suite
        // has run.
        delete run_;
        run_ = nullptr;
    }
    // Turns a failed suite set-up into one clear failure per test, showing the first failing step,
    // instead of a cascade of missing rows and files.
    void SetUp() override { ASSERT_EQ(run_->problem, ""); }

    static const HostileRun& R() { return *run_; }
    // Each query must succeed. The rows come back either way, so a failed query shows up as an
    // empty result in the calling check.
    static std::vector<Row> Q(const std::string& sql) {
        std::string error;
        std::vector<Row> rows = Query(R().store, sql, &error);
        EXPECT_EQ(error, "") << sql;
        return rows;
    }
    static std::string Page(const std::string& name) { return ReadFile(R().output + "/" + name); }
    // Matches by suffix at the end of the full path; the size check keeps compare from starting
    // before the beginning of a short path.
    static std::vector<std::string> OutputFiles(const std::string& suffix) {
        std::vector<std::string> out;
        for (const std::string& f : FilesBelow(R().output))
            if (f.size() >= suffix.size() &&
                f.compare(f.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(f);
        return out;
    }
    // The names are compared here, byte for byte, not in SQL, because the DataStore compares names
    // without regard to case. Gives "" when no database has exactly this name.
    static std::string DatabaseID(const std::string& name) {
        for (const Row& row : Q("SELECT DatabaseID, DatabaseName FROM t_Databases"))
            if (row.at("DatabaseName") == name) return row.at("DatabaseID");
        return "";
    }

    static HostileRun* run_;
};
// Stays null outside the suite; SetUpTestSuite creates the run and TearDownTestSuite deletes it.
HostileRun* HostileCatalogue::run_ = nullptr;

TEST_F(HostileCatalogue, BothJobsFinishWithoutErrors) {
    // The extract run prints the number of the parse it made; this is the first parse of a new
    // DataStore, hence "1".
    EXPECT_EQ(R().extract.status, 0) << R().extract.Describe();
    EXPECT_EQ(R().extract.out, "1\n");
    EXPECT_EQ(R().document.status, 0) << R().document.Describe();
    EXPECT_TRUE(fs::is_regular_file(R().output + "/Default.htm")) << R().document.Describe();
}

// Rows of one kind, found by exact name (the DataStore compares names without regard to case).
std::vector<Row> ByName(const std::vector<Row>& rows, const std::string& column,
                        const std::string& name) {
    std::vector<Row> out;
    for (const Row& r : rows)
        if (r.at(column) == name) out.push_back(r);
    return out;
}

// Each kind of object is read once and then filtered by exact name in C++, so names differing only
// in case, and LIKE patterns such as x_y against xzy, cannot match the wrong row.
TEST_F(HostileCatalogue, EveryStoredTextEqualsTheCatalogues) {
    const std::vector<Row> databases = Q("SELECT * FROM t_Databases");
    const std::vector<Row> tables = Q("SELECT * FROM t_Tables");
    const std::vector<Row> views = Q("SELECT * FROM t_Views");
    const std::vector<Row> routines = Q("SELECT * FROM t_StoredProcedures");
    const std::vector<Row> schemas = Q("SELECT * FROM t_Schemas");
    for (const json& db : R().server.at("databases")) {
        const std::string dbName = db.at("name").get<std::string>();
        SCOPED_TRACE("database " + Short(dbName));
        // Exactly one stored database must bear this name, which also tells apart the two
        // databases that share their first 120 characters.
        std::vector<Row> found = ByName(databases, "DatabaseName", dbName);
        ASSERT_EQ(found.size(), 1u);
        const std::string dbId = found[0].at("DatabaseID");
        EXPECT_EQ(found[0].at("DatabaseDescription"), Text(db, "description"));

        for (const json& schema : db.value("schemas", json::array())) {
            // Schemas are looked up among every stored schema by name alone.
            std::vector<Row> s = ByName(schemas, "SchemaName", NameOf(schema));
            ASSERT_EQ(s.size(), 1u) << Short(NameOf(schema));
            EXPECT_EQ(s[0].at("SchemaDescription"), Text(schema, "description"));
        }

        for (const json& table : db.value("tables", json::array())) {
            const std::string name = NameOf(table);
            SCOPED_TRACE("table " + Short(name));
            std::vector<Row> t;
            for (const Row& row : ByName(tables, "TableName", name))
                if (row.at("fk_DatabaseID") == dbId) t.push_back(row);
            ASSERT_EQ(t.size(), 1u);
            const std::string tableId = t[0].at("TableID");
            // A table given with no schema in the catalogue is expected under "dbo".
            EXPECT_EQ(t[0].at("TableOwner"), table.value("schema", "dbo"));
            EXPECT_EQ(t[0].at("TableDescription"), Text(table, "description"));
            // The primary key's name is checked only when the catalogue describes the key as an
            // object.
            if (table.contains("primary_key") && table["primary_key"].is_object()) {
                EXPECT_EQ(t[0].at("PrimaryKeyName"), Text(table["primary_key"], "name"));
            }

            std::vector<std::string> columnNames, columnDescriptions;
            for (const Row& c : Q("SELECT ColumnName, ColumnDescription FROM t_TableColumns WHERE "
                                  "fk_TableID = " +
                                  tableId + " ORDER BY ColumnID")) {
                columnNames.push_back(c.at("ColumnName"));
                columnDescriptions.push_back(c.at("ColumnDescription"));
            }
            EXPECT_EQ(columnNames, Names(table.at("columns")));
            std::vector<std::string> expectedDescriptions;
            for (const json& c : table.at("columns"))
                expectedDescriptions.push_back(Text(c, "description"));
            // Descriptions are compared only when the names line up, so a wrong or missing column
            // is reported once, as a name mismatch, and not again as shifted descriptions.
            if (columnNames == Names(table.at("columns"))) {
                EXPECT_EQ(columnDescriptions, expectedDescriptions);
            }

            // The stored indexes form a set, and each catalogued index must be in it. Further
            // stored indexes are allowed.
            std::set<std::string> indexNames;
            for (const Row& i :
                 Q("SELECT IndexName FROM t_TableIndexes WHERE fk_TableID = " + tableId))
                indexNames.insert(i.at("IndexName"));
            for (const json& index : table.value("indexes", json::array())) {
                EXPECT_TRUE(indexNames.count(NameOf(index))) << Short(NameOf(index));
            }

            const std::vector<Row> triggers =
                Q("SELECT * FROM t_Triggers WHERE fk_TableID = " + tableId);
            // Trigger counts must match exactly before each trigger is looked up by name; trigger
            // text is compared byte for byte, CR LF included.
            ASSERT_EQ(triggers.size(), table.value("triggers", json::array()).size());
            for (const json& trigger : table.value("triggers", json::array())) {
                std::vector<Row> tr = ByName(triggers, "TriggerName", NameOf(trigger));
                ASSERT_EQ(tr.size(), 1u) << Short(NameOf(trigger));
                EXPECT_EQ(tr[0].at("TriggerDescription"), Text(trigger, "description"));
                EXPECT_EQ(tr[0].at("TriggerText"), SourceText(trigger.at("source")));
            }
        }

        for (const json& view : db.value("views", json::array())) {
            SCOPED_TRACE("view " + Short(NameOf(view)));
            // Views are looked up by name among the views of every database, with no filter on
            // database.
            std::vector<Row> v = ByName(views, "ViewName", NameOf(view));
            ASSERT_EQ(v.size(), 1u);
            EXPECT_EQ(v[0].at("ViewDescription"), Text(view, "description"));
            EXPECT_EQ(v[0].at("ViewText"), SourceText(view.at("source")));
            std::vector<std::string> columnNames;
            for (const Row& c : Q("SELECT ColumnName FROM t_ViewColumns WHERE fk_ViewID = " +
                                  v[0].at("ViewID") + " ORDER BY ColumnID"))
                columnNames.push_back(c.at("ColumnName"));
            EXPECT_EQ(columnNames, Names(view.at("columns")));
        }

        // Procedures and functions are both stored in t_StoredProcedures, so both catalogue lists
        // are checked against that one table.
        std::vector<json> routinesOfDb;
        for (const char* kind : {"procedures", "functions"})
            for (const json& r : db.value(kind, json::array())) routinesOfDb.push_back(r);
        for (const json& routine : routinesOfDb) {
            SCOPED_TRACE("routine " + Short(NameOf(routine)));
            std::vector<Row> p = ByName(routines, "StoredProcedureName", NameOf(routine));
            ASSERT_EQ(p.size(), 1u);
            EXPECT_EQ(p[0].at("StoredProcedureDescription"), Text(routine, "description"));
            EXPECT_EQ(p[0].at("StoredProcedureText"), SourceText(routine.at("source")));
            std::vector<std::string> names, descriptions, expectedDescriptions;
            for (const Row& c :
                 Q("SELECT * FROM t_StoredProcedureColumns WHERE "
                   "fk_StoredProcedureID = " +
                   p[0].at("StoredProcedureID") + " ORDER BY StoredProcedureColumnID")) {
                const std::string n = c.at("StoredProcedureColumnName");
                // These two rows are the routine's return values. The catalogue's parameter lists
                // do not contain them, so they are left out before the comparison.
                if (n == "@RETURN_VALUE" || n == "@TABLE_RETURN_VALUE") continue;
                names.push_back(n);
                descriptions.push_back(c.at("StoredProcedureColumnDescription"));
            }
            const json parameters = routine.value("parameters", json::array());
            EXPECT_EQ(names, Names(parameters));
            for (const json& parameter : parameters)
                expectedDescriptions.push_back(Text(parameter, "description"));
            if (names == Names(parameters)) {
                EXPECT_EQ(descriptions, expectedDescriptions);
            }
        }
    }

    // Jobs belong to the server, not to a database, so they are checked once, outside the loop
    // over databases.
    const std::vector<Row> jobs = Q("SELECT * FROM t_Jobs");
    for (const json& job : R().server.at("jobs")) {
        SCOPED_TRACE("job " + Short(NameOf(job)));
        std::vector<Row> j = ByName(jobs, "JobName", NameOf(job));
        ASSERT_EQ(j.size(), 1u);
        EXPECT_EQ(j[0].at("JobDescription"), Text(job, "description"));
        EXPECT_EQ(j[0].at("JobCategory"), Text(job, "category"));
        EXPECT_EQ(j[0].at("JobOwner"), Text(job, "owner"));
        std::vector<std::string> stepNames, commands, expectedNames, expectedCommands;
        for (const Row& s : Q("SELECT * FROM t_JobSteps WHERE fk_JobID = " + j[0].at("JobID") +
                              " ORDER BY JobStepID")) {
            stepNames.push_back(s.at("JobStepName"));
            commands.push_back(s.at("JobStepCommand"));
        }
        // Steps are compared in order: the stored steps by JobStepID, the catalogue's steps as
        // listed.
        for (const json& s : job.at("steps")) {
            expectedNames.push_back(Text(s, "step_name"));
            expectedCommands.push_back(Text(s, "command"));
        }
        EXPECT_EQ(stepNames, expectedNames);
        EXPECT_EQ(commands, expectedCommands);
        std::vector<std::string> scheduleNames;
        // Schedules are taken in the order the query returns them and must equal the catalogue's
        // list in its own order.
        for (const Row& s : Q("SELECT * FROM t_JobSchedules WHERE fk_JobID = " + j[0].at("JobID")))
            scheduleNames.push_back(s.at("JobScheduleName"));
        EXPECT_EQ(scheduleNames, Names(job.at("schedules")));
    }
    const std::vector<Row> packages = Q("SELECT * FROM t_Packages");
    // Packages come from the server's "dts_packages" list and are matched by exact name like
    // everything else.
    for (const json& package : R().server.at("dts_packages")) {
        std::vector<Row> p = ByName(packages, "PackageName", NameOf(package));
        ASSERT_EQ(p.size(), 1u) << Short(NameOf(package));
        EXPECT_EQ(p[0].at("PackageDescription"), Text(package, "description"));
        EXPECT_EQ(p[0].at("PackageOwner"), Text(package, "owner"));
    }
}

// Every page and sitemap holds only the program's own markup, and the texts of the catalogue
// appear on their pages as text.
TEST_F(HostileCatalogue, PagesShowCatalogueTextAsTextAndNoMarkupOfIt) {
    // Counts the .htm pages and the .hhc/.hhk sitemaps that were scanned, to prove the run
    // produced enough output for the checks to mean something.
    std::size_t pages = 0;
    for (const std::string& path : FilesBelow(R().output)) {
        const bool sitemap = path.ends_with(".hhc") || path.ends_with(".hhk");
        if (!path.ends_with(".htm") && !sitemap) continue;
        ++pages;
        const std::string text = ReadFile(path);
        // The sitemap flag lets the scan accept the tags and layout of the HTML Help sitemap
        // format.
        const MarkupScan scan = ScanMarkup(text, sitemap);
        EXPECT_TRUE(scan.problems.empty())
            << fs::path(path).filename() << ": " << scan.problems.size() << " problems, first "
            << scan.problems.front();
        // Each marker is a piece of the catalogue's own markup. Found anywhere in a page's raw
        // text, it means catalogue text reached the page unescaped.
        for (const char* marker : {"<script", "<b onmouseover", "<i>", "<!-- c", "<a name=\"x\""})
            EXPECT_EQ(text.find(marker), std::string::npos) << path << " holds " << marker;
    }
    EXPECT_GT(pages, 40u);

    // The description "<script>..." of the first table reads as itself on the table's page.
    const json& db = R().server.at("databases").at(0);
    // Only the first database's pages are read for texts; their file names are built from stored
    // IDs, e.g. Database_<DatabaseID>_Table_<TableID>.htm.
    const std::string dbId = DatabaseID(db.at("name").get<std::string>());
    ASSERT_NE(dbId, "");
    // Each table's visible page text, without blanks, must contain its name, its description, and
    // every column's name and description.
    for (const json& table : db.at("tables")) {
        std::vector<Row> t = ByName(Q("SELECT * FROM t_Tables WHERE fk_DatabaseID = " + dbId),
                                    "TableName", NameOf(table));
        ASSERT_EQ(t.size(), 1u) << Short(NameOf(table));
        const std::string seen = NoBlanks(
            VisibleText(Page("Database_" + dbId + "_Table_" + t[0].at("TableID") + ".htm")));
        std::vector<std::string> promised = {NameOf(table), Text(table, "description")};
        for (const json& c : table.at("columns")) {
            promised.push_back(NameOf(c));
            promised.push_back(Text(c, "description"));
        }
        for (const std::string& text : promised)
            EXPECT_NE(seen.find(NoBlanks(text)), std::string::npos)
                << "table page of " << Short(NameOf(table)) << " lacks " << Short(text);
    }
    for (const json& view : db.at("views")) {
        // The view is looked up among all stored views, not only those of this database.
        std::vector<Row> v = ByName(Q("SELECT * FROM t_Views"), "ViewName", NameOf(view));
        ASSERT_EQ(v.size(), 1u);
        const std::string page = Page("Database_" + dbId + "_View_" + v[0].at("ViewID") + ".htm");
        const std::string seen = NoBlanks(VisibleText(page));
        for (const std::string& text :
             {NameOf(view), Text(view, "description"), SourceText(view.at("source"))})
            EXPECT_NE(seen.find(NoBlanks(text)), std::string::npos) << Short(text);
        // The copy-and-paste box holds the source exactly as the server gave it.
        const std::size_t open = page.find("<textarea");
        ASSERT_NE(open, std::string::npos);
        const std::size_t start = page.find('>', open) + 1;
        const std::string box = page.substr(start, page.find("</textarea>", start) - start);
        EXPECT_EQ(DecodeEntities(box), "\r\n" + SourceText(view.at("source")));
    }
    const std::vector<Row> routines =
        Q("SELECT * FROM t_StoredProcedures WHERE fk_DatabaseID = " + dbId);
    for (const char* kind : {"procedures", "functions"}) {
        for (const json& routine : db.at(kind)) {
            std::vector<Row> p = ByName(routines, "StoredProcedureName", NameOf(routine));
            ASSERT_EQ(p.size(), 1u) << Short(NameOf(routine));
            // Functions and procedures share t_StoredProcedures but have pages named differently:
            // _Function_ for functions and _StoredProcedure_ for procedures.
            const std::string file =
                std::string("Database_") + dbId +
                (std::string(kind) == "functions" ? "_Function_" : "_StoredProcedure_") +
                p[0].at("StoredProcedureID") + ".htm";
            const std::string seen = NoBlanks(VisibleText(Page(file)));
            std::vector<std::string> promised = {NameOf(routine), Text(routine, "description"),
                                                 SourceText(routine.at("source"))};
            for (const json& parameter : routine.value("parameters", json::array())) {
                promised.push_back(NameOf(parameter));
                promised.push_back(Text(parameter, "description"));
            }
            for (const std::string& text : promised)
                EXPECT_NE(seen.find(NoBlanks(text)), std::string::npos)
                    << file << " lacks " << Short(text);
        }
    }
    const json& job = R().server.at("jobs").at(0);
    // The first job's page must show its name, its description, the commands of its first two
    // steps and the name of its first step.
    const std::string jobPage = NoBlanks(VisibleText(Page("Connection_1_Job_1.htm")));
    for (const std::string& text :
         {NameOf(job), Text(job, "description"), Text(job.at("steps").at(0), "command"),
          Text(job.at("steps").at(1), "command"), Text(job.at("steps").at(0), "step_name")})
        EXPECT_NE(jobPage.find(NoBlanks(text)), std::string::npos) << Short(text);
    const json& package = R().server.at("dts_packages").at(0);
    // The first package's page must show its name, description and owner.
    const std::string packagePage = NoBlanks(VisibleText(Page("Connection_1_Package_1.htm")));
    for (const std::string& text :
         {NameOf(package), Text(package, "description"), Text(package, "owner")})
        EXPECT_NE(packagePage.find(NoBlanks(text)), std::string::npos) << Short(text);
}

// The modern site (on for a new project) also shows the catalogue's texts only as text: its
// pages hold one script element each (the site's own), its search index no "<" at all, and the
// names and descriptions of every table can be read on the site's table pages.
TEST_F(HostileCatalogue, ModernSiteShowsCatalogueTextAsTextAndNoMarkupOfIt) {
    // The site folder sits inside the output folder, and the document run must print the site's
    // index page as one of its lines.
    const std::string site = R().output + "/site";
    ASSERT_TRUE(fs::exists(site + "/index.html"));
    EXPECT_NE(R().document.out.find(site + "/index.html\n"), std::string::npos) << R().document.out;
    std::size_t pages = 0;
    std::string tablePages;
    for (const std::string& path : FilesBelow(site)) {
        const std::string text = ReadFile(path);
        // Script files are not scanned as pages. The search data must hold no "<" at all, since
        // catalogue text in it could otherwise become markup. Other script files are only skipped.
        if (path.ends_with(".js")) {
            if (path.ends_with("search-index.js") || path.ends_with("search-source.js") ||
                path.find("/assets/search/") != std::string::npos) {
                EXPECT_EQ(text.find('<'), std::string::npos) << path;
            }
            continue;
        }
        if (!path.ends_with(".html")) continue;
        ++pages;
        // Stricter than the .htm check: no HTML comment of any kind may appear on a site page.
        for (const char* marker :
             {"<b onmouseover", "<i>", "<!--", "<a name=\"x\"", "</textarea><"})
            EXPECT_EQ(text.find(marker), std::string::npos) << path << " holds " << marker;
        std::size_t scripts = 0;
        // Every "<script" on a page must begin an external script tag, 13 characters "<script
        // src=\"". A page must have exactly one, so any inline script fails. The position moves
        // past each match so that the search goes on.
        for (std::size_t at = 0; (at = text.find("<script", at)) != std::string::npos; ++at) {
            ++scripts;
            EXPECT_EQ(text.compare(at, 13, "<script src=\""), 0) << path;
        }
        EXPECT_EQ(scripts, 1u) << path;
        // The visible texts of every table page are joined, and each table's texts may be found on
        // any of them. Column descriptions are not required here, only column names.
        if (path.find("/tables/") != std::string::npos) tablePages += NoBlanks(VisibleText(text));
    }
    EXPECT_GT(pages, 20u);
    for (const json& db : R().server.at("databases"))
        for (const json& table : db.at("tables")) {
            std::vector<std::string> promised = {NameOf(table), Text(table, "description")};
            for (const json& c : table.at("columns")) promised.push_back(NameOf(c));
            for (const std::string& text : promised)
                EXPECT_NE(tablePages.find(NoBlanks(text)), std::string::npos)
                    << "the site's table pages lack " << Short(text);
        }
}

TEST_F(HostileCatalogue, LinksAndAnchorsResolve) {
    // BrokenLinks walks the whole output folder; each entry names one link or anchor that does not
    // resolve.
    const std::vector<std::string> broken = BrokenLinks(R().output);
    EXPECT_TRUE(broken.empty()) << broken.size() << " broken, first: " << broken.front();
}

TEST_F(HostileCatalogue, RtfReportIsWellFormedAndCarriesTheTexts) {
    // Exactly one RTF report is expected for the project.
    const std::vector<std::string> reports = OutputFiles(".rtf");
    ASSERT_EQ(reports.size(), 1u);
    // ScanRtf reports structural problems and gives back the report's plain text, which is then
    // searched without blanks.
    const RtfScan scan = ScanRtf(ReadFile(reports[0]));
    EXPECT_TRUE(scan.problems.empty())
        << scan.problems.size() << " problems, first " << scan.problems.front();
    const std::string text = NoBlanks(scan.text);
    const json& db = R().server.at("databases").at(0);
    // The project's name, with its markup characters, must appear in the report's text.
    std::vector<std::string> promised = {kProject};
    for (const json& table : db.at("tables")) {
        promised.push_back(NameOf(table));
        promised.push_back(Text(table, "description"));
        for (const json& c : table.at("columns")) {
            promised.push_back(NameOf(c));
            promised.push_back(Text(c, "description"));
        }
    }
    for (const json& view : db.at("views")) {
        promised.push_back(NameOf(view));
        promised.push_back(Text(view, "description"));
    }
    // Only procedures are required in the report, each with its source and its parameter names.
    // Functions and parameter descriptions are not checked.
    for (const json& routine : db.at("procedures")) {
        promised.push_back(NameOf(routine));
        promised.push_back(SourceText(routine.at("source")));
        for (const json& parameter : routine.value("parameters", json::array()))
            promised.push_back(NameOf(parameter));
    }
    for (const std::string& t : promised)
        EXPECT_NE(text.find(NoBlanks(t)), std::string::npos) << "the RTF report lacks " << Short(t);
}

// One text report per database, each with its own sections once, in order, naming its objects.
TEST_F(HostileCatalogue, TextReportsAreOnePerDatabaseAndWellFormed) {
    // Every .txt in the output counts except the HTML Help log files, and there must be exactly
    // one per catalogue database.
    const std::vector<std::string> reports = OutputFiles(".txt");
    std::vector<std::string> textReports;
    for (const std::string& r : reports)
        if (!r.ends_with("_HTMLHelpLog.txt")) textReports.push_back(r);
    ASSERT_EQ(textReports.size(), R().server.at("databases").size());
    for (const json& db : R().server.at("databases")) {
        const std::string name = db.at("name").get<std::string>();
        std::string report;
        for (const std::string& r : textReports) {
            const std::string text = ReadFile(r);
            // With no CR LF, find gives npos and the whole text is taken as the first line.
            const std::size_t lineEnd = text.find("\r\n");
            // The first line is "DATABASE " and the name in capitals; its ASCII letters tell.
            std::string upperAscii = name;
            for (char& c : upperAscii)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            const std::string first = text.substr(0, lineEnd);
            if (first.size() == upperAscii.size() + 9 && first.rfind("DATABASE ", 0) == 0) {
                bool same = true;
                for (std::size_t i = 0; i < upperAscii.size() && same; ++i)
                    if (static_cast<unsigned char>(upperAscii[i]) < 0x80)
                        same = first[9 + i] == upperAscii[i];
                if (same) report = text;
            }
        }
        ASSERT_FALSE(report.empty()) << "no text report for " << Short(name);
        std::size_t at = 0;
        // The sections must appear in this order, each starting its own line. Each search starts
        // where the previous section was found, and a second match of the same section after it
        // fails the test.
        for (const char* section :
             {"\r\nTABLES\r\n", "\r\nVIEWS\r\n", "\r\nSTORED PROCEDURES\r\n", "\r\nFUNCTIONS\r\n",
              "\r\nTRIGGERS\r\n", "\r\nINDEXES\r\n", "\r\nFULL-TEXT CATALOGS\r\n"}) {
            const std::size_t found = report.find(section, at);
            ASSERT_NE(found, std::string::npos) << Short(name) << " lacks " << section;
            EXPECT_EQ(report.find(section, found + 1), std::string::npos)
                << Short(name) << " has" << section << "twice";
            at = found;
        }
        // The report must also be valid UTF-8, and each table's name must stand alone on a line of
        // it.
        EXPECT_TRUE(IsUtf8(report)) << Short(name);
        for (const json& table : db.value("tables", json::array()))
            EXPECT_NE(report.find("\r\n" + NameOf(table) + "\r\n"), std::string::npos)
                << Short(NameOf(table));
    }
}

// For each of the index (.hhk) and the contents (.hhc), exactly one file is expected, and its tags
// are walked in order.
TEST_F(HostileCatalogue, HtmlHelpFilesAreWellFormedAndCompile) {
    for (const char* suffix : {".hhk", ".hhc"}) {
        const std::vector<std::string> files = OutputFiles(suffix);
        ASSERT_EQ(files.size(), 1u) << suffix;
        const MarkupScan scan = ScanMarkup(ReadFile(files[0]), true);
        EXPECT_TRUE(scan.problems.empty()) << suffix << ": " << scan.problems.front();
        int lists = 0, objects = 0;
        std::set<std::string> itemNames;
        const Tag* openObject = nullptr;
        bool hasName = false;
        for (const Tag& tag : scan.tags) {
            // The nesting of lists may never go below zero; objects may never nest, so their depth
            // stays 0 or 1.
            if (tag.name == "ul") lists += tag.closing ? -1 : 1;
            EXPECT_GE(lists, 0) << suffix;
            if (tag.name == "object") {
                objects += tag.closing ? -1 : 1;
                EXPECT_TRUE(objects == 0 || objects == 1) << suffix;
                // An opening object is remembered and its Name flag reset. When a sitemap item
                // closes, a Name param must have been seen inside it. The pointer refers into
                // scan.tags, which outlives the loop.
                if (!tag.closing) {
                    openObject = &tag;
                    hasName = false;
                } else if (openObject && openObject->Find("type") &&
                           openObject->Find("type")->value == "text/sitemap") {
                    EXPECT_TRUE(hasName) << suffix << " item at " << openObject->offset;
                }
            }
            // Only params with both a name and a value count; the values of the Name params are
            // the item names searched for below.
            if (tag.name == "param" && tag.Find("name") && tag.Find("value")) {
                if (tag.Find("name")->value == "Name") {
                    hasName = true;
                    itemNames.insert(tag.Find("value")->value);
                }
            }
        }
        // The contents file leaves its outer list open, as its format has it; the index closes all.
        EXPECT_EQ(lists, std::string(suffix) == ".hhc" ? 1 : 0) << suffix;
        EXPECT_EQ(objects, 0) << suffix;
        // Names lose their "|" in the index items and keep everything else.
        const json& db = R().server.at("databases").at(0);
        for (const json& table : db.at("tables")) {
            std::string name = NameOf(table);
            std::erase(name, '|');
            // The table's name must be an item name itself or begin one followed by a comma. Table
            // "a|b" becomes "ab", which matches "ab" or "ab, ...".
            const bool named = std::any_of(
                itemNames.begin(), itemNames.end(),
                [&](const std::string& n) { return n == name || n.rfind(name + ",", 0) == 0; });
            EXPECT_TRUE(named) << suffix << " lacks " << Short(name);
        }
    }
    // Exactly one compiled help file must exist, and it must be larger than 1000 bytes.
    const std::vector<std::string> compiled = OutputFiles(".chm");
    ASSERT_EQ(compiled.size(), 1u) << "the HTML Help compiler made no .chm";
    EXPECT_GT(fs::file_size(compiled[0]), 1000u);
}

TEST_F(HostileCatalogue, EveryWrittenFileIsUtf8AndNothingLeavesTheProgramFolder) {
    for (const std::string& path : FilesBelow(R().scratch.Home())) {
        // The compiled help file and the DataStore's files are binary and are left out; every
        // other file written under home must be valid UTF-8.
        if (path.ends_with(".chm") || path.find("DataStore.db") != std::string::npos) continue;
        EXPECT_TRUE(IsUtf8(ReadFile(path))) << path;
    }
    // Nothing may be written to the working folder. Only the listed entries may exist in the
    // sandbox, so any file written outside the home tree fails the test.
    EXPECT_TRUE(ListTree(R().scratch.Cwd()).empty());
    for (const std::string& entry : ListTree(R().scratch.Sandbox()))
        EXPECT_TRUE(entry == "a" || entry == "a/b" || entry == "cwd" ||
                    entry.rfind("a/b/home", 0) == 0)
            << entry;
}

}  // namespace
}  // namespace vellumark::hostile
