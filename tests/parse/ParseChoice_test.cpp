// The outcome of each parse as the windows and commands show it.
#include "parse/ParseChoice.h"

#include <gtest/gtest.h>

#include "datastore/DataStoreClass.h"
#include "datastore/DataStoreSession.h"
#include "datastore/ProjectStatements.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

// Parse 3 belongs to project 2, so project 1 lists five parses in descending order: 6, 5, 4, 2, 1.
// A Complete record reads as an empty text. A missing record, as for parse 5, reads as "not
// finished". An error count of 1 gives "1 error" and a count of 3 gives "3 errors".
TEST(ParsesWithOutcomes, ListsTheProjectsParsesNewestFirstWithTheOutcomeOfEach) {
    testing::TestContext t;
    std::string error;
    ASSERT_TRUE(CreateDataStore(t.ctx.DataStorePath(), &error)) << error;
    DataStoreClass ds(t.ctx);
    for (const char* sql :
         {"INSERT INTO t_Projects (ProjectID, ProjectName) VALUES (1, 'Sales'), (2, 'Stock')",
          "INSERT INTO t_Parses (ParseID, fk_ProjectID, ParseDate) VALUES "
          "(1, 1, '2026-01-01 10:00:00'), (2, 1, '2026-01-02 10:00:00'), "
          "(3, 2, '2026-01-03 10:00:00'), (4, 1, '2026-01-04 10:00:00'), "
          "(5, 1, '2026-01-05 10:00:00'), (6, 1, '2026-01-06 10:00:00')"})
        ASSERT_TRUE(ds.ExecuteSQL(sql)) << sql;
    // Parse 5 has no record, as in an older DataStore; parse 3 (another project) completed.
    const struct {
        int parse;
        ParseOutcomeRecord record;
    } recorded[] = {{1, {ParseOutcome::Complete, 0}},
                    {2, {ParseOutcome::EndedWithErrors, 1}},
                    {3, {ParseOutcome::Complete, 0}},
                    {4, {ParseOutcome::Interrupted, 0}},
                    {6, {ParseOutcome::EndedWithErrors, 3}}};
    // Parse 5 is left out of the array, so it never gets a record and has to fall back to the
    // missing-record text.
    for (const auto& r : recorded) ASSERT_TRUE(RecordParseOutcome(t.ctx, r.parse, r.record));

    const std::vector<std::pair<int, std::string>> expected = {{6, "ended with 3 errors"},
                                                               {5, "not finished"},
                                                               {4, "interrupted"},
                                                               {2, "ended with 1 error"},
                                                               {1, ""}};
    std::vector<std::pair<int, std::string>> listed;
    // Each listed row is checked against the single-parse query, so the list and ParseOutcomeText
    // cannot drift apart for any parse.
    for (const ParseWithOutcome& p : ParsesWithOutcomes(t.ctx, 1)) {
        listed.emplace_back(p.Row.ParseID, p.Outcome);
        // One parse asked alone says the same.
        EXPECT_EQ(ParseOutcomeText(t.ctx, p.Row.ParseID), p.Outcome) << p.Row.ParseID;
    }
    EXPECT_EQ(listed, expected);
    // An unknown project id gives an empty list rather than an error, and nothing in the whole
    // test may write to the view's error text.
    EXPECT_TRUE(ParsesWithOutcomes(t.ctx, 99).empty());
    EXPECT_EQ(t.view.errors, "");
}

}  // namespace
}  // namespace vellumark
