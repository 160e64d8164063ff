// Catalogue statements sent many to a request give the same extraction as statements sent one
// by one: the same stored rows, the same job log byte for byte, the same error records, Activity
// and Item texts and progress steps, on the sample, hostile and a generated catalogue, and when
// a statement fails, times out or loses the connection in the middle of a request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ExtractionHarness.h"
#include "core/Text.h"
#include "datastore/PgDialect.h"
#include "extract/DataExtractClass.h"
#include "extract/ExtractionRun.h"
#include "extract/ServerStatementTrace.h"
#include "support/Postgres.h"
#include "support/Programs.h"

namespace vellumark::extract_test {
namespace {

// The batching setting as the user writes it (VELLUMARK_BATCH), and what an extraction made on
// a context with it does.
TEST(BatchingSetting, WordsAndNumbersGiveTheLimits) {
    const std::pair<const char*, int> cases[] = {
        {"", kDefaultBatchStatements},
        {" On ", kDefaultBatchStatements},
        {"off", 1},
        {"OFF", 1},
        {"0", 0},
        {"1", 1},
        {"50", 50},
    };
    for (const auto& [setting, statements] : cases) {
        const BatchLimits limits = BatchLimitsFor(setting);
        EXPECT_EQ(limits.statements, statements) << "'" << setting << "'";
        EXPECT_EQ(limits.On(), statements > 1) << "'" << setting << "'";
        EXPECT_EQ(limits.bytes, kDefaultBatchBytes) << "'" << setting << "'";
    }
    AppContext ctx;
    ctx.ExtractionBatching = "off";
    EXPECT_FALSE(DataExtractClass(ctx).Batching.On());
    ctx.ExtractionBatching = "7";
    EXPECT_EQ(DataExtractClass(ctx).Batching.statements, 7);
}

// Counts statements and requests.
class Counter : public ServerStatementTrace {
  public:
    void ConnectionOpened(const std::string&) override {}
    void StatementSent(const std::string&) override { ++statements; }
    void ConnectionClosed() override {}
    void RequestSent(std::size_t n) override {
        ++requests;
        largest = std::max(largest, n);
    }
    std::size_t statements = 0;
    std::size_t requests = 0;
    std::size_t largest = 0;  // statements in the largest request
};

struct Catalogue {
    const char* label;
    std::string path;
    std::vector<std::string> databases;
    std::string user;
    std::string password;
};

// Everything an extraction leaves behind that a user or the documentation sees.
struct Outcome {
    std::string log;
    std::string rows;
    std::string errorLog;
    std::string errorsBox;
    std::vector<std::string> statuses;
    std::vector<std::string> items;
    int progressSteps = 0;
    double highest = 0;
    Counter counter;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every row of every table of the DataStore, table by table in key order.
std::string DumpRows(const Harness& h) {
    std::string out;
    std::vector<std::string> tables = DataStoreTableNames();
    std::sort(tables.begin(), tables.end());
    const bool server = testing::TestBackend() == testing::Backend::PostgreSQL;
    for (const std::string& name : tables) {
        out += "== " + name + "\n";
        const std::string order = server ? PgOrderColumn(name) : "rowid";
        for (const Row& row : h.Query("SELECT * FROM " + name + " ORDER BY " + order))
            for (const auto& [column, value] : row)
                // The one value the clock of the insert gives.
                if (!(name == "t_Parses" && EqualsIgnoreCase(column, "ParseDate")))
                    out += column + "=" + value + ";";
        out += "\n";
    }
    return out;
}

// Extracts `c` from `standin` in the same program folder each time (so that paths in the log
// agree), with `statementsPerRequest` (1: one by one).
Outcome Extract(const Catalogue& c, const Standin& standin, int statementsPerRequest) {
    Outcome out;
    // One folder per test (ctest runs tests side by side), the same for both runs of a test.
    std::string folder = "batching-";
    for (char ch : std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
        folder += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '-';
    Harness h(folder);
    const int connection = h.AddConnection(standin.Server(), 3, c.user, c.password);
    h.AddProject("Batches", [](ProjectSettings& p) {
        p.DocumentTables = p.DocumentViews = p.DocumentStoredProcedures = true;
        p.DocumentIndexes = p.DocumentTriggers = p.DocumentDependencies = true;
        p.DocumentTableColumnDescriptions = p.DocumentFullTextCatalogs = true;
        p.DocumentJobs = p.DocumentDTSPackages = true;
    });
    for (const std::string& db : c.databases) h.AddDatabase(db, connection);
    DataExtractClass extract(h.ctx);
    extract.Batching.statements = statementsPerRequest;
    extract.Trace = &out.counter;
    RunExtraction(h.ctx, extract);
    h.ctx.DataStore.reset();
    out.log = h.LogText();
    out.rows = DumpRows(h);
    out.errorLog = ReadFile(h.Folder() + "/Error.log");
    out.errorsBox = h.view.errors;
    out.statuses = h.view.statuses;
    out.items = h.view.items;
    out.progressSteps = h.view.progressSteps;
    out.highest = h.view.highest;
    return out;
}

// The first line where two texts differ, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string lx, ly;
    for (int line = 1;; ++line) {
        const bool gx = static_cast<bool>(std::getline(x, lx));
        const bool gy = static_cast<bool>(std::getline(y, ly));
        if (!gx && !gy) return "";
        if (!gx || !gy || lx != ly)
            return "line " + std::to_string(line) + ":\n  one by one: " + (gx ? lx : "<end>") +
                   "\n  batched:    " + (gy ? ly : "<end>");
    }
}

void ExpectSame(const Outcome& alone, const Outcome& batched) {
    EXPECT_TRUE(alone.log == batched.log) << "job log, " << FirstDifference(alone.log, batched.log);
    EXPECT_TRUE(alone.rows == batched.rows)
        << "DataStore rows, " << FirstDifference(alone.rows, batched.rows);
    EXPECT_TRUE(alone.errorLog == batched.errorLog)
        << "Error.log, " << FirstDifference(alone.errorLog, batched.errorLog);
    EXPECT_EQ(alone.errorsBox, batched.errorsBox);
    EXPECT_EQ(alone.statuses, batched.statuses);
    EXPECT_EQ(alone.items, batched.items);
    EXPECT_EQ(alone.progressSteps, batched.progressSteps);
    EXPECT_EQ(alone.highest, batched.highest);
    EXPECT_EQ(alone.counter.statements, batched.counter.statements);
}

std::string GeneratedCatalogue() {
    static const std::string path = [] {
        const std::string file = ::testing::TempDir() + "/batching-generated.json";
        const testing::RunResult r =
            testing::RunProgram({testing::BuiltProgram("vellumark-catgen"), "--tables", "60",
                                 "--seed", "19", "--out", file});
        EXPECT_EQ(r.status, 0) << r.Describe();
        return r.status == 0 ? file : std::string();
    }();
    return path;
}

std::string HostileFolder() {
    return TestsFolder() + "/data/catalogs/";
}

std::vector<Catalogue> Catalogues() {
    nlohmann::json hostile = nlohmann::json::parse(ReadFile(HostileFolder() + "hostile.json"));
    std::vector<std::string> hostileDatabases;
    for (const auto& db : hostile.at("servers").at(0).at("databases"))
        hostileDatabases.push_back(db.at("name").get<std::string>());
    return {
        {"Sample",
         std::string(VELLUMARK_SOURCE_DIR) + "/testing/standin/catalogs/sample.json",
         {"Sales", "Warehouse"},
         "vellumark",
         "Lighthouse#2006"},
        {"Hostile", HostileFolder() + "hostile.json", hostileDatabases, "vellumark",
         "Hostile#2026"},
        {"Generated", GeneratedCatalogue(), {"Bench1"}, "vellumark", "bench"},
    };
}

void PrintTo(const Catalogue& c, std::ostream* out) {
    *out << c.label;
}

class SameRowsAndLog : public ::testing::TestWithParam<Catalogue> {};

// Seven statements to a request cut the requests at many different places of the stages.
TEST_P(SameRowsAndLog, WhetherStatementsGoOneByOneOrManyToARequest) {
    const Catalogue& c = GetParam();
    ASSERT_FALSE(c.path.empty());
    Standin standin(c.path);
    ASSERT_EQ(standin.Problem(), "");
    const Outcome alone = Extract(c, standin, 1);
    const Outcome batched = Extract(c, standin, 7);
    ASSERT_GT(alone.counter.statements, 50u);
    EXPECT_EQ(alone.counter.requests, alone.counter.statements);
    // The statements did go many to a request.
    EXPECT_LT(batched.counter.requests * 3, batched.counter.statements)
        << batched.counter.requests << " requests";
    ExpectSame(alone, batched);
}

INSTANTIATE_TEST_SUITE_P(Catalogues, SameRowsAndLog, ::testing::ValuesIn(Catalogues()),
                         [](const auto& info) { return std::string(info.param.label); });

// A fault of the stand-in in the middle of a request, on depot.json (tables Bins, Items, ...).
struct FaultCase {
    const char* label;
    const char* faults;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.label;
}

class FaultInARequest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultInARequest, IsReportedAsWhenStatementsGoOneByOne) {
    nlohmann::json catalogue = nlohmann::json::parse(ReadFile(HostileFolder() + "depot.json"));
    catalogue.at("servers").at(0)["faults"] = nlohmann::json::parse(GetParam().faults);
    const std::string path = ::testing::TempDir() + "/batching-fault-" + GetParam().label + ".json";
    std::ofstream(path, std::ios::binary) << catalogue.dump(1);

