/*
 * Builds what a changed object's page shows of the entries a ChangeMark selects from the change
 * set. ChangePanel lists them inside a details element: an index is one item, and any other object
 * gives one item per detail. MarkChangedRows gives class changed-row to the table rows those items
 * point at. Both use RowAnchor, so the panel's links and the marked rows share the same ids ("i-"
 * for indexes, "c-" for columns).
 */
#include "site/ChangePanel.h"

#include "changes/ChangeReport.h"
#include "core/Text.h"
#include "site/SitePaths.h"
#include "site/SiteWords.h"

namespace vellumark::site {

namespace {

// The row a detail is about on its object's page ("" for none).
std::string RowAnchor(const changes::ObjectChange& change, const changes::Detail* detail) {
    // An index anchors to its own row whatever the detail says. A column detail anchors to its
    // column row unless the column was removed, so removed columns get neither a link nor a mark.
    if (change.Type == "index") return AnchorId("i-", change.Name);
    if (detail && detail->Part == "column" && !detail->Name.empty() &&
        detail->Kind != changes::ChangeKind::Removed)
        return AnchorId("c-", detail->Name);
    return "";
}

std::string Item(changes::ChangeKind kind, const std::string& anchor, const std::string& label,
                 const std::string& rest) {
    std::string html = std::string("<li class=\"vm-") + changes::ChangeKindName(kind) +
                       "\"><span class=\"vm-mark\">" + changes::ChangeMarkText(kind) + "</span> ";
    // Only the label becomes the link, and the rest of the text follows outside it.
    html += anchor.empty() ? HtmlEscape(label)
                           : "<a href=\"#" + anchor + "\">" + HtmlEscape(label) + "</a>";
    return html + HtmlEscape(rest) + "</li>\n";
}

}  // namespace

std::string ChangePanel(const SiteChanges& changes, const ChangeMark& mark,
                        const std::string& url) {
    std::string html = "<details class=\"what-changed\" id=\"what-changed\"><summary>" +
                       HtmlEscape(mark.Kind == "added" ? "New since " : "What changed since ") +
                       HtmlEscape(SiteDate(changes.Set.From.ParseDate)) +
                       "</summary>\n<ul class=\"vm-details\">\n";
    std::size_t items = 0;
    for (std::size_t e : mark.Entries) {
        // Entries are positions in changes.Set.Changes, read with an unchecked operator[].
        const changes::ObjectChange& c = changes.Set.Changes[e];
        if (c.Type == "index") {
            ++items;
            html +=
                Item(c.Kind, c.Kind == changes::ChangeKind::Removed ? "" : RowAnchor(c, nullptr),
                     "index " + c.Name, "");
            continue;
        }
        for (const changes::Detail& d : c.Details) {
            ++items;
            // "column Email type" linked to the row, then ": int -> bigint".
            const std::string text = changes::DetailText(d);
            std::string label = d.Part;
            if (!d.Name.empty()) label += " " + d.Name;
            if (!d.Property.empty()) label += " " + d.Property;
            // The label is cut from the front of DetailText, so that text has to begin with the
            // same label. For example, "column Email type" has 17 characters and leaves ": int ->
            // bigint".
            html += Item(d.Kind, RowAnchor(c, &d), label, text.substr(label.size()));
        }
    }
    // When no entry produced an item, for example objects with no details, one fallback line keeps
    // the list from being empty.
    if (!items)
        html += "<li>" +
                HtmlEscape(mark.Kind == "added" ? "The object is new." : "See the changes page.") +
                "</li>\n";
    // The link back to the changes entry is made relative to this page's url.
    html += "</ul>\n<p><a href=\"" +
            HtmlEscape(RelativeHref(url, std::string(kChangesPage) + "#" + mark.Anchor)) +
            "\">The entry on the changes page</a></p></details>\n";
    return html;
}

std::string MarkChangedRows(const std::string& body, const SiteChanges& changes,
                            const ChangeMark& mark) {
    std::string out = body;
    auto markRow = [&out](const std::string& anchor) {
        const std::string row = "<tr id=\"" + anchor + "\"";
        const std::size_t at = out.find(row);
        // Only the first row with that id is touched. A row whose id is followed directly by a
        // class attribute is left alone, so marking the same anchor twice adds the class only
        // once.
        if (at != std::string::npos && out.compare(at + row.size(), 7, " class=") != 0)
            out.insert(at + row.size(), " class=\"changed-row\"");
    };
    for (std::size_t e : mark.Entries) {
        const changes::ObjectChange& c = changes.Set.Changes[e];
        if (c.Type == "index") {
            // A removed index has no row, so it is skipped here just as the panel leaves it
            // unlinked.
            if (c.Kind != changes::ChangeKind::Removed) markRow(RowAnchor(c, nullptr));
            continue;
        }
        for (const changes::Detail& d : c.Details) {
            const std::string anchor = RowAnchor(c, &d);
            if (!anchor.empty()) markRow(anchor);
        }
    }
    return out;
}

}  // namespace vellumark::site
