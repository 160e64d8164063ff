#pragma once
// What the modern site shows of the changes since the project's earlier complete parse: a
// "Changes since <date>" page and a mark on every object the changes name that has a page.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"

namespace vellumark::site {

// How an object changed and where its entry on the changes page is.
struct ChangeMark {
    std::string Kind;    // "added" or "changed"
    std::string Anchor;  // the entry's id on the changes page
};

struct SiteChanges {
    std::string Title;  // "Changes since <date of the earlier parse>"
    std::string Body;   // the page's content
    // By changes::ObjectKey of the object (removed objects are on the page only).
    std::unordered_map<std::string, ChangeMark> Marks;

    const ChangeMark* Find(const std::string& key) const {
        auto found = Marks.find(key);
        return found == Marks.end() ? nullptr : &found->second;
    }
};

// The site's file name of the changes page.
constexpr const char* kChangesPage = "changes.html";

// The changes from the newest complete parse before `parseId` of the project to `parseId`.
// Nothing when the project has no complete parse before it; nothing either, with `problem`
// set, when the parses cannot be read.
std::optional<SiteChanges> LoadSiteChanges(AppContext& ctx, DataStoreClass& dataStore,
                                           std::int32_t projectId, std::int32_t parseId,
                                           std::string* problem);

}  // namespace vellumark::site
