// FreeTDS's own command-line client reaches the stand-in with the sample catalogue: the same
// check a person would make by hand with tsql.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "StandinProcess.h"

using namespace standin_test;

TEST(StandinTsql, SampleAnswersSpTablesThroughTsql) {
    if (::access("/usr/bin/tsql", X_OK) != 0) GTEST_SKIP() << "tsql (freetds-bin) is not installed";
    StandinProcess server(SampleCatalog());
    std::string script = ::testing::TempDir() + "standin_tsql_input.sql";
    {
        std::ofstream in(script);
        in << "EXEC [Sales]..sp_tables\ngo\nEXEC [Warehouse]..sp_helptext 'usp_RecordMovement'\ngo\nexit\n";
    }
    std::string cmd = "tsql -H 127.0.0.1 -p " + std::to_string(server.Port()) +
                      " -U vellumark -P 'Lighthouse#2006' < " + script + " 2>&1";
    std::string output;
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), p)) output += buf.data();
    int status = ::pclose(p);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Sales\tdbo\tCustomers\tTABLE"), std::string::npos) << output;
    EXPECT_NE(output.find("Sales\tMarketing\tCampaigns\tTABLE"), std::string::npos) << output;
    EXPECT_NE(output.find("CREATE PROCEDURE dbo.usp_RecordMovement"), std::string::npos) << output;
    EXPECT_EQ(server.Stop(), 0);
}
