#include "site/SiteChanges.h"

#include <exception>

#include "changes/ChangeReport.h"
#include "changes/StoredComparison.h"
#include "parse/ParseChoice.h"
#include "site/SiteWords.h"

namespace vellumark::site {

std::optional<SiteChanges> LoadSiteChanges(AppContext& ctx, DataStoreClass& dataStore,
                                           std::int32_t projectId, std::int32_t parseId,
                                           std::string* problem) {
    const ParsePair pair = ChooseParses(ctx, projectId, 0, parseId);
    if (!pair.Error.empty()) return std::nullopt;  // no complete parse before this one
    try {
        const changes::ChangeSet set =
            changes::CompareStoredParses(ctx, dataStore, pair.From, pair.To);
        SiteChanges site;
        site.Title = "Changes since " + SiteDate(set.From.ParseDate);
        site.Body = changes::ChangesHtmlBody(set);
        for (const changes::ObjectChange& change : set.Changes) {
            if (change.Kind == changes::ChangeKind::Removed) continue;
            site.Marks.emplace(
                changes::ObjectKey(change),
                ChangeMark{changes::ChangeKindName(change.Kind), changes::ChangeAnchor(change)});
        }
        // Indexes are shown on their table's page: a table whose index was added, removed or
        // changed is marked changed (with the index's entry) unless it has an entry of its own.
        for (const changes::ObjectChange& change : set.Changes)
            if (change.Type == "index")
                site.Marks.emplace(changes::ObjectKey("table", change.Server, change.Database,
                                                      change.Schema, change.Table),
                                   ChangeMark{"changed", changes::ChangeAnchor(change)});
        return site;
    } catch (const std::exception& e) {
        if (problem) *problem = e.what();
        return std::nullopt;
    }
}

}  // namespace vellumark::site
