#pragma once
// The demo: the SQL Server stand-in started on a sample catalogue, a DataStore, a connection and
// a project with every option on set up in a demo home folder, extracted and documented.

#include <functional>
#include <string>

#include "core/AppContext.h"

namespace vellumark::demo {

struct DemoOptions {
    std::string Catalogue;       // the catalogue file the stand-in serves
    std::string StandinProgram;  // the stand-in executable
    bool Encrypted = false;      // the stand-in forces TLS; the connection requires it
};

struct DemoResult {
    // Set when the demo could not run to its end; UsageError: the catalogue is not usable.
    std::string Error;
    bool UsageError = false;
    std::string DefaultPage;  // Default.htm of the classic site
    std::string SiteIndex;    // the modern site's index.html, when written
};

// The name of the demo project.
extern const char* const kDemoProject;

// What the front end does at the demo's steps.
struct DemoHooks {
    // The stand-in listens (a line saying where), before the extraction starts.
    std::function<void(const std::string& line)> Listening;
    // A job (the extraction, then the documentation) has ended: its progress display ends.
    std::function<void()> JobEnded;
};

// Runs the demo in ctx's program folder (made when missing).
DemoResult RunDemo(AppContext& ctx, const DemoOptions& options, const DemoHooks& hooks = {});

}  // namespace vellumark::demo
