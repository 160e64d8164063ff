// vellumark demo: starts the SQL Server stand-in on the bundled sample catalogue, sets up a
// DataStore, a connection and a project with every option on in a demo home folder, extracts,
// documents, stops the stand-in and prints the path of Default.htm.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/CommandLine.h"
#include "cli/TerminalJobView.h"
#include "core/AppContext.h"
#include "demo/Demo.h"

namespace vellumark {

namespace {

// Reads the /proc/self/exe link to find the running program's folder. When it cannot be read, the
// current directory is used instead.
std::string ExecutableFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path().string() : exe.parent_path().string();
}

}  // namespace

void AddDemoCommand(CLI::App& app, CliState& state) {
    auto catalog = std::make_shared<std::string>();
    auto encrypted = std::make_shared<bool>(false);
    auto* cmd = app.add_subcommand(
        "demo",
        "Start the SQL Server stand-in on the bundled sample catalogue, extract and document a "
        "sample project in a demo home folder (default: the folder 'demo' beside the executable, "
        "or --home), and print the path of Default.htm and of the modern site's index.html");
    cmd->add_option("--catalog", *catalog, "Catalogue file to serve instead of the bundled sample");
    cmd->add_flag("--encrypted", *encrypted,
                  "The stand-in forces encryption with a certificate made for this run; the "
                  "connection requires it and checks the certificate");
    cmd->callback([&state, catalog, encrypted] {
        const std::string exeFolder = ExecutableFolder();
        // The demo home is set only when neither --home nor VELLUMARK_HOME names one. It has to be
        // set before prepare, which fixes the settings for the program folder.
        if (state.home.empty() && !std::getenv("VELLUMARK_HOME")) state.home = exeFolder + "/demo";
        state.prepare();
        AppContext& ctx = *state.ctx;

        demo::DemoOptions options;
        // The sample catalogue and the vellumark-standin program are both looked for beside the
        // executable, not in the demo home.
        options.Catalogue = catalog->empty() ? exeFolder + "/catalogs/sample.json" : *catalog;
        options.StandinProgram = exeFolder + "/vellumark-standin";
        options.Encrypted = *encrypted;
        // The view may not be a TerminalJobView. Then the hooks and the error check below do
        // nothing.
        auto* terminal = dynamic_cast<TerminalJobView*>(ctx.View);
        demo::DemoHooks hooks;
        hooks.Listening = [](const std::string& line) { std::cerr << line << "\n"; };
        // The terminal view is finished at the end of each job, so its lines are complete before
        // the next job starts.
        hooks.JobEnded = [terminal] {
            if (terminal) terminal->Finish();
        };
        const demo::DemoResult result = demo::RunDemo(ctx, options, hooks);
        if (!result.Error.empty()) {
            PrintError(result.Error);
            // The result tells whether the error was a usage error (status 2) or a failed job
            // (status 1).
            state.exitStatus = result.UsageError ? kExitUsage : kExitJobErrors;
            return;
        }
        // Errors reported during the jobs give status 1, but the page paths are still printed.
        if (terminal && !terminal->Errors().empty()) state.exitStatus = kExitJobErrors;
        std::cout << result.DefaultPage << "\n";
        if (!result.SiteIndex.empty()) std::cout << result.SiteIndex << "\n";
    });
}

}  // namespace vellumark
