// Project and database names become folder and file names. Whatever a user names them, a run
// writes nothing outside the program folder's Reports/ and Logs/ (beside the DataStore and
// Error.log), and says what it made of a name it had to change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "HostileSupport.h"

namespace vellumark::hostile {
namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* label;
    std::string name;
    bool changed;        // the name cannot be a folder name as it is
    bool reportChanged;  // "Docs_" + the name + ".txt" cannot be a file name as it is
};

// Test names and failure messages show the case by its label.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.label;
}

std::string LongName(std::size_t characters) {
    std::string out;
    const std::string unit = "Länge/..\\";  // 9 characters, 10 bytes, with a path in it
    while (out.size() < characters * 10 / 9) out += unit;
    std::size_t count = 0, at = 0;
    while (at < out.size() && count < characters) {
        at += (static_cast<unsigned char>(out[at]) >= 0xC0) ? 2 : 1;
        ++count;
    }
    return out.substr(0, at);
}

std::vector<NameCase> Cases() {
    const std::string absolute = "/tmp/vellumark-absolute-" + std::to_string(::getpid());
    return {
        {"parent", "../x", true, true},
        {"slash", "a/b", true, true},
        {"device", "con", true, false},
        {"dot", ".", true, false},
        {"dotdot", "..", true, false},
        {"deep_parent", "../../../escape", true, true},
        {"absolute", absolute, true, true},
        {"backslashes", "..\\..\\x", true, true},
        {"line_break", "line\r\n[FILES]\r\n../../secret.htm", true, true},
        {"chars_300", std::string(300, 'p'), true, true},
        {"chars_4000_mixed", LongName(4000), true, true},
        {"plain", "Plain name", false, false},
    };
}

// What a run may leave in the sandbox: the program folder with its DataStore, Error.log, the
// job logs directly in Logs/ and one output folder in Reports/ with files directly in it.
std::vector<std::string> StrayEntries(const Scratch& scratch) {
    std::vector<std::string> stray;
    int outputFolders = 0;
    for (const std::string& entry : ListTree(scratch.Sandbox())) {
        const fs::path p(entry);
        const std::string parent = p.parent_path().string();
        if (entry == "a" || entry == "a/b" || entry == "a/b/home" || entry == "cwd") continue;
        if (parent == "a/b/home" &&
            (p.filename() == "Logs" || p.filename() == "Reports" || p.filename() == "Error.log" ||
             p.filename().string().rfind("DataStore.db", 0) == 0))
            continue;
        if (parent == "a/b/home/Logs" && fs::is_regular_file(scratch.Sandbox() + "/" + entry))
            continue;
        if (parent == "a/b/home/Reports" && fs::is_directory(scratch.Sandbox() + "/" + entry)) {
            ++outputFolders;
            continue;
        }
        // The documentation run's lock, beside the output folder and named after it.
        if (parent == "a/b/home/Reports" && p.filename().string().starts_with(".") &&
            p.filename().string().ends_with(".lock") &&
            fs::is_regular_file(scratch.Sandbox() + "/" + entry))
            continue;
        if (p.parent_path().parent_path() == "a/b/home/Reports" &&
            fs::is_regular_file(scratch.Sandbox() + "/" + entry))
            continue;
        // The modern site: one folder, site/, inside the output folder.
        auto it = p.begin();
        std::vector<std::string> parts;
        for (; it != p.end(); ++it) parts.push_back(it->string());
        if (parts.size() >= 6 && parts[3] == "Reports" && parts[5] == "site") continue;
        stray.push_back(entry);
    }
    if (outputFolders != 1) stray.push_back(std::to_string(outputFolders) + " output folders");
    return stray;
}

// The project file names no section but [OPTIONS] and [FILES], and only files that exist.
std::string HelpProjectProblem(const std::string& outputFolder) {
    for (const std::string& path : FilesBelow(outputFolder)) {
        if (!path.ends_with(".hhp")) continue;
        const std::string text = ReadFile(path);
        bool inFiles = false;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find("\r\n", at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            at = end + 2;
            if (line.find_first_of("\r\n") != std::string::npos) return "a bare line break";
            if (!line.empty() && line[0] == '[') {
                if (line != "[OPTIONS]" && line != "[Options]" && line != "[FILES]" &&
                    line != "[Files]")
                    return "a section " + line;
                inFiles = line == "[FILES]" || line == "[Files]";
                continue;
            }
            if (inFiles && !line.empty() && !fs::is_regular_file(outputFolder + "/" + line))
                return "a file that is not there: " + line;
        }
        return "";
    }
    return "no .hhp";
}

class NamesAsPaths : public ::testing::TestWithParam<NameCase> {
  protected:
    static void SetUpTestSuite() { standin_ = new Standin(CatalogPath("depot.json")); }
    static void TearDownTestSuite() {
        delete standin_;
        standin_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(standin_->Problem(), ""); }

    static Standin* standin_;
};
Standin* NamesAsPaths::standin_ = nullptr;

