#pragma once
// Golden files: what a test made compared byte for byte with tests/data/golden/<case>/, a whole
// output folder (the file list and every file) or one file. A mismatch writes what was received
// under the build folder (golden-received/<case>/) and shows a diff; UPDATE_GOLDEN=1 rewrites
// the golden files instead.

#include <gtest/gtest.h>

#include <string>

namespace vellumark::testing {

::testing::AssertionResult MatchesGoldenTree(const std::string& outputFolder,
                                             const std::string& caseName);

::testing::AssertionResult MatchesGoldenFile(const std::string& caseName,
                                             const std::string& fileName,
                                             const std::string& received);

}  // namespace vellumark::testing
