// Faults on the way of a run, each through the vellumark executable: the server drops the
// connection in the middle of a result set, a statement times out, another process holds the
// DataStore's write lock, the output folder cannot be written to, the extraction is killed in
// the middle, the HTML Help compiler crashes or hangs. Each gives a clear error, leaves the
// DataStore sound, and a run after the fault succeeds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "HostileSupport.h"

namespace vellumark::hostile {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> kDatabases = {"Depot", "Ledger"};

// The column names of a table of a parse, in order, joined by ",".
std::string ColumnsOf(const Program& vellumark, int parse, const std::string& table) {
    return Single(vellumark,
                  "SELECT group_concat(ColumnName, ',') FROM (SELECT c.ColumnName FROM t_Tables t "
                  "JOIN t_TableColumns c ON c.fk_TableID = t.TableID WHERE t.fk_ParseID = " +
                      std::to_string(parse) + " AND t.TableName = '" + table +
                      "' ORDER BY c.ColumnID)");
}

std::string TextOf(const Program& vellumark, int parse, const std::string& procedure) {
    return Single(vellumark,
                  "SELECT StoredProcedureText FROM t_StoredProcedures WHERE "
                  "fk_ParseID = " +
                      std::to_string(parse) + " AND StoredProcedureName = '" + procedure + "'");
}

// What a parse holds, kind by kind, to compare two parses or one parse before and after.
std::string ParseContents(const Program& vellumark, int parse) {
    const std::string p = std::to_string(parse);
    std::string out;
    for (const char* sql :
         {"SELECT count(*) FROM t_Tables WHERE fk_ParseID = $",
          "SELECT count(*) FROM t_TableColumns c JOIN t_Tables t ON c.fk_TableID = t.TableID "
          "WHERE t.fk_ParseID = $",
          "SELECT group_concat(TableName || '.' || TableDescription) FROM t_Tables WHERE "
          "fk_ParseID = $",
          "SELECT count(*) FROM t_Views WHERE fk_ParseID = $",
          "SELECT group_concat(StoredProcedureName || ':' || length(StoredProcedureText)) FROM "
          "t_StoredProcedures WHERE fk_ParseID = $",
          "SELECT count(*) FROM t_StoredProcedureColumns c JOIN t_StoredProcedures s ON "
          "c.fk_StoredProcedureID = s.StoredProcedureID WHERE s.fk_ParseID = $",
          "SELECT count(*) FROM t_Triggers g JOIN t_Tables t ON g.fk_TableID = t.TableID WHERE "
          "t.fk_ParseID = $",
          "SELECT count(*) FROM t_Dependencies WHERE fk_ParseID = $",
          "SELECT count(*) FROM t_Jobs WHERE fk_ParseID = $",
          "SELECT count(*) FROM t_Packages WHERE fk_ParseID = $"}) {
        std::string query = sql;
        query.replace(query.find('$'), 1, p);
        out += Single(vellumark, query) + "|";
    }
    return out;
}

class Faults : public ::testing::Test {
  protected:
    Scratch scratch;
    Program vellumark{scratch};

    // A stand-in on depot.json with these faults; its --verbose lines go to Io()/standin.log.
    std::unique_ptr<Standin> FaultyStandin(const std::string& faults, int port = 0) {
        auto standin =
            std::make_unique<Standin>(CatalogWithFaults("depot.json", faults, scratch.Io()),
                                      scratch.Io() + "/standin.log", port);
        EXPECT_EQ(standin->Problem(), "");
        return standin;
    }
};

// The server closes the connection after two rows of sp_columns for Items.
TEST_F(Faults, ADroppedConnectionIsReportedOnceAndTheOtherDatabasesAreExtracted) {
    auto standin = FaultyStandin(
        R"([{"procedure": "sp_columns", "database": "Depot", "contains": "Items",
             "drop_after_rows": 2}])");
    ASSERT_EQ(vellumark.SetUp(standin->Server(), "P", kDatabases), "");
    const RunResult extract = vellumark.Run({"extract", "P"});
    EXPECT_EQ(extract.status, 1) << extract.Describe();
    EXPECT_EQ(extract.out, "1\n");
    EXPECT_EQ(Occurrences(extract.err,
                          "The connection to SQL Server was lost while extracting database Depot"),
              1u)
        << extract.err;
    // What came before the drop is kept, the broken result set is not used, the next
    // database has its own connection and is complete.
    EXPECT_EQ(ColumnsOf(vellumark, 1, "Bins"), "BinID,Label,Aisle");
    EXPECT_EQ(ColumnsOf(vellumark, 1, "Items"), "");
    EXPECT_EQ(ColumnsOf(vellumark, 1, "Accounts"), "AccountID,Title");
    EXPECT_EQ(ColumnsOf(vellumark, 1, "Entries"), "EntryID,AccountID,Amount");
    EXPECT_NE(TextOf(vellumark, 1, "usp_Balance"), "");
    EXPECT_EQ(IntegrityCheck(vellumark.DataStore()), "ok");

    // The same server without the fault: a new run is complete.
    const int port = standin->Port();
    standin.reset();
    Standin healthy(CatalogPath("depot.json"), "", port);
    ASSERT_EQ(healthy.Problem(), "");
    const RunResult retry = vellumark.Run({"extract", "P"});
    EXPECT_EQ(retry.status, 0) << retry.Describe();
    EXPECT_EQ(ColumnsOf(vellumark, 2, "Items"), "ItemID,BinID,Name,Qty,Note,Weight");
}

