#pragma once
// The "Create Documentation" job: the one entry that the main window and the command line share.

#include "core/AppContext.h"
#include "docbuilder/DocumentationRequest.h"

namespace vellumark {

// Documents parse request.ParseID of request.Project into its output folder: takes the job
// lock, empties the errors box, fills empty table colours with their defaults, makes the Reports
// and output folders, starts the "DocGeneration" log, runs a new DocBuilderClass (and after the
// described outputs `following`, when given) and releases the lock. False when no parse is
// given, or when the output folder cannot be made or written to (one error says which folder
// and why; nothing is built). Other failures on the way are reported through ReportError and the
// run goes on.
//
// One run per output folder at a time: the folder's documentation is moved aside while the new
// one is written in its place, and put back whole when the run fails or is stopped (OutputSwap).
// A run that cannot start (another run holds the folder) says why in `result`, else through
// ReportError.
struct DocumentationRunResult {
    std::string refused;       // why the run did not start (another run, the folder); one line
    bool earlierKept = false;  // the run failed and the earlier documentation was put back
};
bool RunDocumentation(AppContext& ctx, DocumentationRequest request,
                      const FollowingOutput& following = {},
                      DocumentationRunResult* result = nullptr);

// Replaces each empty table colour of the project by its default.
void ApplyColourDefaults(ProjectSettings& project);

}  // namespace vellumark
