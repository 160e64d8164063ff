// The command line as a new user meets it, through the executable: a mistyped command or option
// answered with the name it most likely meant, option values checked by kind, empty lists that
// say what fills them, a project without databases that is not extracted, a saved connection
// whose login the server refuses, and no display for the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/Programs.h"
#include "support/Standin.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::RunResult;
using testing::RunVellumark;
using testing::Standin;
using testing::TempFolder;

// Counts newline characters: a one-line message that ends in '\n' counts 1, and the same text
// without the final newline counts 0.
int LineCount(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

bool Has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// Each test runs init in its own TempFolder, so every test starts from an initialised home with no
// projects or connections.
struct FirstSteps : ::testing::Test {
    void SetUp() override {
        RunResult init = RunVellumark(home.Path(), {"init"});
        ASSERT_EQ(init.status, 0) << init.err;
    }
    RunResult Run(std::vector<std::string> args, std::vector<std::string> env = {}) {
        return RunVellumark(home.Path(), std::move(args), testing::RunOptions().WithEnv(env));
    }
    TempFolder home;
};

TEST_F(FirstSteps, AMistakeIsOneLineWithWhatWasMeantAndTheArgumentsInTheirOrder) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> says;
    };
    // Each case pairs a mistaken command line with pieces its single error line must hold: a near
    // name gets a "did you mean" guess, a nested command also names that group's --help, and
    // options that take whole numbers quote the rejected value.
    const std::vector<Case> cases = {
        {{"extrct", "Plain"}, {"unknown command 'extrct'", "did you mean extract?"}},
        {{"documnet", "Plain"}, {"did you mean document?"}},
        {{"connection", "lst"},
         {"unknown command 'connection lst'", "did you mean connection list?",
          "see: vellumark connection --help"}},
        {{"connection"}, {"connection needs a command: add, list, test or remove"}},
        {{"extract", "--jbos", "2", "Plain"},
         {"unknown option --jbos of extract", "did you mean --jobs?"}},
        {{"project", "list", "first", "second"},
         {"project list does not take these arguments: first second"}},
        {{"database", "add", "P", "D", "--connection", "one"},
         {"--connection takes a whole number, not 'one'"}},
        {{"document", "P", "--parse", "latest"}, {"--parse takes a whole number, not 'latest'"}},
        // Nothing near enough: no guess.
        {{"zzzzzzzz"}, {"unknown command 'zzzzzzzz' (see: vellumark --help)"}},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's first argument, since all cases share one test.
        SCOPED_TRACE(c.args.front());
        const RunResult r = Run(c.args);
        // Every case is a usage error: status 2, nothing on stdout, and exactly one stderr line.
        EXPECT_EQ(r.status, 2) << r.Describe();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        // rfind from position 0 matches only at the very start, so this checks that the line
        // begins with "vellumark: ".
        EXPECT_EQ(r.err.rfind("vellumark: ", 0), 0u) << r.err;
        for (const std::string& piece : c.says) EXPECT_TRUE(Has(r.err, piece)) << r.err;
        // Only the "zzzzzzzz" case must carry no guess. For the other cases this check always
        // holds.
        EXPECT_FALSE(Has(r.err, "did you mean") && c.args.front() == "zzzzzzzz") << r.err;
    }
    // Nothing was run: no project came of any of it.
    EXPECT_EQ(Run({"project", "list"}).out, "");
}

// Colour options are checked when set or added: six- and three-digit hex, colour names and the
// empty value pass; a bad name, five digits, non-hex digits, a missing '#', a trailing ';', a
// value with a quote and more text, and 51 characters are all refused.
TEST_F(FirstSteps, ColoursAreCheckedAsThePagesTakeThem) {
    ASSERT_EQ(Run({"project", "add", "P"}).status, 0);
    const std::string option = "ReportTableHeaderBGColour";
    // Each accepted value replaces the one before, and "" comes last, so the option ends up empty.
    // The refused loop depends on that when it expects "option=\n".
    for (const std::string accepted : {"#8888DD", "#abc", "Navy", "lightgoldenrodyellow", ""}) {
        SCOPED_TRACE(accepted);
        const RunResult set = Run({"project", "set", "P", "--set", option + "=" + accepted});
        EXPECT_EQ(set.status, 0) << set.Describe();
        EXPECT_TRUE(Has(Run({"project", "show", "P"}).out, option + "=" + accepted + "\n"));
    }
    for (const std::string& refused :
         std::vector<std::string>{"notacolour", "#12345", "#GGGGGG", "8888DD", "red;",
                                  "#8888DD\" onload=\"x", std::string(51, 'a')}) {
        SCOPED_TRACE(refused);
        // The same value must be refused both when set on the existing project P and when added
        // with a new project Q: status 2, and one line naming the option.
        for (const char* command : {"set", "add"}) {
            const std::vector<std::string> args =
                std::string(command) == "set"
                    ? std::vector<std::string>{"project", "set", "P", "--set",
                                               option + "=" + refused}
                    : std::vector<std::string>{"project", "add", "Q", "--set",
                                               option + "=" + refused};
            const RunResult r = Run(args);
            EXPECT_EQ(r.status, 2) << r.Describe();
            EXPECT_EQ(LineCount(r.err), 1) << r.err;
            EXPECT_TRUE(Has(r.err, option)) << r.err;
        }
        // The last value accepted stays, and no project Q was made.
        EXPECT_TRUE(Has(Run({"project", "show", "P"}).out, option + "=\n"));
        // Only P is listed, so no refused add left a project Q behind.
        EXPECT_EQ(Run({"project", "list"}).out, "P\n");
    }
}

