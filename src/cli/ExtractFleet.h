#pragma once
// Several projects extracted side by side: each in a `vellumark extract PROJECT` process of its
// own (its job log, job folder and parse exactly as when run alone), N at a time; one line per
// project as it ends, the failures listed at the end.

#include <string>
#include <vector>

#include "core/AppContext.h"

namespace vellumark {

struct FleetOutcome {
    std::string project;
    int exitCode = -1;
    std::string parseId;  // what the run printed ("" when none)
    std::string error;    // its last error line
    double seconds = 0;
};

// Runs the extractions of `projects`, `jobs` at a time, printing a line as each ends. The
// outcomes in the order of `projects`.
std::vector<FleetOutcome> ExtractFleet(const AppContext& ctx, const std::vector<std::string>& projects,
                                       int jobs);

}  // namespace vellumark
