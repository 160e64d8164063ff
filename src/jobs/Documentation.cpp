/*
 * Runs documentation for a project and reports what it made. An empty output folder is filled in
 * first, and when the project has the modern site on, a following output is set up that
 * RunDocumentation calls with its share of the progress to write the site, with the project's
 * overlay applied to the parse. After the run, the refusal reason, the restore flag and any stop
 * request are copied out, and a page path is set only when the run built and that file exists.
 */
#include "jobs/Documentation.h"

#include "core/FileNames.h"
#include "core/JobStop.h"
#include "core/Progress.h"
#include "docbuilder/DocumentationRun.h"
#include "overlay/Overlay.h"
#include "site/ModernSiteRun.h"

namespace vellumark::jobs {

namespace {

// The project's overlay folder put into the site's parse; none without a folder. A folder that
// cannot be read is said on the status line and the site is made without it.
site::ParseAdjustment OverlayAdjustment(AppContext& ctx, const std::string& folder) {
    if (folder.empty()) return {};
    // The folder is captured by value because the callback runs later, inside the site build; a
    // failure reading or applying the overlay yields empty marks instead of stopping the site.
    return [&ctx, folder](model::Parse& parse) -> model::DescriptionMarks {
        try {
            return overlay::ApplyOverlay(parse, overlay::ReadOverlay(folder)).Marks;
        } catch (const std::exception& e) {
            UpdateStatus(
                ctx,
                std::string("The modern site is written without the overlay folder: ") + e.what());
            return {};
        }
    };
}

}  // namespace

DocumentationOutcome Document(AppContext& ctx, DocumentationRequest request,
                              site::SiteSummary* summary) {
    if (request.Project.OutputFolder.empty())
        request.Project.OutputFolder = OutputFolderOf(ctx, request.Project);
    FollowingOutput modernSite;
    if (request.Project.ModernSite) {
        modernSite.Share = ModernSiteShare;
        modernSite.Write = [&ctx, summary](DataStoreClass& dataStore,
                                           const DocumentationRequest& run, std::int32_t share) {
            BuildModernSite(ctx, dataStore, run.Project, run.ParseID, run.Project.OutputFolder,
                            share, summary, OverlayAdjustment(ctx, run.Project.OverlayFolder));
        };
    }
    DocumentationOutcome outcome;
    // Copied before request is moved into RunDocumentation below.
    const std::string folder = request.Project.OutputFolder;
    const bool modern = request.Project.ModernSite;
    DocumentationRunResult result;
    outcome.Built = RunDocumentation(ctx, std::move(request), modernSite, &result);
    outcome.Refused = result.refused;
    outcome.EarlierKept = result.earlierKept;
    outcome.Interrupted = JobStopRequested();
    if (outcome.Built && FileExists(folder + "/Default.htm"))
        outcome.DefaultPage = folder + "/Default.htm";
    if (outcome.Built && modern && FileExists(ModernSiteIndexPath(folder)))
        outcome.SiteIndex = ModernSiteIndexPath(folder);
    return outcome;
}

}  // namespace vellumark::jobs
