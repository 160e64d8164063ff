#pragma once
// What the modern site shows of the changes since the project's earlier complete parse: a
// "Changes since <date>" page whose entries link to their objects, a mark and a panel of what
// changed on every object the changes name that has a page, and the project's history (its
// complete parses and how many objects changed between each pair).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "changes/ChangeSet.h"
#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"

namespace vellumark::site {

// How an object changed, where its entry on the changes page is, and the entries about it
// (its own, and those of its indexes for a table).
struct ChangeMark {
    std::string Kind;                  // "added" or "changed"
    std::string Anchor;                // the entry's id on the changes page
    std::vector<std::size_t> Entries;  // places in SiteChanges::Set.Changes
};

// One complete parse of the project and the changes from the complete parse before it.
struct HistoryRow {
    int ParseID = 0;
    std::string Date;    // as the DataStore gives it
    bool First = false;  // the oldest: nothing to compare with
    int Added = 0, Removed = 0, Changed = 0;
};

struct SiteChanges {
    std::string Title;  // "Changes since <date of the earlier parse>"
    changes::ChangeSet Set;
    // By changes::ObjectKey of the object (removed objects are on the page only).
    std::unordered_map<std::string, ChangeMark> Marks;
    std::vector<HistoryRow> History;  // oldest first

    const ChangeMark* Find(const std::string& key) const {
        auto found = Marks.find(key);
        return found == Marks.end() ? nullptr : &found->second;
    }
};

// The site's file names of the changes and history pages.
constexpr const char* kChangesPage = "changes.html";
constexpr const char* kHistoryPage = "history.html";

// The changes from the newest complete parse before `parseId` of the project to `parseId`,
// and the history of the complete parses up to `parseId`. Nothing when the project has no
// complete parse before it; nothing either, with `problem` set, when the parses cannot be read.
std::optional<SiteChanges> LoadSiteChanges(AppContext& ctx, DataStoreClass& dataStore,
                                           std::int32_t projectId, std::int32_t parseId,
                                           std::string* problem);

// The marks of `set`'s objects, as LoadSiteChanges gives them.
std::unordered_map<std::string, ChangeMark> ChangeMarks(const changes::ChangeSet& set);

}  // namespace vellumark::site
