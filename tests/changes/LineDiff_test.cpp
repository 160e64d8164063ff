// The line difference: shortest edit scripts (checked against a plain LCS table on many small
// random texts) and the unified diff's hunks.
#include "changes/LineDiff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vellumark::changes {
namespace {

// Finds the longest common subsequence with the textbook table. t[i][j] holds the length for the
// suffixes a[i..] and b[j..] and is filled from the end. For a = {"a","b"} and b = {"b"} it gives
// 1.
std::size_t LcsLength(const std::vector<std::string_view>& a,
                      const std::vector<std::string_view>& b) {
    std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            t[i][j] = a[i] == b[j] ? t[i + 1][j + 1] + 1 : std::max(t[i + 1][j], t[i][j + 1]);
    return t[0][0];
}

TEST(LineDiff, EditScriptsRebuildTheNewTextAndAreShortest) {
    // A fixed seed makes the 400 random cases the same on every run.
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        auto text = [&] {
            std::string s;
            // Up to 13 lines, each one of four letters, so repeated and shared lines are common.
            const int lines = static_cast<int>(rng() % 14);
            for (int i = 0; i < lines; ++i)
                s += std::string(1, static_cast<char>('a' + rng() % 4)) + "\n";
            return s;
        };
        const std::string before = text(), after = text();
        const auto a = SplitLines(before), b = SplitLines(after);
        const std::vector<DiffOp> ops = DiffLines(a, b);
        std::vector<std::string_view> rebuilt;
        // ai counts the old lines used by operations other than Insert, and equal counts the lines
        // kept.
        std::size_t ai = 0, equal = 0;
        for (const DiffOp& op : ops) {
            if (op.Op == DiffOp::Kind::Insert) {
                rebuilt.push_back(b[op.After]);
                continue;
            }
            ASSERT_EQ(op.Before, ai++) << before << "|" << after;  // old lines in order, each once
            if (op.Op == DiffOp::Kind::Equal) {
                ASSERT_EQ(a[op.Before], b[op.After]);
                rebuilt.push_back(a[op.Before]);
                ++equal;
            }
        }
        EXPECT_EQ(ai, a.size());
        EXPECT_EQ(rebuilt, b) << before << "|" << after;
        // A script is shortest exactly when its kept lines equal the LCS length, since every other
        // old line must be removed and every other new line inserted.
        EXPECT_EQ(equal, LcsLength(a, b)) << before << "|" << after;
    }
}

TEST(LineDiff, LineEndsOfAnyKindSplitAlike) {
    EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (std::vector<std::string_view>{"a", "b", "c", "d"}));
    // A trailing line end closes the last line rather than starting an empty one, but an empty
    // line before it is kept.
    EXPECT_EQ(SplitLines("a\n\n"), (std::vector<std::string_view>{"a", ""}));
    EXPECT_TRUE(SplitLines("").empty());
    EXPECT_EQ(UnifiedDiff("x\r\ny\r\n", "x\ny", "a", "b"), "");
}

TEST(LineDiff, UnifiedHunksKeepThreeLinesOfContextAndMergeNearChanges) {
    std::string before, after;
    for (int i = 1; i <= 20; ++i) {
        before += "line " + std::to_string(i) + "\n";
        after += (i == 5   ? std::string("LINE 5")
                  : i == 9 ? std::string("LINE 9")
                           : "line " + std::to_string(i)) +
                 "\n";
        if (i == 18) after += "extra\n";
    }
    EXPECT_EQ(UnifiedDiff(before, after, "old", "new"),
              "--- old\n+++ new\n"
              "@@ -2,11 +2,11 @@\n line 2\n line 3\n line 4\n-line 5\n+LINE 5\n line 6\n line 7\n"
              " line 8\n-line 9\n+LINE 9\n line 10\n line 11\n line 12\n"
              "@@ -16,5 +16,6 @@\n line 16\n line 17\n line 18\n+extra\n line 19\n line 20\n");
    // One side empty: the start names the line before the hunk.
    EXPECT_EQ(UnifiedDiff("", "a\nb\n", "old", "new"),
              "--- old\n+++ new\n@@ -0,0 +1,2 @@\n+a\n+b\n");
    // A range of one line leaves out its count, as "-1" shows.
    EXPECT_EQ(UnifiedDiff("a\n", "", "old", "new"), "--- old\n+++ new\n@@ -1 +0,0 @@\n-a\n");
}

// 3000 lines where every third stays the same, so exactly 1000 lines must be kept.
TEST(LineDiff, ALongRewriteStaysCorrect) {
    std::string before, after;
    for (int i = 0; i < 3000; ++i) {
        before += "b" + std::to_string(i) + "\n";
        after += (i % 3 == 0 ? "b" : "a") + std::to_string(i) + "\n";
    }
    const auto a = SplitLines(before), b = SplitLines(after);
    std::size_t equal = 0;
    for (const DiffOp& op : DiffLines(a, b)) equal += op.Op == DiffOp::Kind::Equal;
    EXPECT_EQ(equal, 1000u);
}

}  // namespace
}  // namespace vellumark::changes
