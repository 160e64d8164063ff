// The DataStore under strain, through the vellumark executable: the disk fills while an
// extraction writes (the commit fails), a newer Vellumark wrote the file, another job holds the
// write lock. No failure is recorded as a complete parse, and nothing is lost.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "HostileSupport.h"

namespace vellumark::hostile {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kDatabases = {"Depot", "Ledger"};

class DataStoreFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(standin.Problem(), "");
        ASSERT_EQ(vellumark.SetUp(standin.Server(), "P", kDatabases), "");
    }
    std::string Outcome(int parse) {
        return Single(vellumark,
                      "SELECT coalesce((SELECT Outcome FROM x_ParseOutcomes WHERE "
                      "ParseID = " +
                          std::to_string(parse) + "), 'none')");
    }

    Scratch scratch;
    Program vellumark{scratch};
    Standin standin{CatalogPath("depot.json")};
};

// The file system refuses to let the DataStore's files grow past a size (the process's file
// size limit, as a full disk would): the parse row fits, a database's rows do not.
TEST_F(DataStoreFaults, AFailedCommitEndsThePassWithAnErrorAndTheGoodDocumentationStays) {
    ASSERT_EQ(vellumark.Run({"extract", "P"}).status, 0);
    ASSERT_EQ(vellumark.Run({"document", "P"}).status, 0);
    const std::string page = scratch.Home() + "/Reports/P/Database_1_Tables.htm";
    const std::string before = ReadFile(page);
    ASSERT_NE(before.find("Bins"), std::string::npos);

    // 36 KiB: SQLite's shared-memory index (32 KiB) and a few WAL frames, no more. Past the
    // limit a write fails (EFBIG) instead of ending the process (SIGXFSZ is ignored).
    const RunResult full = testing::RunProgram(
        {"/bin/sh", "-c", "trap '' XFSZ; exec prlimit --fsize=36864 -- \"$@\"", "sh",
         testing::VellumarkPath(), "--home", scratch.Home(), "extract", "P"},
        testing::RunOptions());
    EXPECT_EQ(full.status, 1) << full.Describe();
    EXPECT_EQ(full.out, "2\n");
    EXPECT_NE(full.err.find("The DataStore could not keep the rows"), std::string::npos)
        << full.err;
    EXPECT_NE(Outcome(2), "complete");
    EXPECT_EQ(IntegrityCheck(vellumark.DataStore()), "ok");

    // The next documentation run takes the last complete parse, not the broken one.
    const RunResult documented = vellumark.Run({"document", "P"});
    EXPECT_EQ(documented.status, 0) << documented.Describe();
    EXPECT_NE(documented.err.find("documenting parse 1 of "), std::string::npos) << documented.err;
    EXPECT_EQ(ReadFile(page), before);
}

TEST_F(DataStoreFaults, ADataStoreFromANewerBuildIsOnlyRead) {
    ASSERT_EQ(vellumark.Run({"extract", "P"}).status, 0);
    Write(vellumark.DataStore(), "UPDATE x_SchemaVersion SET Version = 999");

    const RunResult parses = vellumark.Run({"parses", "P"});
    EXPECT_EQ(parses.status, 0) << parses.Describe();
    EXPECT_EQ(parses.out.rfind("1\t", 0), 0u) << parses.out;
    EXPECT_NE(parses.err.find("written by a newer Vellumark (schema version 999"),
              std::string::npos)
        << parses.err;
    EXPECT_NE(parses.err.find("opened read-only"), std::string::npos) << parses.err;

    for (const std::vector<std::string>& writes : {std::vector<std::string>{"extract", "P"},
                                                   {"project", "add", "Q"},
                                                   {"project", "remove", "P", "--yes"}}) {
        SCOPED_TRACE(writes[0] + " " + writes[1]);
        const RunResult refused = vellumark.Run(writes);
        EXPECT_EQ(refused.status, 1) << refused.Describe();
        EXPECT_NE(refused.err.find("this command would change it and is refused"),
                  std::string::npos)
            << refused.err;
    }
    EXPECT_EQ(Single(vellumark, "SELECT count(*) FROM t_Parses"), "1");
    EXPECT_EQ(Single(vellumark, "SELECT count(*) FROM t_Projects"), "1");
    EXPECT_EQ(Single(vellumark, "SELECT Version FROM x_SchemaVersion"), "999");
}

// Another process holds the write lock: the extraction says that it waits, and goes on once
// the lock is let go; with a short limit it stops with a clear error and makes no parse.
TEST_F(DataStoreFaults, AWriterWaitsForTheLockSaysSoAndGivesUpAtTheLimit) {
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(vellumark.DataStore().c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    const RunResult gaveUp =
        vellumark.Run({"extract", "P"}, testing::RunOptions().WithEnv({"VELLUMARK_LOCK_WAIT=2"}));
    EXPECT_EQ(gaveUp.status, 1) << gaveUp.Describe();
    EXPECT_EQ(gaveUp.out, "");
    EXPECT_NE(gaveUp.err.find("waiting for the DataStore " + vellumark.DataStore() +
                              ", which another process is writing (up to 2 s)"),
              std::string::npos)
        << gaveUp.err;
    EXPECT_NE(gaveUp.err.find("is in use by another process; try again when it is free"),
              std::string::npos)
        << gaveUp.err;

    auto waiting = vellumark.Start({"extract", "P"});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waiting->ErrorSoFar().find("waiting for the DataStore") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(waiting->ErrorSoFar().find("waiting for the DataStore"), std::string::npos);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    const RunResult waited = waiting->Wait(120);
    EXPECT_EQ(waited.status, 0) << waited.Describe();
    EXPECT_EQ(waited.out, "1\n");
    EXPECT_EQ(Outcome(1), "complete");
}

}  // namespace
}  // namespace vellumark::hostile
