// Writes only the modern site of a generated parse of 2,000 tables and 500 views, then of one
// four times larger, and prints the growth of its cost: wall seconds and the process's CPU
// seconds (user + system), which a machine busy with other work disturbs less.
//   bench_site [TABLES VIEWS]         both sizes and the growth (target <= 4.5)
//   bench_site --once TABLES VIEWS    one size only (to run under a profiler)
// bench_document times the site inside a whole documentation run beside the HTML Help compile;
// this one leaves the other outputs out, so that the site can be measured and profiled alone.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "BenchCommon.h"
#include "ParseGenerator.h"
#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"
#include "site/ModernSiteRun.h"

namespace fs = std::filesystem;
using vellumark::AppContext;

namespace {

double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Result {
    double seconds = 0, cpuSeconds = 0;
    vellumark::site::SiteSummary summary;
};

bool RunOnce(int tables, int views, Result& r) {
    char pattern[] = "/tmp/vellumark-bench-site-XXXXXX";
    if (!::mkdtemp(pattern)) return false;
    const std::string home = pattern;

    AppContext ctx;
    vellumark::InitialiseSettings(ctx, home);
    vellumark::bench::GeneratedParse parse;
    std::string error;
    if (!vellumark::bench::GenerateParse(ctx.DataStorePath(), tables, views, parse, error)) {
        std::fprintf(stderr, "bench_site: %s\n", error.c_str());
        return false;
    }
    vellumark::ProjectSettings& p = ctx.CurrentProject;
    p.ProjectID = static_cast<int>(parse.projectId);
    p.ProjectName = parse.projectName;
    p.ColourCodeSource = p.DocumentTableColumnDescriptions = p.DocumentJobs = true;
    p.DocumentDTSPackages = p.DocumentStoredProcedures = p.DocumentFullTextCatalogs = true;
    p.DocumentTriggers = p.DocumentIndexes = p.DocumentTables = p.DocumentViews = true;
    p.DocumentDependencies = p.ModernSite = true;
    vellumark::MemoryJobView view;
    ctx.SetView(&view);
    vellumark::SetOutputFolder(ctx);
    fs::create_directories(p.OutputFolder);

    vellumark::DataStoreClass ds(ctx);
    const double cpuBefore = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool written = vellumark::BuildModernSite(
        ctx, ds, p, static_cast<std::int32_t>(parse.parseId), p.OutputFolder, 100, &r.summary);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpuSeconds = CpuSeconds() - cpuBefore;
    if (!written || !view.errors.empty())
        std::fprintf(stderr, "bench_site: the site was not written:\n%s\n", view.errors.c_str());
    ctx.SetView(nullptr);
    std::error_code ec;
    fs::remove_all(home, ec);
    return written;
}

void Print(const char* label, int tables, int views, const Result& r) {
    std::printf(
        "%-6s %5d tables %5d views: modern site %7.3f s, CPU %7.3f s (%d pages, %d "
        "diagrams, search index %.1f KB)\n",
        label, tables, views, r.seconds, r.cpuSeconds, r.summary.Pages, r.summary.Diagrams,
        r.summary.SearchIndexBytes / 1024.0);
}

}  // namespace

constexpr const char* kUsage =
    "usage: bench_site [TABLES VIEWS]\n"
    "       bench_site --once TABLES VIEWS\n"
    "  Writes the modern site of a generated parse (default 2000 tables, 500 views), then of one\n"
    "  four times larger: wall and CPU seconds and their growth. --once: one size only.\n"
    "  -h, --help  this text\n";

int main(int argc, char** argv) {
    using namespace vellumark::bench;
    AnswerHelp(argc, argv, kUsage);
    const bool once = argc > 1 && std::strcmp(argv[1], "--once") == 0;
    const int first = once ? 2 : 1;
    RefuseOptions(argc, argv, first, 2, kUsage);
    if (argc - first == 1 || (once && argc - first != 2))
        RefuseArguments(kUsage, "bench_site: give both TABLES and VIEWS");
    const int tables = argc > first + 1 ? NumberArgument(argv[first], kUsage, "TABLES", 0) : 2000;
    const int views = argc > first + 1 ? NumberArgument(argv[first + 1], kUsage, "VIEWS", 0) : 500;
    Result small, large;
    if (!RunOnce(tables, views, small)) return 1;
    Print("parse", tables, views, small);
    if (once) return 0;
    if (!RunOnce(tables * 4, views * 4, large)) return 1;
    Print("4x", tables * 4, views * 4, large);
    std::printf(
        "modern site growth: 4x the parse took %.2fx the time, %.2fx the CPU time "
        "(target <= 4.5)\n",
        large.seconds / small.seconds, large.cpuSeconds / small.cpuSeconds);
    return 0;
}
