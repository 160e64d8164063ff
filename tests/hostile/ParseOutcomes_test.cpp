// How a parse's extraction ended, and what the command line makes of it: a run against a server
// that is down, Ctrl-C during an extraction and SIGTERM during a documentation run. A failed or
// interrupted parse is never documented in place of a complete one unless it is named.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "HostileSupport.h"

namespace vellumark::hostile {
namespace {

const std::vector<std::string> kDatabases = {"Depot", "Ledger"};

int Lines(const std::string& text, const std::string& piece) {
    int count = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (text.substr(start, end - start).find(piece) != std::string::npos) ++count;
        start = end + 1;
    }
    return count;
}

class ParseOutcomes : public ::testing::Test {
  protected:
    // Waits until the standard error of `run` holds `text`.
    static bool WaitForOutput(const StartedProgram& run, const std::string& text,
                              std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (run.ErrorSoFar().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::string Page(const std::string& name) {
        return ReadFile(scratch.Home() + "/Reports/P/" + name);
    }

    Scratch scratch;
    Program vellumark{scratch};
};

TEST_F(ParseOutcomes, AFailedRunIsRecordedAndNeverReplacesTheDocumentationOfAGoodOne) {
    {
        Standin standin(CatalogPath("depot.json"));
        ASSERT_EQ(standin.Problem(), "");
        ASSERT_EQ(vellumark.SetUp(standin.Server(), "P", kDatabases), "");
        const RunResult good = vellumark.Run({"extract", "P"});
        ASSERT_EQ(good.status, 0) << good.Describe();
        const RunResult documented = vellumark.Run({"document", "P"});
        ASSERT_EQ(documented.status, 0) << documented.Describe();
        EXPECT_NE(documented.err.find("documenting parse 1 of "), std::string::npos)
            << documented.err;
    }
    ASSERT_NE(Page("Database_1_Tables.htm").find("Bins"), std::string::npos);

    // The server is down: the new parse ends with errors and says so.
    const RunResult failed = vellumark.Run({"extract", "P"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "2\n");
    EXPECT_NE(failed.err.find("vellumark: parse 2 ended with"), std::string::npos) << failed.err;
    const RunResult parses = vellumark.Run({"parses", "P"});
    EXPECT_EQ(Lines(parses.out, "\tended with "), 1) << parses.out;
    EXPECT_EQ(parses.out.rfind("2\t", 0), 0u) << parses.out;
    EXPECT_NE(parses.out.find("\tcomplete\n"), std::string::npos) << parses.out;
    const std::vector<Row> recorded =
        Query(vellumark.DataStore(),
              "SELECT ParseID, Outcome, ErrorCount FROM x_ParseOutcomes ORDER BY "
              "ParseID");
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].at("Outcome"), "complete");
    EXPECT_EQ(recorded[1].at("Outcome"), "errors");
    EXPECT_GE(std::atoi(recorded[1].at("ErrorCount").c_str()), 2);  // two databases, one msdb

    // Without --parse the newest complete parse is documented, and the skipped one is named.
    const RunResult again = vellumark.Run({"document", "P"});
    EXPECT_EQ(again.status, 0) << again.Describe();
    EXPECT_NE(again.err.find("documenting parse 1 of "), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("skipped newer parse 2 (ended with "), std::string::npos) << again.err;
    EXPECT_NE(Page("Database_1_Tables.htm").find("Bins"), std::string::npos);

    // Named, the failed parse is documented with a warning.
    const RunResult named = vellumark.Run({"document", "P", "--parse", "2"});
    EXPECT_EQ(named.status, 0) << named.Describe();
    EXPECT_EQ(Lines(named.err, "vellumark: warning: parse 2 ended with "), 1) << named.err;
    EXPECT_EQ(Page("Database_1_Tables.htm").find("Bins"), std::string::npos);

    // A project whose only parse failed has nothing to document by default.
    ASSERT_EQ(vellumark.Run({"project", "add", "Q"}).status, 0);
    ASSERT_EQ(vellumark.Run({"database", "add", "Q", "Depot", "--connection", "1"}).status, 0);
    EXPECT_EQ(vellumark.Run({"extract", "Q"}).status, 1);
    const RunResult nothing = vellumark.Run({"document", "Q"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.err.find("no complete parse (parse 3 (ended with "), std::string::npos)
        << nothing.err;
    EXPECT_FALSE(std::filesystem::exists(scratch.Home() + "/Reports/Q/Default.htm"));

    // Deleting a parse takes its record along.
    ASSERT_EQ(vellumark.Run({"delete-parse", "2", "--yes"}).status, 0);
    EXPECT_EQ(
        Query(vellumark.DataStore(), "SELECT * FROM x_ParseOutcomes WHERE ParseID = 2").size(), 0u);
}

// The stand-in answers Items' columns slowly, and Ctrl-C arrives while it holds that answer
// back, in the middle of Depot's extraction; the run stops at the next object and Ledger is
// never started.
TEST_F(ParseOutcomes, CtrlCDuringAnExtractionStopsAtTheNextSafePointAndIsRecorded) {
    const std::string standinLog = scratch.Io() + "/standin.log";
    Standin standin(
        CatalogWithFaults("depot.json",
                          R"([{"procedure": "sp_columns", "database": "Depot", "contains": "Items",
             "delay_ms": 1500}])",
                          scratch.Io()),
        standinLog);
    ASSERT_EQ(standin.Problem(), "");
    ASSERT_EQ(vellumark.SetUp(standin.Server(), "P", kDatabases), "");

