#pragma once
// The "Create Documentation" job: the one entry that the main window and the command line share.

#include "core/AppContext.h"

namespace vellumark {

// Documents parse ctx.CurrentParseID of ctx.CurrentProject into CurrentProject.OutputFolder:
// takes the job lock, empties the errors box, fills empty table colours with their defaults,
// makes the Reports and output folders, starts the "DocGeneration" log, runs a new
// DocBuilderClass and releases the lock. False when no parse is selected, or when the output
// folder cannot be made or written to (one error says which folder and why; nothing is built).
// Other failures on the way are reported through ReportError and the run goes on.
//
// One run per output folder at a time: the folder's documentation is moved aside while the new
// one is written in its place, and put back whole when the run fails or is stopped (OutputSwap).
struct DocumentationRunOptions {
    bool waitForOtherRun = false;  // else a folder another run is writing is refused at once
};
struct DocumentationRunResult {
    std::string refused;       // why the run did not start (another run, the folder); one line
    bool earlierKept = false;  // the run failed and the earlier documentation was put back
};
bool RunDocumentation(AppContext& ctx);
bool RunDocumentation(AppContext& ctx, const DocumentationRunOptions& options,
                      DocumentationRunResult* result);

// Replaces each empty table colour of the project by its default.
void ApplyColourDefaults(ProjectSettings& project);

}  // namespace vellumark
