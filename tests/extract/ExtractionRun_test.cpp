// The run over a project's databases: passes, servers met once per pass, databases that cannot
// be opened, the job lock, the parse, and the equivalence of the fast paths with the plain ones.
#include "extract/ExtractionRun.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ShopExtraction.h"
#include "core/FileNames.h"
#include "extract/DataExtractClass.h"

namespace vellumark::extract_test {
namespace {

std::size_t Occurrences(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    // The search moves on by one character, so overlapping matches count: "aa" occurs twice in
    // "aaa".
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

class ExtractionRun : public ::testing::Test {
  protected:
    void SetUp() override {
        standin_ = std::make_unique<Standin>(CatalogPath("shop2005.json"));
        ASSERT_EQ(standin_->Problem(), "");
    }
    std::unique_ptr<Standin> standin_;
};

TEST_F(ExtractionRun, ServerLevelContentOncePerServerAndPassWithTheFirstConnection) {
    Harness h;
    // Both connections point at the same server text, so server-level work runs once per pass and
    // uses the first connection met.
    const int first = h.AddConnection(standin_->Server(), 3);
    const int second = h.AddConnection(standin_->Server(), 3, "reader", "Secret#1");
    h.AddProject("Two databases");
    h.AddDatabase("Archive", first);
    h.AddDatabase("Shop", second);
    const int parse = h.Extract();
    ASSERT_GT(parse, 0);
    const std::string log = h.LogText();
    EXPECT_EQ(Occurrences(log, "\tCounting DTS packages from server '" + standin_->Server() + "'"),
              1u);
    EXPECT_EQ(
        Occurrences(log, "\tExtracting DTS packages from server '" + standin_->Server() + "'"), 1u);
    EXPECT_EQ(Occurrences(log,
                          "Extracting database specific content from database 'Archive'\r\n"
                          "\tUsing SQL login 'reader' to connect to database 'msdb'\r\n"),
              1u);
    // Shop gets no database specific content of its own, because its server was already handled
    // through Archive.
    EXPECT_EQ(log.find("Extracting database specific content from database 'Shop'"),
              std::string::npos);
    auto packages = h.Query("SELECT fk_ConnectionID, fk_ParseID FROM t_Packages");
    ASSERT_EQ(packages.size(), 1u);
    // The single package row carries the first connection's id and the run's parse id.
    EXPECT_EQ(packages[0]["fk_ConnectionID"], std::to_string(first));
    EXPECT_EQ(packages[0]["fk_ParseID"], std::to_string(parse));
    // After the run CurrentDatabase holds the last row.
    EXPECT_EQ(h.ctx.CurrentDatabase.DatabaseName, "Shop");
    EXPECT_EQ(h.ctx.CurrentDatabase.ConnectionID, second);
}

TEST_F(ExtractionRun, ServerTextsThatDifferInLetterCaseAreTwoServers) {
    Harness h;
    // Only the letter case of the host differs. Both are counted and extracted separately, so the
    // server texts are compared exactly.
    const std::string lower = "localhost," + std::to_string(standin_->Port());
    const std::string upper = "LOCALHOST," + std::to_string(standin_->Port());
    const int a = h.AddConnection(lower, 3);
    const int b = h.AddConnection(upper, 3);
    h.AddProject("Case");
    h.AddDatabase("Archive", a);
    h.AddDatabase("Archive", b);
    ASSERT_GT(h.Extract(), 0);
    const std::string log = h.LogText();
    EXPECT_EQ(Occurrences(log, "Counting DTS packages from server '" + lower + "'"), 1u);
    EXPECT_EQ(Occurrences(log, "Counting DTS packages from server '" + upper + "'"), 1u);
    EXPECT_EQ(Occurrences(log, "Extracting database specific content from database 'Archive'"), 2u);
    auto packages = h.Query("SELECT fk_ConnectionID FROM t_Packages ORDER BY PackageID");
    ASSERT_EQ(packages.size(), 2u);
    EXPECT_EQ(packages[0]["fk_ConnectionID"], std::to_string(a));
    EXPECT_EQ(packages[1]["fk_ConnectionID"], std::to_string(b));
}

TEST_F(ExtractionRun, ADatabaseThatCannotBeOpenedIsLoggedAndTheRunGoesOn) {
    Harness h;
    const int c = h.AddConnection(standin_->Server(), 3);
    h.AddProject("Offline",
                 [](ProjectSettings& p) { p.DocumentDTSPackages = p.DocumentJobs = false; });
    h.AddDatabase("Closed", c);
    const int archive = h.AddDatabase("Archive", c);
    ASSERT_GT(h.Extract(), 0);
    const std::string log = h.LogText();
    // The expected opening shows the DataStore connection as LogText does: "<DataStore>" for a
    // PostgreSQL store, or the plain connection string for a file.
    const std::string opening =
        "Extracting data from database 'Closed'\r\n"
        "\tUsing SQL login 'reader' to connect to database 'Closed'\r\n"
        "\tDATASTORE: SetConnectionString(\"" +
        (h.ctx.DataStoreOnServer() ? std::string("<DataStore>") : h.ctx.DataStoreConnectionString) +
        "\") => COMMAND SUCCEEDED\r\n"
        "\tExtracting tables and views from database 'Closed'\r\n"
        "ERROR: Cannot open the SQL Server database Closed\r\n\tERROR: SQL Server error: ";
    const std::size_t at = log.find(opening);
    ASSERT_NE(at, std::string::npos) << log;
    const std::size_t end =
        log.find("**Data extraction completed for database 'Closed'**\r\n\r\n", at);
    ASSERT_NE(end, std::string::npos);
    // Between them only the server's errors, one tabbed line each.
    const std::size_t first =
        at + opening.size() - std::string("\tERROR: SQL Server error: ").size();
    const std::string errors = log.substr(first, end - first);
    EXPECT_NE(errors.find("Cannot open database \"Closed\""), std::string::npos) << errors;
    // Each line ends in "\r\n" and each error has one prefix; equal counts mean each server error
    // fills exactly one line.
    EXPECT_EQ(Occurrences(errors, "\r\n"), Occurrences(errors, "\tERROR: SQL Server error: "));
    // rfind(..., 0) == 0 checks that `errors` begins with the prefix.
    EXPECT_EQ(errors.rfind("\tERROR: SQL Server error: ", 0), 0u);
    const auto& statuses = h.view.statuses;
    EXPECT_NE(
        std::find(statuses.begin(), statuses.end(), "Cannot open the SQL Server database Closed"),
        statuses.end());
    // The next database is extracted; nothing is stored for the closed one.
    EXPECT_EQ(
        h.Count("SELECT count(*) FROM t_Tables WHERE fk_DatabaseID = " + std::to_string(archive)),
        1);
    EXPECT_EQ(h.Count("SELECT count(*) FROM t_Tables"), 1);
    // Server errors of ExtractData are only logged, never reported.
    EXPECT_EQ(h.view.errors, "");
}

TEST_F(ExtractionRun, TheJobLockFolderLogAndFinish) {
    Harness h;
    const int c = h.AddConnection(standin_->Server(), 3);
    h.AddProject("Sales/2026: Q1",
                 [](ProjectSettings& p) { p.DocumentDTSPackages = p.DocumentJobs = false; });
    h.AddDatabase("Archive", c);
    // The errors are set in advance to show that the run clears whatever the view held before.
    h.view.errors = "left over from before";
    const int parse = h.Extract();
    EXPECT_GT(parse, 0);
    EXPECT_EQ(h.ctx.CurrentParseID, parse);
    EXPECT_EQ(h.view.locks, 1);
    EXPECT_EQ(h.view.unlocks, 1);
    EXPECT_FALSE(h.view.locked);
    EXPECT_EQ(h.view.errors, "");
    EXPECT_EQ(h.view.status, "");
    EXPECT_EQ(h.view.value, 0);
    // The output folder is the project name made safe, inside Reports.
    EXPECT_EQ(h.ctx.CurrentProject.OutputFolder, h.ctx.ReportsFolder() + "/Sales_2026_ Q1");
    EXPECT_TRUE(FolderExists(h.ctx.CurrentProject.OutputFolder));
    EXPECT_EQ(h.ctx.CurrentLogFile, h.ctx.LogsFolder() + "/Sales_2026_ Q1_DataExtraction_Log.txt");
    const std::string log = h.LogText();
    // The date in the heading comes from the harness's fixed clock, set to 5 December 2026.
    EXPECT_EQ(log.rfind("Documentation for project Sales/2026: Q1 generated 5 December 2026 by "
                        "Vellumark 8.3\r\n\r\n",
                        0),
              0u);
    // The counting pass comes first, then the extracting pass.
    const std::size_t counted = log.find("**Object counting completed for database 'Archive'**");
    const std::size_t extracted = log.find("**Data extraction completed for database 'Archive'**");
    ASSERT_NE(counted, std::string::npos);
    ASSERT_NE(extracted, std::string::npos);
    EXPECT_LT(counted, log.find("Extracting data from database 'Archive'\r\n"));
    EXPECT_LT(log.find("Extracting data from database 'Archive'\r\n"), extracted);
    EXPECT_EQ(h.Count("SELECT count(*) FROM t_Parses WHERE fk_ProjectID = " +
                      std::to_string(h.ctx.CurrentProject.ProjectID)),
              1);
}

TEST_F(ExtractionRun, AProjectWithoutDatabasesGetsAnEmptyParse) {
    Harness h;
    h.AddProject("Empty");
    const int parse = h.Extract();
    ASSERT_GT(parse, 0);
    ASSERT_EQ(h.view.maximumsSet.size(), 1u);
    // Even with nothing to extract, the progress maximum is set once, to 1.
    EXPECT_EQ(h.view.maximumsSet[0], 1);
    EXPECT_EQ(h.Count("SELECT count(*) FROM t_Parses"), 1);
    EXPECT_EQ(h.LogText().find("Extracting data"), std::string::npos);
}

TEST_F(ExtractionRun, WithoutANewParseNothingIsExtracted) {
    Harness h;
    const int c = h.AddConnection(standin_->Server(), 3);
    h.AddProject("No parse");
    h.AddDatabase("Archive", c);
    // The refusing trigger makes creating the parse fail, and the run is expected to stop before
    // any connection is opened.
    h.RefuseInserts("t_Parses", "no parses today");  // a DataStore that makes no parse
    EXPECT_EQ(h.Extract(), 0);
    EXPECT_EQ(h.ctx.CurrentParseID, 0);
    EXPECT_NE(h.view.errors.find("no parses today"), std::string::npos);
    const std::string log = h.LogText();
    EXPECT_NE(log.find("ERROR: Cannot create a new parse for project 'No parse'; no data was "
                       "extracted\r\n"),
              std::string::npos);
    EXPECT_EQ(log.find("Using SQL login"), std::string::npos);
    EXPECT_EQ(h.Count("SELECT count(*) FROM t_Tables"), 0);
    // The view is still unlocked once, even though the run stopped early.
    EXPECT_EQ(h.view.unlocks, 1);
}

// The lookups answered from memory and the one transaction per database change nothing that
// can be seen: the same log, byte for byte, and the same rows.
TEST_F(ExtractionRun, FastPathsWriteTheSameLogAndRowsAsStatementByStatement) {
    // Both runs use the same relative folder, so the paths written to the log match byte for byte.
    // Each Harness empties the folder on start and removes it when the lambda returns.
    auto runOnce = [&](bool fast, std::string& log, std::string& rows) {
        Harness h("equivalence-run");
        const int c = h.AddConnection(standin_->Server(), 3);
        h.AddProject("Equivalence", [](ProjectSettings& p) { p.DocumentDependencies = true; });
        h.AddDatabase("Shop", c);
        h.AddDatabase("Archive", c);
        DataExtractClass extract(h.ctx);
        extract.AnswerLookupsFromMemory = fast;
        extract.OneTransactionPerDatabase = fast;
        // RunExtraction is given the configured DataExtractClass, so the two fast-path switches
        // apply to this run.
        ASSERT_GT(RunExtraction(h.ctx, extract), 0);
        log = h.LogText();
        for (const char* table :
             {"t_Tables", "t_TableColumns", "t_TableIndexes", "t_TableIndexColumns", "t_Triggers",
              "t_Views", "t_ViewColumns", "t_TableRelationships", "t_StoredProcedures",
              "t_StoredProcedureColumns", "t_FullTextCatalogs", "t_FullTextCatalogsTables",
              "t_FullTextCatalogsTableColumns", "t_Dependencies", "t_Schemas", "t_Packages"}) {
            rows += std::string("== ") + table + "\n";
            for (Row& r : h.Query(std::string("SELECT * FROM ") + table + " ORDER BY rowid")) {
                for (auto& [k, v] : r) rows += k + "=" + v + ";";
                rows += "\n";
            }
        }
    };
    std::string plainLog, plainRows, fastLog, fastRows;
    runOnce(false, plainLog, plainRows);
    runOnce(true, fastLog, fastRows);
    EXPECT_EQ(fastRows, plainRows);
    EXPECT_EQ(fastLog, plainLog);
    // The lookups did write their DataStore lines.
    EXPECT_NE(fastLog.find("\tDATASTORE: ExecuteSQLReturnSingleValue(\"SELECT ColumnID FROM "
                           "t_TableColumns WHERE fk_TableID = "),
              std::string::npos);
    EXPECT_NE(fastLog.find("\tDATASTORE: GetRecordSet(\"SELECT t_Triggers.* FROM t_Triggers WHERE "
                           "fk_TableID IN (SELECT t_Tables.TableID FROM t_Tables WHERE "),
              std::string::npos);
}

}  // namespace
}  // namespace vellumark::extract_test
