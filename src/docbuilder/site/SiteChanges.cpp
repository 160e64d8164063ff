/*
 * Turns the stored changes between this parse and an earlier one into what the site shows. That is
 * a title and HTML body for the changes page, plus Marks: a map from object key to a badge kind
 * and an anchor into that page. LoadSiteChanges returns no value both when no earlier parse can be
 * paired and when the comparison throws, and only the second case sets problem. ChangesStyle adds
 * the CSS for those badges and for the changes page's lists and diffs.
 */
#include "docbuilder/site/SiteChanges.h"

#include <exception>

#include "docbuilder/changes/ChangeReport.h"
#include "docbuilder/changes/ParsePair.h"

namespace vellumark::site {

std::optional<SiteChanges> LoadSiteChanges(AppContext& ctx, DataStoreClass& dataStore,
                                           std::int32_t projectId, std::int32_t parseId,
                                           std::string* problem) {
    const changes::ParsePair pair = changes::ChooseParses(ctx, projectId, 0, parseId);
    if (!pair.Error.empty()) return std::nullopt;  // no complete parse before this one
    try {
        const changes::ChangeSet set =
            changes::CompareStoredParses(ctx, dataStore, pair.From, pair.To);
        SiteChanges site;
        site.Title = changes::ChangesTitle(set);
        site.Body = changes::ChangesHtmlBody(set);
        for (const changes::ObjectChange& change : set.Changes) {
            if (change.Kind == changes::ChangeKind::Removed) continue;
            // emplace leaves an existing key untouched, so an object's own mark from this loop
            // wins over the table marks added next. Among several changed indexes of one table,
            // the first in the change set supplies the anchor. Removed objects get no mark, yet an
            // index change of any kind still marks its table.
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
        // problem may be null; the caller then learns only that there is no result.
        if (problem) *problem = e.what();
        return std::nullopt;
    }
}

std::string_view ChangesStyle() {
    return R"CSS(
.badge.changed, .badge.added { text-decoration: none; font-weight: 600; vertical-align: middle; }
.badge.changed { background: #fff1c2; color: #6b4a00; border-color: #e3c15b; }
.badge.added { background: #d8f5df; color: #115c27; border-color: #7fcf95; }
@media (prefers-color-scheme: dark) {
  .badge.changed { background: #4a3a08; color: #ffe08a; border-color: #8a6d1a; }
  .badge.added { background: #12391f; color: #9be3ae; border-color: #2f7a47; }
}
h1 .badge { margin-left: .5rem; font-size: .8rem; }
header.top .changes { font-size: .9rem; }
.vm-changes ul { list-style: none; padding-left: 1.2rem; }
.vm-changes .vm-objects > li { margin: .35rem 0; }
.vm-changes :target { background: var(--mark); }
.vm-mark { font-family: ui-monospace, SFMono-Regular, Menlo, Consolas, monospace; font-weight: 700;
  display: inline-block; width: 1ch; }
.vm-added > .vm-mark { color: #1a7f37; }
.vm-removed > .vm-mark { color: #cf222e; }
.vm-changed > .vm-mark { color: #9a6700; }
.vm-diff { background: var(--code-bg); padding: .5rem; overflow-x: auto; font-size: .85rem; }
.vm-plus { color: #1a7f37; }
.vm-minus { color: #cf222e; }
.vm-hunk { color: #8250df; }
.vm-file { color: var(--muted); }
)CSS";
}

}  // namespace vellumark::site
