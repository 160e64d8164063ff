// FreeTDS's own command-line client reaches the stand-in with the sample catalogue: the same
// check a person would make by hand with tsql.

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/Programs.h"
#include "support/Standin.h"

using namespace vellumark::testing;

TEST(StandinTsql, SampleAnswersSpTablesThroughTsql) {
    if (::access("/usr/bin/tsql", X_OK) != 0) GTEST_SKIP() << "tsql (freetds-bin) is not installed";
    Standin server(SampleCatalogue());
    ASSERT_EQ(server.Problem(), "");
    const RunResult r = RunProgram(
        {"tsql", "-H", "127.0.0.1", "-p", std::to_string(server.Port()), "-U", "vellumark", "-P",
         "Lighthouse#2006"},
        RunOptions().WithInput("EXEC [Sales]..sp_tables\ngo\nEXEC [Warehouse]..sp_helptext "
                               "'usp_RecordMovement'\ngo\nexit\n"));
    const std::string output = r.out + r.err;
    EXPECT_EQ(r.status, 0) << output;
    EXPECT_NE(output.find("Sales\tdbo\tCustomers\tTABLE"), std::string::npos) << output;
    EXPECT_NE(output.find("Sales\tMarketing\tCampaigns\tTABLE"), std::string::npos) << output;
    EXPECT_NE(output.find("CREATE PROCEDURE dbo.usp_RecordMovement"), std::string::npos) << output;
    EXPECT_EQ(server.Stop(), 0);
}