TEST_F(FirstSteps, EmptyListsSayWhatAddsToThem) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    ASSERT_EQ(Run({"project", "add", "Sales"}).status, 0);
    RunResult projects = Run({"project", "list"});
    EXPECT_EQ(projects.out, "Sales\n");
    EXPECT_EQ(projects.err, "");
    // An empty list exits 0 with nothing on stdout, so a script reading it sees no rows; the
    // single stderr line says "no ..." and names the command that would add one.
    for (const Case& c : std::vector<Case>{
             {{"connection", "list"}, "vellumark connection add --server"},
             {{"database", "list", "Sales"}, "vellumark database add \"Sales\" DATABASE"},
             {{"parses", "Sales"}, "vellumark extract \"Sales\""}}) {
        SCOPED_TRACE(c.args.front());
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 0) << r.Describe();
        EXPECT_EQ(r.out, "");  // what a script reads stays empty
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_TRUE(Has(r.err, "no ")) << r.err;
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
    }
    ASSERT_EQ(Run({"project", "remove", "Sales", "--yes"}).status, 0);
    const RunResult none = Run({"project", "list"});
    EXPECT_EQ(none.out, "");
    // Once the last project is removed, the project list gives the same kind of hint.
    EXPECT_TRUE(Has(none.err, "no projects yet; add one with: vellumark project add")) << none.err;
}

TEST_F(FirstSteps, AProjectWithoutDatabasesIsNotExtracted) {
    ASSERT_EQ(Run({"project", "add", "Empty"}).status, 0);
    // Extracting a project that has no databases is refused with 1 and this exact line. No parse
    // is recorded and no job log file is written.
    const RunResult extract = Run({"extract", "Empty"});
    EXPECT_EQ(extract.status, 1) << extract.Describe();
    EXPECT_EQ(extract.out, "");
    EXPECT_EQ(extract.err,
              "vellumark: project 'Empty' has no databases to extract; add one with: vellumark "
              "database add \"Empty\" DATABASE --connection ID\n");
    // Nothing recorded: no parse, no job log.
    EXPECT_EQ(Run({"parses", "Empty"}).out, "");
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/Logs/Empty_DataExtraction_Log.txt"));
}

// The stand-in's login is vellumark with this password.
constexpr const char* kPassword = "Depot#2026";

// The catalogue file the Standin server is built from for the login tests.
std::string DepotCatalogue() {
    return std::string(VELLUMARK_SOURCE_DIR) + "/tests/data/catalogs/depot.json";
}

