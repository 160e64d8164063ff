/*
 * Opens a project by name for a job: it loads the settings, restores the stored spelling of the
 * name and derives the output folder from it.
 */
#include "jobs/Projects.h"

#include "datastore/NameCollation.h"
#include "datastore/ProjectStatements.h"

namespace vellumark::jobs {

bool OpenProject(AppContext& ctx, const std::string& name, ProjectSettings& project) {
    project = ProjectSettings{};
    project.ProjectName = name;
    // A result of 0 or less means no project matched; the project is then left reset apart from
    // the requested name.
    if (LoadProjectByName(ctx, name, project) <= 0) return false;
    // The name as stored (the look-up ignores letter case).
    for (const std::string& stored : ListProjectNames(ctx))
        if (CompareNames(stored, name) == 0) project.ProjectName = stored;
    project.OutputFolder = OutputFolderOf(ctx, project);
    return true;
}

}  // namespace vellumark::jobs
