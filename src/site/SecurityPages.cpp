// Principals are named by their names only: the site never shows a sid or anything of a login
// beyond the name a user maps to.
#include "site/SecurityPages.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "core/Text.h"
#include "site/SitePaths.h"

namespace vellumark::site {

namespace {

// Builds the Security page's address inside the database's folder; SecurityPage writes to it, and
// DatabaseSizeSection and ObjectPermissions link to it, so they all build it through this
// function.
std::string SecurityUrl(const DatabasePlan& p) {
    return p.Dir + "/security.html";
}
// Builds the Classified columns page's address in the same folder. ClassifiedPage writes to it and
// DatabaseSizeSection links to it.
std::string ClassifiedUrl(const DatabasePlan& p) {
    return p.Dir + "/classified.html";
}

// Decides both whether the Security page is written (SecurityPages) and whether the database page
// links to it (DatabaseSizeSection). Because both use this one test, the link appears only when
// the page exists. Classifications are left out on purpose: they have their own page with its own
// test.
bool HasSecurity(const model::CatalogueDetails& d) {
    return !d.Principals.empty() || !d.Permissions.empty() || !d.SecurityPolicies.empty();
}

// Parses base-10 text. strtoll returns 0 for empty or non-numeric text, so a missing count is
// summed and sorted as zero, and it clamps values that overflow a long long.
long long Number(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

// 41250 -> "41,250".
std::string Figure(long long n) {
    // Digits of the absolute value get a comma before each digit that has a multiple of three
    // digits after it, never before the first. For "41250" (five digits), the comma goes before
    // index 2, where three digits remain, giving "41,250". The sign is put back afterwards.
    std::string digits = std::to_string(n < 0 ? -n : n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return (n < 0 ? "-" : "") + out;
}

// A size in KB as people read it: 64 KB, 12.5 MB, 1.2 GB.
std::string Size(long long kb) {
    // Rounds to the nearest tenth of `unit` and drops a ".0" tenth. For kb=12800 and unit 1024,
    // t=(128000+512)/1024=125, giving "12.5". For kb=2048, t=(20480+512)/1024=20, giving "2".
    auto tenths = [](long long value, long long unit) {
        const long long t = (value * 10 + unit / 2) / unit;
        return Figure(t / 10) + (t % 10 ? "." + std::to_string(t % 10) : std::string());
    };
    // Sizes under 1024 KB, including negative ones, stay whole in KB with thousands commas. Larger
    // sizes get one decimal place in MB or GB.
    if (kb < 1024) return Figure(kb) + " KB";
    if (kb < 1024 * 1024) return tenths(kb, 1024) + " MB";
    return tenths(kb, 1024 * 1024) + " GB";
}

// The page of a table, view, procedure or function of this database called schema.name; "" when
// it has none.
std::string ObjectUrl(const DatabasePlan& p, const std::string& schema, const std::string& name) {
    // Searches tables, then views, then routines, comparing schema and name without regard to
    // case. The first match wins, so a table hides a view or routine of the same schema.name.
    for (const model::Table& t : p.Db->Tables)
        if (EqualsIgnoreCase(t.TableOwner, schema) && EqualsIgnoreCase(t.TableName, name))
            return p.Tables.at(t.TableID).Url;
    for (const model::View& v : p.Db->Views)
        if (EqualsIgnoreCase(v.ViewOwner, schema) && EqualsIgnoreCase(v.ViewName, name))
            return p.Views.at(v.ViewID).Url;
    for (const model::Routine& r : p.Db->Routines)
        if (EqualsIgnoreCase(r.Owner, schema) && EqualsIgnoreCase(r.Name, name))
            return p.Routines.at(r.RoutineID).Url;
    return "";
}

// An empty target gives escaped plain text instead of a link. Callers pass the empty result of
// ObjectUrl or TableUrlByName straight in, so objects without a page still show their name.
std::string Linked(const SiteContext& site, const std::string& from, const std::string& to,
                   const std::string& text) {
    return to.empty() ? HtmlEscape(text) : site.Plan.Link(from, to, text);
}

// The id of a principal's row in the Users and roles table. PrincipalLink and ObjectPermissions
// link to it, so all three must build it through this function.
std::string PrincipalAnchor(const std::string& name) {
    return AnchorId("pr-", name);
}

// A principal on the Security page, linked to its row.
std::string PrincipalLink(const std::string& name) {
    // The href is only a fragment, so this link works only on the Security page itself. A role or
    // grantee with no row in Principals links to an id that no row carries.
    return "<a href=\"#" + PrincipalAnchor(name) + "\">" + HtmlEscape(name) + "</a>";
}

// "GRANT", "GRANT_WITH_GRANT_OPTION", "DENY" as the matrix shows them.
std::string StateMark(const std::string& state) {
    // Anything other than DENY or GRANT_WITH_GRANT_OPTION, including plain GRANT and any other
    // state, shows the plain check mark.
    if (state == "DENY") return "<span class=\"deny\" title=\"denied\">DENY</span>";
    if (state == "GRANT_WITH_GRANT_OPTION")
        return "<span class=\"grant\" title=\"granted with grant option\">\xE2\x9C\x93+</span>";
    return "<span class=\"grant\" title=\"granted\">\xE2\x9C\x93</span>";
}

// Only the grant-option state is reworded. Every other state passes through unchanged, and the
// caller escapes it.
std::string StateWord(const std::string& state) {
    if (state == "GRANT_WITH_GRANT_OPTION") return "GRANT WITH GRANT OPTION";
    return state;
}

// What a permission row is on, as text: "dbo.Orders", "dbo.Customers (CreditLimit)",
// "schema Marketing", "the database".
std::string SecurableText(const model::DetailRecord& r) {
    // DATABASE and SCHEMA return early. Other classes start from schema.object, or the object
    // alone when there is no schema. For a DATABASE PRINCIPAL the schema is dropped ("principal
    // Sales"), and a TYPE gets a prefix ("type dbo.Phone"). The column is appended by the caller.
    const std::string& cls = r.Get("SecurableClass");
    if (cls == "DATABASE") return "the database";
    if (cls == "SCHEMA") return "schema " + r.Get("SchemaName");
    std::string text = r.Get("SchemaName").empty()
                           ? r.Get("ObjectName")
                           : r.Get("SchemaName") + "." + r.Get("ObjectName");
    if (cls == "DATABASE PRINCIPAL") text = "principal " + r.Get("ObjectName");
    if (cls == "TYPE") text = "type " + text;
    return text;
}

// The permissions with their own matrix column. Their order sets the header order and the cell
// order, and any permission not listed here goes to the Other column.
const char* kMatrixPermissions[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "EXECUTE"};

// ---- the Security page

std::string PrincipalsSection(const DatabasePlan& p, const std::string& url) {
    const model::CatalogueDetails& d = p.Db->Details;
    // The map is keyed by the member name in lower case, so a membership finds its principal even
    // when the two differ in case. Each member's roles keep the order of RoleMembers.
    std::map<std::string, std::vector<std::string>> memberOf;
    for (const model::DetailRecord& m : d.RoleMembers)
        memberOf[ToLowerAscii(m.Get("MemberName"))].push_back(m.Get("RoleName"));
    std::string b = "<h2 id=\"principals\">Users and roles (" +
                    std::to_string(d.Principals.size()) + ")</h2>\n";
    // With no principals the heading still shows "(0)", followed by a note instead of an empty
    // table.
    if (d.Principals.empty()) return b + "<p class=\"note\">None were read.</p>\n";
    b += "<div class=\"scroll\"><table><thead><tr><th>Name</th><th>Type</th><th>Login</th>"
         "<th>Default schema</th><th>Member of</th><th>Owner</th></tr></thead><tbody>\n";
    for (const model::DetailRecord& r : d.Principals) {
        const std::string& name = r.Get("PrincipalName");
        std::string roles;
        // operator[] gives an empty list for a principal that belongs to no role, so its Member of
        // cell is blank.
        for (const std::string& role : memberOf[ToLowerAscii(name)])
            roles += (roles.empty() ? "" : ", ") + PrincipalLink(role);
        // The stored type is shown in lower case with underscores as spaces ("DATABASE_ROLE"
        // becomes "database role"). IsFixedRole overrides this with "fixed database role".
        std::string type = ToLowerAscii(r.Get("PrincipalType"));
        std::replace(type.begin(), type.end(), '_', ' ');
        if (r.Flag("IsFixedRole")) type = "fixed database role";
        // Each row carries the id PrincipalLink and ObjectPermissions point at.
        b += "<tr id=\"" + PrincipalAnchor(name) + "\"><td>" + HtmlEscape(name) + "</td><td>" +
             HtmlEscape(type) + "</td><td>" + HtmlEscape(r.Get("LoginName")) + "</td><td>" +
             HtmlEscape(r.Get("DefaultSchema")) + "</td><td>" + roles + "</td><td>" +
             HtmlEscape(r.Get("OwnerName")) + "</td></tr>\n";
    }
    return b + "</tbody></table></div>\n";
}

// Roles with their members, nested: a role that is a member of another stands under it.
std::string RoleTree(const DatabasePlan& p, const std::string& url) {
    const model::CatalogueDetails& d = p.Db->Details;
    // `members` maps a lower-case role to its members as stored, and `nested` holds every
    // lower-case name that belongs to some role. `names` maps each lower-case principal name back
    // to its stored spelling so the tree shows it as read.
    std::map<std::string, std::vector<std::string>> members;  // lower role -> member names
    std::set<std::string> roles, nested;
    std::map<std::string, std::string> names;  // lower -> as stored
    for (const model::DetailRecord& r : d.Principals) {
        const std::string& type = r.Get("PrincipalType");
        names[ToLowerAscii(r.Get("PrincipalName"))] = r.Get("PrincipalName");
        // Only database and application roles are expanded. Users and other principals appear in
        // the tree only as leaves under a role.
        if (type == "DATABASE_ROLE" || type == "APPLICATION_ROLE")
            roles.insert(ToLowerAscii(r.Get("PrincipalName")));
    }
    for (const model::DetailRecord& m : d.RoleMembers) {
        members[ToLowerAscii(m.Get("RoleName"))].push_back(m.Get("MemberName"));
        nested.insert(ToLowerAscii(m.Get("MemberName")));
    }
    std::string b = "<h2 id=\"roles\">Role tree</h2>\n";
    if (roles.empty()) return b + "<p class=\"note\">No roles were read.</p>\n";
    // Renders one principal. A non-role is a leaf; a role gets a badge and its members, rendered
    // recursively. `path` holds the roles on the current branch, so a role already on it is not
    // expanded again and a membership cycle ends instead of recursing forever. The role is erased
    // afterwards so it can still be expanded under another parent.
    std::function<std::string(const std::string&, std::set<std::string>&)> node =
        [&](const std::string& role, std::set<std::string>& path) {
            // Members are looked up in lower case. A member absent from Principals therefore has
            // no stored spelling and is shown in lower case.
            std::string out = "<li>" + PrincipalLink(names.count(role) ? names[role] : role);
            if (!roles.count(role)) return out + "</li>\n";
            out += " <span class=\"badge\">role</span>";
            auto it = members.find(role);
            if (it != members.end() && !path.count(role)) {
                path.insert(role);
                out += "\n<ul>\n";
                for (const std::string& m : it->second) out += node(ToLowerAscii(m), path);
                out += "</ul>\n";
                path.erase(role);
            }
            return out + "</li>\n";
        };
    b += "<ul class=\"roles\">\n";
    // `roles` is a std::set, so top-level roles appear in the order of their lower-case names.
    for (const std::string& role : roles) {
        if (nested.count(role)) continue;  // shown under the role it belongs to
        // A role without members is left out of the tree, except public, which is listed even when
        // no members of it were read.
        if (!members.count(role) && role != "public") continue;
        std::set<std::string> path;
        b += node(role, path);
    }
    b += "</ul>\n";
    std::string alone;
    // The same memberless, top-level roles other than public are listed on one line after the
    // tree, so every role read shows up somewhere.
    for (const std::string& role : roles)
        if (!nested.count(role) && !members.count(role) && role != "public")
            alone += (alone.empty() ? "" : ", ") + PrincipalLink(names[role]);
    if (!alone.empty()) b += "<p>Roles without members: " + alone + ".</p>\n";
    return b;
}

// Who may SELECT, INSERT, UPDATE, DELETE or EXECUTE what (and other permissions), one row per
// securable and principal; DENY marked.
std::string PermissionMatrix(const SiteContext& site, const DatabasePlan& p,
                             const std::string& url) {
    const model::CatalogueDetails& d = p.Db->Details;
    std::string b = "<h2 id=\"permissions\">Permissions</h2>\n";
    if (d.Permissions.empty()) return b + "<p class=\"note\">None were read.</p>\n";
    // One Row per securable and grantee. `first` is the first permission record of the pair, used
    // later for its class, schema and object. `states` holds the matrix permissions, and `other`
    // holds the rest as ready HTML.
    struct Row {
        const model::DetailRecord* first = nullptr;
        std::string securable, grantee;
        std::map<std::string, std::string> states;  // permission -> state
        std::vector<std::string> other;
    };
    std::vector<Row> rows;
    std::map<std::string, std::size_t> byKey;
    for (const model::DetailRecord& r : d.Permissions) {
        std::string securable = SecurableText(r);
        const std::string& column = r.Get("ColumnName");
        if (!column.empty()) securable += " (" + column + ")";
        // The key joins the lower-case securable and grantee with a unit separator. Rows differing
        // only in case merge into one, and "ab"+"c" cannot meet "a"+"bc".
        const std::string key = ToLowerAscii(securable) + '\x1f' + ToLowerAscii(r.Get("Grantee"));
        // emplace keeps the first index for a key, so rows keep the order in which each pair first
        // appears. The pointer into d.Permissions stays valid because the vector is not changed
        // here.
        auto [it, added] = byKey.emplace(key, rows.size());
        if (added) rows.push_back({&r, securable, r.Get("Grantee"), {}, {}});
        Row& row = rows[it->second];
        const std::string& permission = r.Get("PermissionName");
        const bool matrix = std::find(std::begin(kMatrixPermissions), std::end(kMatrixPermissions),
                                      permission) != std::end(kMatrixPermissions);
        // A repeated matrix permission for the same pair overwrites the earlier state, so the last
        // record read wins. Other permissions are all kept, repeats included.
        if (matrix)
            row.states[permission] = r.Get("PermissionState");
        else
            row.other.push_back(
                (r.Get("PermissionState") == "DENY" ? "<span class=\"deny\">DENY</span> " : "") +
                HtmlEscape(permission) +
                (r.Get("PermissionState") == "GRANT_WITH_GRANT_OPTION" ? " (with grant option)"
                                                                       : ""));
    }
    b += "<p>\xE2\x9C\x93 granted, \xE2\x9C\x93+ granted with grant option, "
         "<span class=\"deny\">DENY</span> denied (a denial wins over any grant).</p>\n";
    b += "<input class=\"filter\" id=\"perm-filter\" type=\"search\" data-filter=\"perm-matrix\" "
         "placeholder=\"Filter by object or principal\" aria-label=\"Filter the permissions\">\n";
    b += "<div class=\"scroll\"><table class=\"matrix\" id=\"perm-matrix\"><thead><tr>"
         "<th>On</th><th>Principal</th>";
    for (const char* permission : kMatrixPermissions)
        b += std::string("<th>") + permission + "</th>";
    b += "<th>Other</th></tr></thead><tbody>\n";
    for (const Row& row : rows) {
        const model::DetailRecord& r = *row.first;
        const std::string cls = r.Get("SecurableClass");
        // Only OBJECT and COLUMN rows link to an object page. For any other class, or an object
        // without a page, the target is empty and Linked writes plain text.
        const std::string target = cls == "OBJECT" || cls == "COLUMN"
                                       ? ObjectUrl(p, r.Get("SchemaName"), r.Get("ObjectName"))
                                       : std::string();
        b += "<tr><td>" + Linked(site, url, target, row.securable) + "</td><td>" +
             PrincipalLink(row.grantee) + "</td>";
        for (const char* permission : kMatrixPermissions) {
            auto it = row.states.find(permission);
            // A permission not read for this pair leaves its cell empty.
            b += "<td class=\"cell\">" + (it == row.states.end() ? "" : StateMark(it->second)) +
                 "</td>";
        }
        std::string other;
        for (const std::string& o : row.other) other += (other.empty() ? "" : ", ") + o;
        b += "<td>" + other + "</td></tr>\n";
    }
    b += "</tbody></table></div>\n";
    return b;
}

std::string PoliciesSection(const SiteContext& site, const DatabasePlan& p,
                            const std::string& url) {
    const model::CatalogueDetails& d = p.Db->Details;
    // Unlike the other sections, no policies means no heading at all, not a note.
    if (d.SecurityPolicies.empty()) return "";
    std::string b =
        "<h2 id=\"row-level-security\">Row-level security</h2>\n<div class=\"scroll\"><table>"
        "<thead><tr><th>Policy</th><th>State</th><th>Predicate</th><th>On table</th>"
        "<th>Definition</th></tr></thead><tbody>\n";
    for (const model::DetailRecord& r : d.SecurityPolicies) {
        std::string state = r.Flag("IsEnabled") ? "enabled" : "disabled";
        if (r.Flag("IsSchemaBound")) state += ", schema bound";
        std::string predicate = ToLowerAscii(r.Get("PredicateType"));
        if (!r.Get("Operation").empty()) predicate += " (" + ToLowerAscii(r.Get("Operation")) + ")";
        // Without a target name the table text is empty, and Linked receives that empty text.
        const std::string table = r.Get("TargetName").empty()
                                      ? std::string()
                                      : r.Get("TargetSchema") + "." + r.Get("TargetName");
        b += "<tr><td>" + HtmlEscape(r.Get("SchemaName") + "." + r.Get("PolicyName")) +
             "</td><td>" + state + "</td><td>" + HtmlEscape(predicate) + "</td><td>" +
             Linked(site, url, p.TableUrlByName(table), table) + "</td><td><code>" +
             HtmlEscape(r.Get("Definition")) + "</code></td></tr>\n";
    }
    return b + "</tbody></table></div>\n";
}

// The sections are written in a fixed order, and their ids (principals, roles, permissions,
// row-level-security) are the page's anchors. The last breadcrumb has an empty address because it
// is the page itself.
void SecurityPage(SiteContext& site, const DatabasePlan& p) {
    const std::string url = SecurityUrl(p);
    const std::string& database = p.Db->Info.DatabaseName;
    // Only the page is registered with the search index here; no entry is added for it.
    site.Search.AddPage(url, "Security of " + database, database + " on " + p.ServerTitle);
    std::string b = "<h1><span class=\"kind\">Security</span>" + HtmlEscape(database) + "</h1>\n";
    b += "<p>Who may read and change database " + site.Plan.Link(url, p.Url, database) +
         ": its users and roles, the roles' members, the permissions granted and denied, and "
         "its row-level security.</p>\n";
    b += PrincipalsSection(p, url);
    b += RoleTree(p, url);
    b += PermissionMatrix(site, p, url);
    b += PoliciesSection(site, p, url);
    site.Frame.WritePage(url, "Security of " + database,
                         {{site.Parse.ProjectName, "index.html"},
                          {p.ServerTitle, p.ServerUrl},
                          {database, p.Url},
                          {"Security", ""}},
                         b);
}

// Writes one row per classification record, in the order read. The column links to its row on the
// table page through the "c-" anchor, or is plain text when the table has no page.
void ClassifiedPage(SiteContext& site, const DatabasePlan& p) {
    const std::string url = ClassifiedUrl(p);
    const std::string& database = p.Db->Info.DatabaseName;
    const model::CatalogueDetails& d = p.Db->Details;
    site.Search.AddPage(url, "Classified columns of " + database,
                        database + " on " + p.ServerTitle);
    std::string b = "<h1><span class=\"kind\">Classified columns</span>" + HtmlEscape(database) +
                    "</h1>\n<p>The columns of " + site.Plan.Link(url, p.Url, database) +
                    " that carry a sensitivity classification.</p>\n";
    b += "<div class=\"scroll\"><table><thead><tr><th>Column</th><th>Label</th>"
         "<th>Information type</th><th>Rank</th></tr></thead><tbody>\n";
    for (const model::DetailRecord& r : d.Classifications) {
        const std::string table = r.Get("SchemaName") + "." + r.Get("TableName");
        const std::string tableUrl = p.TableUrlByName(table);
        const std::string column = table + "." + r.Get("ColumnName");
        b += "<tr><td>" +
             Linked(site, url,
                    tableUrl.empty() ? std::string()
                                     : tableUrl + "#" + AnchorId("c-", r.Get("ColumnName")),
                    column) +
             "</td><td>" + HtmlEscape(r.Get("Label")) + "</td><td>" +
             HtmlEscape(r.Get("InformationType")) + "</td><td>" +
             HtmlEscape(ToLowerAscii(r.Get("SensitivityRank"))) + "</td></tr>\n";
    }
    b += "</tbody></table></div>\n";
    site.Frame.WritePage(url, "Classified columns of " + database,
                         {{site.Parse.ProjectName, "index.html"},
                          {p.ServerTitle, p.ServerUrl},
                          {database, p.Url},
                          {"Classified columns", ""}},
                         b);
}

}  // namespace

// Part of the database page, empty when no details were read. Properties appear as database
// settings, then file sizes, then server settings, with blank values skipped. Then comes the table
// size list, then links to the two pages SecurityPages writes under the same tests.
std::string DatabaseSizeSection(const SiteContext& site, const DatabasePlan& p) {
    const model::CatalogueDetails& d = p.Db->Details;
    if (!d.Present) return "";
    std::string b;
    // Pairs of property key and label. The array order is the display order.
    static const std::pair<const char*, const char*> server[] = {
        {"ServerName", "Server name"},
        {"ProductVersion", "Product version"},
        {"ProductLevel", "Product level"},
        {"Edition", "Edition"},
        {"Collation", "Server collation"}};
    static const std::pair<const char*, const char*> database[] = {
        {"CompatibilityLevel", "Compatibility level"},
        {"Collation", "Collation"},
        {"RecoveryModel", "Recovery model"},
        {"State", "State"},
        {"SnapshotIsolation", "Snapshot isolation"},
        {"ReadCommittedSnapshot", "Read committed snapshot"},
        {"Containment", "Containment"},
        {"Owner", "Owner"},
        {"Created", "Created"}};
    std::string props;
    for (const auto& [name, title] : database)
        if (const std::string& v = d.Property("DATABASE", name); !v.empty())
            props += std::string("<dt>") + title + "</dt><dd>" + HtmlEscape(v) + "</dd>";
    // The file count is shown as read. Only exactly "1" gets the singular "file".
    if (const std::string& v = d.Property("SIZE", "DataFilesKB"); !v.empty())
        props += "<dt>Data files</dt><dd>" + Size(Number(v)) + " in " +
                 d.Property("SIZE", "DataFiles") +
                 (d.Property("SIZE", "DataFiles") == "1" ? " file" : " files") + "</dd>";
    if (const std::string& v = d.Property("SIZE", "LogFilesKB"); !v.empty())
        props += "<dt>Log files</dt><dd>" + Size(Number(v)) + "</dd>";
    for (const auto& [name, title] : server)
        if (const std::string& v = d.Property("SERVER", name); !v.empty())
            props += std::string("<dt>") + title + "</dt><dd>" + HtmlEscape(v) + "</dd>";
    if (!props.empty())
        b += "<h2 id=\"properties\">Properties and size</h2>\n<dl class=\"props\">" + props +
             "</dl>\n";

    if (!d.TableSizes.empty()) {
        std::vector<const model::DetailRecord*> tables;
        for (const model::DetailRecord& r : d.TableSizes) tables.push_back(&r);
        // Sorts by reserved KB, largest first, then by row count. stable_sort keeps read order for
        // tables equal in both.
        std::stable_sort(tables.begin(), tables.end(), [](const auto* a, const auto* b) {
            const long long x = Number(a->Get("ReservedKB")), y = Number(b->Get("ReservedKB"));
            if (x != y) return x > y;
            return Number(a->Get("TableRows")) > Number(b->Get("TableRows"));
        });
        // The totals cover every size record; unreadable values count as zero through Number.
        long long rows = 0, reserved = 0;
        for (const auto* r : tables) {
            rows += Number(r->Get("TableRows"));
            reserved += Number(r->Get("ReservedKB"));
        }
        b += "<h2 id=\"sizes\">Tables by size</h2>\n<p>" + Figure(rows) + " rows in " +
             std::to_string(tables.size()) + " tables, " + Size(reserved) +
             " reserved.</p>\n<div class=\"scroll\"><table><thead><tr><th>Table</th>"
             "<th>Rows</th><th>Reserved</th><th>Used</th></tr></thead><tbody>\n";
        for (const auto* r : tables) {
            const std::string name = r->Get("SchemaName") + "." + r->Get("TableName");
            // Links are relative to p.Url because this section sits on the database page.
            b += "<tr><td>" + Linked(site, p.Url, p.TableUrlByName(name), name) +
                 "</td><td class=\"num\">" + Figure(Number(r->Get("TableRows"))) +
                 "</td><td class=\"num\">" + Size(Number(r->Get("ReservedKB"))) +
                 "</td><td class=\"num\">" + Size(Number(r->Get("UsedKB"))) + "</td></tr>\n";
        }
        b += "</tbody></table></div>\n";
    }

    std::string links;
    // Uses the same HasSecurity test as SecurityPages, so the link never points at a page that was
    // not written.
    if (HasSecurity(d))
        links += "<li>" + site.Plan.Link(p.Url, SecurityUrl(p), "Users, roles and permissions") +
                 " (" + std::to_string(d.Principals.size()) + " principals, " +
                 std::to_string(d.Permissions.size()) + " permissions" +
                 (d.SecurityPolicies.empty() ? std::string() : ", row-level security") + ")</li>\n";
    if (!d.Classifications.empty())
        links += "<li>" + site.Plan.Link(p.Url, ClassifiedUrl(p), "Classified columns") + " (" +
                 std::to_string(d.Classifications.size()) + ")</li>\n";
    if (!links.empty()) b += "<h2 id=\"security\">Security</h2>\n<ul>\n" + links + "</ul>\n";
    return b;
}

// Writes each page only under the test DatabaseSizeSection uses for its link.
void SecurityPages(SiteContext& site, const DatabasePlan& p) {
    const model::CatalogueDetails& d = p.Db->Details;
    if (HasSecurity(d)) SecurityPage(site, p);
    if (!d.Classifications.empty()) ClassifiedPage(site, p);
}

// The Permissions table of one object's own page. Each grantee links to its row on the Security
// page, and the section is empty when no permission names the object.
std::string ObjectPermissions(const SiteContext& site, const DatabasePlan& p,
                              const std::string& url, const std::string& schema,
                              const std::string& object) {
    const model::CatalogueDetails& d = p.Db->Details;
    const std::vector<const model::DetailRecord*> rows = d.PermissionsOn(schema, object);
    if (rows.empty()) return "";
    std::string b =
        "<h2 id=\"permissions\">Permissions</h2>\n<div class=\"scroll\"><table>"
        "<thead><tr><th>Principal</th><th>Permission</th><th>State</th>"
        "<th>Column</th><th>Granted by</th></tr></thead><tbody>\n";
    for (const model::DetailRecord* r : rows) {
        const std::string& state = r->Get("PermissionState");
        // DENY is written as literal bold markup. Every other state is reworded by StateWord and
        // escaped.
        b += "<tr><td>" +
             site.Plan.Link(url, SecurityUrl(p) + "#" + PrincipalAnchor(r->Get("Grantee")),
                            r->Get("Grantee")) +
             "</td><td>" + HtmlEscape(r->Get("PermissionName")) + "</td><td>" +
             (state == "DENY" ? "<strong>DENY</strong>" : HtmlEscape(StateWord(state))) +
             "</td><td>" + HtmlEscape(r->Get("ColumnName")) + "</td><td>" +
             HtmlEscape(r->Get("Grantor")) + "</td></tr>\n";
    }
    return b + "</tbody></table></div>\n";
}

// Returns a badge that follows a column name, hence the leading space. The text is the label, or
// the information type when there is no label. The title joins type and rank: "Financial" and
// "HIGH" give "Financial, high rank".
std::string ClassificationBadge(const DatabasePlan& p, const std::string& schema,
                                const std::string& table, const std::string& column) {
    const model::DetailRecord* r = p.Db->Details.Classification(schema, table, column);
    if (!r) return "";
    std::string title = r->Get("InformationType");
    if (!r->Get("SensitivityRank").empty())
        title += (title.empty() ? "" : ", ") + ToLowerAscii(r->Get("SensitivityRank")) + " rank";
    return " <span class=\"badge\" title=\"" + HtmlEscape(title) + "\">" +
           HtmlEscape(r->Get("Label").empty() ? r->Get("InformationType") : r->Get("Label")) +
           "</span>";
}

// The row count and reserved size after a table's name. For example, 41250 rows and 2048 KB give "
// 41,250 rows, 2 MB"; only exactly 1 row takes the singular.
std::string TableRowsNote(const DatabasePlan& p, const std::string& schema,
                          const std::string& table) {
    const model::DetailRecord* r = p.Db->Details.TableSize(schema, table);
    if (!r) return "";
    const long long rows = Number(r->Get("TableRows"));
    return " <span class=\"note\">" + Figure(rows) + (rows == 1 ? " row" : " rows") + ", " +
           Size(Number(r->Get("ReservedKB"))) + "</span>";
}

}  // namespace vellumark::site
