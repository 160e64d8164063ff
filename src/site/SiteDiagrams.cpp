/*
 * Builds the relationship diagrams of table and schema pages from the database plan's foreign-key
 * relationships, passes the boxes and edges to site.Renderer, and wraps the SVG it returns in a
 * headed figure. Boxes are kept in a vector, and boxOf maps a table id to its box index; edges
 * refer to boxes by that index. Each diagram that renders is counted on the page frame through
 * CountDiagram. Both functions return "" when the site has no renderer or the renderer returns
 * nothing.
 */
#include "site/SiteDiagrams.h"

#include <cstdint>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/Text.h"
#include "site/SitePaths.h"

namespace vellumark::site {

std::string TableDiagram(SiteContext& site, const DatabasePlan& p, const model::Table& t,
                         const std::string& url) {
    if (!site.Renderer) return "";
    std::vector<DiagramBox> boxes;
    std::vector<DiagramEdge> edges;
    std::unordered_map<std::int64_t, std::size_t> boxOf;
    std::vector<std::unordered_set<std::int64_t>> shownRows;
    std::size_t dropped = 0;
    // Returns a table's box, creating it on first use; a new table gets SIZE_MAX once more than
    // NeighbourLimit boxes exist. With a limit of 3, sizes 0 to 3 still pass, so the focus table
    // and at most 3 neighbours get boxes, while tables already drawn keep theirs.
    auto boxFor = [&](const model::Table& table) -> std::size_t {
        auto found = boxOf.find(table.TableID);
        if (found != boxOf.end()) return found->second;
        if (boxes.size() > site.Settings.NeighbourLimit) return SIZE_MAX;
        DiagramBox b;
        b.Title = p.Tables.at(table.TableID).Title;
        // Focus compares addresses, so only t itself is the focus, and it alone has no link.
        b.Focus = &table == &t;
        if (!b.Focus) b.Href = RelativeHref(url, p.Tables.at(table.TableID).Url);
        boxes.push_back(std::move(b));
        shownRows.emplace_back();
        return boxOf[table.TableID] = boxes.size() - 1;
    };
    // Each column is added to a box at most once, and shownRows runs parallel to boxes; the row id
    // c<ColumnID> is the name edges use for their ends.
    auto row = [&](std::size_t box, const model::Column& c, const model::Table& table) {
        if (!shownRows[box].insert(c.ColumnID).second) return;
        std::string text = c.ColumnName;
        if (c.IsPrimaryKey) text = "PK  " + text;
        (void)table;
        boxes[box].Rows.push_back({"c" + std::to_string(c.ColumnID), text});
    };
    // The focus box is made first, at index 0, and lists its primary key columns even when they
    // have no link.
    const std::size_t self = boxFor(t);
    for (const model::Column& c : t.Columns)
        if (c.IsPrimaryKey) row(self, c, t);
    for (const model::Column& c : t.Columns) {
        for (const model::Relationship& r : c.References) {
            auto other = p.ColumnByID.find(r.Other.ID);
            // A related column missing from ColumnByID is skipped without being counted as
            // dropped.
            if (other == p.ColumnByID.end()) continue;
            const std::size_t box = boxFor(*other->second.first);
            // Neighbours past the limit get no box; each such link is counted for the caption
            // instead.
            if (box == SIZE_MAX) {
                ++dropped;
                continue;
            }
            row(self, c, t);
            row(box, *other->second.second, *other->second.first);
            edges.push_back(
                {self, box, "c" + std::to_string(c.ColumnID), "c" + std::to_string(r.Other.ID)});
        }
        for (const model::Relationship& r : c.ReferencedBy) {
            auto other = p.ColumnByID.find(r.Other.ID);
            if (other == p.ColumnByID.end()) continue;
            const std::size_t box = boxFor(*other->second.first);
            if (box == SIZE_MAX) {
                ++dropped;
                continue;
            }
            row(self, c, t);
            row(box, *other->second.second, *other->second.first);
            if (box != self)  // a self-reference is drawn once, from its References side
                edges.push_back({box, self, "c" + std::to_string(r.Other.ID),
                                 "c" + std::to_string(c.ColumnID)});
        }
    }
    // Only the focus box and no edge means nothing is linked; a self-reference still leaves an
    // edge and is drawn.
    if (boxes.size() == 1 && edges.empty()) return "";
    const std::string svg = site.Renderer->Render(boxes, edges, true);
    if (svg.empty()) return "";
    site.Frame.CountDiagram();
    std::string html = "<h2 id=\"diagram\">Relationships</h2>\n<figure class=\"diagram\">" + svg;
    html +=
        "<figcaption>" + HtmlEscape(t.TableName) + " and the tables its foreign keys connect it to";
    // dropped counts links, not tables: a neighbour past the limit that is linked by two columns
    // adds 2.
    if (dropped) html += " (" + std::to_string(dropped) + " more links are listed in the columns)";
    html += ".</figcaption></figure>\n";
    return html;
}

std::string SchemaDiagram(SiteContext& site, const DatabasePlan& p, const SchemaPlan& schema) {
    const auto& tables = schema.Members[kTables];
    if (tables.empty()) return "";
    if (!site.Renderer) return "";
    // The note replaces the diagram only when a renderer exists; with no renderer, or no tables,
    // the section is left out.
    if (tables.size() > site.Settings.SchemaDiagramLimit)
        return "<h2 id=\"diagram\">Relationships</h2>\n<p class=\"note\">This schema has " +
               std::to_string(tables.size()) + " tables; a schema diagram is drawn for at most " +
               std::to_string(site.Settings.SchemaDiagramLimit) +
               ". Each table's page shows the tables it is linked to.</p>\n";
    std::vector<DiagramBox> boxes;
    std::vector<DiagramEdge> edges;
    std::unordered_map<std::int64_t, std::size_t> boxOf;
    // Every table of the schema gets a box, in Members order and with no rows, so edges name no
    // row ends.
    for (std::int64_t id : tables) {
        const Address& a = p.Tables.at(id);
        boxOf[id] = boxes.size();
        boxes.push_back({a.Title, RelativeHref(schema.Url, a.Url), false, {}});
    }
    // linked keeps one edge per ordered pair of boxes, however many foreign keys join them; keys
    // to tables outside the schema have no box and are skipped.
    std::set<std::pair<std::size_t, std::size_t>> linked;
    for (std::int64_t id : tables)
        for (const model::Column& c : p.TableByID.at(id)->Columns)
            for (const model::Relationship& r : c.References) {
                auto other = p.ColumnByID.find(r.Other.ID);
                if (other == p.ColumnByID.end()) continue;
                auto to = boxOf.find(other->second.first->TableID);
                if (to == boxOf.end()) continue;
                if (linked.insert({boxOf[id], to->second}).second)
                    edges.push_back({boxOf[id], to->second, "", ""});
            }
    const std::string svg = site.Renderer->RenderPacked(boxes, edges, false);
    if (svg.empty()) return "";
    site.Frame.CountDiagram();
    return "<h2 id=\"diagram\">Relationships</h2>\n<figure class=\"diagram\">" + svg +
           "<figcaption>The tables of schema " + HtmlEscape(SchemaLabel(schema.Name)) +
           " and their foreign keys.</figcaption></figure>\n";
}

}  // namespace vellumark::site
