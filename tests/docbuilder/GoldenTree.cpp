/*
 * Compares an output folder with the golden folder of a case and reports each file that is
 * missing, extra or different. ReadTree loads both trees into maps keyed by relative path with
 * forward slashes, and the union of their keys drives the comparison. Every extra or differing
 * file is written under the received folder, so that RunDiff can show a unified diff against the
 * golden copy. With UPDATE_GOLDEN set to 1 the golden folder is replaced by the output instead and
 * the check passes.
 */
#include "GoldenTree.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace vellumark::doctest {

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> ReadTree(const fs::path& root) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // A missing or non-directory root gives an empty map, so a missing golden folder reports every
    // output file as new and a missing output folder reports every golden file as missing.
    if (!fs::is_directory(root, ec)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        // generic_string gives forward slashes, so keys match the golden paths on every platform;
        // binary reads keep line ends byte for byte.
        files[fs::relative(entry.path(), root).generic_string()] = s.str();
    }
    return files;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    // Parent folders are created first, so nested relative names can be written; trunc replaces
    // any earlier file.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string RunDiff(const fs::path& expected, const fs::path& received) {
    // --text makes diff show line differences even for files it would take as binary.
    std::string command = "diff -u --text '" + expected.string() + "' '" + received.string() + "'";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        // Reading stops once the output holds 20000 characters or more, so the last chunk can
        // exceed that by up to 4096; if popen fails, the result is empty.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0 && output.size() < 20000)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

}  // namespace

::testing::AssertionResult MatchesGoldenTree(const std::string& outputFolder,
                                             const std::string& caseName) {
    const fs::path golden = fs::path(VELLUMARK_SOURCE_DIR) / "tests" / "golden" / caseName;
    const fs::path received = fs::path(VELLUMARK_BINARY_DIR) / "golden-received" / caseName;
    const auto actual = ReadTree(outputFolder);

    if (const char* update = std::getenv("UPDATE_GOLDEN"); update && std::string(update) == "1") {
        // The golden folder is removed first, so golden files that the output no longer produces
        // disappear too.
        fs::remove_all(golden);
        for (const auto& [name, bytes] : actual) WriteFile(golden / name, bytes);
        return ::testing::AssertionSuccess() << "golden files rewritten: " << golden;
    }

    const auto expected = ReadTree(golden);
    std::ostringstream problems;
    std::set<std::string> names;
    for (const auto& [name, bytes] : expected) names.insert(name);
    for (const auto& [name, bytes] : actual) names.insert(name);
    // The received folder of this case is cleared, so it holds only files from this comparison.
    fs::remove_all(received);
    // The sorted union lists the problems in path order, with each file checked against both
    // sides.
    for (const std::string& name : names) {
        auto e = expected.find(name);
        auto a = actual.find(name);
        if (a == actual.end()) {
            problems << "missing from the output: " << name << "\n";
        } else if (e == expected.end()) {
            WriteFile(received / name, a->second);
            problems << "not in the golden files: " << name << " (written to "
                     << (received / name).string() << ")\n";
        } else if (e->second != a->second) {
            WriteFile(received / name, a->second);
            problems << "differs: " << name << "\n" << RunDiff(golden / name, received / name);
        }
    }
    if (problems.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "output of case " << caseName << " does not match " << golden.string() << "\n"
           << problems.str() << "(UPDATE_GOLDEN=1 rewrites the golden files)";
}

}  // namespace vellumark::doctest
