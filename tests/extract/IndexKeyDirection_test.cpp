// Descending index keys, from the stand-in's sp_helpindex ("MovedAt(-)") to the modern site's
// index lists: each key's place and direction is stored beside the key rows, without a line in
// the job log, shown as DESC on the site, and removed with its parse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "ShopExtraction.h"
#include "datastore/DataStoreClass.h"
#include "datastore/DeleteAndPurge.h"
#include "site/ModernSiteRun.h"

namespace vellumark::extract_test {
namespace {

namespace fs = std::filesystem;

// catalogs/keys.json: dbo.Moves and Archive.Moves, each with an index IX_Moves_Latest (the
// same name, different directions) and one more index.
class IndexKeyDirection : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        run_ = RunCatalogue("keys.json", 3, {"Stock"}, nullptr).release();
    }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(run_->problem, ""); }
    Harness& H() { return *run_->harness; }

    // The keys of an index as stored beside the key rows: "Warehouse, MovedAt DESC, ...".
    std::string StoredKeys(const std::string& owner, const std::string& index) {
        std::string keys;
        for (const Row& row :
             H().Query("SELECT t_TableColumns.ColumnName, x_IndexKeyOrder.IsDescending FROM "
                       "x_IndexKeyOrder JOIN t_TableIndexes ON t_TableIndexes.IndexID = "
                       "x_IndexKeyOrder.fk_IndexID JOIN t_Tables ON t_Tables.TableID = "
                       "t_TableIndexes.fk_TableID JOIN t_TableColumns ON t_TableColumns.ColumnID = "
                       "x_IndexKeyOrder.fk_ColumnID WHERE t_Tables.TableOwner = '" +
                       owner + "' AND t_TableIndexes.IndexName = '" + index +
                       "' ORDER BY x_IndexKeyOrder.KeyOrdinal"))
            keys += (keys.empty() ? "" : ", ") + row.at("ColumnName") +
                    (row.at("IsDescending") == "1" ? " DESC" : "");
        return keys;
    }

    static ExtractionRunResult* run_;
};
ExtractionRunResult* IndexKeyDirection::run_ = nullptr;

struct IndexCase {
    const char* owner;
    const char* index;
    const char* keys;  // in key order, as the site shows them
};
const IndexCase kIndexes[] = {
    {"dbo", "IX_Moves_Latest", "Warehouse, MovedAt DESC, Quantity DESC"},
    {"dbo", "IX_Moves_Quantity", "Quantity"},
    {"dbo", "PK_Moves", "MoveID"},
    {"Archive", "IX_Moves_Latest", "MovedAt, Quantity"},
    {"Archive", "IX_Moves_Oldest", "Quantity DESC, MovedAt"},
};

TEST_F(IndexKeyDirection, EachKeyIsStoredInKeyOrderWithItsDirectionAndNoLogLine) {
    for (const IndexCase& c : kIndexes)
        EXPECT_EQ(StoredKeys(c.owner, c.index), c.keys) << c.owner << "." << c.index;
    // One row per key row, and the statements of this run are logged, the key directions not.
    EXPECT_EQ(H().Count("SELECT count(*) FROM x_IndexKeyOrder"),
              H().Count("SELECT count(*) FROM t_TableIndexColumns"));
    EXPECT_NE(run_->log.find("INSERT INTO t_TableIndexColumns"), std::string::npos);
    EXPECT_EQ(run_->log.find("x_IndexKeyOrder"), std::string::npos);
}

// The text of the keys cell of the site's row for an index, tags left out.
std::string IndexKeysCell(const std::string& page, const std::string& index) {
    const std::size_t row = page.find("<tr id=\"i-" + index + "\">");
    if (row == std::string::npos) return "(no row for " + index + ")";
    // The second cell (each cell carries its heading for the phone layout).
    const std::size_t next = page.find("</td><td", row);
    if (next == std::string::npos) return "(no keys cell for " + index + ")";
    const std::size_t cell = page.find('>', next + 8) + 1;
    const std::string keys = page.substr(cell, page.find("</td>", cell) - cell);
    return std::regex_replace(keys, std::regex("<[^>]*>"), "");
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(IndexKeyDirection, TheSiteShowsDescendingKeysAndTheParseTakesThemAlong) {
    const std::string output = H().Folder() + "/output";
    fs::create_directories(output);
    const std::size_t logBefore = H().LogText().size();
    DataStoreClass store(H().ctx);
    ASSERT_TRUE(BuildModernSite(H().ctx, store, H().ctx.CurrentProject, run_->parseID, output, 10));
    EXPECT_EQ(H().LogText().find("x_IndexKeyOrder", logBefore), std::string::npos);

    std::map<std::string, std::string> pages;  // "dbo" / "Archive" -> the Moves page
    for (const auto& entry : fs::recursive_directory_iterator(output + "/site")) {
        const std::string path = entry.path().string();
        for (const char* owner : {"dbo", "Archive"})
            if (path.ends_with(std::string("/tables/") + owner + ".Moves.html"))
                pages[owner] = ReadAll(path);
    }
    ASSERT_EQ(pages.size(), 2u);
    for (const IndexCase& c : kIndexes)
        EXPECT_EQ(IndexKeysCell(pages[c.owner], c.index), c.keys) << c.owner << "." << c.index;

    ASSERT_GT(H().Count("SELECT count(*) FROM x_IndexKeyOrder"), 0);
    EXPECT_EQ(DeleteParse(H().ctx, run_->parseID).failedStatements, 0);
    EXPECT_EQ(H().Count("SELECT count(*) FROM t_TableIndexColumns"), 0);
    EXPECT_EQ(H().Count("SELECT count(*) FROM x_IndexKeyOrder"), 0);
}

}  // namespace
}  // namespace vellumark::extract_test
