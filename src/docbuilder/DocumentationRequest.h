#pragma once
// What one documentation run is asked to do: which parse of which project, into which folder,
// with which options. Made once by the caller and handed down; nothing of it travels through
// the application context.

#include <cstdint>
#include <functional>
#include <string>

#include "core/AppContext.h"

namespace vellumark {

class DataStoreClass;

struct DocumentationRequest {
    // The project as stored, its empty colours filled with their defaults by the run;
    // Project.OutputFolder is the folder written (Reports/<project> when empty).
    ProjectSettings Project;
    std::int32_t ParseID = 0;
    // How long the run waits for the HTML Help compiler before stopping it.
    double HelpCompileLimitSeconds = 1800;
    // Whether a run waits while another one writes the same output folder (else it is refused).
    bool WaitForOtherRun = false;
};

// An output written after the described ones, inside the same run (the modern site): its share
// of the progress bar for `total` counted objects, and the step itself, which reports its own
// failures.
struct FollowingOutput {
    std::function<std::int32_t(std::int32_t total)> Share;
    std::function<void(DataStoreClass& dataStore, const DocumentationRequest& request,
                       std::int32_t progressShare)>
        Write;
    explicit operator bool() const { return Share && Write; }
};

}  // namespace vellumark
