#include "jobs/Extraction.h"

#include <stdexcept>

#include "core/Progress.h"
#include "datastore/OverlayTexts.h"
#include "extract/ExtractionRun.h"
#include "overlay/Overlay.h"

namespace vellumark::jobs {

namespace {

// Every non-empty text of the overlay, one row per described place.
std::vector<OverlayText> TextsOf(const overlay::Overlay& o) {
    std::vector<OverlayText> out;
    for (const overlay::OverlayEntry& e : o.Entries) {
        auto add = [&](const char* kind, const std::string& part, const std::string& text) {
            if (!text.empty()) out.push_back({e.Database, e.Schema, e.Name, kind, part, text});
        };
        add("", "", e.Description);
        for (const auto& [name, text] : e.Columns) add("column", name, text);
        for (const auto& [name, text] : e.Parameters) add("parameter", name, text);
        for (const auto& [name, text] : e.Indexes) add("index", name, text);
    }
    return out;
}

// The project's overlay folder kept with the new parse, for the change report. A folder that
// cannot be read is said on the status line; the parse stands as it is.
void KeepOverlay(AppContext& ctx, const ProjectSettings& project, int parseId) {
    if (parseId <= 0 || project.OverlayFolder.empty()) return;
    try {
        if (!SaveOverlayTexts(ctx, parseId, TextsOf(overlay::ReadOverlay(project.OverlayFolder))))
            UpdateStatus(ctx, "The overlay folder's descriptions were not kept with parse " +
                                  std::to_string(parseId) + " (see the log)");
    } catch (const std::exception& e) {
        UpdateStatus(ctx, "The overlay folder was not kept with parse " + std::to_string(parseId) +
                              ": " + e.what());
    }
}

}  // namespace

int Extract(AppContext& ctx, const ProjectSettings& project) {
    ctx.CurrentProject = project;
    ctx.CurrentParseID = 0;
    const int parseId = RunExtraction(ctx);
    KeepOverlay(ctx, project, parseId);
    return parseId;
}

}  // namespace vellumark::jobs