// sp_helptext of usp_Count takes longer than the extraction's 5-second command time-out.
TEST_F(Faults, AStatementTimeOutIsReportedAndTheRunGoesOnOnTheSameConnection) {
    auto standin = FaultyStandin(
        R"([{"procedure": "sp_helptext", "database": "Depot", "contains": "usp_Count",
             "delay_ms": 8000}])");
    ASSERT_EQ(vellumark.SetUp(standin->Server(), "P", kDatabases), "");
    const auto start = Clock::now();
    const RunResult extract = vellumark.Run({"extract", "P"});
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(extract.status, 1) << extract.Describe();
    EXPECT_EQ(Occurrences(extract.err, "SQL Server did not answer in time in database Depot"), 1u)
        << extract.err;
    EXPECT_NE(extract.err.find("the statement was stopped and the extraction went on"),
              std::string::npos);
    EXPECT_EQ(TextOf(vellumark, 1, "usp_Count"), "");
    // Before and after the stopped statement, on the same connection, everything is there.
    EXPECT_NE(TextOf(vellumark, 1, "usp_Move"), "");
    EXPECT_NE(TextOf(vellumark, 1, "fn_Weight"), "");
    EXPECT_EQ(ColumnsOf(vellumark, 1, "Items"), "ItemID,BinID,Name,Qty,Note,Weight");
    EXPECT_NE(TextOf(vellumark, 1, "usp_Post"), "");

    const int port = standin->Port();
    standin.reset();
    Standin healthy(CatalogPath("depot.json"), "", port);
    ASSERT_EQ(healthy.Problem(), "");
    const RunResult retry = vellumark.Run({"extract", "P"});
    EXPECT_EQ(retry.status, 0) << retry.Describe();
    EXPECT_NE(TextOf(vellumark, 2, "usp_Count"), "");
}

