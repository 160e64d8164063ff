#pragma once
// What a changed object's page shows of its changes: a panel listing them (columns added,
// removed, altered with before -> after, linked to their rows) opened from the page's badge,
// and the changed rows of its column and index tables marked.

#include <string>

#include "site/SiteChanges.h"
#include "site/SitePlan.h"

namespace vellumark::site {

// The panel (id "what-changed") of page `url` for `mark`.
std::string ChangePanel(const SiteChanges& changes, const ChangeMark& mark, const std::string& url);

// `body` with the rows (<tr id="c-..."> and <tr id="i-...">) of the columns and indexes that
// were added or changed given class="changed-row".
std::string MarkChangedRows(const std::string& body, const SiteChanges& changes,
                            const ChangeMark& mark);

}  // namespace vellumark::site
