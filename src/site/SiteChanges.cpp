#include "site/SiteChanges.h"

#include <algorithm>
#include <exception>

#include "changes/ChangeReport.h"
#include "changes/StoredComparison.h"
#include "parse/ParseChoice.h"
#include "site/SiteWords.h"

namespace vellumark::site {

std::unordered_map<std::string, ChangeMark> ChangeMarks(const changes::ChangeSet& set) {
    std::unordered_map<std::string, ChangeMark> marks;
    for (std::size_t i = 0; i < set.Changes.size(); ++i) {
        const changes::ObjectChange& change = set.Changes[i];
        if (change.Kind == changes::ChangeKind::Removed || change.Type == "index") continue;
        ChangeMark& m = marks[changes::ObjectKey(change)];
        m.Kind = changes::ChangeKindName(change.Kind);
        m.Anchor = changes::ChangeAnchor(change);
        m.Entries.insert(m.Entries.begin(), i);
    }
    // Indexes are shown on their table's page: a table whose index was added, removed or
    // changed is marked changed (with the index's entry) unless it has an entry of its own.
    for (std::size_t i = 0; i < set.Changes.size(); ++i) {
        const changes::ObjectChange& change = set.Changes[i];
        if (change.Type != "index") continue;
        ChangeMark& m = marks[changes::ObjectKey("table", change.Server, change.Database,
                                                 change.Schema, change.Table)];
        if (m.Kind.empty()) {
            m.Kind = "changed";
            m.Anchor = changes::ChangeAnchor(change);
        }
        m.Entries.push_back(i);
    }
    return marks;
}

namespace {

HistoryRow Row(const ParseRow& parse) {
    HistoryRow row;
    row.ParseID = parse.ParseID;
    if (parse.HasDate) row.Date = FormatIsoDateTime(parse.ParseDate);
    return row;
}

void Count(HistoryRow& row, const changes::ChangeSet& set) {
    for (const changes::ObjectChange& c : set.Changes)
        ++(c.Kind == changes::ChangeKind::Added     ? row.Added
           : c.Kind == changes::ChangeKind::Removed ? row.Removed
                                                    : row.Changed);
}

}  // namespace

std::optional<SiteChanges> LoadSiteChanges(AppContext& ctx, DataStoreClass& dataStore,
                                           std::int32_t projectId, std::int32_t parseId,
                                           std::string* problem) {
    const ParsePair pair = ChooseParses(ctx, projectId, 0, parseId);
    if (!pair.Error.empty()) return std::nullopt;  // no complete parse before this one
    try {
        SiteChanges site;
        site.Set = changes::CompareStoredParses(ctx, dataStore, pair.From, pair.To);
        site.Title = "Changes since " + SiteDate(site.Set.From.ParseDate);
        site.Marks = ChangeMarks(site.Set);
        // The complete parses up to this one, oldest first, each compared with the one before
        // (the last pair is the comparison above).
        std::vector<ParseWithOutcome> parses = ParsesWithOutcomes(ctx, projectId);
        std::reverse(parses.begin(), parses.end());
        const ParseRow* previous = nullptr;
        for (const ParseWithOutcome& p : parses) {
            if (!p.Outcome.empty() || p.Row.ParseID > parseId) continue;
            HistoryRow row = Row(p.Row);
            if (!previous)
                row.First = true;
            else if (p.Row.ParseID == pair.To && previous->ParseID == pair.From)
                Count(row, site.Set);
            else
                Count(row, changes::CompareStoredParses(ctx, dataStore, previous->ParseID,
                                                        p.Row.ParseID));
            site.History.push_back(row);
            previous = &p.Row;
        }
        if (site.History.empty() || site.History.back().ParseID != parseId) {
            // This parse did not complete: its own row, compared with the earlier one.
            HistoryRow row;
            row.ParseID = parseId;
            row.Date = site.Set.To.ParseDate;
            Count(row, site.Set);
            site.History.push_back(row);
        }
        return site;
    } catch (const std::exception& e) {
        if (problem) *problem = e.what();
        return std::nullopt;
    }
}

}  // namespace vellumark::site
