#pragma once
// One extraction of a catalogue, run once for a group of tests that read its stored rows and
// its log.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ExtractionHarness.h"

namespace vellumark::extract_test {

struct ExtractionRunResult {
    std::unique_ptr<Standin> standin;
    std::unique_ptr<Harness> harness;
    int parseID = 0;
    std::string log;
    std::string problem;
};

// Extracts the databases `databases` of catalogue `catalog` through one SQL-login connection
// of server version `version`, with the project defaults changed by `options`.
inline std::unique_ptr<ExtractionRunResult> RunCatalogue(
    const std::string& catalog, int version, const std::vector<std::string>& databases,
    const std::function<void(ProjectSettings&)>& options) {
    auto r = std::make_unique<ExtractionRunResult>();
    r->standin = std::make_unique<Standin>(CatalogPath(catalog));
    if (!r->standin->Problem().empty()) {
        r->problem = r->standin->Problem();
        return r;
    }
    r->harness = std::make_unique<Harness>();
    Harness& h = *r->harness;
    const int connection = h.AddConnection(r->standin->Server(), version);
    h.AddProject("Shop's project", options);
    for (const std::string& db : databases) h.AddDatabase(db, connection);
    r->parseID = h.Extract();
    r->log = h.LogText();
    return r;
}

}  // namespace vellumark::extract_test
