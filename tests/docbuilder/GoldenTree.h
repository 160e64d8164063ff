#pragma once
// Golden files: an output folder compared byte for byte (file list and bytes) with
// tests/golden/<case>/. A mismatch writes the received files under the build folder
// (golden-received/<case>/) and prints a diff; UPDATE_GOLDEN=1 rewrites the golden folder.

#include <gtest/gtest.h>

#include <string>

namespace vellumark::doctest {

::testing::AssertionResult MatchesGoldenTree(const std::string& outputFolder,
                                             const std::string& caseName);

}  // namespace vellumark::doctest
