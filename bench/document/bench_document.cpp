// Documents a generated parse of 2,000 tables and 500 views, then one four times larger, and
// compares each run with copying its output folder (cp -r) in the same process.
//   bench_document [TABLES VIEWS]
// Prints seconds, bytes written, files, and the ratio to the copy; then the growth from the
// small to the large parse. Targets: within 3x of the copy; 4x the parse in at most 4.5x the time.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ParseGenerator.h"
#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"
#include "docbuilder/DocumentationRun.h"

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
    std::uintmax_t bytes = 0;
    int files = 0;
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
    row.Close();
    vellumark::SetOutputFolder(ctx);
    ctx.CurrentParseID = static_cast<int>(parse.parseId);

    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    auto start = std::chrono::steady_clock::now();
    vellumark::RunDocumentation(ctx);
    r.seconds = Seconds(start);
    ::getrusage(RUSAGE_SELF, &after);
    r.userSeconds = CpuSeconds(after.ru_utime) - CpuSeconds(before.ru_utime);
    r.systemSeconds = CpuSeconds(after.ru_stime) - CpuSeconds(before.ru_stime);

    for (const auto& entry : fs::directory_iterator(p.OutputFolder)) {
        r.bytes += entry.file_size();
        ++r.files;
    }
    start = std::chrono::steady_clock::now();
    if (!CopyFolder(p.OutputFolder, home + "/copy")) return false;
    r.copySeconds = Seconds(start);
    if (!ctx.View || !static_cast<vellumark::MemoryJobView*>(ctx.View)->errors.empty())
        std::fprintf(stderr, "bench_document: the run reported errors\n");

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
}

}  // namespace

int main(int argc, char** argv) {
    const int tables = argc > 2 ? std::atoi(argv[1]) : 2000;
    const int views = argc > 2 ? std::atoi(argv[2]) : 500;
    Result small, large;
    if (!RunOnce(tables, views, small)) return 1;
    Print("parse", tables, views, small);
    if (!RunOnce(tables * 4, views * 4, large)) return 1;
    Print("4x", tables * 4, views * 4, large);
    std::printf("growth: 4x the parse took %.2fx the time (target <= 4.5)\n",
                large.seconds / small.seconds);
    return 0;
}
