// The documentation a project already has survives every way a new run can end, through the
// vellumark executable: killed at any moment (the next run puts back what it finds), a failing
// help compiler, two runs of the same project at once, a stop request while the help compiler
// runs, Vellumark itself killed during the compile, links planted in the output folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "HostileSupport.h"

namespace vellumark::hostile {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool WaitFor(const StartedProgram& run, const std::string& text, std::chrono::seconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        if (run.ErrorSoFar().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Whether a process has ended (gone, or a zombie waiting for its parent).
bool Ended(pid_t pid, std::chrono::seconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || stat[close + 2] == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class DocumentationSwap : public ::testing::Test {
  protected:
    // Parse 1 of depot.json, documented; parse 2 with one table more (Extra), not documented.
    void SetUp() override {
        standin = std::make_unique<Standin>(CatalogPath("depot.json"));
        ASSERT_EQ(standin->Problem(), "");
        ASSERT_EQ(vellumark.SetUp(standin->Server(), "P", {"Depot", "Ledger"}), "");
        ASSERT_EQ(vellumark.Run({"extract", "P"}).status, 0);
        const int port = standin->Port();
        standin.reset();
        nlohmann::json catalog = nlohmann::json::parse(ReadFile(CatalogPath("depot.json")));
        catalog["servers"][0]["databases"][0]["tables"].push_back(
            {{"name", "Extra"}, {"columns", {{{"name", "ExtraID"}, {"type", "int"}}}}});
        WriteFile(scratch.Io() + "/more.json", catalog.dump());
        standin = std::make_unique<Standin>(scratch.Io() + "/more.json", "", port);
        ASSERT_EQ(standin->Problem(), "");
        ASSERT_EQ(vellumark.Run({"extract", "P"}).status, 0);

        const RunResult first = vellumark.Run({"document", "P", "--parse", "1"}, WithCompiler(""));
        ASSERT_EQ(first.status, 0) << first.Describe();
        earlier = ListTree(Folder());
        earlierTables = ReadFile(Folder() + "/Database_1_Tables.htm");
        ASSERT_EQ(earlierTables.find("Extra"), std::string::npos);
    }
    std::string Folder() const { return scratch.Home() + "/Reports/P"; }
    // A help compiler of the test's (a script body), or none ("").
    RunOptions WithCompiler(const std::string& script) const {
        RunOptions options;
        if (script.empty()) {
            options.env = {"VELLUMARK_HHC=/nonexistent/hhc"};
            return options;
        }
        const std::string path = scratch.Io() + "/hhc-" + std::to_string(++compilers_);
        WriteFile(path, "#!/bin/sh\n" + script, true);
        options.env = {"VELLUMARK_HHC=" + path};
        return options;
    }
    // The output folder holds the earlier documentation, whole, and nothing a run left aside.
    void ExpectEarlierWhole() {
        EXPECT_EQ(ListTree(Folder()), earlier);
        EXPECT_EQ(ReadFile(Folder() + "/Database_1_Tables.htm"), earlierTables);
        for (const std::string& entry : ListTree(scratch.Home() + "/Reports"))
            EXPECT_TRUE(entry.rfind("P/", 0) == 0 || entry == "P" || entry == ".P.lock") << entry;
    }

    Scratch scratch;
    Program vellumark{scratch};
    std::unique_ptr<Standin> standin;
    std::vector<std::string> earlier;
    std::string earlierTables;
    mutable int compilers_ = 0;
};

TEST_F(DocumentationSwap, AFailedHelpCompileKeepsTheEarlierDocumentationAndStalePagesGo) {
    const RunResult failed =
        vellumark.Run({"document", "P"}, WithCompiler("echo 'Unable to create file'\nexit 3\n"));
    EXPECT_EQ(failed.status, 1) << failed.Describe();
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find("The HTML Help compiler ended without writing P.chm"),
              std::string::npos)
        << failed.err;
    EXPECT_NE(failed.err.find("the earlier one in " + Folder() + " was kept"), std::string::npos)
        << failed.err;
    ExpectEarlierWhole();

    // A page no run of parse 2 writes is gone after a run that succeeds.
    WriteFile(Folder() + "/Stale.htm", "<html>stale</html>");
    const RunResult good = vellumark.Run({"document", "P"}, WithCompiler(""));
    EXPECT_EQ(good.status, 0) << good.Describe();
    EXPECT_FALSE(fs::exists(Folder() + "/Stale.htm"));
    EXPECT_NE(ReadFile(Folder() + "/Database_1_Tables.htm").find("Extra"), std::string::npos);
}

// The disk fills during the run: Reports/ is a small file system of its own (a tmpfs mounted in a
// mount namespace of the run's, so nothing outlives the test) with room for the earlier
// documentation and 64 KiB more. The run fails in a few lines, prints no Default.htm path, and the
// earlier documentation is whole afterwards (copied out of the namespace to be looked at).
TEST_F(DocumentationSwap, AFullDiskKeepsTheEarlierDocumentationAndSaysSoBriefly) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const std::string after = scratch.Io() + "/after";
    const std::string script = R"(set -e
reports="$1"; io="$2"; shift 2
kib=$(du -sk "$reports/P" | cut -f1)
cp -a "$reports/P" "$io/saved"
mount -t tmpfs -o size=$((kib + 64))k tmpfs "$reports"
cp -a "$io/saved" "$reports/P"
status=0
"$@" || status=$?
mkdir -p "$io/after"
cp -a "$reports/." "$io/after/"
exit $status
)";
    const RunResult full =
        testing::RunProgram({"unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script,
                             "sh", scratch.Home() + "/Reports", scratch.Io(),
                             testing::VellumarkPath(), "--home", scratch.Home(), "document", "P"},
                            WithCompiler(""));
    EXPECT_EQ(full.status, 1) << full.Describe();
    EXPECT_EQ(full.out, "");
    const std::string failure = "vellumark: the documentation of project 'P': ";
    EXPECT_GE(Occurrences(full.err, failure), 1u) << full.err;
    EXPECT_LE(Occurrences(full.err, failure), 10u) << full.err;
    EXPECT_NE(full.err.find("the earlier one in " + Folder() + " was kept"), std::string::npos)
        << full.err;
    EXPECT_EQ(ListTree(after + "/P"), earlier);
    EXPECT_EQ(ReadFile(after + "/P/Database_1_Tables.htm"), earlierTables);
    for (const std::string& entry : ListTree(after))
        EXPECT_TRUE(entry.rfind("P/", 0) == 0 || entry == "P" || entry == ".P.lock") << entry;
}

// kill -9 at moments spread over a run: whatever the moment, the next run (here one that fails,
// so that it keeps what it finds) leaves either the earlier documentation whole or the new one
// whole, never a mix, and nothing aside.
TEST_F(DocumentationSwap, AKilledRunIsRepairedByTheNextOne) {
    const auto start = Clock::now();
    const RunResult timed = vellumark.Run({"document", "P"}, WithCompiler(""));
    ASSERT_EQ(timed.status, 0) << timed.Describe();
    const auto runTime = Clock::now() - start;
    const std::vector<std::string> later = ListTree(Folder());
    // Back to parse 1's documentation.
    ASSERT_EQ(vellumark.Run({"document", "P", "--parse", "1"}, WithCompiler("")).status, 0);
    ASSERT_EQ(ListTree(Folder()), earlier);

    const auto budget = Clock::now() + std::chrono::seconds(40);
    int trials = 0;
    for (int step = 0; step < 12 && Clock::now() < budget; ++step, ++trials) {
        SCOPED_TRACE("kill at step " + std::to_string(step));
        auto run = vellumark.Start({"document", "P"}, WithCompiler(""));
        std::this_thread::sleep_for(runTime * step / 10);
        run->Kill(SIGKILL);
        run->Wait(30);
        const RunResult next =
            vellumark.Run({"document", "P", "--parse", "1"}, WithCompiler("exit 3\n"));
        EXPECT_EQ(next.status, 1) << next.Describe();
        const std::vector<std::string> now = ListTree(Folder());
        const bool isEarlier = now == earlier;
        const bool isLater = now == later;
        EXPECT_TRUE(isEarlier || isLater);
        const bool extra =
            ReadFile(Folder() + "/Database_1_Tables.htm").find("Extra") != std::string::npos;
        EXPECT_EQ(extra, isLater);
        for (const std::string& entry : ListTree(scratch.Home() + "/Reports"))
            EXPECT_TRUE(entry.rfind("P/", 0) == 0 || entry == "P" || entry == ".P.lock") << entry;
        for (const std::string& entry : now) EXPECT_EQ(entry.find(".site-"), std::string::npos);
        // Back to the earlier documentation for the next trial.
        ASSERT_EQ(vellumark.Run({"document", "P", "--parse", "1"}, WithCompiler("")).status, 0);
    }
    EXPECT_GE(trials, 3);
}

TEST_F(DocumentationSwap, OneRunPerOutputFolderAtATime) {
    const std::string started = scratch.Io() + "/started";
    auto slow = vellumark.Start({"document", "P"},
                                WithCompiler("touch '" + started + "'\nsleep 3\nexit 3\n"));
    ASSERT_TRUE(
        WaitFor(*slow, "Compiling project HTML Help documentation", std::chrono::seconds(60)));
    const RunResult second = vellumark.Run({"document", "P"}, WithCompiler(""));
    EXPECT_EQ(second.status, 1) << second.Describe();
    EXPECT_NE(second.err.find("vellumark: another documentation run is writing " + Folder() +
                              "; try again when it has ended (or add --wait)\n"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(second.err.find("Error"), std::string::npos) << second.err;
    // --wait: the second run starts when the first has ended (and put parse 1's pages back).
    const RunResult waited = vellumark.Run({"document", "P", "--wait"}, WithCompiler(""));
    EXPECT_EQ(waited.status, 0) << waited.Describe();
    EXPECT_EQ(slow->Wait(60).status, 1);
    EXPECT_NE(ReadFile(Folder() + "/Database_1_Tables.htm").find("Extra"), std::string::npos);
}

TEST_F(DocumentationSwap, TheHelpCompilerStopsWithTheRunAndDiesWithVellumark) {
    const std::string pids = scratch.Io() + "/compiler.pid";
    const std::string script = "trap '' TERM\necho $$ > '" + pids + "'\nexec sleep 600\n";
    {
        auto run = vellumark.Start({"document", "P"}, WithCompiler(script));
        ASSERT_TRUE(
            WaitFor(*run, "Compiling project HTML Help documentation", std::chrono::seconds(60)));
        while (ReadFile(pids).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const pid_t compiler = std::atoi(ReadFile(pids).c_str());
        run->Kill(SIGTERM);
        const RunResult stopped = run->Wait(30);
        EXPECT_EQ(stopped.status, 130) << stopped.Describe();
        EXPECT_TRUE(Ended(compiler, std::chrono::seconds(5)));
        EXPECT_NE(stopped.err.find("the earlier documentation in " + Folder() + " was kept"),
                  std::string::npos)
            << stopped.err;
        ExpectEarlierWhole();
    }
    fs::remove(pids);
    {
        auto run = vellumark.Start({"document", "P"}, WithCompiler(script));
        ASSERT_TRUE(
            WaitFor(*run, "Compiling project HTML Help documentation", std::chrono::seconds(60)));
        while (ReadFile(pids).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const pid_t compiler = std::atoi(ReadFile(pids).c_str());
        run->Kill(SIGKILL);
        run->Wait(30);
        EXPECT_TRUE(Ended(compiler, std::chrono::seconds(5)));
    }
    // The next run puts the earlier documentation back before anything else.
    EXPECT_EQ(vellumark.Run({"document", "P", "--parse", "1"}, WithCompiler("exit 3\n")).status, 1);
    ExpectEarlierWhole();
}

TEST_F(DocumentationSwap, LinksInTheOutputFolderAreNotFollowed) {
    const std::string target = scratch.Sandbox() + "/elsewhere.htm";
    WriteFile(target, "untouched");
    fs::remove(Folder() + "/Default.htm");
    fs::create_symlink(target, Folder() + "/Default.htm");
    EXPECT_EQ(vellumark.Run({"document", "P"}, WithCompiler("")).status, 0);
    EXPECT_EQ(ReadFile(target), "untouched");
    EXPECT_FALSE(fs::is_symlink(Folder() + "/Default.htm"));

    // The output folder itself a link: refused, naming it.
    const std::string away = scratch.Sandbox() + "/away";
    fs::rename(Folder(), away);
    fs::create_directory_symlink(away, Folder());
    const RunResult linked = vellumark.Run({"document", "P"}, WithCompiler(""));
    EXPECT_EQ(linked.status, 1);
    EXPECT_NE(linked.err.find(Folder() + " is a symbolic link"), std::string::npos) << linked.err;
}

}  // namespace
}  // namespace vellumark::hostile
