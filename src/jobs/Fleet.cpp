/*
 * Runs one child extraction process per project from a pool of worker threads and turns what each
 * process left behind into a FleetOutcome. Workers take project indexes from an atomic counter, so
 * each project runs once and its outcome lands in the slot of the same index; the mutex only
 * serialises the onEnd calls. Each child's standard output and error go to numbered files in a
 * scratch folder, whose last lines become the parse id and the error text. The folder is removed
 * after every thread has joined.
 */
#include "jobs/Fleet.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/FileNames.h"
#include "core/JobStop.h"
#include "core/Process.h"
#include "core/Text.h"

namespace vellumark::jobs {

namespace {

// The whole file as bytes; a file that cannot be opened, as for a child that never started, gives
// "".
std::string ReadWhole(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Trailing newlines and carriage returns are dropped first, so "12\r\n" gives "12" and "a\nb\n"
// gives "b"; text without a newline comes back whole.
std::string LastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r'))
        trimmed.pop_back();
    const std::size_t at = trimmed.find_last_of('\n');
    return at == std::string::npos ? trimmed : trimmed.substr(at + 1);
}

}  // namespace

std::string DescribeFleetOutcome(const FleetOutcome& o) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", o.seconds);
    // Success is decided by the exit code alone; the parse id is whatever the child printed,
    // possibly "".
    if (o.exitCode == 0) return o.project + ": parse " + o.parseId + " (" + seconds + ")";
    return o.project + ": FAILED (" +
           (o.error.empty() ? "exit " + std::to_string(o.exitCode) : o.error) + ")";
}

std::vector<FleetOutcome> ExtractFleet(const AppContext& ctx, const std::string& program,
                                       const std::vector<std::string>& projects, int parallel,
                                       const std::function<void(const FleetOutcome&)>& onEnd) {
    std::vector<FleetOutcome> outcomes(projects.size());
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vellumark-fleet-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place; when it fails, the files go straight into /tmp, which
    // is then not removed at the end.
    const std::string scratch = ::mkdtemp(pattern.data()) ? pattern : "/tmp";
    std::atomic<std::size_t> next{0};
    std::mutex reporting;
    auto worker = [&] {
        // next++ hands out 0, 1, 2, ... across threads, so no two workers take the same index; a
        // worker ends once the counter passes the last project.
        for (std::size_t i; (i = next++) < projects.size();) {
            // On a stop request, projects no worker has taken keep default outcomes: an empty
            // project name and exitCode -1.
            if (JobStopRequested()) break;
            FleetOutcome& o = outcomes[i];
            o.project = projects[i];
            std::vector<std::string> argv = {program, "--home", ctx.ProgramFolder};
            if (!ctx.DataStoreLocation.empty()) {
                argv.push_back("--datastore");
                argv.push_back(ctx.DataStoreLocation);
            }
            argv.insert(argv.end(), {"extract", "--", projects[i]});
            ProcessOptions options;
            // File names come from the project's index, so parallel runs never share output files.
            options.OutputFile = scratch + "/" + std::to_string(i) + ".out";
            options.ErrorFile = scratch + "/" + std::to_string(i) + ".err";
            const auto started = std::chrono::steady_clock::now();
            const ProcessResult r = RunProcess(argv, options);
            o.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            // -1 marks a child that could not be started; its error then comes from RunProcess
            // instead of the error file.
            o.exitCode = r.Started ? r.ExitCode : -1;
            o.parseId = Trim(LastLine(ReadWhole(options.OutputFile)));
            o.error = r.Started ? LastLine(ReadWhole(options.ErrorFile)) : r.Error;
            const std::string prefix = "vellumark: ";
            if (o.error.rfind(prefix, 0) == 0) o.error = o.error.substr(prefix.size());
            // The lock covers only the callback, so onEnd calls never overlap while the processes
            // themselves still run side by side.
            std::lock_guard<std::mutex> lock(reporting);
            if (onEnd) onEnd(o);
        }
    };
    std::vector<std::thread> threads;
    // Thread count is parallel clamped to [1, number of projects]: parallel 8 with 3 projects
    // starts 3 threads, and parallel 0 starts 1.
    const int n = std::max(1, std::min<int>(parallel, static_cast<int>(projects.size())));
    for (int t = 0; t < n; ++t) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();
    std::error_code ec;
    if (scratch != "/tmp") std::filesystem::remove_all(scratch, ec);
    return outcomes;
}

}  // namespace vellumark::jobs
