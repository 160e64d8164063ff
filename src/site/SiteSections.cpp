/*
 * Builds HTML fragments that several object pages share: a description paragraph, an overlay
 * badge, a page heading, database and schema property rows, a source block with a copy button, and
 * the "Uses" and "Used by" lists. Each function returns or appends a string and writes no files
 * itself. ObjectPageStart also registers the page and the object in the shared search index.
 * SourceBlock advances the context's SourceBlocks counter. Flags in site.Content control whether
 * descriptions, colour coding and dependency lists appear.
 */
#include "site/SiteSections.h"

#include <map>
#include <set>

#include "colour/ColourCoding.h"
#include "core/Text.h"
#include "site/PageFrame.h"
#include "site/SitePaths.h"
#include "site/TsqlTokens.h"

namespace vellumark::site {

// An empty text gives "", so callers can append the result without checking it first.
std::string Description(const std::string& text) {
    if (text.empty()) return "";
    return "<p class=\"desc\">" + HtmlEscape(text) + "</p>\n";
}

// OverlayMarkAt maps a place key (database, schema, object, part kind, part) to an index into
// OverlayMarks. A place with no entry gets no badge. A FromOverlay mark gets the plain badge, and
// any other kind gets the "differs" badge, with the overlay's text escaped into the title
// attribute.
std::string OverlayMark(const SiteContext& site, const DatabasePlan& p, const std::string& schema,
                        const std::string& object, const char* partKind, const std::string& part) {
    const auto at = site.Parse.OverlayMarkAt.find(
        OverlayPlaceKey(p.Db->Info.DatabaseName, schema, object, partKind, part));
    if (at == site.Parse.OverlayMarkAt.end()) return "";
    const model::DescriptionMark& m = site.Parse.OverlayMarks[at->second];
    if (m.MarkKind == model::DescriptionMark::Kind::FromOverlay)
        return " <span class=\"badge overlay\" title=\"from the overlay folder\">overlay</span>";
    return " <span class=\"badge overlay differs\" title=\"the overlay folder says: " +
           HtmlEscape(m.OverlayText) + "\">overlay differs</span>";
}

// The page is added first so that its number can be attached to the object's search entry. When
// descriptions are off, the search entry also gets an empty description, so a hidden description
// is never indexed.
int ObjectPageStart(SiteContext& site, const DatabasePlan& p, const Address& a, SearchKind kind,
                    const std::string& kindLabel, const std::string& name,
                    const std::string& description, std::string& body) {
    const int page =
        site.Search.AddPage(a.Url, a.Title, p.Db->Info.DatabaseName + " on " + p.ServerTitle);
    site.Search.Add(kind, name, page, "", site.Content.Descriptions ? description : "");
    body = "<h1><span class=\"kind\">" + kindLabel + "</span>" + HtmlEscape(a.Title) + "</h1>\n";
    if (site.Content.Descriptions) {
        // This is the object-level mark, because the part kind and part are left at "". When a
        // mark exists, the paragraph is built here so that the badge sits inside it, and it is
        // written even when the description is empty.
        const std::string mark = OverlayMark(site, p, a.Schema, name);
        if (mark.empty())
            body += Description(description);
        else
            body += "<p class=\"desc\">" + HtmlEscape(description) + mark + "</p>\n";
    }
    return page;
}

std::string DatabaseAndSchemaProps(const SiteContext& site, const DatabasePlan& p,
                                   const Address& a) {
    // Both links are made relative to the object's own page. Schemas.at throws std::out_of_range
    // if the object's schema is not in the plan.
    return "<dt>Database</dt><dd>" + site.Plan.Link(a.Url, p.Url, p.Db->Info.DatabaseName) +
           "</dd><dt>Schema</dt><dd>" +
           site.Plan.Link(a.Url, p.Schemas.at(a.Schema).Url, SchemaLabel(a.Schema)) + "</dd>";
}

// With no source text, a note replaces the block and the counter is not advanced.
std::string SourceBlock(SiteContext& site, const std::string& source) {
    if (source.empty())
        return "<h2 id=\"source\">Source</h2>\n<p class=\"note\">No source text was read.</p>\n";
    // The counter is incremented before use, so ids start at "source-text-1" and stay distinct
    // across every page written with this context. The button's data-copy value matches the
    // textarea's id.
    const std::string id = "source-text-" + std::to_string(++site.SourceBlocks);
    return "<h2 id=\"source\">Source</h2>\n<button class=\"copy\" type=\"button\" data-copy=\"" +
           id + "\">Copy</button>\n<pre class=\"source\">" +
           TsqlHtml(source, site.Content.ColourCode) +
           "</pre>\n<textarea class=\"copytext\" id=\"" + id + "\" readonly hidden>" +
           CodeHTMLBasic(source) + "</textarea>\n";
}

// "Uses" and "Used by" lists of an object: one entry per object, with the columns it uses.
std::string UsesBlock(const SiteContext& site, const DatabasePlan& p, const std::string& from,
                      Use::Kind kind, std::int64_t id) {
    // If dependencies are not documented, the whole block, headings included, is left out.
    if (!site.Content.Dependencies) return "";
    std::string html;
    // When outgoing is true, the used object is the key and its columns are listed. For "Used by",
    // the using object is the key and no columns are collected.
    auto list = [&](const char* heading, const char* anchor, const std::vector<Use>* uses,
                    bool outgoing) {
        html += std::string("<h2 id=\"") + anchor + "\">" + heading + "</h2>\n";
        if (!uses || uses->empty()) {
            html += "<p class=\"note\">None recorded.</p>\n";
            return;
        }
        // Object -> its columns, in first-seen order. An object used by thousands is grouped
        // through the maps, not by searching the entries made so far.
        using Key = std::pair<int, std::int64_t>;
        std::vector<std::pair<Key, std::vector<std::int64_t>>> entries;
        std::map<Key, std::size_t> entryOf;
        std::set<std::pair<std::size_t, std::int64_t>> columnsSeen;
        // Worked example, with uses of a view given as (Table,5,col 3), (Table,5,col 3),
        // (Table,5,col 7), (Routine,2,no column). The result is entries [(Table,5):[3,7],
        // (Routine,2):[]]. emplace returns the existing index for a repeated key. columnsSeen,
        // keyed by entry index, drops the repeated column 3. A column id of zero adds no column.
        for (const Use& u : *uses) {
            const Key key = outgoing ? Key(static_cast<int>(u.UsedKind), u.UsedID)
                                     : Key(static_cast<int>(u.UserKind), u.UserID);
            const auto [at, added] = entryOf.emplace(key, entries.size());
            if (added) entries.push_back({key, {}});
            if (outgoing && u.UsedColumnID &&
                columnsSeen.emplace(at->second, u.UsedColumnID).second)
                entries[at->second].second.push_back(u.UsedColumnID);
        }
        html += "<ul>\n";
        for (const auto& [key, columns] : entries) {
            const Use::Kind k = static_cast<Use::Kind>(key.first);
            // An entry whose object has no address in this database plan is left out of the list.
            const Address* a = p.AddressOf(k, key.second);
            if (!a) continue;
            // The array is indexed by the kind's integer value, so that value must lie in 0..3 and
            // the array's order must follow Use::Kind.
            static const char* const kindText[] = {"table", "view", "routine", "trigger"};
            html += "<li>" + site.Plan.Link(from, a->Url, a->Title) + " <span class=\"badge\">" +
                    kindText[key.first] + "</span>";
            if (!columns.empty()) {
                html += " columns ";
                bool first = true;
                for (std::int64_t c : columns) {
                    if (!first) html += ", ";
                    first = false;
                    // A table column links to its column URL through ColumnByID. Any other kind's
                    // column links to a "c-" anchor on the used object's page, through
                    // ViewColumnByID.
                    if (k == Use::Kind::Table) {
                        auto col = p.ColumnByID.find(c);
                        if (col != p.ColumnByID.end())
                            html += site.Plan.Link(from, p.ColumnUrl(c),
                                                   col->second.second->ColumnName);
                    } else {
                        auto col = p.ViewColumnByID.find(c);
                        if (col != p.ViewColumnByID.end())
                            html += site.Plan.Link(
                                from, a->Url + "#" + AnchorId("c-", col->second->ColumnName),
                                col->second->ColumnName);
                    }
                }
            }
            html += "</li>\n";
        }
        html += "</ul>\n";
    };
    // Both maps are keyed by the pair (kind as int, id), the same form the entries above use.
    auto uses = p.Uses.find({static_cast<int>(kind), id});
    auto usedBy = p.UsedBy.find({static_cast<int>(kind), id});
    // Tables get only "Used by", triggers get only "Uses", and views and routines get both
    // sections.
    if (kind != Use::Kind::Table)
        list("Uses", "uses", uses == p.Uses.end() ? nullptr : &uses->second, true);
    if (kind == Use::Kind::Table || kind == Use::Kind::View || kind == Use::Kind::Routine)
        list("Used by", "used-by", usedBy == p.UsedBy.end() ? nullptr : &usedBy->second, false);
    return html;
}

}  // namespace vellumark::site
