// The command line as a user runs it, each case in a fresh home folder: help for every command,
// the errors of bad input, an unreachable server, and the demo from start to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Programs.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::RunProgram;
using testing::RunResult;
using testing::RunVellumark;
using testing::TempFolder;

// Counts newline characters. "x\n" counts as 1 and "x" as 0, so an unterminated message never
// counts as one line.
int LineCount(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

TEST(CommandLine, EveryCommandHasHelp) {
    // Every command and subcommand must answer --help with exit status 0 and a "Usage:" text on
    // stdout.
    const std::vector<std::vector<std::string>> commands = {{"init"},
                                                            {"connection", "add"},
                                                            {"connection", "list"},
                                                            {"connection", "test"},
                                                            {"connection", "remove"},
                                                            {"project", "add"},
                                                            {"project", "list"},
                                                            {"project", "show"},
                                                            {"project", "set"},
                                                            {"project", "remove"},
                                                            {"database", "add"},
                                                            {"database", "list"},
                                                            {"database", "remove"},
                                                            {"extract"},
                                                            {"parses"},
                                                            {"document"},
                                                            {"delete-parse"},
                                                            {"purge"},
                                                            {"demo"}};
    TempFolder home;
    // The command is copied per iteration, so push_back adds --help to the copy and leaves the
    // list unchanged.
    for (std::vector<std::string> command : commands) {
        command.push_back("--help");
        RunResult r = RunVellumark(home.Path(), command);
        EXPECT_EQ(r.status, 0) << command[0];
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << command[0] << r.err;
    }
    RunResult top = RunVellumark(home.Path(), {"--help"});
    // The top-level help must name each command, found as a plain substring of its output.
    for (const char* name : {"init", "connection", "project", "database", "extract", "parses",
                             "document", "delete-parse", "purge", "demo"})
        EXPECT_NE(top.out.find(name), std::string::npos) << name;
    // Asking for help never creates the data store.
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/DataStore.db"));
}

TEST(CommandLine, BadUsageExitsWithTwo) {
    TempFolder home;
    // Each case must exit with 2 and write something to stderr. The last case passes the password
    // on the command line, and its value must not be echoed on stdout.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"no-such-command"},
             {"project", "add"},
             {"document"},
             {"purge", "--data", "--everything", "--yes"},
             {"connection", "add", "--server", "s", "--password", "secret"}}) {
        RunResult r = RunVellumark(home.Path(), args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_FALSE(r.err.empty()) << args[0];
        EXPECT_EQ(r.out.find("secret"), std::string::npos);
    }
}

TEST(CommandLine, WithoutADataStoreEveryCommandSaysWhichCommandMakesOne) {
    TempFolder home;
    // Without `init`, each command exits with 1 and a one-line error that mentions `init`, and no
    // data store is created as a side effect.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"project", "list"},
                                               {"project", "add", "P"},
                                               {"connection", "list"},
                                               {"extract", "P"},
                                               {"parses", "P"},
                                               {"document", "P"},
                                               {"delete-parse", "1", "--yes"},
                                               {"purge", "--data", "--yes"}}) {
        RunResult r = RunVellumark(home.Path(), args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find("init"), std::string::npos) << args[0] << ": " << r.err;
        EXPECT_EQ(LineCount(r.err), 1) << args[0] << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(home.Path() + "/DataStore.db")) << args[0];
    }
}

// A fixture that runs `init` in a fresh home before each test. Run passes optional stdin input.
struct WithDataStore : ::testing::Test {
    void SetUp() override {
        RunResult init = RunVellumark(home.Path(), {"init"});
        ASSERT_EQ(init.status, 0) << init.err;
    }
    RunResult Run(std::vector<std::string> args, const std::string& input = "") {
        return RunVellumark(home.Path(), std::move(args), testing::RunOptions().WithInput(input));
    }
    TempFolder home;
};

TEST_F(WithDataStore, InitRefusesToReplaceTheDataStore) {
    // A second `init` on the same home fails and says the store already exists.
    RunResult again = Run({"init"});
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.err.find("already exists"), std::string::npos);
}

