/*
 * Renders a ChangeSet, meaning the object changes between two parses plus the overlay folder
 * edits, as plain text, as JSON, or as HTML as a bare body or a whole page. Mark, DetailLabel,
 * DetailValue, ObjectLine, GroupTitle and Summary supply the shared wording, so a line reads the
 * same in the text and HTML reports. Text and HTML write a group heading only when GroupTitle
 * differs from the previous change's title. A group whose changes are not next to each other
 * therefore gets its heading again. The HtmlBodyLinks hook lets a caller wrap object and detail
 * labels in links and reformat parse dates; ChangesHtml uses the body without links.
 */
#include "changes/ChangeReport.h"

#include <cctype>
#include <functional>
#include <nlohmann/json.hpp>

#include "changes/LineDiff.h"
#include "core/Text.h"

namespace vellumark::changes {

namespace {

// Changed breaks out of the switch, and any kind not listed also reaches the final return, so both
// are marked "~".
const char* Mark(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::Added:
            return "+";
        case ChangeKind::Removed:
            return "-";
        case ChangeKind::Changed:
            break;
    }
    return "~";
}

// A value on one line: line breaks and tabs shown as \n, \r and \t, nothing as "(none)".
std::string OneLine(const std::string& value) {
    if (value.empty()) return "(none)";
    std::string out;
    for (char c : value) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

// "column Email", "description", "parameter @Id type".
std::string DetailLabel(const Detail& d) {
    // An empty name or property is skipped rather than leaving a double space, so a detail with
    // only a part gives just "description".
    std::string label = d.Part;
    if (!d.Name.empty()) label += " " + d.Name;
    if (!d.Property.empty()) label += " " + d.Property;
    return label;
}

// The words of a detail after its label.
std::string DetailValue(const Detail& d) {
    // Added shows only After and Removed only Before, and an empty side gives no colon at all. A
    // changed detail with a diff ends in ":" because its diff lines follow beneath it. Otherwise
    // both sides are shown, e.g. Before "10" and After "" give ": 10 -> (none)".
    switch (d.Kind) {
        case ChangeKind::Added:
            return d.After.empty() ? "" : ": " + OneLine(d.After);
        case ChangeKind::Removed:
            return d.Before.empty() ? "" : ": " + OneLine(d.Before);
        case ChangeKind::Changed:
            break;
    }
    if (!d.Diff.empty()) return ":";
    return ": " + OneLine(d.Before) + " -> " + OneLine(d.After);
}

std::string ObjectLine(const ObjectChange& c) {
    std::string line = c.Type + " " + c.QualifiedName();
    // Only a trigger names its table, as "trigger <qualified name> (on Orders)". Other types
    // ignore Table here.
    if (c.Type == "trigger" && !c.Table.empty()) line += " (on " + c.Table + ")";
    return line;
}

// "Server SRV1, database Shop", or "Server SRV1" for its jobs and packages; "Overlay folder,
// database Shop" for the overlay's edits.
std::string GroupTitle(const ObjectChange& c) {
    if (c.Type == "overlay") return "Overlay folder, database " + c.Database;
    return "Server " + c.Server + (c.Database.empty() ? "" : ", database " + c.Database);
}

// Without a date function the ParseDate is shown as stored. A non-empty Outcome is added in
// brackets, e.g. parse 7 with outcome "partial" gives "parse 7 (...) [partial]".
std::string SideText(const ParseSide& side,
                     const std::function<std::string(const std::string&)>& date = {}) {
    std::string text = "parse " + std::to_string(side.ParseID) + " (" +
                       (date ? date(side.ParseDate) : side.ParseDate) + ")";
    if (!side.Outcome.empty()) text += " [" + side.Outcome + "]";
    return text;
}

struct Counts {
    int added = 0, removed = 0, changed = 0;
};

Counts CountOf(const ChangeSet& set) {
    Counts n;
    // Each change counts once by its own kind, and anything neither Added nor Removed counts as
    // changed. Only set.Changes is counted; overlay edits are reported separately by Summary.
    for (const ObjectChange& c : set.Changes)
        (c.Kind == ChangeKind::Added     ? n.added
         : c.Kind == ChangeKind::Removed ? n.removed
                                         : n.changed)++;
    return n;
}

std::string Summary(const ChangeSet& set) {
    const Counts n = CountOf(set);
    // The singular is used for exactly 1 only, e.g. "0 objects added, 1 object removed, 2 objects
    // changed."
    auto objects = [](int count) {
        return std::to_string(count) + (count == 1 ? " object" : " objects");
    };
    std::string line = objects(n.added) + " added, " + objects(n.removed) + " removed, " +
                       objects(n.changed) + " changed.";
    if (!set.OverlayEdits.empty())
        line += " Overlay descriptions edited on " + objects(int(set.OverlayEdits.size())) + ".";
    return line;
}

// The text lines of `changes`, grouped under their titles.
void AppendText(std::string& out, const std::vector<ObjectChange>& changes) {
    std::string group;
    for (const ObjectChange& c : changes) {
        const std::string title = GroupTitle(c);
        // group starts empty and a title always begins with "Server" or "Overlay", so the first
        // change of each call always gets a heading.
        if (title != group) {
            out += "\n" + title + "\n";
            group = title;
        }
        out += std::string("  ") + Mark(c.Kind) + " " + ObjectLine(c) + "\n";
        for (const Detail& d : c.Details) {
            out +=
                std::string("      ") + Mark(d.Kind) + " " + DetailLabel(d) + DetailValue(d) + "\n";
            // The diff lines follow the detail line that ended in ":", indented ten spaces.
            for (std::string_view line : SplitLines(d.Diff))
                out.append("          ").append(line).append("\n");
        }
    }
}

}  // namespace

// The raw ParseDate is used; only the HTML body can reformat it through links.Date.
std::string ChangesTitle(const ChangeSet& set) {
    return "Changes since " + set.From.ParseDate;
}

std::string ChangesText(const ChangeSet& set) {
    // An empty set gives an empty string, whereas ChangesHtmlBody still writes a title and "No
    // changes.".
    if (set.Empty()) return "";
    std::string out = "Changes in project " + set.ProjectName + " from " + SideText(set.From) +
                      " to " + SideText(set.To) + "\n";
    AppendText(out, set.Changes);
    AppendText(out, set.OverlayEdits);
    out += "\n" + Summary(set) + "\n";
    return out;
}

std::string ChangesJson(const ChangeSet& set) {
    using json = nlohmann::ordered_json;
    // "complete" is true exactly when Outcome is empty, and "outcome" appears only when it is not.
    auto side = [](const ParseSide& s) {
        json j;
        j["parse"] = s.ParseID;
        j["date"] = s.ParseDate;
        j["complete"] = s.Outcome.empty();
        if (!s.Outcome.empty()) j["outcome"] = s.Outcome;
        return j;
    };
    json doc;
    doc["format"] = "vellumark-changes";
    doc["version"] = 1;
    doc["project"] = set.ProjectName;
    doc["from"] = side(set.From);
    doc["to"] = side(set.To);
    const Counts n = CountOf(set);
    doc["summary"] = json{{"added", n.added}, {"removed", n.removed}, {"changed", n.changed}};
    auto list = [](const std::vector<ObjectChange>& from) {
        json changes = json::array();
        for (const ObjectChange& c : from) {
            json j;
            j["change"] = ChangeKindName(c.Kind);
            j["type"] = c.Type;
            // Overlay entries carry no server key, matching GroupTitle, which groups them by
            // database alone.
            if (c.Type != "overlay") j["server"] = c.Server;
            if (!c.Database.empty()) j["database"] = c.Database;
            if (!c.Schema.empty()) j["schema"] = c.Schema;
            if (!c.Table.empty()) j["table"] = c.Table;
            j["name"] = c.Name;
            // Details are listed only for changed objects and overlay entries. An added or removed
            // ordinary object gets no details array even if it has details.
            if (c.Kind == ChangeKind::Changed || c.Type == "overlay") {
                json details = json::array();
                for (const Detail& d : c.Details) {
                    json k;
                    k["change"] = ChangeKindName(d.Kind);
                    k["part"] = d.Part;
                    if (!d.Name.empty()) k["name"] = d.Name;
                    if (!d.Property.empty()) k["property"] = d.Property;
                    // A diff replaces before and after. Otherwise Added omits "before", Removed
                    // omits "after", and Changed carries both.
                    if (!d.Diff.empty())
                        k["diff"] = d.Diff;
                    else {
                        if (d.Kind != ChangeKind::Added) k["before"] = d.Before;
                        if (d.Kind != ChangeKind::Removed) k["after"] = d.After;
                    }
                    details.push_back(std::move(k));
                }
                j["details"] = std::move(details);
            }
            changes.push_back(std::move(j));
        }
        return changes;
    };
    doc["changes"] = list(set.Changes);
    // Edits of the overlay folder between the two extractions, apart from the server's changes.
    if (!set.OverlayEdits.empty()) doc["overlay"] = list(set.OverlayEdits);
    // Indent is 2 with ensure_ascii off. The replace error handler substitutes invalid UTF-8 in
    // names instead of letting dump throw. ordered_json keeps keys in the order written above.
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Builds "change" followed by a '.' and the text of each of the six parts; empty parts still add
// their dot. Letters, digits, '-' and '_' are kept, and every other byte becomes '~' plus two
// uppercase hex digits. For example, the name "dbo.T x" gives "dbo~2ET~20x". Because '.' and '~'
// are themselves escaped, different parts cannot run together into the same id.
std::string ChangeAnchor(const ObjectChange& change) {
    static const char* const hex = "0123456789ABCDEF";
    std::string id = "change";
    for (const std::string* part : {&change.Type, &change.Server, &change.Database, &change.Schema,
                                    &change.Table, &change.Name}) {
        id += '.';
        for (unsigned char c : *part) {
            if (std::isalnum(c) || c == '-' || c == '_') {
                id += static_cast<char>(c);
            } else {
                id += '~';
                id += hex[c >> 4];
                id += hex[c & 15];
            }
        }
    }
    return id;
}

const char* ChangeMarkText(ChangeKind kind) {
    return Mark(kind);
}

std::string DetailText(const Detail& detail) {
    return DetailLabel(detail) + DetailValue(detail);
}

// Without links the object and detail labels are plain escaped text and dates appear as stored.
std::string ChangesHtmlBody(const ChangeSet& set) {
    return ChangesHtmlBody(set, HtmlBodyLinks{});
}

std::string ChangesHtmlBody(const ChangeSet& set, const HtmlBodyLinks& links) {
    const std::string title =
        links.Date ? "Changes since " + links.Date(set.From.ParseDate) : ChangesTitle(set);
    // `text` escaped, inside a link where `href` names a place.
    auto linked = [](const std::string& href, const std::string& text) {
        return href.empty() ? HtmlEscape(text)
                            : "<a href=\"" + HtmlEscape(href) + "\">" + HtmlEscape(text) + "</a>";
    };
    std::string out = "<div class=\"vm-changes\">\n<h1>" + HtmlEscape(title) + "</h1>\n";
    out += "<p class=\"vm-range\">Project " + HtmlEscape(set.ProjectName) + ": from " +
           HtmlEscape(SideText(set.From, links.Date)) + " to " +
           HtmlEscape(SideText(set.To, links.Date)) + ".</p>\n";
    // Even an empty set keeps the title and range, so the page always states which parses it
    // compares.
    if (set.Empty()) return out + "<p class=\"vm-summary\">No changes.</p>\n</div>\n";
    out += "<p class=\"vm-summary\">" + HtmlEscape(Summary(set)) + "</p>\n";
    std::string group;
    bool open = false;
    // Pointers let the overlay edits go through the same grouping loop; they stay valid only while
    // set is alive, which covers this call.
    std::vector<const ObjectChange*> all;
    for (const ObjectChange& c : set.Changes) all.push_back(&c);
    for (const ObjectChange& c : set.OverlayEdits) all.push_back(&c);
    for (const ObjectChange* changed : all) {
        const ObjectChange& c = *changed;
        const std::string title = GroupTitle(c);
        // open records whether a list is open, so it is closed before the next heading and once at
        // the end.
        if (title != group) {
            if (open) out += "</ul>\n";
            out += "<h2>" + HtmlEscape(title) + "</h2>\n<ul class=\"vm-objects\">\n";
            group = title;
            open = true;
        }
        out += std::string("<li class=\"vm-") + ChangeKindName(c.Kind) + "\" id=\"" +
               ChangeAnchor(c) + "\"><span class=\"vm-mark\">" + Mark(c.Kind) + "</span> " +
               (links.Href ? linked(links.Href(c, nullptr), ObjectLine(c))
                           : HtmlEscape(ObjectLine(c)));
        if (!c.Details.empty()) {
            out += "\n<ul class=\"vm-details\">\n";
            for (const Detail& d : c.Details) {
                out += std::string("<li class=\"vm-") + ChangeKindName(d.Kind) +
                       "\"><span class=\"vm-mark\">" + Mark(d.Kind) + "</span> ";
                // Only the label goes inside the link; the value follows it outside the anchor.
                if (links.Href)
                    out += linked(links.Href(c, &d), DetailLabel(d)) + HtmlEscape(DetailValue(d));
                else
                    out += HtmlEscape(DetailLabel(d) + DetailValue(d));
                if (!d.Diff.empty()) {
                    out += "\n<pre class=\"vm-diff\">";
                    for (std::string_view line : SplitLines(d.Diff)) {
                        // rfind(x, 0) == 0 tests for a prefix. "+++" and "---" are tested before
                        // "+" and "-", so "--- a" is a file line while "-x" is a minus line.
                        const char* kind = line.rfind("@@", 0) == 0    ? "vm-hunk"
                                           : line.rfind("+++", 0) == 0 ? "vm-file"
                                           : line.rfind("---", 0) == 0 ? "vm-file"
                                           : line.rfind("+", 0) == 0   ? "vm-plus"
                                           : line.rfind("-", 0) == 0   ? "vm-minus"
                                                                       : "vm-same";
                        out += std::string("<span class=\"") + kind + "\">" + HtmlEscape(line) +
                               "</span>\n";
                    }
                    out += "</pre>";
                }
                out += "</li>\n";
            }
            out += "</ul>";
        }
        out += "</li>\n";
    }
    if (open) out += "</ul>\n";
    return out + "</div>\n";
}

// Builds a standalone page with inline styles around the body without links, so dates are shown as
// stored.
std::string ChangesHtml(const ChangeSet& set) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           HtmlEscape(set.ProjectName + ": " + ChangesTitle(set)) +
           "</title>\n<style>\n"
           "body{font-family:system-ui,sans-serif;margin:2em;color:#222}\n"
           ".vm-changes ul{list-style:none;padding-left:1.2em}\n"
           ".vm-mark{font-family:monospace;font-weight:bold}\n"
           ".vm-added>.vm-mark{color:#1a7f37}.vm-removed>.vm-mark{color:#cf222e}"
           ".vm-changed>.vm-mark{color:#9a6700}\n"
           ".vm-diff{background:#f6f8fa;padding:.5em;overflow-x:auto}\n"
           ".vm-plus{color:#1a7f37}.vm-minus{color:#cf222e}.vm-hunk{color:#8250df}"
           ".vm-file{color:#57606a}\n"
           "</style>\n</head>\n<body>\n" +
           ChangesHtmlBody(set) + "</body>\n</html>\n";
}

}  // namespace vellumark::changes
