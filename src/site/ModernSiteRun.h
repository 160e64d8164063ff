#pragma once
// The modern site as a step of Create Documentation: read the parse, write the site beside the
// output folder's final `site/`, then swap it in whole, so `site/` never mixes pages of two
// parses.

#include <cstdint>
#include <string>

#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"
#include "site/SiteModel.h"
#include "site/SiteWriter.h"

namespace vellumark {

// The progress bar's share of the modern site for `total` counted objects (a tenth, at least 1).
std::int32_t ModernSiteShare(std::int32_t total);

// Writes `outputFolder`/site for parse `parseId` of `project`, announcing itself on the
// Activity line and in the job log and advancing the bar by `progressShare` in all. False (with
// the error reported) when the site could not be written; an earlier site is then left whole.
bool BuildModernSite(AppContext& ctx, DataStoreClass& dataStore, const ProjectSettings& project,
                     std::int32_t parseId, const std::string& outputFolder,
                     std::int32_t progressShare, site::SiteSummary* summary = nullptr,
                     const site::ParseAdjustment& adjust = {});

// The path of the site's index page in an output folder.
std::string ModernSiteIndexPath(const std::string& outputFolder);

}  // namespace vellumark
