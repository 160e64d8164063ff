/*
 * Opens a project by name for read-only history commands; on a missing DataStore or unknown name
 * it prints why, sets kExitJobErrors and returns false.
 */
#include "cli/HistoryCommands.h"

#include "cli/CommandLine.h"
#include "core/AppContext.h"
#include "datastore/ProjectStatements.h"

namespace vellumark {

bool OpenHistoryProject(CliState& state, const std::string& name, ProjectSettings& project) {
    state.prepare();
    AppContext& ctx = *state.ctx;
    if (!RequireDataStore(ctx, /*writes=*/false)) {
        state.exitStatus = kExitJobErrors;
        return false;
    }
    if (LoadProjectByName(ctx, name, project) <= 0) {
        PrintError("no project named \"" + name + "\" (see: vellumark project list)");
        state.exitStatus = kExitJobErrors;
        return false;
    }
    return true;
}

}  // namespace vellumark
