/*
 * Compares what a test produced with the golden files under tests/data/golden/<case>/. ReadTree
 * loads a folder into a map from slash-separated relative name to bytes, so a whole tree and a
 * single file are compared the same way. MatchesGoldenTree and MatchesGoldenFile either rewrite
 * the golden side when UPDATE_GOLDEN is 1 or hand both maps to Compare. Compare writes each
 * unexpected or differing file under golden-received/<case>/ in the build folder and runs diff
 * against the golden copy.
 */
#include "support/Golden.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "support/Programs.h"

namespace vellumark::testing {

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;  // relative name -> bytes

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A root that is not a folder gives an empty map, so with no golden folder every produced file is
// reported as not in the golden files.
Files ReadTree(const fs::path& root) {
    Files files;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return files;
    // This iterator is made without an error_code, so a folder that cannot be read throws instead
    // of being skipped.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).generic_string()] = ReadBytes(entry.path());
    return files;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Only the exact value "1" switches to rewriting; "true" or "yes" compare as usual.
bool UpdateWanted() {
    const char* update = std::getenv("UPDATE_GOLDEN");
    return update && std::string(update) == "1";
}

fs::path GoldenFolder(const std::string& caseName) {
    return fs::path(VELLUMARK_SOURCE_DIR) / "tests" / "data" / "golden" / caseName;
}

// `actual` against `expected`, file by file; the received copies of the files that differ go to
// golden-received/<case>/.
::testing::AssertionResult Compare(const std::string& caseName, const Files& expected,
                                   const Files& actual) {
    const fs::path golden = GoldenFolder(caseName);
    const fs::path received = fs::path(VELLUMARK_BINARY_DIR) / "golden-received" / caseName;
    std::set<std::string> names;
    for (const auto& [name, bytes] : expected) names.insert(name);
    for (const auto& [name, bytes] : actual) names.insert(name);
    std::error_code ec;
    // Only the names produced in this run are cleared, so a stale received copy from an earlier
    // run cannot be mistaken for this run's output.
    for (const auto& [name, bytes] : actual) fs::remove(received / name, ec);
    std::ostringstream problems;
    for (const std::string& name : names) {
        const auto e = expected.find(name);
        const auto a = actual.find(name);
        // Checked first: a golden file that was not produced is reported without writing anything.
        if (a == actual.end()) {
            problems << "missing from the output: " << name << "\n";
        } else if (e == expected.end()) {
            WriteBytes(received / name, a->second);
            problems << "not in the golden files: " << name << " (written to "
                     << (received / name).string() << ")\n";
        } else if (e->second != a->second) {
            WriteBytes(received / name, a->second);
            // Golden comes first and received second, so lines starting with "+" are what the test
            // now produces. --text makes binary files diff line by line. diff exits with 1 when
            // the files differ, so its status is not checked, and its output is cut to 20000
            // characters.
            const RunResult diff = RunProgram(
                {"diff", "-u", "--text", (golden / name).string(), (received / name).string()});
            problems << "differs: " << name << " (received: " << (received / name).string() << ")\n"
                     << diff.out.substr(0, 20000);
        }
    }
    if (problems.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "output of case " << caseName << " does not match " << golden.string() << "\n"
           << problems.str() << "(UPDATE_GOLDEN=1 rewrites the golden files)";
}

}  // namespace

::testing::AssertionResult MatchesGoldenTree(const std::string& outputFolder,
                                             const std::string& caseName) {
    // Read before the branch, so both rewriting and comparing use the same snapshot of the output
    // folder.
    const Files actual = ReadTree(outputFolder);
    if (UpdateWanted()) {
        const fs::path golden = GoldenFolder(caseName);
        // The whole golden folder is removed first, so a file the program no longer produces
        // disappears from it.
        fs::remove_all(golden);
        for (const auto& [name, bytes] : actual) WriteBytes(golden / name, bytes);
        return ::testing::AssertionSuccess() << "golden files rewritten: " << golden;
    }
    std::error_code ec;
    // In tree mode every received copy of the case is cleared, whereas Compare alone clears only
    // the names produced.
    fs::remove_all(fs::path(VELLUMARK_BINARY_DIR) / "golden-received" / caseName, ec);
    return Compare(caseName, ReadTree(GoldenFolder(caseName)), actual);
}

::testing::AssertionResult MatchesGoldenFile(const std::string& caseName,
                                             const std::string& fileName,
                                             const std::string& received) {
    const fs::path golden = GoldenFolder(caseName) / fileName;
    if (UpdateWanted()) {
        WriteBytes(golden, received);
        return ::testing::AssertionSuccess() << "golden file rewritten: " << golden;
    }
    Files expected;
    std::error_code ec;
    // A missing golden file leaves `expected` empty, so the result is a "not in the golden files"
    // failure that writes the received copy.
    if (fs::is_regular_file(golden, ec)) expected[fileName] = ReadBytes(golden);
    return Compare(caseName, expected, {{fileName, received}});
}

}  // namespace vellumark::testing