TEST_F(WithDataStore, UnknownProjectsAndParsesAreNamedInOneLine) {
    ASSERT_EQ(Run({"project", "add", "Sales"}).status, 0);
    ASSERT_EQ(Run({"project", "add", "Stock"}).status, 0);
    // A parse of Sales: its only database is on a server that is not there (saved unchecked).
    ASSERT_EQ(Run({"connection", "add", "--server", "127.0.0.1,1", "--trusted", "--version", "3",
                   "--no-check"})
                  .status,
              0);
    ASSERT_EQ(Run({"database", "add", "Sales", "Orders", "--connection", "1"}).status, 0);
    // An extraction against an unreachable server still prints a parse id. It must be "1", the
    // first parse in this store.
    RunResult first = Run({"extract", "Sales"});
    ASSERT_EQ(first.out, "1\n") << first.err;
    const std::string salesParse = first.out.substr(0, first.out.find('\n'));

    // An unknown project is named in a single-line error with exit status 1, whichever command
    // meets it.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"extract", "Nowhere"},
                                               {"document", "Nowhere"},
                                               {"parses", "Nowhere"},
                                               {"project", "show", "Nowhere"}}) {
        RunResult r = Run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find("Nowhere"), std::string::npos) << args[0];
        EXPECT_EQ(LineCount(r.err), 1) << args[0] << ": " << r.err;
    }
    RunResult noParse = Run({"document", "Sales", "--parse", "999"});
    EXPECT_EQ(noParse.status, 1);
    EXPECT_NE(noParse.err.find("999"), std::string::npos);

    // A parse id that belongs to Sales is refused for Stock.
    RunResult otherProject = Run({"document", "Stock", "--parse", salesParse});
    EXPECT_EQ(otherProject.status, 1);
    EXPECT_NE(otherProject.err.find("another project"), std::string::npos) << otherProject.err;

    // Stock has no parse, and the error points the user to `extract`.
    RunResult none = Run({"document", "Stock"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("extract"), std::string::npos) << none.err;
}

