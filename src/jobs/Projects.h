#pragma once
// Opening the project a job names.

#include <string>

#include "core/AppContext.h"

namespace vellumark::jobs {

// Loads the project called `name` (letter case ignored) with its name as stored, which names
// its output folder and logs; its OutputFolder is set. False when there is no such project.
bool OpenProject(AppContext& ctx, const std::string& name, ProjectSettings& project);

}  // namespace vellumark::jobs