TEST_F(FirstSteps, AConnectionWhoseLoginIsRefusedIsNotSaved) {
    Standin standin(DepotCatalogue());
    ASSERT_EQ(standin.Problem(), "");
    // The connection add line without a password or version; the password goes in through
    // VELLUMARK_PASSWORD in the environment.
    const std::vector<std::string> add = {"connection",     "add",    "--server",
                                          standin.Server(), "--user", "vellumark"};
    // Copies add and appends to the copy, so add itself stays unchanged for the later runs.
    auto with = [&add](std::vector<std::string> more) {
        std::vector<std::string> all = add;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::string wrong = "VELLUMARK_PASSWORD=not-the-password";
    for (const std::vector<std::string>& args : {add, with({"--version", "4"})}) {
        // The two cases differ in argument count (6 and 8), which labels the failure.
        SCOPED_TRACE(args.size());
        // A wrong password is refused with 1 whether or not a version is given. The one line names
        // the server and its login failure and points to --no-check, and it does not echo the
        // password or blame --version.
        const RunResult refused = Run(args, {wrong});
        EXPECT_EQ(refused.status, 1) << refused.Describe();
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(LineCount(refused.err), 1) << refused.err;
        EXPECT_TRUE(Has(refused.err, standin.Server() + " refused the login: Login failed for "
                                                        "user 'vellumark'."))
            << refused.err;
        EXPECT_TRUE(Has(refused.err, "--no-check")) << refused.err;
        EXPECT_FALSE(Has(refused.err, "not-the-password"));
        EXPECT_FALSE(Has(refused.err, "--version ("));  // the version is not what is wrong
        // Nothing was saved, so the connection list stays empty after each refusal.
        EXPECT_EQ(Run({"connection", "list"}).out, "");
    }
    // --no-check saves it as given; it needs the version, since nobody asks the server.
    EXPECT_EQ(Run(with({"--no-check"}), {wrong}).status, 2);
    const RunResult unchecked = Run(with({"--version", "4", "--no-check"}), {wrong});
    EXPECT_EQ(unchecked.status, 0) << unchecked.Describe();
    // This is the first connection saved in this home, so it gets id 1; the correct login below
    // then gets id 2.
    EXPECT_EQ(unchecked.out, "1\n");

    // The right password: saved, with the version the server gave (the stand-in runs 2005).
    const RunResult good = Run(add, {std::string("VELLUMARK_PASSWORD=") + kPassword});
    EXPECT_EQ(good.status, 0) << good.Describe();
    EXPECT_EQ(good.out, "2\n");
    EXPECT_EQ(good.err, "");
    const std::string list = Run({"connection", "list"}).out;
    EXPECT_TRUE(Has(list, "2\t" + standin.Server() + "\tSQL Server 2005")) << list;
}

TEST_F(FirstSteps, AServerThatDoesNotAnswerIsToldFromARefusedLogin) {
    // No server answers at this address, so adding a connection gives "cannot reach" rather than a
    // refused login.
    const std::vector<std::string> add = {"connection",  "add",    "--server",
                                          "127.0.0.1,1", "--user", "u"};
    const std::string password = "VELLUMARK_PASSWORD=pw";
    // Without a version there is nothing to save.
    const RunResult unknown = Run(add, {password});
    EXPECT_EQ(unknown.status, 1) << unknown.Describe();
    EXPECT_EQ(LineCount(unknown.err), 1) << unknown.err;
    EXPECT_TRUE(Has(unknown.err, "cannot reach 127.0.0.1,1")) << unknown.err;
    EXPECT_TRUE(Has(unknown.err, "--version")) << unknown.err;
    EXPECT_FALSE(Has(unknown.err, "refused the login")) << unknown.err;
    // Named, the connection is saved for a server that may be down for now, with a warning.
    std::vector<std::string> named = add;
    // With a version given, the connection is saved as id 1 (this home is fresh), and the
    // unreachable server only brings a single warning line.
    named.insert(named.end(), {"--version", "3"});
    const RunResult saved = Run(named, {password});
    EXPECT_EQ(saved.status, 0) << saved.Describe();
    EXPECT_EQ(saved.out, "1\n");
    EXPECT_EQ(LineCount(saved.err), 1) << saved.err;
    EXPECT_TRUE(Has(saved.err, "warning: cannot reach 127.0.0.1,1")) << saved.err;
}

#ifdef VELLUMARK_TEST_WINDOW
// With no display, starting the program without a command must give one line with status 2, naming
// "no display" and the help. Both spellings of --home must behave the same.
TEST_F(FirstSteps, WithoutADisplayTheWindowIsOneLineThatNamesTheHelp) {
    // These display variable names are passed to WithEnv for every run in this test.
    const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--home", home.Path()},
          std::vector<std::string>{"--home=" + home.Path()}}) {
        // Runs the executable directly with only the --home arguments, so no command follows them.
        std::vector<std::string> all = {testing::VellumarkPath()};
        all.insert(all.end(), args.begin(), args.end());
        const RunResult r =
            testing::RunProgram(all, testing::RunOptions().WithEnv(noDisplay).WithLimit(30));
        EXPECT_EQ(r.status, 2) << r.Describe();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_TRUE(Has(r.err, "no display")) << r.err;
        EXPECT_TRUE(Has(r.err, "vellumark --help")) << r.err;
    }
    // Commands need no display.
    const RunResult list =
        RunVellumark(home.Path(), {"project", "list"}, testing::RunOptions().WithEnv(noDisplay));
    EXPECT_EQ(list.status, 0) << list.Describe();
    // The help says what no command does.
    const RunResult help = Run({"--help"});
    // The help describes what happens when no command is given.
    EXPECT_TRUE(Has(help.out, "Without a command, vellumark opens its window")) << help.out;
}
#endif

}  // namespace
}  // namespace vellumark
