/*
 * Builds the modern HTML site for one parse. It maps the project's settings onto a content
 * selection, loads the changes since the earlier complete parse, then loads the parse itself. It
 * writes every page into a temporary folder and swaps that folder in for "site". Progress uses the
 * caller's share: a quarter goes to loading and the rest moves as pages are written. Every failure
 * is reported through ReportError and makes the function return false.
 */
#include "site/ModernSiteRun.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/ErrorReporter.h"
#include "core/LogFile.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "site/Diagrams.h"
#include "site/SiteModel.h"

namespace vellumark {

namespace fs = std::filesystem;

// A tenth of the total, rounded, but never less than 1. For example, 37 gives 3.7, rounded to 4; 4
// gives 0.4, rounded to 0 and raised to 1.
std::int32_t ModernSiteShare(std::int32_t total) {
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(total / 10.0)));
}

std::string ModernSiteIndexPath(const std::string& outputFolder) {
    return outputFolder + "/site/index.html";
}

namespace {

void Announce(AppContext& ctx, const std::string& text) {
    UpdateStatus(ctx, text);
    Log(ctx, text + kCrLf);
}

void Fail(AppContext& ctx, const std::string& description, const std::string& folder) {
    ReportError(ctx, {ErrorNumbers::FileAccess, description, "DocBuilderClass", "BuildModernSite",
                      "FolderPath As String", folder, "Building Modern Site"});
}

}  // namespace

bool BuildModernSite(AppContext& ctx, DataStoreClass& dataStore, const ProjectSettings& project,
                     std::int32_t parseId, const std::string& outputFolder,
                     std::int32_t progressShare, site::SiteSummary* summaryOut,
                     const site::ParseAdjustment& adjust) {
    Announce(ctx, "Building modern site documentation");
    // Integer division: a share of 10 gives loadStep 2 and writeStep 8.
    const std::int32_t loadStep = progressShare / 4;
    const std::int32_t writeStep = progressShare - loadStep;

    site::SiteContent content;
    content.Tables = project.DocumentTables;
    content.Views = project.DocumentViews;
    content.Routines = project.DocumentStoredProcedures;
    content.Triggers = project.DocumentTriggers;
    content.Indexes = project.DocumentIndexes;
    content.FullText = project.DocumentFullTextCatalogs;
    content.Dependencies = project.DocumentDependencies;
    content.Jobs = project.DocumentJobs;
    content.Packages = project.DocumentDTSPackages;
    content.ColourCode = project.ColourCodeSource;
    // The changes since the project's earlier complete parse, when there is one: compared
    // first, so that the two parses it reads are gone before the site's parse is read.
    std::string changesProblem;
    std::optional<site::SiteChanges> changes =
        site::LoadSiteChanges(ctx, dataStore, project.ProjectID, parseId, &changesProblem);
    // A changes problem costs only the changes page; the site is still built.
    if (!changesProblem.empty())
        Announce(ctx, "The modern site is written without its changes page: " + changesProblem);
    site::SiteParse parse;
    try {
        parse = site::LoadSiteParse(dataStore, parseId, project.ProjectName, content, adjust);
        // Either loader may throw. A throw ends the build before any folder is created or removed.
        site::MarkDescendingKeys(parse, ReadDescendingIndexKeys(ctx, dataStore, parseId));
    } catch (const std::exception& e) {
        Fail(ctx, std::string("The modern site could not read the parse (") + e.what() + ")",
             outputFolder + "/site");
        return false;
    }
    parse.Changes = std::move(changes);
    AdvanceProgress(ctx, loadStep);

    site::DiagramRenderer renderer;
    if (!renderer.Available())
        Announce(ctx,
                 "The modern site is written without relationship diagrams: " + renderer.Problem());

    // Built aside, then swapped in whole.
    const std::string finalFolder = outputFolder + "/site";
    // The process id keeps concurrent runs on one output folder from sharing temporary folders.
    // Leftovers with the same names are removed first.
    const std::string aside = outputFolder + "/.site-new-" + std::to_string(::getpid());
    const std::string old = outputFolder + "/.site-old-" + std::to_string(::getpid());
    std::error_code ec;
    fs::remove_all(aside, ec);
    fs::remove_all(old, ec);

    site::SiteSettings settings;
    settings.AppTitle = ctx.AppTitle;
    settings.AppVersion = ctx.AppVersion;
    // `total` is the denominator for page progress. It counts tables, views, routines and triggers
    // across all servers.
    std::size_t objects = 0, advanced = 0, total = 0;
    for (const site::SiteServer& s : parse.Servers)
        for (const site::SiteDatabase& d : s.Databases)
            total += d.Tables.size() + d.Views.size() + d.Routines.size() + d.Triggers.size();
    const site::SiteSummary summary =
        site::WriteSite(parse, content, settings, aside, &renderer, [&](const std::string& item) {
            UpdateCurrentItem(ctx, item);
            // The bar moves with the pages written.
            ++objects;
            // For example, with writeStep 8 and total 200, the bar moves one step after every 25
            // calls. Only the difference from what has already been advanced is added. When total
            // is 0, `due` stays 0.
            const std::size_t due =
                total ? objects * static_cast<std::size_t>(writeStep) / total : 0;
            if (due > advanced) {
                AdvanceProgress(ctx, static_cast<int>(due - advanced));
                advanced = due;
            }
        });
    // This tops the bar up so that exactly writeStep is advanced, even when the callback ran fewer
    // times than `total`.
    if (advanced < static_cast<std::size_t>(writeStep))
        AdvanceProgress(ctx, static_cast<int>(writeStep - advanced));
    UpdateCurrentItem(ctx, "");
    if (summaryOut) *summaryOut = summary;

    // A failed write removes only the temporary folder; the existing site is left untouched.
    if (summary.Failed) {
        fs::remove_all(aside, ec);
        Fail(ctx, "The modern site could not be written (" + summary.Failure + ")", finalFolder);
        return false;
    }
    // The current site is moved aside first, and the new one is renamed in only if that move
    // succeeded.
    if (fs::exists(finalFolder, ec)) fs::rename(finalFolder, old, ec);
    if (!ec) fs::rename(aside, finalFolder, ec);
    if (ec) {
        const std::string why = ec.message();
        // After a failed swap, the old site is put back if it was moved away and nothing took its
        // place.
        if (!fs::exists(finalFolder) && fs::exists(old)) fs::rename(old, finalFolder, ec);
        fs::remove_all(aside, ec);
        Fail(ctx, "The modern site could not be moved into place (" + why + ")", finalFolder);
        return false;
    }
    // The old site is deleted only once the new one is in place.
    fs::remove_all(old, ec);
    Log(ctx, "Modern site written: " + ModernSiteIndexPath(outputFolder) + " (" +
                 std::to_string(summary.Pages) + " pages, " + std::to_string(summary.Diagrams) +
                 " diagrams, search index " + std::to_string(summary.SearchIndexBytes) + " bytes)" +
                 kCrLf);
    return true;
}

}  // namespace vellumark
