// Documents a generated parse of 2,000 tables and 500 views, then one four times larger, and
// compares each run with copying its output folder (cp -r) in the same process.
//   bench_document [TABLES VIEWS]
// Prints seconds, bytes written, files, and the ratio to the copy; then the growth from the
// small to the large parse. Targets: within 3x of the copy; 4x the parse in at most 4.5x the time.
// The same runs compile the HTML Help project (chmcmd) and write the modern site with its
// diagrams; the Activity line's changes time both: the site must take less than the compile, and
// 4x the parse at most 4.5x the site's time. The size of the site's search index is printed.
// The first line's seconds (and its ratio to the copy) leave the compile and the site out.
// Beside the wall seconds of the site and the compile, their CPU seconds (the site's in this
// process, the compile's in its child process) are printed, with the growth of the site's CPU
// time: on a machine busy with other work the wall seconds vary from run to run, the CPU
// seconds much less.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "BenchCommon.h"
#include "ParseGenerator.h"
#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"
#include "jobs/Documentation.h"

namespace fs = std::filesystem;
using vellumark::AppContext;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double CpuSeconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
}

struct Result {
    double seconds = 0, copySeconds = 0, userSeconds = 0, systemSeconds = 0;
    double helpCompileSeconds = 0, siteSeconds = 0;
    double helpCompileCpuSeconds = 0, siteCpuSeconds = 0;
    std::uintmax_t bytes = 0, siteBytes = 0, searchIndexBytes = 0;
    int files = 0, siteFiles = 0;
};

// CPU seconds (user + system) of this process, or of its finished child processes.
double CpuNow(int who) {
    rusage u{};
    ::getrusage(who, &u);
    return CpuSeconds(u.ru_utime) + CpuSeconds(u.ru_stime);
}

// Notes when each Activity text appeared, to time the steps of the run.
struct TimingView : vellumark::MemoryJobView {
    void UpdateStatus(const std::string& s) override {
        marks.push_back({s, std::chrono::steady_clock::now()});
        cpu.push_back({CpuNow(RUSAGE_SELF), CpuNow(RUSAGE_CHILDREN)});
        MemoryJobView::UpdateStatus(s);
    }
    // CPU seconds from the first status starting with `from` to the next status after it (or
    // `end`), of this process or of its children.
    double CpuBetween(const std::string& from, double endSelf, double endChildren,
                      bool children) const {
        for (std::size_t i = 0; i < marks.size(); ++i)
            if (marks[i].first.rfind(from, 0) == 0) {
                const auto& at = cpu[i];
                const double until = i + 1 < cpu.size()
                                         ? (children ? cpu[i + 1].second : cpu[i + 1].first)
                                         : (children ? endChildren : endSelf);
                return until - (children ? at.second : at.first);
            }
        return 0;
    }
    // Seconds from the first status starting with `from` to the next status after it (or `end`).
    double Between(const std::string& from, std::chrono::steady_clock::time_point end) const {
        for (std::size_t i = 0; i < marks.size(); ++i)
            if (marks[i].first.rfind(from, 0) == 0) {
                const auto until = i + 1 < marks.size() ? marks[i + 1].second : end;
                return std::chrono::duration<double>(until - marks[i].second).count();
            }
        return 0;
    }
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> marks;
    std::vector<std::pair<double, double>> cpu;  // self and children at each mark
};

