#pragma once
// Create Documentation as both front ends run it: the described outputs, then the modern site
// when the project has it on, in one run with one log and one progress bar.

#include <string>

#include "docbuilder/DocumentationRequest.h"
#include "site/SiteWriter.h"

namespace vellumark::jobs {

struct DocumentationOutcome {
    bool Built = false;        // the run went through (failures of single pages aside)
    bool Interrupted = false;  // a stop was asked for during the run
    std::string DefaultPage;   // the classic site's Default.htm, when it was written
    std::string SiteIndex;     // the modern site's index.html, when the project writes one
    std::string Refused;       // why the run did not start (another run writes the folder)
    bool EarlierKept = false;  // the run failed and the earlier documentation was put back
};

// Documents request.ParseID of request.Project (its output folder: Reports/<project> when
// empty). `summary`, when given, receives what the modern site wrote.
DocumentationOutcome Document(AppContext& ctx, DocumentationRequest request,
                              site::SiteSummary* summary = nullptr);

}  // namespace vellumark::jobs
