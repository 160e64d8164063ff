// Failures as the terminal shows them, through the vellumark executable: one line each, naming
// what failed (database, server), the reason in the server's own words and the log that holds
// the full record, while the job log keeps its described texts; and a second extraction of a
// project that is being extracted, refused at its start.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "HostileSupport.h"

namespace vellumark::hostile {
namespace {

// The lines of `text` that hold `piece`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& piece) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(piece) != std::string::npos) found.push_back(line);
        start = end + 1;
    }
    return found;
}

class FailureLines : public ::testing::Test {
  protected:
    std::string Log() const { return scratch.Home() + "/Logs/P_DataExtraction_Log.txt"; }

    Scratch scratch;
    Program vellumark{scratch};
};

TEST_F(FailureLines, AServerThatIsDownIsOneLinePerFailureWithTheReasonAndTheLog) {
    std::string server;
    {
        Standin standin(CatalogPath("depot.json"));
        ASSERT_EQ(standin.Problem(), "");
        server = standin.Server();
        ASSERT_EQ(vellumark.SetUp(server, "P", {"Depot", "Ledger"}), "");
    }
    const RunResult extract = vellumark.Run({"extract", "P"});
    EXPECT_EQ(extract.status, 1) << extract.Describe();
    const std::string see = " (see " + Log() + ")";
    const std::string reason =
        ": Unable to connect: Adaptive Server is unavailable or does not exist";
    for (const std::string& what : {"cannot open database Depot on server " + server,
                                    "cannot open database Ledger on server " + server,
                                    "the jobs and DTS packages (msdb) of server " + server}) {
        const std::vector<std::string> lines = LinesWith(extract.err, what);
        ASSERT_EQ(lines.size(), 1u) << what << "\n" << extract.err;
        EXPECT_EQ(lines[0], "vellumark: " + what + reason + see);
    }
    // The error texts of the window and the log stay off the terminal.
    for (const char* described :
         {"Error -2147217843", "See log file", "DataExtractClass", "[FreeTDS]", "\tError "})
        EXPECT_EQ(extract.err.find(described), std::string::npos) << described << extract.err;
    EXPECT_EQ(LinesWith(extract.err, "vellumark: parse 1 ended with ").size(), 1u) << extract.err;
    // The job log keeps them.
    const std::string log = ReadFile(Log());
    EXPECT_NE(log.find("ERROR: Cannot open the SQL Server database Depot\r\n\tERROR: SQL Server "
                       "error: [FreeTDS][SQL Server]Unable to connect"),
              std::string::npos);
    EXPECT_NE(log.find("\tError Module: DataExtractClass\r\n\tError Method: "
                       "ExtractDatabaseSpecificContent\r\n"),
              std::string::npos);
}

// A mistyped database name: the server's reason (4060) is on the terminal, not only in the log.
TEST_F(FailureLines, AMistypedDatabaseNameShowsTheServersReason) {
    Standin standin(CatalogPath("depot.json"));
    ASSERT_EQ(standin.Problem(), "");
    ASSERT_EQ(vellumark.SetUp(standin.Server(), "P", {"Depott"}), "");
    const RunResult extract = vellumark.Run({"extract", "P"});
    EXPECT_EQ(extract.status, 1) << extract.Describe();
    const std::vector<std::string> lines =
        LinesWith(extract.err, "vellumark: cannot open database");
    ASSERT_EQ(lines.size(), 1u) << extract.err;
    EXPECT_EQ(lines[0], "vellumark: cannot open database Depott on server " + standin.Server() +
                            ": Cannot open database \"Depott\" requested by the login. The login "
                            "failed. (see " +
                            Log() + ")");
}

// Two extractions of one project at once: the second stops at its start with one line and
// leaves no parse; the first goes on to a complete one.
TEST_F(FailureLines, ASecondExtractionOfTheSameProjectIsRefusedAtItsStart) {
    const std::string standinLog = scratch.Io() + "/standin.log";
    Standin standin(
        CatalogWithFaults("depot.json",
                          R"([{"procedure": "sp_columns", "database": "Depot", "delay_ms": 1500}])",
                          scratch.Io()),
        standinLog);
    ASSERT_EQ(standin.Problem(), "");
    ASSERT_EQ(vellumark.SetUp(standin.Server(), "P", {"Depot"}), "");

    std::unique_ptr<StartedProgram> first = vellumark.Start({"extract", "P"});
    ASSERT_TRUE(first->Started());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadFile(standinLog).find("fault applies to:") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(ReadFile(standinLog).find("fault applies to:"), std::string::npos);

    const RunResult second = vellumark.Run({"extract", "P"});
    EXPECT_EQ(second.status, 1) << second.Describe();
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err,
              "vellumark: project 'P' is being extracted by another process; try again when it "
              "has finished\n");

    const RunResult done = first->Wait(120);
    EXPECT_EQ(done.status, 0) << done.Describe();
    EXPECT_EQ(done.out, "1\n");
    EXPECT_EQ(Single(vellumark, "SELECT count(*) FROM t_Parses"), "1");
    EXPECT_EQ(Single(vellumark, "SELECT Outcome FROM x_ParseOutcomes"), "complete");
    EXPECT_EQ(IntegrityCheck(vellumark.DataStore()), "ok");
}

}  // namespace
}  // namespace vellumark::hostile
