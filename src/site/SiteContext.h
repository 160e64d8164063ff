#pragma once
// What the writers of the modern site's pages share while one site is written: the parse and
// what to show of it, the plan of addresses, the page frame, the search index and the diagram
// renderer.

#include "site/Diagrams.h"
#include "site/PageFrame.h"
#include "site/SearchIndex.h"
#include "site/SitePlan.h"
#include "site/SiteWriter.h"

namespace vellumark::site {

struct SiteContext {
    const SiteParse& Parse;
    const SiteContent& Content;
    const SiteSettings& Settings;
    const SitePlan& Plan;
    PageFrame& Frame;
    SearchIndex& Search;
    DiagramRenderer* Renderer = nullptr;  // null: the site is written without diagrams
    int SourceBlocks = 0;                 // source blocks written so far; each has its own id
};

}  // namespace vellumark::site
