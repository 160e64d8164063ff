/*
 * Renders the coverage page body as three parts: a per-database table, a per-schema table in the
 * order WorstSchemasFirst returns, and a list of undocumented items for each schema that has any.
 * Each row is a heading cell followed by six counts, matching kHead's columns in order: all,
 * tables, columns, views, routines and parameters. Links to items come from the caller's linkOf
 * and are made relative to the coverage page.
 */
#include "site/CoveragePage.h"

#include "core/Text.h"
#include "site/SitePaths.h"

namespace vellumark::site {

namespace {

std::string E(std::string_view text) {
    return HtmlEscape(text);
}

std::string Cell(const model::CoverageCount& c) {
    return "<td>" + E(model::CoverageText(c)) + "</td>";
}

// label is inserted unescaped, so callers escape its parts themselves.
std::string Row(const std::string& label, const model::CoverageCounts& c) {
    return "<tr><th scope=\"row\">" + label + "</th>" + Cell(c.All()) + Cell(c.Tables) +
           Cell(c.Columns) + Cell(c.Views) + Cell(c.Routines) + Cell(c.Parameters) + "</tr>\n";
}

const char* kHead =
    "<thead><tr><th scope=\"col\"></th><th scope=\"col\">All</th><th scope=\"col\">Tables</th>"
    "<th scope=\"col\">Columns</th><th scope=\"col\">Views</th><th scope=\"col\">Routines</th>"
    "<th scope=\"col\">Parameters</th></tr></thead>\n";

}  // namespace

std::string CoverageBody(const std::vector<model::DatabaseCoverage>& coverage,
                         const CoverageLink& linkOf) {
    std::string b = "<h1>" + std::string(kCoverageTitle) + "</h1>\n";
    // With no databases, only the title and a note are written, and no tables.
    if (coverage.empty()) return b + "<p>The parse holds no database.</p>\n";
    b += "<h2>Databases</h2>\n<table class=\"coverage\">\n" + std::string(kHead) + "<tbody>\n";
    for (const model::DatabaseCoverage& d : coverage)
        b += Row(E(d.Database) + " <span class=\"server\">on " + E(d.Server) + "</span>", d.Counts);
    b += "</tbody></table>\n<h2>Schemas, least documented first</h2>\n<table "
         "class=\"coverage\">\n" +
         std::string(kHead) + "<tbody>\n";
    // Computed once, so the schema table and the undocumented lists follow the same order.
    const std::vector<model::RankedSchema> ranked = model::WorstSchemasFirst(coverage);
    for (const model::RankedSchema& r : ranked)
        b += Row(E(r.Database->Database) + "." + E(r.Schema->Schema), r.Schema->Counts);
    b += "</tbody></table>\n";
    for (const model::RankedSchema& r : ranked) {
        if (r.Schema->Undocumented.empty()) continue;
        b += "<section class=\"undocumented\"><h2>Undocumented in " + E(r.Database->Database) +
             "." + E(r.Schema->Schema) + "</h2>\n<ul>\n";
        for (const model::UndocumentedItem& u : r.Schema->Undocumented) {
            // A part is joined after a dot, so item "Orders" with part "Total" shows as
            // "Orders.Total".
            const std::string name = u.Part.empty() ? u.Name : u.Name + "." + u.Part;
            // An unset linkOf, or an empty address from it, leaves the name as plain text.
            const std::string url = linkOf ? linkOf(*r.Database, u) : std::string();
            const std::string shown =
                url.empty()
                    ? E(name)
                    : "<a href=\"" + E(RelativeHref(kCoveragePage, url)) + "\">" + E(name) + "</a>";
            b += "<li>" + E(u.Kind) + " " + shown + "</li>\n";
        }
        b += "</ul></section>\n";
    }
    return b;
}

}  // namespace vellumark::site
