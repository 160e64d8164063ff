#include "jobs/Extraction.h"

#include "extract/ExtractionRun.h"

namespace vellumark::jobs {

int Extract(AppContext& ctx, const ProjectSettings& project) {
    ctx.CurrentProject = project;
    ctx.CurrentParseID = 0;
    return RunExtraction(ctx);
}

}  // namespace vellumark::jobs