TEST_F(WithDataStore, AnUnreachableServerIsReportedAndTheRunGoesOn) {
    RunResult conn = Run({"connection", "add", "--server", "127.0.0.1,1", "--user", "u",
                          "--password-stdin", "--version", "3"},
                         "pw\n");
    ASSERT_EQ(conn.status, 0) << conn.err;
    const std::string connectionId = conn.out.substr(0, conn.out.find('\n'));
    ASSERT_EQ(Run({"project", "add", "Remote"}).status, 0);
    ASSERT_EQ(Run({"database", "add", "Remote", "Orders", "--connection", connectionId}).status, 0);

    RunResult extract = Run({"extract", "Remote"});
    // Status 1 reports the failure, while stdout still names the parse that was recorded.
    EXPECT_EQ(extract.status, 1);
    EXPECT_EQ(extract.out, "1\n");  // the parse exists all the same
    RunResult parses = Run({"parses", "Remote"});
    // The parse list is tab-separated, starting with the id. A failed parse shows "ended with" and
    // its reason.
    EXPECT_EQ(parses.out.substr(0, 2), "1\t");
    EXPECT_NE(parses.out.find("\tended with "), std::string::npos) << parses.out;
    // The failed parse is not documented by default; named, it is, with a warning.
    RunResult document = Run({"document", "Remote"});
    EXPECT_EQ(document.status, 1);
    EXPECT_NE(document.err.find("no complete parse"), std::string::npos) << document.err;
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/Reports/Remote/Default.htm"));
    // Naming the failed parse documents it anyway (status 0), with a warning on stderr.
    RunResult named = Run({"document", "Remote", "--parse", "1"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_NE(named.err.find("warning: parse 1 ended with "), std::string::npos) << named.err;
    EXPECT_TRUE(std::filesystem::exists(home.Path() + "/Reports/Remote/Default.htm"));
}

TEST_F(WithDataStore, ABadOptionLeavesNoProjectBehind) {
    // A bad --set anywhere in the command fails the whole command with 2, even after a valid
    // --set.
    RunResult bogus =
        Run({"project", "add", "Sales", "--set", "DocumentViews=off", "--set", "Bogus=on"});
    EXPECT_EQ(bogus.status, 2);
    EXPECT_NE(bogus.err.find("Bogus"), std::string::npos) << bogus.err;
    // Bad --set values: an invalid value, an empty name, and no `=` at all. Each exits with 2, and
    // no project is left behind.
    for (const char* bad : {"DocumentViews=maybe", "ProjectName=", "NoEquals"})
        EXPECT_EQ(Run({"project", "add", "Sales", "--set", bad}).status, 2) << bad;
    EXPECT_EQ(Run({"project", "list"}).out, "");
    // The corrected command then works, with its options.
    RunResult fixed = Run({"project", "add", "Sales", "--set", "DocumentViews=off"});
    EXPECT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_NE(Run({"project", "show", "Sales"}).out.find("DocumentViews=off\n"), std::string::npos);
    // A rename to a taken name is refused before the project is made.
    RunResult taken = Run({"project", "add", "Stock", "--set", "ProjectName=Sales"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(Run({"project", "list"}).out, "Sales\n");
}

TEST_F(WithDataStore, DatabasesAreAddedOnceListedShownAndRemoved) {
    ASSERT_EQ(Run({"connection", "add", "--server", "SRV1", "--trusted", "--version", "3"}).status,
              0);
    ASSERT_EQ(Run({"project", "add", "Sales"}).status, 0);
    ASSERT_EQ(Run({"project", "add", "Stock"}).status, 0);
    for (const char* db : {"Orders", "Customers"})
        ASSERT_EQ(Run({"database", "add", "Sales", db, "--connection", "1"}).status, 0) << db;
    // The same database on the same connection again (letter case aside) is refused; another
    // project may have it, and so may another server.
    RunResult twice = Run({"database", "add", "Sales", "orders", "--connection", "1"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(LineCount(twice.err), 1) << twice.err;
    EXPECT_NE(twice.err.find("already has database 'orders' on connection 1"), std::string::npos)
        << twice.err;
    EXPECT_EQ(Run({"database", "add", "Stock", "Orders", "--connection", "1"}).status, 0);
    ASSERT_EQ(Run({"connection", "add", "--server", "SRV2", "--trusted", "--version", "3"}).status,
              0);
    EXPECT_EQ(Run({"database", "add", "Sales", "Orders", "--connection", "2"}).status, 0);
    // With Orders on two connections, removal by name alone is ambiguous and exits with 1, naming
    // --connection.
    RunResult which = Run({"database", "remove", "Sales", "Orders"});
    EXPECT_EQ(which.status, 1);
    EXPECT_NE(which.err.find("--connection"), std::string::npos) << which.err;
    EXPECT_EQ(Run({"database", "remove", "Sales", "Orders", "--connection", "2"}).status, 0);

    RunResult list = Run({"database", "list", "Sales"});
    EXPECT_EQ(list.status, 0) << list.err;
    // Listing gives name, connection and server, tab-separated. Customers comes before Orders
    // although Orders was added first.
    EXPECT_EQ(list.out, "Customers\tconnection 1\tSRV1\nOrders\tconnection 1\tSRV1\n");
    const std::string show = Run({"project", "show", "Sales"}).out;
    EXPECT_NE(show.find("Database=Customers\tconnection 1\tSRV1\nDatabase=Orders\tconnection "
                        "1\tSRV1\n"),
              std::string::npos)
        << show;

    // Only one Orders is left, so removal by name needs no --connection and matches "ORDERS"
    // regardless of case. Stock's Orders is untouched.
    EXPECT_EQ(Run({"database", "remove", "Sales", "ORDERS"}).status, 0);
    EXPECT_EQ(Run({"database", "list", "Sales"}).out, "Customers\tconnection 1\tSRV1\n");
    EXPECT_EQ(Run({"database", "list", "Stock"}).out, "Orders\tconnection 1\tSRV1\n");
    RunResult gone = Run({"database", "remove", "Sales", "Orders"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("no database named 'Orders'"), std::string::npos) << gone.err;
}

TEST_F(WithDataStore, ErrorsAreOneShortLineWithTheProgramsName) {
    // A missing project reads the same whichever command meets it.
    std::string wording;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"extract", "Nowhere"},
             {"document", "Nowhere"},
             {"parses", "Nowhere"},
             {"project", "show", "Nowhere"},
             {"project", "set", "Nowhere", "--set", "DocumentViews=on"},
             {"database", "list", "Nowhere"},
             {"database", "add", "Nowhere", "Orders", "--connection", "1"}}) {
        RunResult r = Run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        // The first command's error sets the wording, and every later command must produce exactly
        // the same text.
        if (wording.empty()) wording = r.err;
        EXPECT_EQ(r.err, wording) << args[0];
    }
    EXPECT_EQ(wording, "vellumark: no project named \"Nowhere\" (see: vellumark project list)\n");

    // Mistakes the option parser finds carry the same prefix and stay short.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"document", "P", "--help-compile-limit", "0"},
             {"document", "P", "--help-compile-limit", "-5"},
             {"document", "P", "--help-compile-limit", "soon"},
             {"no-such-command"},
             {"project", "add"},
             {"connection", "add", "--server", "S", "--version", "9"}}) {
        // Option-parser errors exit with 2, start with "vellumark: ", fit on one line and stay
        // under 160 characters.
        RunResult r = Run(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.err.rfind("vellumark: ", 0), 0u) << r.err;
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_LT(r.err.size(), 160u) << r.err;
    }
    // A limit of 0 is refused with a message that it must be above 0.
    EXPECT_NE(Run({"document", "P", "--help-compile-limit", "0"}).err.find("above 0"),
              std::string::npos);
}

TEST(CatalogueGenerator, HelpIsAnswered) {
    // The catalogue generator must answer --help with status 0, print its --tables option, keep
    // stderr empty, and exit with 2 on an unknown option.
    const std::string catgen = testing::BuiltProgram("vellumark-catgen");
    RunResult help = RunProgram({catgen, "--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("--tables N"), std::string::npos);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(RunProgram({catgen, "--bogus", "1"}).status, 2);
}

#ifdef VELLUMARK_TEST_WINDOW
// Started on the offscreen platform; true when it was still running (the window open) after a
// second and a half, when it is stopped. Whatever it printed goes to `out`.
bool StaysOpen(const std::vector<std::string>& args, std::string& out) {
    // The program path comes first, followed by the given arguments.
    std::vector<std::string> all = {testing::VellumarkPath()};
    all.insert(all.end(), args.begin(), args.end());
    // QT_QPA_PLATFORM=offscreen lets the window open without a display.
    testing::StartedProgram window(all,
                                   testing::RunOptions().WithEnv({"QT_QPA_PLATFORM=offscreen"}));
    // timedOut is true when the program was still running after 1.5 seconds. Only then is it
    // treated as a window that stayed open.
    const RunResult r = window.Wait(1.5);
    out = r.out;
    return r.timedOut;
}

TEST_F(WithDataStore, HomeWithoutACommandOpensTheWindowOnThatFolder) {
    std::string out;
    // Both forms of --home, as a separate argument and as "--home=path", open the window and print
    // nothing.
    EXPECT_TRUE(StaysOpen({"--home", home.Path()}, out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(StaysOpen({"--home=" + home.Path()}, out));
    EXPECT_EQ(out, "");
    // With a command, or asking for help, it is the command line.
    EXPECT_FALSE(StaysOpen({"--home", home.Path(), "--help"}, out));
    EXPECT_NE(out.find("Usage:"), std::string::npos);
}
#endif

TEST(Standin, AnUnreadableOrMalformedCatalogueIsOneClearLine) {
    TempFolder folder;
    const std::string malformed = folder.Path() + "/bad.json";
    // Truncated JSON. The second file in the loop is never created, so both the malformed case and
    // the missing case are tried.
    std::ofstream(malformed) << "{\"servers\": [ {\"name\": ";
    const std::string standin = testing::BuiltProgram("vellumark-standin");
    for (const std::string& file : {malformed, folder.Path() + "/missing.json"}) {
        // Each bad catalogue makes Standin exit non-zero with nothing on stdout and the file's
        // path on stderr.
        RunResult r = RunProgram({standin, "--catalog", file, "--port", "0"});
        EXPECT_NE(r.status, 0) << file;
        EXPECT_EQ(r.out, "") << file;
        EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    }
}

// The demo reads its catalogue as the stand-in will: a catalogue the stand-in would refuse stops
// the demo with one line before anything is set up.
TEST(Demo, ACatalogueTheStandinWouldRefuseStopsItFirst) {
    TempFolder folder;
    struct Case {
        const char* file;
        const char* text;  // nullptr: no such file
        const char* says;
    };
    // Each case pairs a catalogue with a phrase the error must contain: missing, truncated, a bad
    // encryption value, no login, or no databases.
    const Case cases[] = {
        {"missing.json", nullptr, "cannot read"},
        {"cut.json", "{\"servers\": [ {\"name\": ", "malformed"},
        {"encryption.json",
         R"({"servers": [{"name": "S", "encryption": "sometimes", "logins": [{"name": "sa"}],
             "databases": [{"name": "Sales"}]}]})",
         "encryption must be"},
        {"nologin.json", R"({"servers": [{"name": "S", "databases": [{"name": "Sales"}]}]})",
         "no server with a login"},
        {"nodb.json", R"({"servers": [{"name": "S", "logins": [{"name": "sa"}]}]})",
         "no databases"},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Path() + "/" + c.file;
        // A null text leaves the file unwritten, for the "cannot read" case.
        if (c.text) std::ofstream(path) << c.text;
        // A fresh home per case, so the DataStore.db check covers that case alone.
        TempFolder home;
        RunResult r = RunVellumark(home.Path(), {"demo", "--catalog", path});
        // Each refusal exits with 2 on one line that names the file, before any data store is
        // made.
        EXPECT_EQ(r.status, 2) << c.file << ": " << r.err;
        EXPECT_EQ(LineCount(r.err), 1) << c.file << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.file << ": " << r.err;
        EXPECT_NE(r.err.find(path), std::string::npos) << c.file << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(home.Path() + "/DataStore.db")) << c.file;
    }
}

TEST(Demo, RunsTwiceAndWritesEveryOutput) {
    TempFolder home;
    std::string firstPage;
    // The demo runs twice in the same home, and both runs must succeed.
    for (int run = 0; run < 2; ++run) {
        RunResult demo = RunVellumark(home.Path(), {"demo"});
        ASSERT_EQ(demo.status, 0) << demo.err;
        const std::string page = demo.out.substr(0, demo.out.find('\n'));
        // Default.htm, then the modern site's index page.
        const std::string site =
            std::filesystem::path(page).parent_path().string() + "/site/index.html";
        // Stdout is exactly two lines: the Default.htm path, then the site's index.html in the
        // `site` folder next to it.
        EXPECT_EQ(demo.out, page + "\n" + site + "\n");
        EXPECT_TRUE(std::filesystem::exists(site)) << site;
        EXPECT_TRUE(std::filesystem::exists(page)) << page;
        if (run == 0) firstPage = page;
        // The second run writes to the same folder as the first.
        EXPECT_EQ(page, firstPage);
    }
    const std::filesystem::path out = std::filesystem::path(firstPage).parent_path();
    // The project name is the output folder's name, and the report, help-project and per-database
    // text files are named after it.
    const std::string project = out.filename().string();
    for (const std::string& file :
         {std::string("Databases.htm"), std::string("Introduction.htm"), project + ".rtf",
          project + "_Sales.txt", project + "_Warehouse.txt", project + ".hhp", project + ".chm"})
        EXPECT_TRUE(std::filesystem::exists(out / file)) << file;
    // The compiled help file must be larger than 1000 bytes.
    EXPECT_GT(std::filesystem::file_size(out / (project + ".chm")), 1000u);

    RunResult parses = RunVellumark(home.Path(), {"parses", project});
    // After two runs the parse list has two lines, and the first starts with parse 2.
    EXPECT_EQ(parses.out.substr(0, 2), "2\t") << parses.out;
    EXPECT_EQ(LineCount(parses.out), 2);
}

}  // namespace
}  // namespace vellumark
