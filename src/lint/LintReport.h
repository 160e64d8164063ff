#pragma once
// A lint run as text (for a terminal), JSON (for scripts) and SARIF 2.1.0 (for code-scanning
// services). Text and JSON carry the documentation coverage too.

#include <string>
#include <vector>

#include "lint/Lint.h"
#include "parse/Coverage.h"

namespace vellumark::lint {

struct LintReportInput {
    std::string Project;
    int ParseID = 0;
    const LintResult* Result = nullptr;
    const std::vector<model::DatabaseCoverage>* Coverage = nullptr;
};

std::string LintText(const LintReportInput& in);
std::string LintJson(const LintReportInput& in);
std::string LintSarif(const LintReportInput& in);

// Where a finding's object keeps its descriptions in an overlay folder:
// "<database>/<schema>.<name>.yml" (the file names made safe). SARIF points there.
std::string OverlayFileOf(const Place& where);

}  // namespace vellumark::lint