// Runs cp -r without a shell.
bool CopyFolder(const std::string& from, const std::string& to) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execlp("cp", "cp", "-r", from.c_str(), to.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunOnce(int tables, int views, Result& r) {
    char pattern[] = "/tmp/vellumark-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return false;
    const std::string home = pattern;

    AppContext ctx;
    vellumark::InitialiseSettings(ctx, home);
    vellumark::bench::GeneratedParse parse;
    std::string error;
    if (!vellumark::bench::GenerateParse(ctx.DataStorePath(), tables, views, parse, error)) {
        std::fprintf(stderr, "bench_document: %s\n", error.c_str());
        return false;
    }

    // Load the project as the main window would, then run the job.
    vellumark::DataStoreClass ds(ctx);
    vellumark::RecordSet row = ds.GetRecordSet(vellumark::Sql("SELECT * FROM t_Projects"));
    vellumark::ProjectSettings& p = ctx.CurrentProject;
    p.ProjectID = static_cast<int>(row.Int("ProjectID"));
    p.ProjectName = row.Text("ProjectName");
    p.HTMLOutput = p.TextOutput = p.RTFOutput = p.ColourCodeSource = true;
    p.DocumentTableColumnDescriptions = p.DocumentJobs = p.DocumentDTSPackages = true;
    p.DocumentStoredProcedures = p.DocumentFullTextCatalogs = p.DocumentTriggers = true;
    p.DocumentIndexes = p.DocumentTables = p.DocumentViews = p.DocumentDependencies = true;
    p.HTMLHelpOutput = p.ModernSite = true;
    row.Close();
    TimingView view;
    ctx.SetView(&view);
    vellumark::SetOutputFolder(ctx);
    vellumark::DocumentationRequest request;
    request.Project = p;
    request.ParseID = static_cast<int>(parse.parseId);

    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    auto start = std::chrono::steady_clock::now();
    vellumark::jobs::Document(ctx, request);
    const auto end = std::chrono::steady_clock::now();
    const double endSelf = CpuNow(RUSAGE_SELF), endChildren = CpuNow(RUSAGE_CHILDREN);
    r.seconds = Seconds(start);
    r.helpCompileSeconds = view.Between("Compiling project HTML Help documentation", end);
    // The site's own steps: from its announcement to the end of the run (its last status is
    // the empty one the run ends with).
    r.siteSeconds = view.Between("Building modern site documentation", end);
    r.helpCompileCpuSeconds =
        view.CpuBetween("Compiling project HTML Help documentation", endSelf, endChildren, true);
    r.siteCpuSeconds =
        view.CpuBetween("Building modern site documentation", endSelf, endChildren, false);
    // The described outputs alone, as before the help compile and the site were added here.
    r.seconds -= r.helpCompileSeconds + r.siteSeconds;
    for (std::size_t i = 0; i < view.marks.size(); ++i)
        if (view.marks[i].first.rfind("The modern site is written without", 0) == 0)
            std::fprintf(stderr, "bench_document: no diagrams\n");
    ::getrusage(RUSAGE_SELF, &after);
    r.userSeconds = CpuSeconds(after.ru_utime) - CpuSeconds(before.ru_utime);
    r.systemSeconds = CpuSeconds(after.ru_stime) - CpuSeconds(before.ru_stime);

    for (const auto& entry : fs::recursive_directory_iterator(p.OutputFolder)) {
        if (!entry.is_regular_file()) continue;
        const bool inSite = entry.path().string().rfind(p.OutputFolder + "/site/", 0) == 0;
        (inSite ? r.siteBytes : r.bytes) += entry.file_size();
        ++(inSite ? r.siteFiles : r.files);
    }
    r.searchIndexBytes = fs::file_size(p.OutputFolder + "/site/assets/search-index.js");
    // The copy compares with the described outputs alone, as the first line's seconds do.
    std::error_code removed;
    fs::remove_all(p.OutputFolder + "/site", removed);
    for (const auto& entry : fs::directory_iterator(p.OutputFolder)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".chm" || ext == ".hhp" || ext == ".hhk" || ext == ".hhc" ||
            entry.path().filename().string().ends_with("_HTMLHelpLog.txt"))
            fs::remove(entry.path(), removed);
    }
    start = std::chrono::steady_clock::now();
    if (!CopyFolder(p.OutputFolder, home + "/copy")) return false;
    r.copySeconds = Seconds(start);
    if (!view.errors.empty())
        std::fprintf(stderr, "bench_document: the run reported errors:\n%s\n", view.errors.c_str());
    ctx.SetView(nullptr);

    std::error_code ec;
    fs::remove_all(home, ec);
    return true;
}

void Print(const char* label, int tables, int views, const Result& r) {
    std::printf(
        "%-6s %5d tables %5d views: %7.3f s (user %.3f, system %.3f), %9.1f KB in %5d "
        "files; cp -r %6.3f s; ratio %.2f (target <= 3)\n",
        label, tables, views, r.seconds, r.userSeconds, r.systemSeconds, r.bytes / 1024.0, r.files,
        r.copySeconds, r.seconds / r.copySeconds);
    std::printf(
        "       modern site %7.3f s (%d files, %.1f KB, search index %.1f KB); HTML Help compile "
        "%7.3f s; site / compile %.2f (target < 1)\n",
        r.siteSeconds, r.siteFiles, r.siteBytes / 1024.0, r.searchIndexBytes / 1024.0,
        r.helpCompileSeconds, r.siteSeconds / r.helpCompileSeconds);
    std::printf("       CPU: modern site %7.3f s, HTML Help compile %7.3f s; site / compile %.2f\n",
                r.siteCpuSeconds, r.helpCompileCpuSeconds,
                r.siteCpuSeconds / r.helpCompileCpuSeconds);
}

}  // namespace

constexpr const char* kUsage =
    "usage: bench_document [TABLES VIEWS]\n"
    "  Documents a generated parse (default 2000 tables, 500 views), then one four times larger,\n"
    "  with every output on (HTML Help and the modern site too): wall and CPU seconds of the run,\n"
    "  of the site and of the help compile, the ratio to copying the output (cp -r, the floor)\n"
    "  and the growth from the small parse to the large one.\n"
    "  -h, --help  this text\n";

int main(int argc, char** argv) {
    using namespace vellumark::bench;
    AnswerHelp(argc, argv, kUsage);
    RefuseOptions(argc, argv, 1, 2, kUsage);
    if (argc == 2) RefuseArguments(kUsage, "bench_document: give both TABLES and VIEWS");
    const int tables = argc > 2 ? NumberArgument(argv[1], kUsage, "TABLES") : 2000;
    const int views = argc > 2 ? NumberArgument(argv[2], kUsage, "VIEWS", 0) : 500;
    Result small, large;
    if (!RunOnce(tables, views, small)) return 1;
    Print("parse", tables, views, small);
    if (!RunOnce(tables * 4, views * 4, large)) return 1;
    Print("4x", tables * 4, views * 4, large);
    std::printf("growth: 4x the parse took %.2fx the time (target <= 4.5)\n",
                large.seconds / small.seconds);
    std::printf(
        "modern site growth: 4x the parse took %.2fx the time, %.2fx the CPU time "
        "(target <= 4.5)\n",
        large.siteSeconds / small.siteSeconds, large.siteCpuSeconds / small.siteCpuSeconds);
    return 0;
}
