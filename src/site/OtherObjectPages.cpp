// The page of an object only the catalog views show: a sequence, synonym, alias or table type,
// XML schema collection, partition function or scheme, filegroup or database DDL trigger.
#include <cctype>
#include <unordered_map>

#include "core/Text.h"
#include "site/DetailSections.h"
#include "site/SitePages.h"
#include "site/SitePaths.h"
#include "site/SiteSections.h"

namespace vellumark::site {

namespace {

// "dbo" and "Seq1" give "dbo.Seq1"; an empty schema gives the name alone.
std::string Qualified(const std::string& schema, const std::string& name) {
    return schema.empty() ? name : schema + "." + name;
}

// A field's label: "IncrementValue" -> "Increment", "LockEscalation" -> "Lock escalation".
std::string FieldLabel(const std::string& field) {
    static const std::unordered_map<std::string, std::string> labels = {
        {"BaseType", "Base type"},
        {"StartValue", "Start"},
        {"IncrementValue", "Increment"},
        {"MinimumValue", "Minimum"},
        {"MaximumValue", "Maximum"},
        {"IsCycling", "Cycles"},
        {"CacheSize", "Cache"},
        {"Definition", "Definition"},
        {"Parts", "Parts"},
        {"IsNullable", "Nullable"},
        {"IsDefault", "Default"},
        {"IsDisabled", "Disabled"},
        {"IsMemoryOptimized", "Memory optimized"}};
    // Fields not in the table are split at capitals, every capital but the first lowered:
    // "PartitionColumn" gives "Partition column"; a lowercase first letter is kept as it is.
    auto found = labels.find(field);
    if (found != labels.end()) return found->second;
    std::string out;
    for (char c : field) {
        if (std::isupper(static_cast<unsigned char>(c)) && !out.empty()) out += ' ';
        out += out.empty() ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool IsFlag(const std::string& field) {
    // Any field whose name begins with "Is" counts as a yes/no flag, e.g. "IsDisabled".
    return field.rfind("Is", 0) == 0;
}

// The tables stored on a partition scheme, or on a scheme of a partition function.
std::string PartitionedTables(const SiteContext& site, const DatabasePlan& p,
                              const model::DetailRecord& r, const std::string& url) {
    // A scheme's tables are matched on their PartitionScheme field, a function's on
    // PartitionFunction, each compared exactly with this object's name.
    const bool scheme = r.Get("ObjectType") == "PARTITION SCHEME";
    std::string items;
    for (const model::DetailRecord& t : p.Db->Details.Tables) {
        if (t.Get(scheme ? "PartitionScheme" : "PartitionFunction") != r.Get("ObjectName"))
            continue;
        const std::string qualified = Qualified(t.Get("SchemaName"), t.Get("TableName"));
        const std::string target = p.TableUrlByName(qualified);
        // A table with no page is listed as plain qualified text, followed by its partition
        // column.
        items += "<li>" +
                 (target.empty() ? HtmlEscape(qualified) : site.Plan.Link(url, target, qualified)) +
                 " by " + HtmlEscape(t.Get("PartitionColumn")) + "</li>\n";
    }
    // With no matching table the heading is left out too.
    return items.empty() ? "" : "<h2 id=\"tables\">Tables</h2>\n<ul>\n" + items + "</ul>\n";
}

// A table type's columns, constraints and the parameters declared with it.
std::string TableTypeSections(const SiteContext& site, const DatabasePlan& p,
                              const model::DetailRecord& r, const std::string& url) {
    const model::CatalogueDetails& d = p.Db->Details;
    std::string b =
        "<h2 id=\"columns\">Columns</h2>\n<div class=\"scroll\"><table><thead><tr><th>Name</th>"
        "<th>Type</th><th>Null</th><th>Default, formula, settings</th></tr></thead><tbody>\n";
    // The columns come from the catalogue details for this table type, looked up by schema and
    // name.
    for (const model::DetailRecord* c :
         d.ColumnsOf("table type", r.Get("SchemaName"), r.Get("ObjectName")))
        b += "<tr id=\"" + AnchorId("c-", c->Get("ColumnName")) + "\"><td>" +
             HtmlEscape(c->Get("ColumnName")) + "</td><td>" + HtmlEscape(c->Get("TypeName")) +
             "</td><td>" + (c->Flag("IsNullable") ? "yes" : "no") + "</td><td>" +
             ColumnDetailsText(p, *c) + "</td></tr>\n";
    b += "</tbody></table></div>\n";
    b += ConstraintsBlock(d, "table type", r.Get("SchemaName"), r.Get("ObjectName"));
    std::string users;
    // Every parameter of every routine is scanned; type names are compared ignoring case, and a
    // routine is listed once per matching parameter, with that parameter's name.
    for (const model::Routine& routine : p.Db->Routines)
        for (const model::Parameter& prm : routine.Parameters)
            if (EqualsIgnoreCase(prm.TypeName, r.Get("ObjectName"))) {
                auto a = p.Routines.find(routine.RoutineID);
                // A routine without a page is left out of the list.
                if (a != p.Routines.end())
                    users += "<li>" + site.Plan.Link(url, a->second.Url, a->second.Title) + " (" +
                             HtmlEscape(prm.Name) + ")</li>\n";
            }
    if (!users.empty())
        b += "<h2 id=\"used-by\">Parameters of this type</h2>\n<ul>\n" + users + "</ul>\n";
    return b;
}

}  // namespace

void OtherObjectPage(SiteContext& site, const DatabasePlan& p, const model::DetailRecord& r,
                     const std::string& url) {
    const std::string type = r.Get("ObjectType");
    // "PARTITION SCHEME" becomes "Partition scheme" for the heading.
    std::string kind = ToLowerAscii(type);
    if (!kind.empty())
        kind[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
    const std::string title = Qualified(r.Get("SchemaName"), r.Get("ObjectName"));
    const model::CatalogueDetails& d = p.Db->Details;
    const std::string description =
        site.Content.Descriptions ? model::DescriptionFrom(d, site.Parse.DescriptionProperties,
                                                           r.Get("SchemaName"), r.Get("ObjectName"))
                                  : std::string();
    const int page =
        site.Search.AddPage(url, title, p.Db->Info.DatabaseName + " on " + p.ServerTitle);
    // Every object of this kind is registered under the Table search kind, with an empty anchor
    // for the top of the page.
    site.Search.Add(SearchKind::Table, r.Get("ObjectName"), page, "", description);
    std::string b =
        "<h1><span class=\"kind\">" + HtmlEscape(kind) + "</span>" + HtmlEscape(title) + "</h1>\n";
    b += Description(description);
    b += "<dl class=\"props\"><dt>Database</dt><dd>" +
         site.Plan.Link(url, p.Url, p.Db->Info.DatabaseName) + "</dd>";
    for (const auto& [field, value] : r.Fields) {
        // Name fields are already in the heading and the definition is rendered below, so they and
        // empty values are skipped.
        if (field == "ObjectType" || field == "SchemaName" || field == "ObjectName" ||
            field == "Definition" || value.empty())
            continue;
        // A flag shows only when set, and then as "yes": "IsCycling" = "1" becomes "Cycles: yes",
        // while "0" drops the line.
        if (IsFlag(field) && value == "0") continue;
        b += "<dt>" + HtmlEscape(FieldLabel(field)) + "</dt><dd>" +
             (IsFlag(field) ? std::string("yes") : HtmlEscape(value)) + "</dd>";
    }
    b += "</dl>\n";
    const std::string& definition = r.Get("Definition");
    // How the definition is shown depends on the type: as source for a DDL trigger, as the target
    // of a synonym, as a linked function for a partition scheme, and as plain code for anything
    // else.
    if (!definition.empty()) {
        if (type == "DDL TRIGGER") {
            b += SourceBlock(site, definition);
        } else if (type == "SYNONYM") {
            b += "<p>Stands for <code>" + HtmlEscape(definition) + "</code>.</p>\n";
        } else if (type == "PARTITION SCHEME") {
            // A scheme's definition is taken as the name of its partition function, linked when
            // that function has a page.
            const std::string target = p.OtherUrl("PARTITION FUNCTION", definition);
            b += "<p>Partitions by function " +
                 (target.empty() ? HtmlEscape(definition)
                                 : site.Plan.Link(url, target, definition)) +
                 ".</p>\n";
        } else {
            b += "<p><code>" + HtmlEscape(definition) + "</code></p>\n";
        }
    }
    if (type == "PARTITION SCHEME" || type == "PARTITION FUNCTION")
        b += PartitionedTables(site, p, r, url);
    if (type == "TABLE TYPE") b += TableTypeSections(site, p, r, url);
    // Extended properties are rendered for every object of this kind; PropertiesBlock is given d
    // without a Present check.
    b += PropertiesBlock(site, d, r.Get("SchemaName"), r.Get("ObjectName"), true);
    site.Frame.WritePage(url, title,
                         {{site.Parse.ProjectName, "index.html"},
                          {p.ServerTitle, p.ServerUrl},
                          {p.Db->Info.DatabaseName, p.Url},
                          {title, ""}},
                         b);
}

}  // namespace vellumark::site
