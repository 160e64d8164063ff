#pragma once
// The Coverage page of the modern site: the share of tables, columns, views, routines and
// parameters with a description, per database and schema, the least documented schemas first,
// each undocumented object listed and linked to its page.

#include <functional>
#include <string>
#include <vector>

#include "parse/Coverage.h"

namespace vellumark::site {

constexpr const char* kCoveragePage = "coverage.html";
constexpr const char* kCoverageTitle = "Documentation coverage";

// The page address of an undocumented object of a database ("" when it has no page).
using CoverageLink =
    std::function<std::string(const model::DatabaseCoverage&, const model::UndocumentedItem&)>;

// The page's body (HTML), links made relative to kCoveragePage.
std::string CoverageBody(const std::vector<model::DatabaseCoverage>& coverage,
                         const CoverageLink& linkOf);

}  // namespace vellumark::site