TEST_P(NamesAsPaths, AProjectNameWritesOnlyInsideReportsAndLogs) {
    const NameCase& c = GetParam();
    Scratch scratch;
    Program vellumark(scratch);
    if (c.name == "." || c.name == "..") {
        // A folder's own name is refused as a project name, so nothing is ever written for it.
        const std::string refused = vellumark.SetUp(standin_->Server(), c.name, {"Depot"});
        EXPECT_NE(refused.find("cannot name a project: it is a folder's own name"),
                  std::string::npos)
            << refused;
        EXPECT_FALSE(fs::exists(scratch.Home() + "/Reports"));
        return;
    }
    ASSERT_EQ(vellumark.SetUp(standin_->Server(), c.name, {"Depot"}), "");
    const RunResult extract = vellumark.Run({"extract", c.name});
    EXPECT_EQ(extract.status, 0) << extract.Describe();
    const RunResult document = vellumark.Run({"document", c.name});
    EXPECT_EQ(document.status, 0) << document.Describe();

    // The printed page lies in an output folder directly inside Reports/.
    const fs::path page(document.out.substr(0, document.out.find('\n')));
    EXPECT_EQ(page.filename(), "Default.htm");
    EXPECT_EQ(page.parent_path().parent_path(), fs::path(scratch.Home() + "/Reports"));
    EXPECT_TRUE(fs::is_regular_file(page)) << page;
    EXPECT_EQ(StrayEntries(scratch), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists("/tmp/vellumark-absolute-" + std::to_string(::getpid())));
    EXPECT_EQ(HelpProjectProblem(page.parent_path().string()), "");

    // Two job logs, and a changed name is reported on the terminal and in both of them.
    std::vector<std::string> logs = FilesBelow(scratch.Home() + "/Logs");
    ASSERT_EQ(logs.size(), 2u);
    if (logs[0].ends_with("_DocGeneration_Log.txt")) std::swap(logs[0], logs[1]);
    EXPECT_TRUE(logs[0].ends_with("_DataExtraction_Log.txt")) << logs[0];
    EXPECT_TRUE(logs[1].ends_with("_DocGeneration_Log.txt")) << logs[1];
    const std::string notice = "is not usable as a file name; its files are named";
    for (const std::string& text :
         {extract.err, document.err, ReadFile(logs[0]), ReadFile(logs[1])})
        EXPECT_EQ(text.find(notice) != std::string::npos, c.changed) << text.substr(0, 2000);
}

TEST_P(NamesAsPaths, ADatabaseNameWritesOnlyInsideReportsAndLogs) {
    const NameCase& c = GetParam();
    Scratch scratch;
    Program vellumark(scratch);
    ASSERT_EQ(vellumark.SetUp(standin_->Server(), "Docs", {c.name}), "");
    // The server has no such database: the run says it cannot open it and goes on.
    const RunResult extract = vellumark.Run({"extract", "Docs"});
    EXPECT_NE(extract.err.find("Cannot open the SQL Server database"), std::string::npos)
        << extract.Describe();
    // The parse ended with that error: it is documented when named.
    const RunResult document = vellumark.Run({"document", "Docs", "--parse", "1"});
    EXPECT_EQ(document.status, 0) << document.Describe();
    EXPECT_EQ(StrayEntries(scratch), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists("/tmp/vellumark-absolute-" + std::to_string(::getpid())));

    // The text report is in the output folder, and a changed name is in the log.
    std::vector<std::string> reports;
    for (const std::string& f : FilesBelow(scratch.Home() + "/Reports/Docs"))
        if (f.ends_with(".txt") && !f.ends_with("_HTMLHelpLog.txt")) reports.push_back(f);
    ASSERT_EQ(reports.size(), 1u);
    const std::string log = ReadFile(scratch.Home() + "/Logs/Docs_DocGeneration_Log.txt");
    EXPECT_EQ(log.find("The text report of database") != std::string::npos, c.reportChanged);
    EXPECT_EQ(document.err.find("The text report of database") != std::string::npos,
              c.reportChanged);
}

INSTANTIATE_TEST_SUITE_P(Names, NamesAsPaths, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(EmptyNames, AnEmptyProjectOrDatabaseNameIsRefusedAndWritesNothing) {
    Scratch scratch;
    Program vellumark(scratch);
    ASSERT_EQ(vellumark.Run({"init"}).status, 0);
    const RunResult add = vellumark.Run({"project", "add", ""});
    EXPECT_EQ(add.status, 2) << add.Describe();
    EXPECT_NE(add.err.find("a project needs a name"), std::string::npos) << add.err;
    const RunResult renamed = vellumark.Run({"project", "add", "Named"});
    ASSERT_EQ(renamed.status, 0);
    const RunResult set = vellumark.Run({"project", "set", "Named", "--set", "ProjectName="});
    EXPECT_EQ(set.status, 2) << set.Describe();
    EXPECT_EQ(vellumark.Run({"project", "list"}).out, "Named\n");
    // An empty database name would be the login's default database under no name.
    RunOptions password;
    password.env = {"VELLUMARK_PASSWORD=x"};
    ASSERT_EQ(
        vellumark
            .Run({"connection", "add", "--server", "127.0.0.1,1", "--user", "u", "--version", "2"},
                 password)
            .status,
        0);
    for (const char* name : {"", " "}) {
        const RunResult database =
            vellumark.Run({"database", "add", "Named", name, "--connection", "1"});
        EXPECT_EQ(database.status, 2) << database.Describe();
        EXPECT_NE(database.err.find("a database needs a name"), std::string::npos);
    }
    EXPECT_EQ(ListTree(scratch.Home()), (std::vector<std::string>{"DataStore.db"}));
}

}  // namespace
}  // namespace vellumark::hostile
