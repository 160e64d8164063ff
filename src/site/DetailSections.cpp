/*
 * Builds HTML fragments of catalog details for object pages: extra column and index facts, a
 * table's storage facts, a constraints table and an extended properties table. Each reads a
 * record's named fields through Get for text and Flag for booleans, treats an empty field as
 * absent, and escapes each value it inserts. Tables and partition schemes named in the details are
 * linked when the plan has a page for them, and shown as text otherwise.
 */
#include "site/DetailSections.h"

#include <utility>
#include <vector>

#include "core/Text.h"
#include "site/SitePaths.h"
#include "site/SiteWords.h"

namespace vellumark::site {

namespace {

std::string Badge(const std::string& text) {
    // The leading space separates the badge from the text before it.
    return " <span class=\"badge\">" + HtmlEscape(text) + "</span>";
}

}  // namespace

std::string DeclaredType(const model::DetailRecord* column) {
    // A null column gives an empty type instead of failing.
    return column ? column->Get("TypeName") : std::string();
}

std::string ColumnDetailsText(const DatabasePlan& p, const model::DetailRecord& c) {
    std::string out;
    if (!c.Get("DefaultDefinition").empty())
        out += "<div>default <code>" + HtmlEscape(c.Get("DefaultDefinition")) + "</code>" +
               (c.Get("DefaultName").empty() ? "" : Badge(c.Get("DefaultName"))) + "</div>";
    if (!c.Get("ComputedDefinition").empty())
        out += "<div>= <code>" + HtmlEscape(c.Get("ComputedDefinition")) + "</code>" +
               (c.Flag("IsPersisted") ? Badge("persisted") : "") + "</div>";
    if (!c.Get("IdentitySeed").empty())
        out += "<div>identity (" + HtmlEscape(c.Get("IdentitySeed")) + ", " +
               HtmlEscape(c.Get("IdentityIncrement")) + ")</div>";
    // The last DATABASE record's Definition is taken as the database collation. A column whose
    // collation equals it shows no collation line.
    std::string database;
    for (const model::DetailRecord* r : p.Db->Details.ObjectsOfType("DATABASE"))
        database = r->Get("Definition");
    if (!c.Get("CollationName").empty() && c.Get("CollationName") != database)
        out += "<div>collation " + HtmlEscape(c.Get("CollationName")) + "</div>";
    if (!c.Get("GeneratedAlways").empty())
        out += "<div>generated always as " + HtmlEscape(ToLowerAscii(c.Get("GeneratedAlways"))) +
               "</div>";
    if (!c.Get("MaskingFunction").empty())
        out += "<div>masked with <code>" + HtmlEscape(c.Get("MaskingFunction")) + "</code></div>";
    if (!c.Get("XmlCollection").empty())
        out += "<div>xml schema collection " + HtmlEscape(c.Get("XmlCollection")) + "</div>";
    // Flags come last, as badges, in this fixed order.
    static const std::pair<const char*, const char*> kFlags[] = {{"IsSparse", "sparse"},
                                                                 {"IsHidden", "hidden"},
                                                                 {"IsRowGuidCol", "rowguidcol"},
                                                                 {"IsFileStream", "filestream"}};
    for (const auto& [flag, word] : kFlags)
        if (c.Flag(flag)) out += Badge(word);
    return out;
}

std::string IndexDetailsText(const model::DetailRecord& x) {
    // The lowered index type comes first, and each further fact follows as its own line or badge.
    std::string out = HtmlEscape(ToLowerAscii(x.Get("IndexType")));
    if (x.Flag("IsDisabled")) out += Badge("disabled");
    if (!x.Get("IncludedColumns").empty())
        out += "<div>includes " + HtmlEscape(x.Get("IncludedColumns")) + "</div>";
    if (!x.Get("FilterDefinition").empty())
        out += "<div>where <code>" + HtmlEscape(x.Get("FilterDefinition")) + "</code></div>";
    if (!x.Get("DataSpace").empty()) {
        out += "<div>on " + HtmlEscape(x.Get("DataSpace"));
        if (!x.Get("PartitionColumn").empty())
            out += " (" + HtmlEscape(x.Get("PartitionColumn")) + ")";
        out += "</div>";
    }
    if (!x.Get("BucketCount").empty())
        out += "<div>" + HtmlEscape(x.Get("BucketCount")) + " buckets</div>";
    // A fill factor that is "0" or empty is left out, and so is compression that is "NONE" or
    // empty.
    if (x.Get("IndexFillFactor") != "0" && !x.Get("IndexFillFactor").empty())
        out += "<div>fill factor " + HtmlEscape(x.Get("IndexFillFactor")) + "</div>";
    if (!x.Get("Compression").empty() && x.Get("Compression") != "NONE")
        out += "<div>" + HtmlEscape(ToLowerAscii(x.Get("Compression"))) + " compression</div>";
    return out;
}

std::string TableFactsBlock(const SiteContext& site, const DatabasePlan& p, const std::string& from,
                            const model::DetailRecord* t) {
    // A null table record means no Storage section at all.
    if (!t) return "";
    std::string b = "<h2 id=\"storage\">Storage</h2>\n<dl class=\"props\">";
    b += "<dt>Storage</dt><dd>" + HtmlEscape(ToLowerAscii(t->Get("StorageKind"))) + "</dd>";
    auto tableLink = [&](const std::string& qualified) {
        const std::string target = p.TableUrlByName(qualified);
        // An empty address from TableUrlByName shows the name as escaped text instead of a link.
        return target.empty() ? HtmlEscape(qualified) : site.Plan.Link(from, target, qualified);
    };
    // History, source-table and period lines appear only when TemporalType is set.
    if (!t->Get("TemporalType").empty()) {
        b += "<dt>Temporal</dt><dd>" + HtmlEscape(ToLowerAscii(t->Get("TemporalType"))) + "</dd>";
        if (!t->Get("HistoryTable").empty())
            b += "<dt>History table</dt><dd>" + tableLink(t->Get("HistoryTable")) + "</dd>";
        if (!t->Get("TemporalTable").empty())
            b += "<dt>History of</dt><dd>" + tableLink(t->Get("TemporalTable")) + "</dd>";
        if (!t->Get("PeriodStartColumn").empty())
            b += "<dt>Period</dt><dd>" + HtmlEscape(t->Get("PeriodStartColumn")) + " to " +
                 HtmlEscape(t->Get("PeriodEndColumn")) + "</dd>";
    }
    if (t->Flag("IsMemoryOptimized"))
        b += "<dt>Memory optimized</dt><dd>durability " +
             HtmlEscape(ToLowerAscii(t->Get("Durability"))) + "</dd>";
    if (!t->Get("PartitionScheme").empty()) {
        const std::string& scheme = t->Get("PartitionScheme");
        // The scheme is linked when OtherUrl finds its page among the database's other objects.
        const std::string target = p.OtherUrl("PARTITION SCHEME", scheme);
        b += "<dt>Partitioned</dt><dd>by " + HtmlEscape(t->Get("PartitionColumn")) + " on scheme " +
             (target.empty() ? HtmlEscape(scheme) : site.Plan.Link(from, target, scheme)) +
             " (function " + HtmlEscape(t->Get("PartitionFunction")) + ")</dd>";
    }
    if (!t->Get("LockEscalation").empty())
        b += "<dt>Lock escalation</dt><dd>" + HtmlEscape(ToLowerAscii(t->Get("LockEscalation"))) +
             "</dd>";
    if (!t->Get("CreateDate").empty())
        b += "<dt>Created</dt><dd>" + HtmlEscape(SiteDate(t->Get("CreateDate"))) + "</dd>";
    if (!t->Get("ModifyDate").empty())
        b += "<dt>Modified</dt><dd>" + HtmlEscape(SiteDate(t->Get("ModifyDate"))) + "</dd>";
    return b + "</dl>\n";
}

std::string ConstraintsBlock(const model::CatalogueDetails& d, const std::string& kind,
                             const std::string& schema, const std::string& table) {
    const std::vector<const model::DetailRecord*> rows = d.ConstraintsOf(kind, schema, table);
    std::string b = "<h2 id=\"constraints\">Constraints</h2>\n";
    // The heading is written even with no constraints, followed by a "None." note.
    if (rows.empty()) return b + "<p class=\"note\">None.</p>\n";
    b += "<div class=\"scroll\"><table><thead><tr><th>Name</th><th>Type</th><th>Columns</th>"
         "<th>Definition</th><th>State</th></tr></thead><tbody>\n";
    for (const model::DetailRecord* r : rows) {
        // Each row's id comes from its constraint name, so links can point at a constraint.
        const std::string anchor = AnchorId("k-", r->Get("ConstraintName"));
        std::string definition = HtmlEscape(r->Get("Definition"));
        // Foreign keys replace Definition with the referenced table and columns. Delete and update
        // actions other than NO ACTION are added, and other constraint types show Definition as
        // code.
        if (r->Get("ConstraintType") == "FOREIGN KEY") {
            definition = "references " + HtmlEscape(r->Get("ReferencedTable")) + " (" +
                         HtmlEscape(r->Get("ReferencedColumns")) + ")";
            if (!r->Get("OnDelete").empty() && r->Get("OnDelete") != "NO ACTION")
                definition += "; on delete " + HtmlEscape(ToLowerAscii(r->Get("OnDelete")));
            if (!r->Get("OnUpdate").empty() && r->Get("OnUpdate") != "NO ACTION")
                definition += "; on update " + HtmlEscape(ToLowerAscii(r->Get("OnUpdate")));
        } else if (!definition.empty()) {
            definition = "<code>" + definition + "</code>";
        }
        std::string state;
        if (r->Flag("IsClustered")) state += Badge("clustered");
        // An absent IsEnabled or IsTrusted field gives no badge, and only a present false value
        // marks the constraint disabled or not trusted.
        if (!r->Get("IsEnabled").empty() && !r->Flag("IsEnabled")) state += Badge("disabled");
        if (!r->Get("IsTrusted").empty() && !r->Flag("IsTrusted")) state += Badge("not trusted");
        if (r->Flag("NotForReplication")) state += Badge("not for replication");
        b += "<tr id=\"" + anchor + "\"><td>" + HtmlEscape(r->Get("ConstraintName")) + "</td><td>" +
             HtmlEscape(ToLowerAscii(r->Get("ConstraintType"))) + "</td><td>" +
             HtmlEscape(r->Get("ColumnNames")) + "</td><td>" + definition + "</td><td>" + state +
             "</td></tr>\n";
    }
    return b + "</tbody></table></div>\n";
}

std::string PropertiesBlock(const SiteContext& site, const model::CatalogueDetails& d,
                            const std::string& schema, const std::string& object, bool withParts) {
    auto shownAsDescription = [&](const model::DetailRecord& r) {
        // A property whose name matches a description property, ignoring case, is left out here.
        for (const std::string& name : site.Parse.DescriptionProperties)
            if (EqualsIgnoreCase(name, r.Get("PropertyName"))) return true;
        return false;
    };
    std::vector<const model::DetailRecord*> rows;
    for (const model::DetailRecord& r : d.Properties) {
        // Schema and object must match exactly, and part rows, such as a column's, appear only
        // when withParts is set.
        if (r.Get("SchemaName") != schema || r.Get("ObjectName") != object) continue;
        if (!withParts && !r.Get("PartName").empty()) continue;
        // An empty object with a non-empty schema selects nothing, so schema-level properties are
        // never listed.
        if (object.empty() && !schema.empty()) continue;
        if (!shownAsDescription(r)) rows.push_back(&r);
    }
    if (rows.empty()) return "";
    std::string b =
        "<h2 id=\"properties\">Extended properties</h2>\n<div class=\"scroll\"><table>"
        "<thead><tr><th>Of</th><th>Name</th><th>Value</th></tr></thead><tbody>\n";
    for (const model::DetailRecord* r : rows) {
        // The "Of" cell is the lowered property class, followed by the part name when there is
        // one.
        std::string of = ToLowerAscii(r->Get("PropertyClass"));
        if (!r->Get("PartName").empty()) of += " " + r->Get("PartName");
        b += "<tr><td>" + HtmlEscape(of) + "</td><td>" + HtmlEscape(r->Get("PropertyName")) +
             "</td><td class=\"desc\">" + HtmlEscape(r->Get("PropertyValue")) + "</td></tr>\n";
    }
    return b + "</tbody></table></div>\n";
}

}  // namespace vellumark::site