    const Catalogue depot{"Depot", path, {"Depot", "Ledger"}, "vellumark", "Depot#2026"};
    Standin standin(path);
    ASSERT_EQ(standin.Problem(), "");
    const Outcome alone = Extract(depot, standin, 1);
    const Outcome batched = Extract(depot, standin, 25);
    EXPECT_NE(alone.log.find("ERROR: Problem executing the SQL statement"), std::string::npos);
    EXPECT_GT(batched.counter.largest, 10u);  // the fault came in the middle of requests
    ExpectSame(alone, batched);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultInARequest,
    ::testing::Values(
        // An error the statement gives while the request goes on.
        FaultCase{"StatementError", R"([{"procedure": "sp_pkeys", "contains": "Items",
            "error": {"number": 50000, "severity": 16, "message": "The key store is busy."}}])"},
        // A deadlock victim: SQL Server ends the whole request there.
        FaultCase{"ErrorThatEndsTheRequest", R"([{"procedure": "sp_columns", "contains": "Items",
            "error": {"number": 1205, "severity": 13, "state": 51,
                      "message": "Transaction (Process ID 51) was deadlocked."}}])"},
        // Longer than the extraction's 5-second command time-out.
        FaultCase{"TimeOut", R"([{"procedure": "sp_helptext", "database": "Depot",
            "contains": "usp_Count", "delay_ms": 6000}])"},
        // The connection goes after two rows of the second table's columns: the first table's
        // column descriptions, which the stage runs before, are still answered.
        FaultCase{"DroppedConnection", R"([{"procedure": "sp_columns", "database": "Depot",
            "contains": "Items", "drop_after_rows": 2}])"},
        // The connection goes in a column description, after later tables were read ahead.
        FaultCase{"DroppedConnectionInALaterRead", R"([{"procedure": "fn_listextendedproperty",
            "database": "Depot", "contains": "'Label'", "drop_after_rows": 0}])"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vellumark::extract_test
