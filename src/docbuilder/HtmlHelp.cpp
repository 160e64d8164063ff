// The HTML Help project: the index store every page builder fills, the project (.hhp), index
// (.hhk) and contents (.hhc) files, and the compile step. Names go into the sitemap files
// HTML-escaped (they are HTML); every line ends with CR LF.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/CConCat.h"
#include "core/FileNames.h"
#include "core/LogFile.h"
#include "core/Process.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/ChmDirectory.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/HtmlHelpText.h"

namespace vellumark {

namespace {

constexpr const char* kCrLf2 = "\r\n";
// The error number reported when the compiler had to be stopped ("Timeout").
constexpr int kCompilerStopped = 3121;

std::string WithoutBars(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '|') out += c;
    return out;
}

// One index item split into its seven fields.
struct IndexItem {
    std::string Name, Type, FileName, Bookmark;
    std::int64_t DatabaseID = 0, TableID = 0, ViewID = 0;
};

IndexItem ParseIndexItem(const std::string& text) {
    std::vector<std::string> f = Split(text, '|');
    f.resize(7);
    auto number = [](const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); };
    return {f[0], f[1], f[2], f[3], number(f[4]), number(f[5]), number(f[6])};
}

// A Name value of the index or contents file. chmcmd crashes or hangs on a name of about a
// thousand bytes, so a name is cut after kMaxSitemapName bytes (escaped, between two
// characters) and ends in "...". Catalogue names, at most 128 characters, keep their text;
// project and database names, which users give, may be cut.
constexpr std::size_t kMaxSitemapName = 500;
std::string SitemapName(const std::string& text) {
    std::string out = HtmlEscape(text);
    if (out.size() <= kMaxSitemapName) return out;
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        while (i + length < text.size() &&
               (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
            ++length;
        const std::string piece = HtmlEscape(text.substr(i, length));
        if (out.size() + piece.size() > kMaxSitemapName - 3) break;
        out += piece;
        i += length;
    }
    return out + "...";
}

std::string SitemapHeader(const std::string& projectName) {
    std::string h;
    h += "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n";
    h += "<HTML>\r\n";
    h += "<HEAD>\r\n";
    h += "<meta name=\"GENERATOR\" content=\"Vellumark\">\r\n";
    h += "<!-- Sitemap 1.0 -->\r\n";
    h += "</HEAD><BODY>\r\n";
    h += "<OBJECT type=\"text/site properties\">\r\n";
    h += "<param name=\"ImageType\" value=\"Folder\">\r\n";
    h += "</OBJECT>\r\n";
    h += "<UL>\r\n";
    h += "<LI> <OBJECT type=\"text/sitemap\">\r\n";
    h += "<param name=\"Name\" value=\"Summary\">\r\n";
    h += "</OBJECT>\r\n";
    h += "<UL>\r\n";
    h += "<LI> <OBJECT type=\"text/sitemap\">\r\n";
    h += "<param name=\"Name\" value=\"" + SitemapName(projectName) + "\" > \r\n";
    h += "<param name=\"Local\" value=\"Introduction.htm\">\r\n";
    h += "</OBJECT>\r\n";
    h += "</UL>\r\n";
    return h;
}

// The entry forms of the contents file.
void Node(CConCat& out, const std::string& name, const std::string& page) {
    out << "<LI> <OBJECT type=\"text/sitemap\">\r\n"
        << "<param name=\"Name\" value=\"" << SitemapName(name) << "\">\r\n"
        << "<param name=\"Local\" value=\"" << HtmlEscape(page) << "\" >\r\n"
        << "</OBJECT>\r\n"
        << "<UL>\r\n";
}

void Item(CConCat& out, const std::string& name, const std::string& page,
          const std::string& bookmark) {
    out << "<LI> <OBJECT type=\"text/sitemap\">\r\n"
        << "<param name=\"Name\" value=\"" << SitemapName(name) << "\" > \r\n"
        << "<param name=\"Local\" value=\"" << HtmlEscape(page);
    if (!bookmark.empty()) out << "#" << HtmlEscape(bookmark);
    out << "\" > \r\n"
        << "</OBJECT>\r\n";
}

void Close(CConCat& out) {
    out << "</UL>\r\n";
}

bool IsChmcmd(const std::string& program) {
    std::size_t slash = program.find_last_of('/');
    return program.substr(slash == std::string::npos ? 0 : slash + 1) == "chmcmd";
}

// chmcmd follows the links of the pages by default and then tries to pack the .chm it is
// writing (the navigation page links to it) and fails; the pages to pack are all listed in the
// project file, so the scan is switched off.
constexpr const char* kNoHtmlScan = "--no-html-scan";

}  // namespace

