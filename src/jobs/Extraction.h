#pragma once
// Extract Data as both front ends run it.

#include "core/AppContext.h"

namespace vellumark::jobs {

// A new parse of `project`'s databases; its id, or 0 when none could be made. The project
// becomes the context's running project for the length of the job (its log is named after it).
int Extract(AppContext& ctx, const ProjectSettings& project);

}  // namespace vellumark::jobs
