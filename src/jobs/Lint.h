#pragma once
// Lint and the overlay as use cases: a stored parse read whole, the project's overlay applied
// when it names one, then the rules, the overlay's skeleton or its T-SQL.

#include <map>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "lint/Lint.h"
#include "parse/Coverage.h"
#include "parse/DescriptionMarks.h"
#include "parse/ParseLoad.h"

namespace vellumark::jobs {

struct LoadedParse {
    model::Parse Parse;
    model::DescriptionMarks Marks;      // what the overlay gave or differs in
    std::vector<std::string> Warnings;  // overlay files that name no object of the parse
    std::string Error;
};

// Parse `parseId`, with the overlay of `overlayFolder` applied when it is not "".
LoadedParse LoadParseWithOverlay(AppContext& ctx, int parseId, const std::string& overlayFolder);

struct LintOutcome {
    lint::LintResult Result;
    std::vector<model::DatabaseCoverage> Coverage;
    std::vector<std::string> Warnings;
    std::string Error;  // set when the rules file, the overlay or the parse could not be read
};

LintOutcome Lint(AppContext& ctx, int parseId, const std::string& rulesFile,
                 const std::string& overlayFolder);

struct OverlayOutcome {
    std::vector<std::string> Written;  // files written (overlay init) or the script
    std::vector<std::string> Kept;     // existing files left as they were (overlay init)
    std::string Error;
};

// Writes the overlay skeleton of a parse into `folder`; an existing file is kept.
OverlayOutcome WriteOverlaySkeleton(AppContext& ctx, int parseId, const std::string& folder,
                                    bool undocumentedOnly);

// Writes the T-SQL that puts the overlay's texts on the server into `file`.
OverlayOutcome WriteOverlayScript(AppContext& ctx, int parseId, const std::string& overlayFolder,
                                  const std::string& file);

}  // namespace vellumark::jobs