void DocBuilderClass::StoreHTMLHelpIndexContent(const std::string& ItemName,
                                                const std::string& ItemType,
                                                const std::string& ItemFileName,
                                                const std::string& ItemBookmark,
                                                std::int32_t ItemDatabaseID,
                                                std::int32_t ItemTableID, std::int32_t ItemViewID) {
    try {
        HTMLHelpIndexContents.push_back(
            WithoutBars(ItemName) + "|" + WithoutBars(ItemType) + "|" + WithoutBars(ItemFileName) +
            "|" + WithoutBars(ItemBookmark) + "|" + std::to_string(ItemDatabaseID) + "|" +
            std::to_string(ItemTableID) + "|" + std::to_string(ItemViewID));
    } catch (const std::exception& e) {
        ReportFailure("StoreHTMLHelpIndexContent", 5, e.what(), "Storing HTML Help Index Item",
                      "ItemName As String, ItemType As String, ItemFileName As String, "
                      "ItemBookmark As String, ItemDatabaseID As Long, ItemTableID As Long, "
                      "ItemViewID As Long",
                      ItemName + "," + ItemType + ", " + ItemFileName + ", " + ItemBookmark + ", " +
                          std::to_string(ItemDatabaseID) + ", " + std::to_string(ItemTableID) +
                          ", " + std::to_string(ItemViewID));
    }
}

std::string DocBuilderClass::GetHTMLHelpProjectFile() {
    CConCat out;
    try {
        // The title is one line of the project file: a line break in the project name would
        // start lines of its own ("[FILES]", a path the compiler then packs in).
        std::string projectName = Project().ProjectName;
        for (char& c : projectName)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
        out << "[Options]" << kCrLf2 << "Compatibility = 1.1 Or later" << kCrLf2
            << "Compiled file=" << HelpFileName(".chm") << kCrLf2
            << "Contents File = " << HelpFileName(".hhc") << kCrLf2
            << "Default topic = Introduction.htm" << kCrLf2 << "Display compile progress=No"
            << kCrLf2 << "Full-text search=Yes" << kCrLf2 << "Index File = " << HelpFileName(".hhk")
            << kCrLf2 << "Error log file = " << HelpFileName("_HTMLHelpLog.txt") << kCrLf2
            << "Language=0x409 English (United States)" << kCrLf2
            << "Title=" << ToWindows1252(projectName) << " Help" << kCrLf2 << "[Files]" << kCrLf2;
        for (const std::string& file : FilesCreated) out << file << kCrLf2;
    } catch (const std::exception& e) {
        ReportFailure("GetHTMLHelpProjectFile", e, "Building File");
    }
    return out.Text();
}

std::string DocBuilderClass::GetHTMLHelpIndexFile() {
    CConCat out;
    try {
        out << SitemapHeader(Project().ProjectName);
        for (const std::string& text : HTMLHelpIndexContents) {
            const IndexItem item = ParseIndexItem(text);
            out << "<LI> <OBJECT type=\"text/sitemap\">\r\n"
                << "<param name=\"Name\" value=\"" << SitemapName(item.Name) << ", "
                << HtmlEscape(item.Type) << "\" > \r\n"
                << "<param name=\"Name\" value=\"" << HtmlEscape(item.Type) << ": "
                << HtmlEscape(item.FileName) << "\" > \r\n"
                << "<param name=\"Local\" value=\"" << HtmlEscape(item.FileName);
            if (!item.Bookmark.empty()) out << "#" << HtmlEscape(item.Bookmark);
            out << "\" > \r\n"
                << "</OBJECT>\r\n";
        }
        out << "</UL>\r\n";
    } catch (const std::exception& e) {
        ReportFailure("GetHTMLHelpIndexFile", e, "Building File");
    }
    return out.Text();
}

