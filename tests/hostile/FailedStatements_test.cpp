// A catalogue call that fails (an error, a deadlock, a time-out) is a failure of the parse, not
// an empty answer: the log has the statement and the server's error, the parse is recorded as
// ended with errors, and the exit status says so, with statements read ahead or one by one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "HostileSupport.h"

namespace vellumark::hostile {
namespace {

const std::vector<std::string> kDatabases = {"Depot", "Ledger"};

std::string Error(int number, int severity, const std::string& message) {
    return R"("error": {"number": )" + std::to_string(number) + R"(, "severity": )" +
           std::to_string(severity) + R"(, "state": 1, "message": ")" + message + R"("})";
}

const std::string kRaised = Error(50000, 16, "Catalogue unavailable");
const std::string kDeadlock = Error(
    1205, 13,
    "Transaction (Process ID 57) was deadlocked on lock resources with another process and has "
    "been chosen as the deadlock victim. Rerun the transaction.");

std::string Fault(const std::string& fields) {
    return "[{" + fields + "}]";
}

class FailedStatements : public ::testing::TestWithParam<const char*> {};

TEST_P(FailedStatements, EveryFailedCatalogueCallEndsTheParseWithErrors) {
    const std::string batching = GetParam();
    const std::vector<std::pair<std::string, std::string>> calls = {
        {Fault(R"("procedure": "sp_tables", "database": "Depot", )" + kRaised),
         "EXEC [Depot]..sp_tables"},
        {Fault(R"("procedure": "sp_stored_procedures", "database": "Depot", )" + kRaised),
         "EXEC [Depot]..sp_stored_procedures"},
        {Fault(R"("procedure": "sp_helpindex", "contains": "Items", )" + kDeadlock),
         "EXEC [Depot]..sp_helpindex '[dbo].[Items]'"},
        {Fault(R"("procedure": "sp_helptrigger", "contains": "Items", )" + kRaised),
         "EXEC [Depot]..sp_helptrigger '[dbo].[Items]'"},
        {Fault(R"("procedure": "sp_fkeys", "database": "Ledger", )" + kRaised),
         "EXEC [Ledger]..sp_fkeys"},
        {Fault(R"("procedure": "sp_sproc_columns", "contains": "usp_Move", )" + kRaised),
         "EXEC [Depot]..sp_sproc_columns"},
        {Fault(R"("procedure": "fn_listextendedproperty", "contains": "'Bins'", )" + kRaised),
         "SELECT * FROM fn_listextendedproperty (NULL, 'schema', 'dbo', 'table', 'Bins'"},
        {Fault(R"("procedure": "sp_depends", "contains": "vStock", )" + kRaised),
         "EXEC [Depot]..sp_depends '[dbo].[vStock]'"},
        {Fault(R"("procedure": "sp_depends", "contains": "usp_Move", "delay_ms": 8000)"),
         "EXEC [Depot]..sp_depends '[dbo].[usp_Move]'"},
    };
    const testing::RunOptions options =
        testing::RunOptions().WithEnv({"VELLUMARK_BATCH=" + batching});
    for (const auto& [faults, statement] : calls) {
        SCOPED_TRACE(faults);
        Scratch scratch;
        Program vellumark(scratch);
        Standin standin(CatalogWithFaults("depot.json", faults, scratch.Io()));
        ASSERT_EQ(standin.Problem(), "");
        ASSERT_EQ(vellumark.SetUp(standin.Server(), "P", kDatabases), "");
        const RunResult extract = vellumark.Run({"extract", "P"}, options);
        EXPECT_EQ(extract.status, 1) << extract.Describe();
        EXPECT_EQ(extract.out, "1\n");
        EXPECT_NE(extract.err.find("vellumark: parse 1 ended with"), std::string::npos)
            << extract.err;
        const std::vector<Row> outcome =
            Query(vellumark.DataStore(), "SELECT Outcome, ErrorCount FROM x_ParseOutcomes");
        ASSERT_EQ(outcome.size(), 1u);
        EXPECT_EQ(outcome[0].at("Outcome"), "errors");
        EXPECT_GE(std::atoi(outcome[0].at("ErrorCount").c_str()), 1);
        const std::string log = ReadFile(scratch.Home() + "/Logs/P_DataExtraction_Log.txt");
        EXPECT_NE(log.find("ERROR: Problem executing the SQL statement: " + std::string(statement)),
                  std::string::npos)
            << log;
        // Only a complete parse is documented unless one is named.
        const RunResult document = vellumark.Run({"document", "P"}, options);
        EXPECT_NE(document.status, 0) << document.Describe();
        EXPECT_FALSE(std::filesystem::exists(scratch.Home() + "/Reports/P/Default.htm"));
    }
}

// The server's messages that are answers (no indexes, no dependencies, an encrypted text, no
// full-text search in the database) are no failure.
TEST_P(FailedStatements, MessagesThatAnswerAreNoFailure) {
    Scratch scratch;
    Program vellumark(scratch);
    // Depot's Moves without its primary key: a table without any index.
    nlohmann::json catalogue = nlohmann::json::parse(ReadFile(CatalogPath("depot.json")));
    for (auto& table : catalogue["servers"][0]["databases"][0]["tables"])
        if (table["name"] == "Moves") table.erase("primary_key");
    const std::string path = scratch.Io() + "/depot-no-index.json";
    WriteFile(path, catalogue.dump());
    Standin standin(path);
    ASSERT_EQ(standin.Problem(), "");
    ASSERT_EQ(vellumark.SetUp(standin.Server(), "P", kDatabases), "");
    const RunResult extract = vellumark.Run(
        {"extract", "P"},
        testing::RunOptions().WithEnv({std::string("VELLUMARK_BATCH=") + GetParam()}));
    EXPECT_EQ(extract.status, 0) << extract.Describe();
    const std::string log = ReadFile(scratch.Home() + "/Logs/P_DataExtraction_Log.txt");
    // The messages are still in the log as the statement check shows them.
    EXPECT_NE(log.find("does not have any indexes"), std::string::npos);
    const std::vector<Row> outcome =
        Query(vellumark.DataStore(), "SELECT Outcome, ErrorCount FROM x_ParseOutcomes");
    ASSERT_EQ(outcome.size(), 1u);
    EXPECT_EQ(outcome[0].at("Outcome"), "complete");
}

INSTANTIATE_TEST_SUITE_P(Batching, FailedStatements, ::testing::Values("on", "off"));

}  // namespace
}  // namespace vellumark::hostile
