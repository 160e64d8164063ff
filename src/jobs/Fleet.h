#pragma once
// Several projects extracted side by side: each by a `vellumark extract PROJECT` process of its
// own (its job log, job folder and parse exactly as when run alone), N at a time.

#include <functional>
#include <string>
#include <vector>

#include "core/AppContext.h"

namespace vellumark::jobs {

struct FleetOutcome {
    std::string project;
    int exitCode = -1;
    std::string parseId;  // what the run printed ("" when none)
    std::string error;    // its last error line
    double seconds = 0;
};

// The line a front end shows for a project's run: "NAME: parse N (S s)" or "NAME: FAILED (why)".
std::string DescribeFleetOutcome(const FleetOutcome& outcome);

// Runs the extractions of `projects`, `parallel` at a time, with the program at `program` and
// the context's program folder and DataStore; `onEnd` hears each run as it ends (from the thread
// that ran it, one at a time). The outcomes in the order of `projects`.
std::vector<FleetOutcome> ExtractFleet(const AppContext& ctx, const std::string& program,
                                       const std::vector<std::string>& projects, int parallel,
                                       const std::function<void(const FleetOutcome&)>& onEnd);

}  // namespace vellumark::jobs