std::string DocBuilderClass::GetHTMLHelpTableOfContentsFile() {
    const char* procedure = "GetHTMLHelpTableOfContentsFile";
    CConCat out;
    std::string task = "Building File";
    try {
        out << SitemapHeader(Project().ProjectName);

        // The index items by kind and database, and the column items by table and by view,
        // each list in store order.
        std::vector<IndexItem> items;
        items.reserve(HTMLHelpIndexContents.size());
        for (const std::string& text : HTMLHelpIndexContents) items.push_back(ParseIndexItem(text));
        std::unordered_map<std::string, std::unordered_map<std::int64_t, std::vector<std::size_t>>>
            byKind;
        std::unordered_map<std::int64_t, std::vector<std::size_t>> tableColumns, viewColumns;
        for (std::size_t i = 0; i < items.size(); ++i) {
            byKind[items[i].Type][items[i].DatabaseID].push_back(i);
            if (items[i].Type == "Column") {
                tableColumns[items[i].TableID].push_back(i);
                viewColumns[items[i].ViewID].push_back(i);
            }
        }
        auto matching = [&](const char* type, std::int64_t databaseId) {
            static const std::vector<std::size_t> none;
            auto kind = byKind.find(type);
            if (kind == byKind.end()) return none;
            auto found = kind->second.find(databaseId);
            return found == kind->second.end() ? none : found->second;
        };
        auto columnsOf = [](const std::unordered_map<std::int64_t, std::vector<std::size_t>>& m,
                            std::int64_t id) {
            static const std::vector<std::size_t> none;
            auto found = m.find(id);
            return found == m.end() ? none : found->second;
        };

        // The DTS Packages and Jobs parts of a server, from the rows of its first connection.
        model::ParseReader reader = Reader();
        auto serverTail = [&](std::int32_t connectionId) {
            CConCat tail;
            const std::string c = std::to_string(connectionId);
            task = "Iterating DTS Packages";
            const std::vector<model::Package> packages = reader.Packages(connectionId);
            if (!packages.empty()) {
                Node(tail, "DTS Packages", "Connection_" + c + "_DTSPackages.htm");
                for (const model::Package& package : packages)
                    Item(tail, package.Name,
                         "Connection_" + c + "_Package_" + std::to_string(package.PackageID) +
                             ".htm",
                         "");
                Close(tail);
            }
            task = "Iterating Jobs";
            const std::vector<model::Job> jobs = reader.Jobs(connectionId);
            if (!jobs.empty()) {
                Node(tail, "Jobs", "Connection_" + c + "_Jobs.htm");
                for (const model::Job& job : jobs)
                    Item(tail, job.Name,
                         "Connection_" + c + "_Job_" + std::to_string(job.JobID) + ".htm", "");
                Close(tail);
            }
            return tail.Text();
        };

        struct Section {
            bool ProjectSettings::*option;
            const char* heading;
            const char* pageSuffix;
            const char* itemType;
            const char* task;
            int columns;  // 0 none, 1 by table, 2 by view
        };
        static constexpr Section kSections[] = {
            {&ProjectSettings::DocumentTables, "Tables", "_Tables.htm", "Table", "Iterating Tables",
             1},
            {&ProjectSettings::DocumentViews, "Views", "_Views.htm", "View", "Iterating Views", 2},
            {&ProjectSettings::DocumentTriggers, "Triggers", "_Triggers.htm", "Trigger",
             "Iterating Triggers", 0},
            {&ProjectSettings::DocumentIndexes, "Indexes", "_Indexes.htm", "Index",
             "Iterating Indexes", 0},
            {&ProjectSettings::DocumentStoredProcedures, "Stored Procedures",
             "_StoredProcedures.htm", "Stored Procedure", "Iterating Stored Procedures", 0},
            {&ProjectSettings::DocumentStoredProcedures, "Functions", "_Functions.htm", "Function",
             "Iterating Functions", 0},
        };

        task = "Iterating Databases";
        std::string tail;
        bool first = true;
        for (const DocServerGroup& server : reader.ServerGroups()) {
            task = "Iterating Databases";
            if (!first) {
                out << tail;
                Close(out);
            }
            first = false;
            const std::int32_t firstDatabaseId = server.FirstDatabaseID();
            Node(out, server.DatabaseServer,
                 "Database_" + std::to_string(firstDatabaseId) + ".htm");
            tail = serverTail(server.ConnectionID);
            for (const DocDatabase& database : server.Databases) {
                const std::string d = std::to_string(database.DatabaseID);
                Node(out, database.DatabaseName, "Database_" + d + ".htm");
                for (const Section& section : kSections) {
                    if (!(Project().*section.option)) continue;
                    task = section.task;
                    const std::vector<std::size_t>& entries =
                        matching(section.itemType, database.DatabaseID);
                    if (entries.empty()) continue;
                    CConCat part;
                    Node(part, section.heading, "Database_" + d + section.pageSuffix);
                    for (std::size_t index : entries) {
                        const IndexItem& entry = items[index];
                        Item(part, entry.Name, entry.FileName, entry.Bookmark);
                        if (section.columns == 0) continue;
                        task = section.columns == 1 ? "Iterating Table Columns"
                                                    : "Iterating View Columns";
                        part << "<UL>\r\n";
                        for (std::size_t c : section.columns == 1
                                                 ? columnsOf(tableColumns, entry.TableID)
                                                 : columnsOf(viewColumns, entry.ViewID)) {
                            const IndexItem& column = items[c];
                            Item(part, column.Name, column.FileName, column.Bookmark);
                        }
                        Close(part);
                    }
                    Close(part);
                    out << part.View();
                }
                Close(out);
            }
        }
        if (!first) out << tail;
        Close(out);
    } catch (const std::exception& e) {
        ReportFailure(procedure, e, task);
    }
    return out.Text();
}

