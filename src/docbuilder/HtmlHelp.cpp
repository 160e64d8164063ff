// The HTML Help project: the index store every page builder fills, the project (.hhp), index
// (.hhk) and contents (.hhc) files (rendered by render/HelpFiles), and the compile step.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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
#include "docbuilder/render/HelpFiles.h"

namespace vellumark {

namespace {

constexpr const char* kCrLf2 = "\r\n";
// The error number reported when the compiler had to be stopped ("Timeout").
constexpr int kCompilerStopped = 3121;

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
            render::StoredHelpIndexItem({ItemName, ItemType, ItemFileName, ItemBookmark,
                                         ItemDatabaseID, ItemTableID, ItemViewID}));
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
        render::AppendHelpProject(out, Project().ProjectName,
                                  {HelpFileName(".chm"), HelpFileName(".hhc"), HelpFileName(".hhk"),
                                   HelpFileName("_HTMLHelpLog.txt")},
                                  FilesCreated);
    } catch (const std::exception& e) {
        ReportFailure("GetHTMLHelpProjectFile", e, "Building File");
    }
    return out.Text();
}

std::string DocBuilderClass::GetHTMLHelpIndexFile() {
    CConCat out;
    try {
        render::AppendHelpIndex(out, Project().ProjectName, HTMLHelpIndexContents);
    } catch (const std::exception& e) {
        ReportFailure("GetHTMLHelpIndexFile", e, "Building File");
    }
    return out.Text();
}

std::string DocBuilderClass::GetHTMLHelpTableOfContentsFile() {
    CConCat out;
    std::string task = "Building File";
    try {
        out << render::SitemapHeader(Project().ProjectName);
        // Each server's packages and jobs are read from its first connection, server by server.
        model::ParseReader reader = Reader();
        task = "Iterating Databases";
        const std::vector<DocServerGroup> groups = reader.ServerGroups();
        std::vector<render::HelpServer> servers;
        for (const DocServerGroup& group : groups) {
            render::HelpServer server{&group, {}, {}};
            task = "Iterating DTS Packages";
            server.Packages = reader.Packages(group.ConnectionID);
            task = "Iterating Jobs";
            server.Jobs = reader.Jobs(group.ConnectionID);
            servers.push_back(std::move(server));
        }
        render::AppendHelpContents(out, task, Project(), HTMLHelpIndexContents, servers);
    } catch (const std::exception& e) {
        ReportFailure("GetHTMLHelpTableOfContentsFile", e, task);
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
    if (request_.HelpCompileLimitSeconds > 0)
        options.TimeLimitSeconds = request_.HelpCompileLimitSeconds;
    options.StopWithJob = true;  // Ctrl-C, SIGTERM, the window's stop; and it dies with us
    ProcessResult result = RunProcess(Arguments, options);
    // A compiler that cannot be started is not reported: there is simply no compiled file.
    if (!result.Started) return -1;
    std::string command;
    for (const std::string& a : Arguments) command += (command.empty() ? "" : " ") + a;
    const std::string chm = DocFolderPath + "/" + HelpFileName(".chm");
    if (result.Stopped) {
        // The job was asked to stop: the run ends as interrupted, nothing more to say.
        Log(ctx_, std::string("The HTML Help compile was stopped with the job") + kCrLf2);
    } else if (result.TimedOut) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", request_.HelpCompileLimitSeconds);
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
    } else if (!Arguments.empty() && IsChmcmd(Arguments.front()) && result.ExitCode != 0) {
        // chmcmd says it failed ("Unable to create file", exit status 217 ...).
        ReportFailure("ExecCmd", kCompilerStopped,
                      "The HTML Help compiler failed (exit status " +
                          std::to_string(result.ExitCode) + "; see " +
                          HelpFileName("_HTMLHelpLog.txt") +
                          "); the compiled help file is missing or incomplete",
                      "Compiling HTML Help", "cmdline As String", command);
        Log(ctx_, "ERROR: The HTML Help compiler failed (exit status " +
                      std::to_string(result.ExitCode) + ")" + kCrLf2);
    } else if (std::error_code ec; std::filesystem::file_size(chm, ec) == 0 || ec) {
        ReportFailure("ExecCmd", kCompilerStopped,
                      "The HTML Help compiler ended without writing " + HelpFileName(".chm") +
                          " (see " + HelpFileName("_HTMLHelpLog.txt") + ")",
                      "Compiling HTML Help", "cmdline As String", command);
        Log(ctx_,
            "ERROR: The HTML Help compiler ended without writing " + HelpFileName(".chm") + kCrLf2);
    } else if (!Arguments.empty() && IsChmcmd(Arguments.front())) {
        // chmcmd names the wrong first chunk in the directory of a larger .chm (ChmDirectory.h).
        MendChmDirectoryHead(chm);
    }
    return result.ExitCode;
}

}  // namespace vellumark
