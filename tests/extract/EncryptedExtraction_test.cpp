// The whole extraction of the sample catalogue through an encrypted session gives the same rows
// and the same job log as through a plain one; and the connection's encryption setting reaches
// both the databases and msdb, so a refusal shows in the log as one line.
#include <gtest/gtest.h>

#include "ExtractionHarness.h"
#include "core/Text.h"
#include "datastore/ConnectionSettings.h"
#include "extract/DataExtractClass.h"
#include "extract/ExtractionRun.h"

namespace vellumark::extract_test {
namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct RunResult {
    std::string log;
    std::string rows;
};

RunResult ExtractSample(const std::vector<std::string>& standinArgs,
                        ConnectionEncryption encryption) {
    Standin standin(testing::SampleCatalogue(), "", 0, standinArgs);
    EXPECT_EQ(standin.Problem(), "");
    // A folder of this test's own: ctest runs the tests of this file side by side, and the log
    // names the folder, so it must be the same for both runs of one test.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    Harness h(std::string("encrypted-extraction-") + test->name());
    const int c = h.AddConnection(standin.Server(), 3, "vellumark", "Lighthouse#2006");
    EXPECT_TRUE(SaveConnectionEncryption(h.ctx, c, encryption));
    h.AddProject("Sample", [](ProjectSettings& p) {
        p.DocumentDependencies = true;
        p.DocumentJobs = true;
        p.DocumentDTSPackages = true;
    });
    h.AddDatabase("Sales", c);
    h.AddDatabase("Warehouse", c);
    EXPECT_GT(h.Extract(), 0);
    RunResult r;
    // The port is the one thing that differs from run to run.
    const std::string port = std::to_string(standin.Port());
    r.log = ReplaceAll(h.LogText(), "127.0.0.1," + port, "127.0.0.1,PORT");
    for (const char* table :
         {"t_Tables", "t_TableColumns", "t_TableIndexes", "t_TableIndexColumns", "t_Triggers",
          "t_Views", "t_ViewColumns", "t_TableRelationships", "t_StoredProcedures",
          "t_StoredProcedureColumns", "t_FullTextCatalogs", "t_FullTextCatalogsTables",
          "t_FullTextCatalogsTableColumns", "t_Dependencies", "t_Schemas", "t_Packages", "t_Jobs",
          "t_JobSteps", "t_JobSchedules"}) {
        r.rows += std::string("== ") + table + "\n";
        for (Row& row : h.Query(std::string("SELECT * FROM ") + table + " ORDER BY rowid")) {
            for (auto& [k, v] : row) r.rows += k + "=" + v + ";";
            r.rows += "\n";
        }
    }
    return r;
}

TEST(EncryptedExtraction, TheSampleOverTlsGivesTheSameRowsAndLogAsWithout) {
    const RunResult plain = ExtractSample({}, {});
    const RunResult tls = ExtractSample({"--encryption", "on"}, {EncryptionMode::Require, true});
    EXPECT_EQ(tls.rows, plain.rows);
    EXPECT_EQ(tls.log, plain.log);
    // Something was extracted from both databases and from msdb.
    // (PostgreSQL gives the column names in lower case.)
    EXPECT_NE(ToLowerAscii(plain.rows).find("tablename=customers;"), std::string::npos);
    EXPECT_NE(plain.rows.find("== t_Jobs\n"), std::string::npos);
    EXPECT_EQ(plain.log.find("ERROR: "), std::string::npos) << plain.log;
}

TEST(EncryptedExtraction, ARefusedEncryptedConnectionIsOneLineInTheLog) {
    const RunResult r = ExtractSample({}, {EncryptionMode::Require, true});
    const std::string line =
        "\tERROR: SQL Server error: The server does not support encryption, and this connection "
        "requires it: set the connection's encryption to \"request\" (--encrypt request), or give "
        "the server a certificate.\r\n";
    EXPECT_NE(r.log.find("ERROR: Cannot open the SQL Server database Sales\r\n" + line),
              std::string::npos)
        << r.log;
    EXPECT_EQ(r.log.find("Adaptive Server"), std::string::npos) << r.log;
}

}  // namespace
}  // namespace vellumark::extract_test
