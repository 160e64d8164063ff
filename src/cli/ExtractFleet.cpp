/*
 * Runs a child `extract` process for each project, up to `jobs` at a time, on worker threads that
 * take the next project index from a shared atomic counter. Each child's standard output and error
 * go to files named after that index in a scratch folder. The last line of each file becomes the
 * outcome's parse id or error. A summary line is printed under a mutex as each child ends.
 * Outcomes sit at their project's index, keeping the order of `projects`; after a stop request,
 * workers take no new projects, and untaken entries keep their defaults.
 */
#include "cli/ExtractFleet.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "core/FileNames.h"
#include "core/JobStop.h"
#include "core/Process.h"
#include "core/Text.h"

namespace vellumark {

namespace {

// Returns an empty string when the file cannot be opened.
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

// Trailing line ends are dropped before the last line is searched for, so "12\n" gives "12" and
// "a\nb\r\n" gives "b".
std::string LastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r'))
        trimmed.pop_back();
    const std::size_t at = trimmed.find_last_of('\n');
    return at == std::string::npos ? trimmed : trimmed.substr(at + 1);
}

std::string SelfPath() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? "vellumark" : exe.string();
}

}  // namespace

std::vector<FleetOutcome> ExtractFleet(const AppContext& ctx,
                                       const std::vector<std::string>& projects, int jobs) {
    std::vector<FleetOutcome> outcomes(projects.size());
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vellumark-fleet-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of `pattern` in place. When it fails, the files go to /tmp, and
    // the cleanup below skips that folder.
    const std::string scratch = ::mkdtemp(pattern.data()) ? pattern : "/tmp";
    const std::string self = SelfPath();
    std::atomic<std::size_t> next{0};
    std::mutex printing;
    auto worker = [&] {
        // The post-increment on the atomic hands each index to exactly one worker.
        for (std::size_t i; (i = next++) < projects.size();) {
            if (JobStopRequested()) break;
            FleetOutcome& o = outcomes[i];
            o.project = projects[i];
            // The child gets the same --home and, if one is set, --datastore. The "--" stops a
            // project name that begins with '-' from being read as an option.
            std::vector<std::string> argv = {self, "--home", ctx.ProgramFolder};
            if (!ctx.DataStoreLocation.empty()) {
                argv.push_back("--datastore");
                argv.push_back(ctx.DataStoreLocation);
            }
            argv.insert(argv.end(), {"extract", "--", projects[i]});
            ProcessOptions options;
            options.OutputFile = scratch + "/" + std::to_string(i) + ".out";
            options.ErrorFile = scratch + "/" + std::to_string(i) + ".err";
            const auto started = std::chrono::steady_clock::now();
            const ProcessResult r = RunProcess(argv, options);
            o.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            // -1 marks a process that could not start, and its error then comes from RunProcess
            // instead of the error file.
            o.exitCode = r.Started ? r.ExitCode : -1;
            o.parseId = Trim(LastLine(ReadWhole(options.OutputFile)));
            o.error = r.Started ? LastLine(ReadWhole(options.ErrorFile)) : r.Error;
            const std::string prefix = "vellumark: ";
            // Strips the "vellumark: " prefix from the child's last error line, so the summary
            // line does not repeat the program name.
            if (o.error.rfind(prefix, 0) == 0) o.error = o.error.substr(prefix.size());
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.1f s", o.seconds);
            std::string line = o.project + ": ";
            if (o.exitCode == 0)
                line += "parse " + o.parseId + " (" + seconds + ")";
            else
                line += "FAILED (" + (o.error.empty() ? "exit " + std::to_string(o.exitCode)
                                                      : o.error) +
                        ")";
            // The lock guards only the printing, so lines from different workers do not
            // interleave.
            std::lock_guard<std::mutex> lock(printing);
            std::cout << line << "\n" << std::flush;
        }
    };
    std::vector<std::thread> threads;
    // Clamped between 1 and the number of projects. With jobs 8 and 3 projects, 3 threads start;
    // with no projects, one thread starts and finds nothing to take.
    const int n = std::max(1, std::min<int>(jobs, static_cast<int>(projects.size())));
    for (int t = 0; t < n; ++t) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();
    std::error_code ec;
    if (scratch != "/tmp") std::filesystem::remove_all(scratch, ec);
    return outcomes;
}

}  // namespace vellumark
