#pragma once
// Exporting a stored parse: one JSON file, or a folder of Markdown pages.

#include <string>

#include "core/AppContext.h"

namespace vellumark::jobs {

enum class ExportFormat { Json, Markdown };

struct ExportResult {
    std::string Path;   // the JSON file, or the Markdown export's README.md
    std::string Error;  // set when nothing or not all was written
};

// Writes parse `parseId` into `folder`: <project>.json, or the Markdown pages (replacing those
// of an earlier Markdown export into the same folder, and refusing a folder that holds other
// files).
// `overlayFolder` (when not ""): the descriptions kept in Git, shown where the server has none
// and, in JSON, marked.
ExportResult Export(AppContext& ctx, int parseId, ExportFormat format, const std::string& folder,
                    const std::string& overlayFolder = "");

}  // namespace vellumark::jobs
