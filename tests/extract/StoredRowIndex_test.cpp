// The in-memory look-ups of stored rows by name answer as the DataStore itself does, for names
// in any script: letter case ignored, accents kept.
#include "extract/StoredRowIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datastore/DataStoreClass.h"
#include "datastore/DataStoreSession.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

// For every asked name, the in-memory index must give the same TableID as a direct query on the
// store, and the same empty answer when the store has no match.
TEST(StoredRowIndex, AnswersFromMemoryAsTheDataStoreDoes) {
    testing::TestContext t;
    std::string error;
    // Creates an empty store at the context's path. On failure, the error text is printed with the
    // assertion.
    ASSERT_TRUE(CreateDataStore(t.ctx.DataStorePath(), &error)) << error;
    DataStoreClass ds(t.ctx);
    // The index reaches the same DataStoreClass that the direct queries use, so both answer over
    // the same inserted rows.
    StoredRowIndex memory(
        t.ctx, [](const std::string&) {}, [&]() -> DataStoreClass& { return ds; }, true);
    const std::vector<std::string> stored = {
        "\xC3\x84rzte",
        "Arzte",
        "\xC3\x89mile",
        "Orders",
        "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",  // Москва
        "\xCE\xB1\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"};         // αθήνα
    // Each name is inserted under parse 1 and database 1. Its new identity is registered in the
    // index under the same name, so memory and store hold the same six rows.
    for (const std::string& name : stored)
        memory.AddTable(ds.ExecuteSQLReturnIdentity(
                            Sql("INSERT INTO t_Tables (fk_ParseID, fk_DatabaseID, TableName) "
                                "VALUES (1, 1, ") +
                            Str(name) + ")"),
                        name);
    ASSERT_TRUE(t.ctx.DataStore && t.ctx.DataStore->IsOpen());
    const std::vector<std::string> asked = {
        "\xC3\xA4RZTE",
        "ARZTE",
        "\xC3\xA9mile",
        "emile",
        "orders",
        "\xD0\xBC\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90",  // мОСКВА
        "\xCE\x91\xCE\x98\xCE\x89\xCE\x9D\xCE\x91",          // ΑΘΉΝΑ
        "\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1"};         // αθηνα: no accent, no match
    int found = 0;
    for (const std::string& name : asked) {
        const Sql statement =
            Sql("SELECT TableID FROM t_Tables WHERE fk_ParseID = 1 AND fk_DatabaseID = 1 AND "
                "TableName = ") +
            Str(name);
        const std::string fromStore = ds.ExecuteSQLReturnSingleValue(statement, "TableID");
        // The index receives the same statement as the store query, and its answer must equal
        // fromStore exactly.
        EXPECT_EQ(memory.TableByName(statement, "TableID", name), fromStore) << name;
        if (!fromStore.empty()) ++found;
    }
    // Six of the eight asked names have a stored match, so both hits and misses are compared.
    EXPECT_EQ(found, 6);
}

}  // namespace
}  // namespace vellumark
