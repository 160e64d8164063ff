/*
 * Groups each side's overlay texts by object and then by place, and compares the two groupings
 * object by object. An object found only in `from` becomes Removed, with one detail per place. One
 * found only in `to` becomes Added. One found in both becomes Changed only when some place was
 * added or removed, or its text differs. Results are collected in a map keyed by database, schema
 * and name, so the returned list is sorted in that order whatever order the inputs came in.
 */
#include "changes/OverlayEdits.h"

#include <map>
#include <tuple>

namespace vellumark::changes {

namespace {

using ObjectName = std::tuple<std::string, std::string, std::string>;  // database, schema, name
using PlaceName = std::pair<std::string, std::string>;                 // part kind, part
using Texts = std::map<ObjectName, std::map<PlaceName, std::string>>;

// When two texts name the same object and place, the later one in `texts` overwrites the earlier,
// so a duplicate counts once.
Texts ByObject(const std::vector<OverlayText>& texts) {
    Texts out;
    for (const OverlayText& t : texts)
        out[{t.Database, t.Schema, t.Object}][{t.PartKind, t.Part}] = t.Description;
    return out;
}

// An empty part kind marks the object's own description: Part becomes "description" and Property
// stays empty. Any other place keeps its kind as Part and names "description" as the Property. For
// example, place ("column", "Id") gives Part "column", Name "Id" and Property "description".
Detail PlaceDetail(ChangeKind kind, const PlaceName& place, const std::string& before,
                   const std::string& after) {
    Detail d;
    d.Kind = kind;
    d.Part = place.first.empty() ? "description" : place.first;
    d.Name = place.second;
    d.Property = place.first.empty() ? "" : "description";
    d.Before = before;
    d.After = after;
    return d;
}

}  // namespace

std::vector<ObjectChange> CompareOverlayTexts(const std::vector<OverlayText>& from,
                                              const std::vector<OverlayText>& to) {
    const Texts before = ByObject(from), after = ByObject(to);
    std::map<ObjectName, ObjectChange> changes;
    // Creates or reuses the object's entry and stamps its kind, the type "overlay" and the three
    // name parts. Each object reaches it from at most one of the branches below, since the last
    // loop skips names already in `before`.
    auto entry = [&](const ObjectName& name, ChangeKind kind) -> ObjectChange& {
        ObjectChange& c = changes[name];
        c.Kind = kind;
        c.Type = "overlay";
        std::tie(c.Database, c.Schema, c.Name) = name;
        return c;
    };
    for (const auto& [name, places] : before) {
        auto other = after.find(name);
        if (other == after.end()) {
            ObjectChange& c = entry(name, ChangeKind::Removed);
            for (const auto& [place, text] : places)
                c.Details.push_back(PlaceDetail(ChangeKind::Removed, place, text, ""));
            continue;
        }
        // The details are gathered apart, so an object whose places all match adds no entry to
        // `changes` at all.
        std::vector<Detail> details;
        for (const auto& [place, text] : places) {
            auto now = other->second.find(place);
            if (now == other->second.end())
                details.push_back(PlaceDetail(ChangeKind::Removed, place, text, ""));
            else if (now->second != text)
                details.push_back(PlaceDetail(ChangeKind::Changed, place, text, now->second));
        }
        // These are places present only in `to`; places in both were handled by the loop above.
        for (const auto& [place, text] : other->second)
            if (!places.count(place))
                details.push_back(PlaceDetail(ChangeKind::Added, place, "", text));
        if (!details.empty()) entry(name, ChangeKind::Changed).Details = std::move(details);
    }
    for (const auto& [name, places] : after) {
        if (before.count(name)) continue;
        ObjectChange& c = entry(name, ChangeKind::Added);
        for (const auto& [place, text] : places)
            c.Details.push_back(PlaceDetail(ChangeKind::Added, place, "", text));
    }
    std::vector<ObjectChange> out;
    // Map order puts the objects in database, schema, name order by plain string comparison.
    for (auto& [name, change] : changes) out.push_back(std::move(change));
    return out;
}

}  // namespace vellumark::changes
