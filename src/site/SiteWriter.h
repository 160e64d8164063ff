#pragma once
// Writes the modern site of one parse into a folder: an index page, a search page, a page per
// server, database, schema and documented object, relationship diagrams, the stylesheet, the
// script and the search index.

#include <cstdint>
#include <functional>
#include <string>

#include "site/Diagrams.h"
#include "site/SiteModel.h"

namespace vellumark::site {

struct SiteSettings {
    std::string AppTitle = "Vellumark";
    std::string AppVersion;
    // Schemas with more tables get a note in place of a diagram.
    std::size_t SchemaDiagramLimit = 150;
    // A table's diagram shows at most this many neighbours (the rest are listed on the page).
    std::size_t NeighbourLimit = 60;
};

struct SiteSummary {
    int Pages = 0;
    int Diagrams = 0;
    std::uintmax_t SearchIndexBytes = 0, SearchSourceBytes = 0;
    std::uintmax_t SearchLargestFileBytes = 0;  // the largest file of the index
    bool Failed = false;
    std::string Failure;  // the first file that could not be written, and why
};

// Writes every file of the site under `folder` (made when missing). `renderer` may be null or
// unavailable: the site is then written without diagrams and its index page says so once.
// `onItem` (may be empty) is told the name of each object as its page is written.
SiteSummary WriteSite(const SiteParse& parse, const SiteContent& content,
                      const SiteSettings& settings, const std::string& folder,
                      DiagramRenderer* renderer,
                      const std::function<void(const std::string&)>& onItem = {});

}  // namespace vellumark::site