    std::unique_ptr<StartedProgram> extract = vellumark.Start({"extract", "P"});
    ASSERT_TRUE(extract->Started());
    ASSERT_TRUE(WaitForOutput(*extract, "Extracting tables and views from database Depot",
                              std::chrono::seconds(60)));
    // Not at the first sight of that line: a stop asked for before the stage has begun its work
    // ends the run before it, with nothing of Depot written.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadFile(standinLog).find("fault applies to:") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(ReadFile(standinLog).find("fault applies to:"), std::string::npos)
        << "the run never asked for Items' columns";
    extract->Kill(SIGINT);
    const RunResult stopped = extract->Wait(60);
    EXPECT_EQ(stopped.status, 130) << stopped.Describe();
    EXPECT_EQ(stopped.out, "1\n");
    EXPECT_EQ(Lines(stopped.err, "interrupted"), 1) << stopped.err;
    EXPECT_NE(stopped.err.find("vellumark: interrupted; parse 1 is recorded as interrupted"),
              std::string::npos)
        << stopped.err;
    EXPECT_EQ(IntegrityCheck(vellumark.DataStore()), "ok");

    EXPECT_EQ(
        Query(vellumark.DataStore(), "SELECT Outcome FROM x_ParseOutcomes").at(0).at("Outcome"),
        "interrupted");
    EXPECT_NE(vellumark.Run({"parses", "P"}).out.find("\tinterrupted\n"), std::string::npos);
    // The run stopped between Depot's objects: each table it wrote is whole, with its
    // columns; Ledger was not started.
    EXPECT_EQ(Query(vellumark.DataStore(),
                    "SELECT * FROM t_Tables INNER JOIN t_Databases ON DatabaseID = fk_DatabaseID "
                    "WHERE DatabaseName = 'Depot' AND NOT EXISTS (SELECT * FROM t_TableColumns "
                    "WHERE fk_TableID = TableID)")
                  .size(),
              0u);
    EXPECT_EQ(Query(vellumark.DataStore(),
                    "SELECT * FROM t_Tables INNER JOIN t_Databases ON DatabaseID = fk_DatabaseID "
                    "WHERE DatabaseName = 'Ledger'")
                  .size(),
              0u);
    // Nothing complete to document yet.
    EXPECT_EQ(vellumark.Run({"document", "P"}).status, 1);
}

// Every column list of Depot comes slowly. Ctrl-C is answered at once with a line saying what
// happens now, and the run stops after the object it is on rather than after its stage: fewer of
// Depot's three tables are stored, each with all its columns, and the parse is recorded as
// interrupted. With statements read ahead the signal comes while the whole stage's statements
// are on their way; one by one, while the first table's columns are.
TEST_F(ParseOutcomes, CtrlCSaysSoAtOnceAndStopsBetweenObjects) {
    const std::string standinLog = scratch.Io() + "/standin.log";
    Standin standin(
        CatalogWithFaults("depot.json",
                          R"([{"procedure": "sp_columns", "database": "Depot", "delay_ms": 700}])",
                          scratch.Io()),
        standinLog);
    ASSERT_EQ(standin.Problem(), "");
    ASSERT_EQ(vellumark.SetUp(standin.Server(), "P", kDatabases), "");
    ASSERT_EQ(vellumark.Run({"project", "add", "Q"}).status, 0);
    for (const std::string& database : kDatabases)
        ASSERT_EQ(vellumark.Run({"database", "add", "Q", database, "--connection", "1"}).status, 0);

    struct Case {
        const char* project;
        const char* batching;
        std::size_t fewestTables;
    };
    int parse = 0;
    for (const Case& c : {Case{"P", "on", 0}, Case{"Q", "off", 1}}) {
        SCOPED_TRACE(c.batching);
        ++parse;
        const std::size_t logBefore = ReadFile(standinLog).size();
        auto faultApplied = [&] {
            return ReadFile(standinLog).find("fault applies to:", logBefore) != std::string::npos;
        };
        std::unique_ptr<StartedProgram> extract =
            vellumark.Start({"extract", c.project},
                            RunOptions().WithEnv({std::string("VELLUMARK_BATCH=") + c.batching}));
        ASSERT_TRUE(extract->Started());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!faultApplied() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(faultApplied());
        extract->Kill(SIGINT);
        const std::string notice =
            "Stopping after the current object (Ctrl-C again to stop at once)";
        EXPECT_TRUE(WaitForOutput(*extract, notice, std::chrono::seconds(60)));
        const RunResult stopped = extract->Wait(60);
        EXPECT_EQ(stopped.status, 130) << stopped.Describe();
        EXPECT_EQ(stopped.out, std::to_string(parse) + "\n");
        EXPECT_EQ(Lines(stopped.err, notice), 1) << stopped.err;
        EXPECT_LT(stopped.err.find(notice),
                  stopped.err.find("vellumark: interrupted; parse " + std::to_string(parse)))
            << stopped.err;
        EXPECT_EQ(Query(vellumark.DataStore(),
                        "SELECT Outcome FROM x_ParseOutcomes WHERE "
                        "ParseID = " +
                            std::to_string(parse))
                      .at(0)
                      .at("Outcome"),
                  "interrupted");
        EXPECT_EQ(IntegrityCheck(vellumark.DataStore()), "ok");

        const std::string tables =
            "SELECT TableID FROM t_Tables INNER JOIN t_Databases ON DatabaseID = fk_DatabaseID "
            "WHERE fk_ParseID = " +
            std::to_string(parse) + " AND DatabaseName = ";
        const std::size_t stored = Query(vellumark.DataStore(), tables + "'Depot'").size();
        EXPECT_GE(stored, c.fewestTables);
        EXPECT_LT(stored, 3u);
        EXPECT_EQ(Query(vellumark.DataStore(),
                        tables + "'Depot' AND NOT EXISTS (SELECT * FROM t_TableColumns WHERE "
                                 "fk_TableID = TableID)")
                      .size(),
                  0u);
        EXPECT_EQ(Query(vellumark.DataStore(), tables + "'Ledger'").size(), 0u);
        const std::string log =
            ReadFile(scratch.Home() + "/Logs/" + c.project + "_DataExtraction_Log.txt");
        EXPECT_NE(log.find("**Data extraction interrupted; parse " + std::to_string(parse) +
                           " is incomplete**"),
                  std::string::npos);
    }
}

