// The HTML Help project: index store, project, index and contents files, and the compile step.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "core/FileNames.h"
#include "core/Process.h"
#include "core/Text.h"
#include "docbuilder/ChmDirectory.h"
#include "docbuilder/DocumentationRun.h"
#include "docbuilder/HtmlHelpText.h"
#include "support/Golden.h"
#include "support/SampleParses.h"

namespace vellumark::doctest {
namespace {

namespace fs = std::filesystem;

// Copies the named files of the output folder into a folder of their own, for a golden case.
std::string Collect(DocTestBed& bed, const std::vector<std::string>& names) {
    const std::string folder = bed.ctx().ProgramFolder + "/collected";
    fs::create_directories(folder);
    for (const std::string& n : names)
        fs::copy_file(bed.OutputFolder() + "/" + n, folder + "/" + n,
                      fs::copy_options::overwrite_existing);
    return folder;
}

TEST(HtmlHelp, IndexItemsLoseTheirSeparators) {
    DocTestBed bed;
    DocBuilderClass builder(bed.ctx(), bed.request());
    builder.StoreHTMLHelpIndexContent("A|B", "Ta|ble", "x|.htm", "|7", 3, 12, -1);
    builder.StoreHTMLHelpIndexContent("Customers", "Table", "Database_3_Table_12.htm", "", 3, 12,
                                      0);
    EXPECT_EQ(builder.HTMLHelpIndexContents,
              (std::vector<std::string>{"AB|Table|x.htm|7|3|12|-1",
                                        "Customers|Table|Database_3_Table_12.htm||3|12|0"}));
}

TEST(HtmlHelp, GoldenProjectIndexAndContentsFromARun) {
    DocTestBed bed;
    LedgerParse(bed);
    LedgerOptions(bed);
    ASSERT_TRUE(RunDocumentation(bed.ctx(), bed.request()));
    EXPECT_TRUE(testing::MatchesGoldenTree(Collect(bed, {"Ledger.hhp", "Ledger.hhk", "Ledger.hhc"}),
                                           "doc_html_help_project"));
    // A missing compiler leaves the three files and no compiled file; nothing is reported.
    EXPECT_FALSE(FileExists(bed.OutputFolder() + "/Ledger.chm"));
    EXPECT_EQ(bed.view().errors, "");
}

// The contents tree, line by line.
TEST(HtmlHelp, ContentsTreeShapes) {
    DocTestBed bed;
    LedgerIds id = LedgerParse(bed);
    LedgerOptions(bed);
    ASSERT_TRUE(RunDocumentation(bed.ctx(), bed.request()));
    const std::string hhc = bed.Read("Ledger.hhc");
    auto node = [](const std::string& name, const std::string& page) {
        return "<LI> <OBJECT type=\"text/sitemap\">\r\n<param name=\"Name\" value=\"" + name +
               "\">\r\n<param name=\"Local\" value=\"" + page + "\" >\r\n</OBJECT>\r\n<UL>\r\n";
    };
    auto item = [](const std::string& name, const std::string& page) {
        return "<LI> <OBJECT type=\"text/sitemap\">\r\n<param name=\"Name\" value=\"" + name +
               "\" > \r\n<param name=\"Local\" value=\"" + page + "\" > \r\n</OBJECT>\r\n";
    };
    const std::string salesId = std::to_string(id.sales), stockId = std::to_string(id.stock);
    // Two databases under one server node; the server's packages and jobs after them, once.
    const std::string srva = node("SRVA", "Database_" + salesId + ".htm");
    const std::string srvb = node("SRVB", "Database_" + std::to_string(id.empty) + ".htm");
    ASSERT_NE(hhc.find(srva), std::string::npos);
    const auto sales = hhc.find(node("Sales", "Database_" + salesId + ".htm"));
    const auto stock = hhc.find(node("Stock", "Database_" + stockId + ".htm"));
    const auto packages = hhc.find(node("DTS Packages", "Connection_1_DTSPackages.htm"));
    const auto jobs = hhc.find(node("Jobs", "Connection_1_Jobs.htm"));
    EXPECT_LT(hhc.find(srva), sales);
    EXPECT_LT(sales, stock);
    EXPECT_LT(stock, packages);
    EXPECT_LT(packages, jobs);
    EXPECT_LT(jobs, hhc.find(srvb));
    EXPECT_EQ(hhc.find(node("DTS Packages", "Connection_1_DTSPackages.htm"), packages + 1),
              std::string::npos);
    // A table without columns still gets its (empty) nested list.
    EXPECT_NE(hhc.find(node("Tables", "Database_" + stockId + "_Tables.htm") +
                       item("Items", "Database_" + stockId + "_Table_3.htm") +
                       "<UL>\r\n</UL>\r\n</UL>\r\n"),
              std::string::npos);
    // A database without anything: its node is closed at once, and SRVB has no tail.
    EXPECT_NE(hhc.find(srvb + node("Empty", "Database_" + std::to_string(id.empty) + ".htm") +
                       "</UL>\r\n</UL>\r\n"),
              std::string::npos);
    // Full-text catalogs are in the index but not in the contents.
    EXPECT_EQ(hhc.find("ftSales"), std::string::npos);
    EXPECT_NE(bed.Read("Ledger.hhk").find("ftSales, Full-Text Catalog"), std::string::npos);
}

TEST(HtmlHelp, ContentsWithoutDatabases) {
    DocTestBed bed;
    bed.AddProject("Nothing");
    bed.AddParse();
    DocBuilderClass builder(bed.ctx(), bed.request());
    builder.DataStore.SetConnectionString(bed.ctx().DataStoreConnectionString);
    builder.DocParseID = static_cast<std::int32_t>(bed.parseId);
    const std::string hhc = builder.GetHTMLHelpTableOfContentsFile();
    const std::string header = builder.GetHTMLHelpIndexFile();  // header + the closing line
    EXPECT_EQ(hhc, header);
    EXPECT_TRUE(hhc.ends_with("</OBJECT>\r\n</UL>\r\n</UL>\r\n"));
    EXPECT_EQ(std::count(hhc.begin(), hhc.end(), '\n'), 20);
}

TEST(HtmlHelp, CompiledHelpHoldsEveryPage) {
    if (FindProgramOnPath("chmcmd").empty() || FindProgramOnPath("extract_chmLib").empty())
        GTEST_SKIP() << "chmcmd (fp-utils) and extract_chmLib (libchm-bin) are needed";
    DocTestBed bed;
    LedgerParse(bed);
    LedgerOptions(bed);
    bed.ctx().HTMLHelpCompiler = "";  // chmcmd on PATH
    ASSERT_TRUE(RunDocumentation(bed.ctx(), bed.request()));
    const std::string chm = bed.OutputFolder() + "/Ledger.chm";
    ASSERT_TRUE(FileExists(chm)) << bed.Read("Ledger_HTMLHelpLog.txt");
    EXPECT_TRUE(FileExists(bed.OutputFolder() + "/Ledger_HTMLHelpLog.txt"));

    const std::string unpacked = bed.ctx().ProgramFolder + "/unpacked";
    ProcessOptions quiet;
    quiet.OutputFile = bed.ctx().ProgramFolder + "/extract.log";
    quiet.TimeLimitSeconds = 120;
    ProcessResult r = RunProcess({"extract_chmLib", chm, unpacked}, quiet);
    ASSERT_TRUE(r.Started) << r.Error;
    ASSERT_EQ(r.ExitCode, 0) << testing::ReadFile(quiet.OutputFile);
    std::set<std::string> inside;
    for (const auto& e : fs::directory_iterator(unpacked))
        inside.insert(e.path().filename().string());
    std::set<std::string> pages;
    for (const std::string& line : Split(bed.Read("Ledger.hhp"), '\n'))
        if (line.find(".htm") != std::string::npos && line.find('=') == std::string::npos)
            pages.insert(Trim(line));
    ASSERT_GT(pages.size(), 30u);
    for (const std::string& page : pages) EXPECT_TRUE(inside.count(page)) << page;
    EXPECT_TRUE(inside.count("Ledger.hhc"));
    EXPECT_TRUE(inside.count("Ledger.hhk"));
    EXPECT_EQ(bed.view().errors, "");
}

// The files chmlib's listing shows of a compiled help file.
std::set<std::string> ListedByChmlib(DocTestBed& bed, const std::string& chm) {
    ProcessOptions options;
    options.OutputFile = bed.ctx().ProgramFolder + "/enum.txt";
    options.TimeLimitSeconds = 120;
    ProcessResult r = RunProcess({"enum_chmLib", chm}, options);
    EXPECT_TRUE(r.Started) << r.Error;
    std::set<std::string> listed;
    for (const std::string& line : Split(testing::ReadFile(options.OutputFile), '\n')) {
        const std::size_t slash = line.find("\t/");
        if (slash != std::string::npos) listed.insert(Trim(line.substr(slash + 2)));
    }
    return listed;
}

// With more files than one directory chunk holds, chmcmd's directory header names the second
// chunk as the first; the run sets it right, so a listing shows every file.
TEST(HtmlHelp, CompiledHelpOfManyPagesListsEveryFile) {
    if (FindProgramOnPath("chmcmd").empty() || FindProgramOnPath("enum_chmLib").empty())
        GTEST_SKIP() << "chmcmd (fp-utils) and enum_chmLib (libchm-bin) are needed";
    DocTestBed bed;
    bed.AddProject("Many Pages");
    DocBuilderClass builder(bed.ctx(), bed.request());
    builder.DocFolderPath = bed.ctx().ProgramFolder + "/many";
    fs::create_directories(builder.DocFolderPath);
    std::string project = "[OPTIONS]\r\nCompiled file=Many Pages.chm\r\nTitle=Many\r\n[FILES]\r\n";
    std::set<std::string> pages;
    for (int i = 1; i <= 300; ++i) {
        const std::string page = "Database_1_Table_" + std::to_string(i) + ".htm";
        std::ofstream(builder.DocFolderPath + "/" + page)
            << "<html><head><title>T" << i << "</title></head><body>Table " << i
            << "</body></html>\r\n";
        project += page + "\r\n";
        pages.insert(page);
    }
    std::ofstream(builder.DocFolderPath + "/Many Pages.hhp") << project;
    builder.ExecCmd(std::vector<std::string>{"chmcmd", builder.DocFolderPath + "/Many Pages.hhp"});
    const std::string chm = builder.DocFolderPath + "/Many Pages.chm";
    ASSERT_TRUE(FileExists(chm));
    const std::set<std::string> listed = ListedByChmlib(bed, chm);
    for (const std::string& page : pages) EXPECT_TRUE(listed.count(page)) << page;
    // A second mend finds nothing to do; a file that is no .chm is left alone.
    std::string error;
    EXPECT_TRUE(MendChmDirectoryHead(chm, &error)) << error;
    const std::string other = builder.DocFolderPath + "/Database_1_Table_1.htm";
    const std::string before = testing::ReadFile(other);
    EXPECT_FALSE(MendChmDirectoryHead(other, &error));
    EXPECT_EQ(testing::ReadFile(other), before);
}

// A project named outside ASCII: the title reaches the help file in the code page of its
// language, and the help files get ASCII names, so that a reader finds the contents file the
// system strings name.
TEST(HtmlHelp, ProjectNamedOutsideAsciiGivesReadableTitleAndContents) {
    if (FindProgramOnPath("chmcmd").empty() || FindProgramOnPath("enum_chmLib").empty())
        GTEST_SKIP() << "chmcmd (fp-utils) and enum_chmLib (libchm-bin) are needed";
    DocTestBed bed;
    LedgerParse(bed);
    LedgerOptions(bed);
    bed.project.ProjectName =
        "Intl \xC3\x9Cn\xC3\xAF"
        "c\xC3\xB8"
        "d\xC3\xA9";
    bed.ctx().HTMLHelpCompiler = "";  // chmcmd on PATH
    ASSERT_TRUE(RunDocumentation(bed.ctx(), bed.request()));
    const std::string hhp = bed.Read("Intl Unicode.hhp");
    EXPECT_NE(hhp.find("\r\nTitle=Intl \xDCn\xEF"
                       "c\xF8"
                       "d\xE9 Help\r\n"),
              std::string::npos);
    EXPECT_NE(hhp.find("\r\nContents File = Intl Unicode.hhc\r\n"), std::string::npos);
    EXPECT_NE(hhp.find("\r\nIndex File = Intl Unicode.hhk\r\n"), std::string::npos);
    // The sitemaps keep the name itself (chmcmd reads them as UTF-8).
    EXPECT_NE(bed.Read("Intl Unicode.hhc").find("value=\"Intl \xC3\x9Cn"), std::string::npos);
    EXPECT_NE(bed.Read("Databases.htm").find("href=\"Intl Unicode.chm\""), std::string::npos);
    const std::string chm = bed.OutputFolder() + "/Intl Unicode.chm";
    ASSERT_TRUE(FileExists(chm)) << bed.Read("Intl Unicode_HTMLHelpLog.txt");
    const std::set<std::string> listed = ListedByChmlib(bed, chm);
    EXPECT_TRUE(listed.count("Intl Unicode.hhc"));
    EXPECT_TRUE(listed.count("Intl Unicode.hhk"));
    // Names from other scripts are spelt in ASCII too.
    for (const auto& [name, stem] : std::vector<std::pair<std::string, std::string>>{
             {"Harbour", "Harbour"},
             {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "Moskva"},
             {"\xC3\x84rzte & Co", "Arzte & Co"}})
        EXPECT_EQ(HelpFileStem(name), stem) << name;
    EXPECT_EQ(ToWindows1252("\xC3\x84 \xE2\x82\xAC \xD0\x96"), "\xC4 \x80 ?");
}

// Every file chmlib unpacks from a compiled help file, by name, with its bytes.
std::map<std::string, std::string> Unpacked(DocTestBed& bed, const std::string& chm,
                                            const std::string& into) {
    ProcessOptions quiet;
    quiet.OutputFile = bed.ctx().ProgramFolder + "/extract.log";
    quiet.TimeLimitSeconds = 300;
    ProcessResult r = RunProcess({"extract_chmLib", chm, into}, quiet);
    EXPECT_TRUE(r.Started && r.ExitCode == 0) << testing::ReadFile(quiet.OutputFile);
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(into))
        if (e.is_regular_file())
            files[fs::relative(e.path(), into).string()] = testing::ReadFile(e.path().string());
    return files;
}

// The compiler built from chmcmd's sources with a faster match finder and full-text index
// (tools/helpcompiler) is the one a run picks, and the help it writes holds what chmcmd's holds:
// every page, the contents and index files, the binary index, the full-text search files and
// the topic tables, byte for byte once unpacked. The pages are many and alike, so that the
// compressor crosses its window and frame boundaries with long matches, and a word found on
// every page (the full-text index's worst case) is there too.
TEST(HtmlHelp, BuiltCompilerWritesWhatChmcmdWrites) {
    DocTestBed bed;
    bed.AddProject("Alike");
    DocBuilderClass builder(bed.ctx());
    const std::string built = builder.FindHTMLHelpCompiler();
    if (!built.ends_with("/vellumark-chmcmd") || FindProgramOnPath("chmcmd").empty() ||
        FindProgramOnPath("extract_chmLib").empty())
        GTEST_SKIP() << "vellumark-chmcmd (fp-compiler, fpc-source), chmcmd (fp-utils) and "
                        "extract_chmLib (libchm-bin) are needed";
    const std::string folder = bed.ctx().ProgramFolder + "/alike";
    fs::create_directories(folder);
    std::string project =
        "[OPTIONS]\r\nCompiled file=Alike.chm\r\nContents File = Alike.hhc\r\n"
        "Index File = Alike.hhk\r\nFull-text search=Yes\r\nDefault topic = Page_1.htm\r\n"
        "Title=Alike Help\r\n[FILES]\r\n";
    std::string index = "<HTML><BODY><UL>\r\n", contents = index;
    for (int i = 1; i <= 700; ++i) {
        const std::string page = "Page_" + std::to_string(i) + ".htm";
        std::ofstream out(folder + "/" + page);
        out << "<html><head><title>Table T" << i << "</title></head><body><h1>T" << i
            << "</h1><table>";
        for (int c = 1; c <= 12; ++c)
            out << "<tr><td><a name=\"" << c << "\">Column" << c << "</a></td><td>int</td><td>"
                << "NOT NULL</td><td>everywhere</td><td>" << (i * 31 + c * 7) % 1000
                << "</td></tr>";
        out << "</table></body></html>\r\n";
        project += page + "\r\n";
        const std::string entry =
            "<LI> <OBJECT type=\"text/sitemap\">\r\n<param name=\"Name\" "
            "value=\"T" +
            std::to_string(i) +
            ", Table\" > \r\n<param "
            "name=\"Local\" value=\"" +
            page + "\" > \r\n</OBJECT>\r\n";
        index += entry;
        contents += entry;
    }
    std::ofstream(folder + "/Alike.hhp") << project;
    std::ofstream(folder + "/Alike.hhk") << index << "</UL>\r\n";
    std::ofstream(folder + "/Alike.hhc") << contents << "</UL>\r\n";
    const std::string other = bed.ctx().ProgramFolder + "/alike-chmcmd";
    fs::copy(folder, other);

    builder.DocFolderPath = folder;
    builder.ExecCmd(std::vector<std::string>{built, folder + "/Alike.hhp"});
    builder.DocFolderPath = other;
    builder.ExecCmd(std::vector<std::string>{"chmcmd", other + "/Alike.hhp"});
    std::map<std::string, std::string> ours =
        Unpacked(bed, folder + "/Alike.chm", bed.ctx().ProgramFolder + "/ours");
    std::map<std::string, std::string> theirs =
        Unpacked(bed, other + "/Alike.chm", bed.ctx().ProgramFolder + "/theirs");
    // The system file holds the time of the compile, the read-me names the compiler, and
    // chmcmd leaves the first two bytes of the keyword map unset: those are compared without.
    EXPECT_NE(ours["_#_README_#_"].find("vellumark-chmcmd"), std::string::npos);
    for (auto* files : {&ours, &theirs}) {
        ASSERT_TRUE(files->count("#SYSTEM") && files->count("$WWKeywordLinks/Map"));
        files->erase("#SYSTEM");
        files->erase("_#_README_#_");
        (*files)["$WWKeywordLinks/Map"].erase(0, 2);
    }
    ASSERT_GT(ours.size(), 700u);
    EXPECT_TRUE(ours.count("$FIftiMain"));             // the full-text search
    EXPECT_TRUE(ours.count("$WWKeywordLinks/BTree"));  // the binary index
    EXPECT_EQ(ours.size(), theirs.size());
    for (const auto& [name, bytes] : theirs) {
        ASSERT_TRUE(ours.count(name)) << name;
        EXPECT_TRUE(ours[name] == bytes) << name;
    }
}

TEST(HtmlHelp, HungCompilerIsStoppedAndTheRunGoesOn) {
    DocTestBed bed;
    LedgerParse(bed);
    LedgerOptions(bed);
    const std::string fake = bed.ctx().ProgramFolder + "/slow-compiler";
    {
        std::ofstream out(fake);
        out << "#!/bin/sh\necho compiling \"$1\"\nexec sleep 30\n";
    }
    ::chmod(fake.c_str(), 0755);
    bed.ctx().HTMLHelpCompiler = fake;
    bed.helpCompileLimit = 0.5;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunDocumentation(bed.ctx(), bed.request()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_NE(bed.view().errors.find("ExecCmd"), std::string::npos);
    EXPECT_NE(bed.LogText().find("ERROR: The HTML Help compiler did not finish within 0.5 "
                                 "seconds and was stopped"),
              std::string::npos);
    EXPECT_NE(bed.LogText().find("**Documentation generation completed for project 'Ledger'**"),
              std::string::npos);
    // The compiler ran in the output folder with its messages in the log named by the project.
    EXPECT_EQ(bed.Read("Ledger_HTMLHelpLog.txt"),
              "compiling " + bed.OutputFolder() + "/Ledger.hhp\n");
}

}  // namespace
}  // namespace vellumark::doctest