// Another process holds the DataStore's write lock (BEGIN EXCLUSIVE) until told to let go.
class LockHolder {
  public:
    explicit LockHolder(const std::string& dataStore) {
        int locked[2], release[2];
        if (::pipe(locked) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(locked[0]);
            ::close(release[1]);
            sqlite3* db = nullptr;
            char ok = 0;
            if (sqlite3_open(dataStore.c_str(), &db) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK)
                ok = 1;
            [[maybe_unused]] ssize_t n = ::write(locked[1], &ok, 1);
            char ignored;
            n = ::read(release[0], &ignored, 1);  // until the parent closes its end
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(0);
        }
        ::close(locked[1]);
        ::close(release[0]);
        release_ = release[1];
        char ok = 0;
        held_ = ::read(locked[0], &ok, 1) == 1 && ok == 1;
        ::close(locked[0]);
    }
    ~LockHolder() { Release(); }
    bool Held() const { return held_; }
    void Release() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

TEST_F(Faults, ALockedDataStoreGivesAClearErrorNoParseAndARetryWorks) {
    Standin standin(CatalogPath("depot.json"));
    ASSERT_EQ(standin.Problem(), "");
    ASSERT_EQ(vellumark.SetUp(standin.Server(), "P", kDatabases), "");
    ASSERT_EQ(vellumark.Run({"extract", "P"}).status, 0);
    const std::string before = ParseContents(vellumark, 1);

    LockHolder lock(vellumark.DataStore());
    ASSERT_TRUE(lock.Held());
    const auto start = Clock::now();
    const RunResult extract = vellumark.Run({"extract", "P"});
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(extract.status, 1) << extract.Describe();
    EXPECT_EQ(extract.out, "");
    EXPECT_NE(extract.err.find("database is locked (the DataStore " + vellumark.DataStore() +
                               " is in use by another process; try again when it is free)"),
              std::string::npos)
        << extract.err;
    // Reading goes on while another process writes: the documentation of parse 1 is made.
    EXPECT_EQ(vellumark.Run({"document", "P"}).status, 0);
    lock.Release();

    EXPECT_EQ(IntegrityCheck(vellumark.DataStore()), "ok");
    EXPECT_EQ(Single(vellumark, "SELECT count(*) FROM t_Parses"), "1");
    EXPECT_EQ(ParseContents(vellumark, 1), before);
    const RunResult retry = vellumark.Run({"extract", "P"});
    EXPECT_EQ(retry.status, 0) << retry.Describe();
    EXPECT_EQ(retry.out, "2\n");
    EXPECT_EQ(ParseContents(vellumark, 2), before);
}

// Tests run as root, whom file modes do not stop: a regular file stands where the folder should
// be, which holds for every user on every file system.
TEST_F(Faults, AnOutputFolderThatCannotBeWrittenGivesOneClearErrorAndNoPages) {
    Standin standin(CatalogPath("depot.json"));
    ASSERT_EQ(standin.Problem(), "");
    ASSERT_EQ(vellumark.SetUp(standin.Server(), "P", kDatabases), "");
    ASSERT_EQ(vellumark.Run({"extract", "P"}).status, 0);

    struct Case {
        const char* blocked;  // the path a file takes
        const char* reason;   // what the error says of it
    };
    for (const Case& c : {Case{"/Reports/P", "a file of that name is in the way"},
                          Case{"/Reports", "Not a directory"}}) {
        SCOPED_TRACE(c.blocked);
        std::error_code ec;
        fs::remove_all(scratch.Home() + "/Reports", ec);
        fs::create_directories(fs::path(scratch.Home() + c.blocked).parent_path(), ec);
        WriteFile(scratch.Home() + c.blocked, "in the way");

        const RunResult document = vellumark.Run({"document", "P"});
        EXPECT_EQ(document.status, 1) << document.Describe();
        EXPECT_EQ(document.out, "");
        // One line names what failed and why, with the log that has the rest.
        EXPECT_EQ(Occurrences(document.err, "vellumark: the documentation of project 'P': "), 1u)
            << document.err;
        EXPECT_EQ(Occurrences(document.err, "Error 75"), 0u) << document.err;
        EXPECT_NE(document.err.find("(see " + scratch.Home() + "/Logs/P_DocGeneration_Log.txt)"),
                  std::string::npos)
            << document.err;
        EXPECT_NE(document.err.find("The output folder " + scratch.Home() + "/Reports/P" +
                                    " cannot be made or written to (" + c.reason +
                                    "); no documentation was written"),
                  std::string::npos)
            << document.err;
        EXPECT_EQ(ReadFile(scratch.Home() + c.blocked), "in the way");
        EXPECT_NE(ReadFile(scratch.Home() + "/Logs/P_DocGeneration_Log.txt")
                      .find("cannot be made or written to"),
                  std::string::npos);

        fs::remove(scratch.Home() + c.blocked, ec);
        const RunResult retry = vellumark.Run({"document", "P"});
        EXPECT_EQ(retry.status, 0) << retry.Describe();
        EXPECT_TRUE(fs::is_regular_file(scratch.Home() + "/Reports/P/Default.htm"));
    }
}

// The extraction is killed (SIGKILL) while the server takes its time over a call of the second
// database, inside that database's transaction.
TEST_F(Faults, AKilledExtractionLeavesASoundDataStoreAndEarlierParsesIntact) {
    auto standin = FaultyStandin(
        R"([{"procedure": "sp_helptext", "database": "Ledger", "contains": "usp_Balance",
             "delay_ms": 4000}])");
    ASSERT_EQ(vellumark.SetUp(standin->Server(), "P", kDatabases), "");
    ASSERT_EQ(vellumark.Run({"extract", "P"}).status, 0);
    const std::string parse1 = ParseContents(vellumark, 1);
    const std::string log = scratch.Io() + "/standin.log";
    ASSERT_EQ(Occurrences(ReadFile(log), "fault applies to:"), 1u);

    auto child = vellumark.Start({"extract", "P"});
    ASSERT_TRUE(child->Started());
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (Occurrences(ReadFile(log), "fault applies to:") < 2 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(Occurrences(ReadFile(log), "fault applies to:"), 2u) << "the run never got there";
    child->Kill(SIGKILL);
    const RunResult killed = child->Wait(30);
    EXPECT_EQ(killed.signal, SIGKILL);

    // The DataStore opens and is sound; parse 1 is as it was. The killed run committed stage by
    // stage, so parse 2 holds part of Ledger, but it never counts as complete: documentation
    // still takes parse 1.
    EXPECT_EQ(IntegrityCheck(vellumark.DataStore()), "ok");
    const RunResult parses = vellumark.Run({"parses", "P"});
    EXPECT_EQ(parses.status, 0) << parses.Describe();
    EXPECT_EQ(ParseContents(vellumark, 1), parse1);
    EXPECT_EQ(Single(vellumark,
                     "SELECT count(*) FROM x_ParseOutcomes WHERE ParseID = 2 AND "
                     "Outcome = 'complete'"),
              "0");
    const RunResult earlier = vellumark.Run({"document", "P"});
    EXPECT_EQ(earlier.status, 0) << earlier.Describe();
    EXPECT_NE(earlier.err.find("documenting parse 1 of"), std::string::npos) << earlier.err;

    // A new run succeeds, complete, and can be documented.
    const RunResult again = vellumark.Run({"extract", "P"});
    EXPECT_EQ(again.status, 0) << again.Describe();
    EXPECT_EQ(again.out, "3\n");
    EXPECT_EQ(ParseContents(vellumark, 3), parse1);
    const RunResult document = vellumark.Run({"document", "P"});
    EXPECT_EQ(document.status, 0) << document.Describe();
}