// A second Ctrl-C does not wait for the object: the process ends at once, as the first one did
// before, and the parse is left as not finished.
TEST_F(ParseOutcomes, ASecondCtrlCStopsAtOnce) {
    const std::string standinLog = scratch.Io() + "/standin.log";
    Standin standin(
        CatalogWithFaults("depot.json",
                          R"([{"procedure": "sp_columns", "database": "Depot", "delay_ms": 4000}])",
                          scratch.Io()),
        standinLog);
    ASSERT_EQ(standin.Problem(), "");
    ASSERT_EQ(vellumark.SetUp(standin.Server(), "P", kDatabases), "");

    std::unique_ptr<StartedProgram> extract = vellumark.Start({"extract", "P"});
    ASSERT_TRUE(extract->Started());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadFile(standinLog).find("fault applies to:") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(ReadFile(standinLog).find("fault applies to:"), std::string::npos);
    extract->Kill(SIGINT);
    ASSERT_TRUE(
        WaitForOutput(*extract, "Stopping after the current object", std::chrono::seconds(60)));
    extract->Kill(SIGINT);
    const RunResult stopped = extract->Wait(60);
    EXPECT_EQ(stopped.signal, SIGINT) << stopped.Describe();
    EXPECT_EQ(IntegrityCheck(vellumark.DataStore()), "ok");
    EXPECT_NE(vellumark.Run({"parses", "P"}).out.find("\tnot finished\n"), std::string::npos);
}

// A help compiler that takes its time: SIGTERM arrives while it runs; the run ends, says so
// once and exits with 130.
TEST_F(ParseOutcomes, SigtermDuringADocumentationRunEndsItWithOneLine) {
    Standin standin(CatalogPath("depot.json"));
    ASSERT_EQ(standin.Problem(), "");
    ASSERT_EQ(vellumark.SetUp(standin.Server(), "P", kDatabases), "");
    ASSERT_EQ(vellumark.Run({"extract", "P"}).status, 0);
    const std::string compiler = scratch.Io() + "/slow-hhc";
    WriteFile(compiler, "#!/bin/sh\necho compiling\nsleep 2\n", true);
    RunOptions options;
    options.env = {"VELLUMARK_HHC=" + compiler};

    std::unique_ptr<StartedProgram> document = vellumark.Start({"document", "P"}, options);
    ASSERT_TRUE(document->Started());
    ASSERT_TRUE(WaitForOutput(*document, "Compiling project HTML Help documentation",
                              std::chrono::seconds(60)));
    document->Kill(SIGTERM);
    const RunResult stopped = document->Wait(60);
    EXPECT_EQ(stopped.status, 130) << stopped.Describe();
    EXPECT_EQ(stopped.out, "");
    EXPECT_EQ(Lines(stopped.err, "interrupted"), 1) << stopped.err;
    EXPECT_EQ(IntegrityCheck(vellumark.DataStore()), "ok");
    // Every page written is whole.
    EXPECT_NE(Page("Default.htm").find("</html>"), std::string::npos);
}

}  // namespace
}  // namespace vellumark::hostile