std::string DocBuilderClass::FindHTMLHelpCompiler() const {
    return FindProgramOnPath(ctx_.HTMLHelpCompiler.empty() ? std::string("chmcmd")
                                                           : ctx_.HTMLHelpCompiler);
}

DocBuilderClass::HTMLHelpCompile DocBuilderClass::GetHTMLHelpCompile() {
    HTMLHelpCompile compile;
    // Where no compiler is found, the Windows compiler in the program folder is named; when it
    // is not there either, nothing is run and nothing is compiled.
    std::string compiler = FindHTMLHelpCompiler();
    compile.Found = !compiler.empty();
    if (compiler.empty()) {
        compiler = ctx_.ProgramFolder + "/hhc.exe";
        compile.Found = !FindProgramOnPath(compiler).empty();
    }
    const std::string project = DocFolderPath + "/" + HelpFileName(".hhp");
    compile.Arguments.push_back(compiler);
    if (IsChmcmd(compiler)) compile.Arguments.push_back(kNoHtmlScan);
    compile.Arguments.push_back(project);

    auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
    compile.CommandLine =
        (compiler.find(' ') != std::string::npos ? quoted(compiler) : compiler) + " " +
        (IsChmcmd(compiler) ? std::string(kNoHtmlScan) + " " : std::string()) + quoted(project);
    return compile;
}

std::string DocBuilderClass::GetHTMLHelpCompileCommand() {
    return GetHTMLHelpCompile().CommandLine;
}

std::int32_t DocBuilderClass::ExecCmd(const std::string& cmdline) {
    std::vector<std::string> arguments = SplitCommandLine(cmdline);
    if (arguments.empty()) return -1;
    // The command line may name the Windows compiler in the program folder; where it is not
    // there, the compiler of this platform takes its place.
    if (FindProgramOnPath(arguments.front()).empty()) {
        std::string program = arguments.front();
        std::size_t slash = program.find_last_of("/\\");
        std::string base = slash == std::string::npos ? program : program.substr(slash + 1);
        if (EqualsIgnoreCase(base, "hhc.exe") || EqualsIgnoreCase(base, "hhc")) {
            std::string compiler = FindHTMLHelpCompiler();
            if (compiler.empty()) return -1;
            arguments.front() = compiler;
        }
    }
    return ExecCmd(arguments);
}

std::int32_t DocBuilderClass::ExecCmd(const std::vector<std::string>& CommandArguments) {
    std::vector<std::string> Arguments = CommandArguments;
    if (!Arguments.empty() && IsChmcmd(Arguments.front()) &&
        std::find(Arguments.begin(), Arguments.end(), kNoHtmlScan) == Arguments.end())
        Arguments.insert(Arguments.begin() + 1, kNoHtmlScan);
    ProcessOptions options;
    options.WorkingDirectory = DocFolderPath;  // the compiler writes the .chm where it runs
    options.OutputFile = DocFolderPath + "/" + HelpFileName("_HTMLHelpLog.txt");
    if (ctx_.HTMLHelpCompileTimeLimitSeconds > 0)
        options.TimeLimitSeconds = ctx_.HTMLHelpCompileTimeLimitSeconds;
    ProcessResult result = RunProcess(Arguments, options);
    // A compiler that cannot be started is not reported: there is simply no compiled file.
    if (!result.Started) return -1;
    std::string command;
    for (const std::string& a : Arguments) command += (command.empty() ? "" : " ") + a;
    if (result.TimedOut) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", ctx_.HTMLHelpCompileTimeLimitSeconds);
        ReportFailure("ExecCmd", kCompilerStopped,
                      std::string("The HTML Help compiler did not finish within ") + limit +
                          " seconds and was stopped (" + result.Error + ")",
                      "Compiling HTML Help", "cmdline As String", command);
        Log(ctx_, std::string("ERROR: The HTML Help compiler did not finish within ") + limit +
                      " seconds and was stopped" + kCrLf2);
    } else if (!result.Error.empty()) {
        // Its exit code is not examined, but a compiler a signal ended (a crash) made no help
        // file that can be trusted: say so.
        ReportFailure("ExecCmd", kCompilerStopped,
                      "The HTML Help compiler ended abnormally (" + result.Error +
                          "); the compiled help file is missing or incomplete",
                      "Compiling HTML Help", "cmdline As String", command);
        Log(ctx_, "ERROR: The HTML Help compiler ended abnormally (" + result.Error + ")" + kCrLf2);
    } else if (!Arguments.empty() && IsChmcmd(Arguments.front())) {
        // chmcmd names the wrong first chunk in the directory of a larger .chm (ChmDirectory.h).
        const std::string chm = DocFolderPath + "/" + HelpFileName(".chm");
        if (FileExists(chm)) MendChmDirectoryHead(chm);
    }
    return result.ExitCode;
}

}  // namespace vellumark