class HelpCompiler : public Faults {
  protected:
    void SetUp() override {
        standin_ = std::make_unique<Standin>(CatalogPath("depot.json"));
        ASSERT_EQ(standin_->Problem(), "");
        ASSERT_EQ(vellumark.SetUp(standin_->Server(), "P", {"Depot"}), "");
        ASSERT_EQ(vellumark.Run({"extract", "P"}).status, 0);
    }
    std::string Output(const std::string& file) const {
        return scratch.Home() + "/Reports/P/" + file;
    }
    std::unique_ptr<Standin> standin_;
};

TEST_F(HelpCompiler, ACrashIsReportedAndThePagesAreThere) {
    const std::string crash = scratch.Io() + "/crashing-hhc";
    WriteFile(crash, "#!/bin/sh\nkill -SEGV $$\n", true);
    RunOptions options;
    options.env = {"VELLUMARK_HHC=" + crash};
    const RunResult document = vellumark.Run({"document", "P"}, options);
    EXPECT_EQ(document.status, 1) << document.Describe();
    EXPECT_NE(document.err.find("The HTML Help compiler ended abnormally (Ended by signal 11); "
                                "the compiled help file is missing or incomplete"),
              std::string::npos)
        << document.err;
    for (const char* file : {"Default.htm", "P.hhp", "P.hhk", "P.hhc", "P.rtf"})
        EXPECT_TRUE(fs::is_regular_file(Output(file))) << file;
    EXPECT_FALSE(fs::exists(Output("P.chm")));

    // With the real compiler the next run compiles.
    const RunResult retry = vellumark.Run({"document", "P"});
    EXPECT_EQ(retry.status, 0) << retry.Describe();
    EXPECT_TRUE(fs::is_regular_file(Output("P.chm")));
}

// A compiler that ignores SIGTERM and leaves a child of its own running: past the limit the
// whole process group is killed.
TEST_F(HelpCompiler, AHangIsStoppedAtTheLimitWithEverythingItStarted) {
    const std::string hang = scratch.Io() + "/hanging-hhc";
    const std::string pids = scratch.Io() + "/hanging.pids";
    WriteFile(hang,
              "#!/bin/sh\ntrap '' TERM\necho $$ > '" + pids + "'\nsleep 600 &\necho $! >> '" +
                  pids + "'\nwait\n",
              true);
    RunOptions options;
    options.env = {"VELLUMARK_HHC=" + hang};
    const auto start = Clock::now();
    const RunResult document =
        vellumark.Run({"document", "P", "--help-compile-limit", "2"}, options);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(document.status, 1) << document.Describe();
    EXPECT_NE(document.err.find("The HTML Help compiler did not finish within 2 seconds and was "
                                "stopped"),
              std::string::npos)
        << document.err;
    EXPECT_TRUE(fs::is_regular_file(Output("Default.htm")));
    // Neither the compiler nor its child runs on (a zombie waiting for its parent is gone too).
    std::istringstream started(ReadFile(pids));
    int count = 0;
    auto state = [](pid_t pid) {
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        return close == std::string::npos ? 'X' : stat[close + 2];
    };
    for (pid_t pid; started >> pid; ++count) {
        // A killed process may take a moment to be marked dead.
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (state(pid) != 'Z' && state(pid) != 'X' && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(state(pid) == 'Z' || state(pid) == 'X')
            << "process " << pid << " is " << state(pid);
    }
    EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace vellumark::hostile
