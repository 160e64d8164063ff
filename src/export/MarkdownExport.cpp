/*
 * Turns a parse into a set of linked Markdown pages, returned as path and text pairs rather than
 * written to disk. ParseMarkdown sorts the parse and runs a Writer. Writer::Plan first gives every
 * server, database, schema, object, job and package a unique path, so any page can link to any
 * other. The page methods then build each page from escaping helpers (Paragraph, Cell, Inline,
 * Fence, Table) and relative links. The Writer's maps are keyed by pointers into the sorted parse
 * it holds by reference, so that parse must outlive the run and stay unchanged.
 */
#include "export/MarkdownExport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>

#include "core/FileNames.h"
#include "core/Text.h"
#include "export/ExportModel.h"

namespace vellumark::exporting {

namespace {

// CRLF and lone CR both become LF: "a\r\nb\rc" gives "a\nb\nc". The other helpers then split on
// '\n' only.
std::string Lf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Markdown's characters that could start markup, each behind a backslash.
bool NeedsEscape(char c) {
    // '|' is included so cell text cannot split a table row, and '&' so text cannot form an HTML
    // entity.
    static const std::string special = "\\`*_{}[]<>#+-!|~&=";
    return special.find(c) != std::string::npos;
}

// One line of text escaped; at the start of a line, "1." or "1)" would begin a list.
std::string EscapeLine(const std::string& line, bool lineStart = false) {
    std::string out;
    // `digitsOnly` stays true while the line so far is all digits. "12. item" becomes "12\. item";
    // "12a." is left alone, since 'a' ends the run; and a leading '.' with no digit before it is
    // not escaped by this rule.
    bool digitsOnly = lineStart;
    for (char c : line) {
        if (NeedsEscape(c) || (digitsOnly && !out.empty() && (c == '.' || c == ')'))) out += '\\';
        if (!(c >= '0' && c <= '9')) digitsOnly = false;
        out += c;
    }
    return out;
}

std::string Joined(const std::vector<std::string>& parts, const std::string& with) {
    std::string out;
    // Puts `with` only between parts; an empty vector gives "".
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? with : "") + parts[i];
    return out;
}

// Text in a paragraph: its lines kept apart by hard line breaks.
std::string Paragraph(const std::string& text) {
    // Every line is trimmed and escaped as a line start, because in a paragraph each line could
    // begin a list or heading.
    std::vector<std::string> lines;
    for (const std::string& line : Split(Lf(text), '\n'))
        lines.push_back(EscapeLine(Trim(line), true));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // An empty line would end the paragraph; it shows as an empty hard break.
    for (std::string& line : lines)
        if (line.empty()) line = "&#160;";
    // A backslash before a line end is a Markdown hard break. For example, "a\n\nb" becomes
    // "a\\\n&#160;\\\nb": three visible lines, the middle one blank.
    return Joined(lines, "\\\n");
}

// Text in a table cell: on one line, lines kept apart by <br>.
std::string Cell(const std::string& text) {
    std::vector<std::string> lines;
    // Cell lines are not trimmed and not escaped as line starts, since a table cell cannot begin a
    // list.
    for (const std::string& line : Split(Lf(text), '\n')) lines.push_back(EscapeLine(line));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // Inner empty lines stay and show as consecutive <br>s; only trailing ones are removed.
    return Joined(lines, "<br>");
}

std::string Inline(const std::string& text) {
    // For headings, list items and link text: line breaks become spaces so the text stays on one
    // line.
    return EscapeLine(ReplaceAll(Lf(text), "\n", " "));
}

// A relative path as a link destination: every byte outside the unreserved set percent-encoded.
std::string UrlPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // A space becomes "%20", and each byte of a multibyte UTF-8 character is encoded on its own,
    // so "é" becomes "%C3%A9". '/' is kept, so the path's folders still work.
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The path of `to` seen from the folder of the file `from`.
std::string Relative(const std::string& from, const std::string& to) {
    // `common` counts leading folder names the two paths share, never counting either file name.
    const std::vector<std::string> a = Split(from, '/'), b = Split(to, '/');
    std::size_t common = 0;
    while (common + 1 < a.size() && common + 1 < b.size() && a[common] == b[common]) ++common;
    std::string out;
    for (std::size_t i = common; i + 1 < a.size(); ++i) out += "../";
    for (std::size_t i = common; i < b.size(); ++i) out += (i > common ? "/" : "") + b[i];
    return out;
}

std::string Link(const std::string& from, const std::string& to, const std::string& text) {
    // Link text is escaped like inline text, and the destination is made relative to `from` and
    // then percent-encoded.
    return "[" + Inline(text) + "](" + UrlPath(Relative(from, to)) + ")";
}

std::string Fence(const std::string& language, const std::string& code) {
    // The fence must be longer than any run of backticks in the code, or the code could close it
    // early: code that contains "````" gets a five-backtick fence, and code without backticks gets
    // three.
    std::size_t longest = 0, run = 0;
    for (char c : code) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
    std::string body = Lf(code);
    // The closing fence must start its own line, so a final line break is added when the code
    // lacks one.
    if (!body.empty() && body.back() != '\n') body += '\n';
    return fence + language + "\n" + body + fence + "\n";
}

std::string Table(const std::vector<std::string>& header,
                  const std::vector<std::vector<std::string>>& rows) {
    // Header texts are written as given and are not escaped, so callers pass fixed words; row
    // cells are expected to be escaped already. Every row should have as many cells as the header.
    std::string out = "| " + Joined(header, " | ") + " |\n|";
    for (std::size_t i = 0; i < header.size(); ++i) out += "---|";
    out += "\n";
    for (const std::vector<std::string>& row : rows) out += "| " + Joined(row, " | ") + " |\n";
    return out;
}

const char* YesNo(bool b) {
    return b ? "yes" : "no";
}

// ---- what the catalog views added

bool IsFlagField(const std::string& field) {
    return field.rfind("Is", 0) == 0 || field == "NotForReplication";
}

// A detail row's fields that have a value, as "Field: value" items (flags only when set).
std::string FieldsText(const model::DetailRecord& r, std::initializer_list<const char*> skip) {
    std::vector<std::string> items;
    for (const auto& [field, value] : r.Fields) {
        bool skipped = false;
        for (const char* s : skip) skipped = skipped || field == s;
        if (skipped || value.empty()) continue;
        if (IsFlagField(field)) {
            if (value != "0") items.push_back(field);
            continue;
        }
        items.push_back(field + ": " + Cell(value));
    }
    return Joined(items, "; ");
}

// The column, constraint, index, storage and property details of a table or table type.
std::string TableDetailsText(const model::CatalogueDetails& d, const std::string& kind,
                             const std::string& schema, const std::string& name) {
    // Each section below is added only when it has rows, and each starts with a blank line and a
    // "##" heading, so the result can be appended to any page.
    std::string text;
    std::vector<std::vector<std::string>> rows;
    // Fields shown in their own columns, or already given by the page's Columns table, are skipped
    // from "Other".
    for (const model::DetailRecord* c : d.ColumnsOf(kind, schema, name))
        rows.push_back(
            {Cell(c->Get("ColumnName")), Cell(c->Get("TypeName")),
             Cell(c->Get("DefaultDefinition")), Cell(c->Get("ComputedDefinition")),
             FieldsText(*c, {"ParentKind", "SchemaName", "ObjectName", "ColumnName",
                             "ColumnOrdinal", "TypeName", "BaseTypeName", "DefaultDefinition",
                             "ComputedDefinition", "MaxLengthBytes", "MaxLengthChars",
                             "NumericPrecision", "NumericScale", "IsNullable"})});
    if (!rows.empty())
        text += "\n## Column details\n\n" +
                Table({"Column", "Declared type", "Default", "Formula", "Other"}, rows);
    rows.clear();
    for (const model::DetailRecord* c : d.ConstraintsOf(kind, schema, name))
        rows.push_back(
            {Cell(c->Get("ConstraintName")), Cell(c->Get("ConstraintType")),
             Cell(c->Get("ColumnNames")), Cell(c->Get("Definition")),
             FieldsText(*c, {"ParentKind", "SchemaName", "TableName", "ConstraintName",
                             "ConstraintType", "ColumnNames", "Definition", "IsSystemNamed"})});
    if (!rows.empty())
        text += "\n## Constraints\n\n" +
                Table({"Constraint", "Type", "Columns", "Definition", "Other"}, rows);
    rows.clear();
    for (const model::DetailRecord* x : d.IndexesOf(kind, schema, name))
        rows.push_back(
            {Cell(x->Get("IndexName")), Cell(x->Get("IndexType")), Cell(x->Get("KeyColumns")),
             Cell(x->Get("IncludedColumns")), Cell(x->Get("FilterDefinition")),
             FieldsText(*x, {"ParentKind", "SchemaName", "TableName", "IndexName", "IndexType",
                             "KeyColumns", "IncludedColumns", "FilterDefinition"})});
    if (!rows.empty())
        text += "\n## Index details\n\n" +
                Table({"Index", "Type", "Keys", "Included", "Filter", "Other"}, rows);
    // Only a table has a storage row; a table type never gets this section.
    if (kind == "table")
        if (const model::DetailRecord* t = d.Table(schema, name))
            text += "\n## Storage\n\n" + FieldsText(*t, {"SchemaName", "TableName"}) + "\n";
    return text;
}

// Takes the properties whose schema and object names match exactly, parts such as columns
// included. On the database page both are "", and then only rows of class "DATABASE" qualify.
std::string PropertiesText(const model::CatalogueDetails& d, const std::string& schema,
                           const std::string& object) {
    std::vector<std::vector<std::string>> rows;
    for (const model::DetailRecord& p : d.Properties)
        if (p.Get("SchemaName") == schema && p.Get("ObjectName") == object &&
            (!object.empty() || p.Get("PropertyClass") == "DATABASE"))
            rows.push_back({Cell(p.Get("PropertyClass")), Cell(p.Get("PartName")),
                            Cell(p.Get("PropertyName")), Cell(p.Get("PropertyValue"))});
    if (rows.empty()) return "";
    return "\n## Extended properties\n\n" + Table({"Of", "Part", "Name", "Value"}, rows);
}

std::string Qualified(const std::string& schema, const std::string& name) {
    // Without a schema the name stands alone, so there is no leading dot.
    return schema.empty() ? name : schema + "." + name;
}

// The server's and database's properties, the tables by size, the classified columns and, when
// they were read, the principals, role members, permissions and row-level security.
std::string SecurityAndSizesText(const model::CatalogueDetails& d) {
    // Sections are added in this order, each only when its list is non-empty, unlike the JSON
    // export, which writes the security lists as a group.
    std::string text;
    if (!d.DatabaseProperties.empty()) {
        std::vector<std::vector<std::string>> rows;
        for (const model::DetailRecord& r : d.DatabaseProperties)
            rows.push_back({Cell(ToLowerAscii(r.Get("PropertyClass"))), Cell(r.Get("PropertyName")),
                            Cell(r.Get("PropertyValue"))});
        text += "\n## Properties and size\n\n" + Table({"Of", "Property", "Value"}, rows);
    }
    if (!d.TableSizes.empty()) {
        std::vector<const model::DetailRecord*> tables;
        for (const model::DetailRecord& r : d.TableSizes) tables.push_back(&r);
        // Largest reserved space first. atoll reads a missing or non-numeric value as 0, and
        // stable_sort keeps the sorted name order among equal sizes.
        std::stable_sort(tables.begin(), tables.end(), [](const auto* a, const auto* b) {
            return std::atoll(a->Get("ReservedKB").c_str()) >
                   std::atoll(b->Get("ReservedKB").c_str());
        });
        std::vector<std::vector<std::string>> rows;
        for (const model::DetailRecord* r : tables)
            rows.push_back({Cell(r->Get("SchemaName") + "." + r->Get("TableName")),
                            Cell(r->Get("TableRows")), Cell(r->Get("ReservedKB")),
                            Cell(r->Get("UsedKB"))});
        text +=
            "\n## Tables by size\n\n" + Table({"Table", "Rows", "Reserved KB", "Used KB"}, rows);
    }
    if (!d.Principals.empty()) {
        std::vector<std::vector<std::string>> rows;
        for (const model::DetailRecord& r : d.Principals)
            rows.push_back({Cell(r.Get("PrincipalName")), Cell(r.Get("PrincipalType")),
                            Cell(r.Get("LoginName")), Cell(r.Get("DefaultSchema")),
                            Cell(r.Get("OwnerName"))});
        text += "\n## Users and roles\n\n" +
                Table({"Principal", "Type", "Login", "Default schema", "Owner"}, rows);
    }
    if (!d.RoleMembers.empty()) {
        std::vector<std::vector<std::string>> rows;
        for (const model::DetailRecord& r : d.RoleMembers)
            rows.push_back({Cell(r.Get("RoleName")), Cell(r.Get("MemberName"))});
        text += "\n## Role members\n\n" + Table({"Role", "Member"}, rows);
    }
    if (!d.Permissions.empty()) {
        std::vector<std::vector<std::string>> rows;
        for (const model::DetailRecord& r : d.Permissions) {
            // Database-wide permissions show as "database"; others as schema.object, with the
            // column in parentheses, for example "dbo.T (Price)".
            std::string on = r.Get("SecurableClass") == "DATABASE"
                                 ? std::string("database")
                                 : Qualified(r.Get("SchemaName"), r.Get("ObjectName"));
            if (!r.Get("ColumnName").empty()) on += " (" + r.Get("ColumnName") + ")";
            rows.push_back({Cell(r.Get("PermissionState")), Cell(r.Get("PermissionName")),
                            Cell(ToLowerAscii(r.Get("SecurableClass"))), Cell(on),
                            Cell(r.Get("Grantee")), Cell(r.Get("Grantor"))});
        }
        text += "\n## Permissions\n\n" +
                Table({"State", "Permission", "Class", "On", "To", "By"}, rows);
    }
    if (!d.SecurityPolicies.empty()) {
        std::vector<std::vector<std::string>> rows;
        for (const model::DetailRecord& r : d.SecurityPolicies)
            rows.push_back({Cell(Qualified(r.Get("SchemaName"), r.Get("PolicyName"))),
                            r.Flag("IsEnabled") ? "enabled" : "disabled",
                            Cell(r.Get("PredicateType")), Cell(r.Get("Operation")),
                            Cell(Qualified(r.Get("TargetSchema"), r.Get("TargetName"))),
                            Cell(r.Get("Definition"))});
        text += "\n## Row-level security\n\n" +
                Table({"Policy", "State", "Predicate", "Operation", "Table", "Definition"}, rows);
    }
    if (!d.Classifications.empty()) {
        std::vector<std::vector<std::string>> rows;
        for (const model::DetailRecord& r : d.Classifications)
            rows.push_back(
                {Cell(r.Get("SchemaName") + "." + r.Get("TableName") + "." + r.Get("ColumnName")),
                 Cell(r.Get("Label")), Cell(r.Get("InformationType")),
                 Cell(r.Get("SensitivityRank"))});
        text += "\n## Classified columns\n\n" +
                Table({"Column", "Label", "Information type", "Rank"}, rows);
    }
    return text;
}

// The permissions on one object and its columns.
std::string ObjectPermissionsText(const model::CatalogueDetails& d, const std::string& schema,
                                  const std::string& object) {
    std::vector<std::vector<std::string>> rows;
    // Rows come in the order PermissionsOn returns them.
    for (const model::DetailRecord* r : d.PermissionsOn(schema, object))
        rows.push_back({Cell(r->Get("PermissionState")), Cell(r->Get("PermissionName")),
                        Cell(r->Get("ColumnName")), Cell(r->Get("Grantee")),
                        Cell(r->Get("Grantor"))});
    if (rows.empty()) return "";
    return "\n## Permissions\n\n" + Table({"State", "Permission", "Column", "To", "By"}, rows);
}

// Safe, distinct names in each folder (letter case aside).
class Places {
  public:
    std::string Take(const std::string& folder, const std::string& name,
                     const std::string& suffix = "") {
        std::set<std::string>& used = used_[folder];
        // On a collision the name is retried as name~2, name~3 and so on until its safe file name
        // is unused; the first name to arrive keeps the plain form, so the sorted input decides
        // who gets the suffix.
        const std::string base = MakeSafeFileName(name, suffix);
        std::string candidate = base;
        for (int n = 2; used.count(ToLowerAscii(candidate)); ++n)
            candidate = MakeSafeFileName(name + "~" + std::to_string(n), suffix);
        used.insert(ToLowerAscii(candidate));
        // The root folder "" adds no prefix, so a server folder path is just its safe name.
        return (folder.empty() ? "" : folder + "/") + candidate;
    }
    // Marks a name as taken without returning a path, so that a later Take in that folder avoids
    // it. Plan uses this for the fixed README.md and subfolder names.
    void Reserve(const std::string& folder, const std::string& name) {
        used_[folder].insert(ToLowerAscii(name));
    }

  private:
    std::map<std::string, std::set<std::string>> used_;
};

// Parts are joined with a control character, so ("ab", "c") and ("a", "bc") give different keys.
std::string Key(const std::string& kind, const std::string& schema, const std::string& name) {
    return kind + '\x1f' + schema + '\x1f' + name;
}

// A word Mermaid takes as an entity or attribute name.
std::string MermaidWord(const std::string& text) {
    std::string out;
    // Every byte other than an ASCII letter or digit becomes '_': "dbo.Order Lines" gives
    // "dbo_Order_Lines". The c < 128 test keeps locale-dependent letters out.
    for (unsigned char c : text) out += (std::isalnum(c) && c < 128) ? static_cast<char>(c) : '_';
    // A word must not be empty or start with a digit: "2021" becomes "_2021".
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0]))) out = "_" + out;
    return out;
}

class Writer {
  public:
    explicit Writer(const model::Parse& parse) : parse_(parse) {}

    // Every path is planned before the first page is written, so links to pages not yet built
    // already resolve. files_ is moved out, so Run is meant to be called once.
    std::vector<MarkdownFile> Run() {
        Plan();
        Project();
        for (const model::ServerParse& s : parse_.Servers) {
            for (const model::DatabaseParse& db : s.Databases) Database(s, db);
            for (const model::Job& job : s.Jobs) JobPage(s, job);
            for (const model::Package& p : s.Packages) PackagePage(s, p);
        }
        return std::move(files_);
    }

  private:
    // ---- where every page goes
    struct DatabasePlace {
        // `folder` and `index` are the database's folder and its README. Per schema,
        // `schemaFolder` and `schemaIndex` give the schema's folder and README path; std::map
        // keeps them in byte order of schema name.
        std::string folder, index;
        std::map<std::string, std::string> schemaFolder, schemaIndex;  // by schema
    };

    void Plan() {
        // Reserving the root README keeps a server named "README.md" (in any case) from taking its
        // place.
        places_.Reserve("", "README.md");
        for (const model::ServerParse& s : parse_.Servers) {
            const std::string server = places_.Take("", s.DatabaseServer);
            serverFolder_[&s] = server;
            // A database named "jobs" or "packages" is pushed to another name, so it cannot share
            // the folder that holds the server's jobs or packages.
            places_.Reserve(server, "jobs");
            places_.Reserve(server, "packages");
            for (const model::DatabaseParse& db : s.Databases) {
                DatabasePlace& d = databases_[&db];
                d.folder = places_.Take(server, db.Info.DatabaseName);
                d.index = d.folder + "/README.md";
                places_.Reserve(d.folder, "README.md");
                places_.Reserve(d.folder, "full-text-catalogs");
                // Creates a schema's folder the first time an object of that schema is placed, and
                // returns the stored path after that. Only schemas that own a table, view, routine
                // or trigger get a folder and an index page.
                auto schema = [&](const std::string& name) -> const std::string& {
                    auto found = d.schemaFolder.find(name);
                    if (found != d.schemaFolder.end()) return found->second;
                    const std::string folder =
                        places_.Take(d.folder, name.empty() ? "(no schema)" : name);
                    d.schemaIndex[name] = folder + "/README.md";
                    for (const char* kind :
                         {"README.md", "tables", "views", "procedures", "functions", "triggers"})
                        places_.Reserve(folder, kind);
                    // Returns a reference into a std::map, which stays valid as more schemas are
                    // added.
                    return d.schemaFolder[name] = folder;
                };
                for (const model::Table& t : db.Tables)
                    Place(&db, "table", t.TableOwner, t.TableName,
                          schema(t.TableOwner) + "/tables");
                for (const model::View& v : db.Views)
                    Place(&db, "view", v.ViewOwner, v.ViewName, schema(v.ViewOwner) + "/views");
                // Functions and procedures go to different folders but share the key kind
                // "routine", which PathOf and GroupOf use.
                for (const model::Routine& r : db.Routines)
                    Place(&db, "routine", r.Owner, r.Name,
                          schema(r.Owner) + (r.IsFunction ? "/functions" : "/procedures"));
                for (const model::Trigger& t : db.Triggers)
                    Place(&db, "trigger", t.TriggerOwner, t.TriggerName,
                          schema(t.TriggerOwner) + "/triggers");
                // Catalogs have no schema, so they are keyed with an empty one and placed in the
                // database folder.
                for (const model::FullTextCatalog& c : db.FullTextCatalogs)
                    Place(&db, "catalog", "", c.Name, d.folder + "/full-text-catalogs");
            }
            // Jobs and packages are placed per server, after all of that server's databases.
            for (const model::Job& j : s.Jobs)
                jobPath_[&j] = places_.Take(server + "/jobs", j.Name, ".md");
            for (const model::Package& p : s.Packages)
                packagePath_[&p] = places_.Take(server + "/packages", p.Name, ".md");
        }
    }

    void Place(const model::DatabaseParse* db, const std::string& kind, const std::string& schema,
               const std::string& name, const std::string& folder) {
        // The first object with a given kind, schema and name in a database fixes the path; a
        // repeat of the same key gets that same path.
        std::string& path = objectPath_[db][Key(kind, schema, name)];
        if (path.empty()) path = places_.Take(folder, name, ".md");
    }

    std::string PathOf(const model::DatabaseParse* db, const std::string& kind,
                       const std::string& schema, const std::string& name) const {
        // An empty result means no page was planned; callers then write the name as plain text
        // instead of a link.
        auto d = objectPath_.find(db);
        if (d == objectPath_.end()) return "";
        auto found = d->second.find(Key(kind, schema, name));
        return found == d->second.end() ? "" : found->second;
    }

    // Maps a Reference's kind to the kind used for placement: "table column" becomes "table", and
    // "procedure" or "function" becomes "routine"; "trigger" stays as it is.
    static std::string GroupOf(const std::string& kind) {
        if (kind == "table" || kind == "table column") return "table";
        if (kind == "view" || kind == "view column") return "view";
        if (kind == "procedure" || kind == "function") return "routine";
        return kind;
    }

    // "procedure [dbo.usp_X](...)", "table column [dbo.T](...).Name"
    std::string RefText(const model::DatabaseParse* db, const std::string& from,
                        const Reference& r) const {
        const std::string path = PathOf(db, GroupOf(r.Kind), r.Schema, r.Name);
        const std::string name = Qualified(r.Schema, r.Name);
        // A column reference links to its table's page, with the column name after it, for example
        // "table column [dbo.T](../tables/T.md).Name".
        std::string text = r.Kind + " " + (path.empty() ? Inline(name) : Link(from, path, name));
        if (!r.Column.empty()) text += "." + Inline(r.Column);
        return text;
    }

    std::string Dependencies(const model::DatabaseParse* db, const std::string& from,
                             const References& refs) const {
        std::string out;
        // A section is written only when it has references, so an object with no dependencies gets
        // neither heading.
        auto list = [&](const char* title, const std::vector<Reference>& items) {
            if (items.empty()) return;
            out += std::string("\n## ") + title + "\n\n";
            for (const Reference& r : items) out += "- " + RefText(db, from, r) + "\n";
        };
        list("Uses", refs.Uses);
        list("Used by", refs.UsedBy);
        return out;
    }

    void Add(const std::string& path, std::string text) {
        files_.push_back({path, std::move(text)});
    }

    // The breadcrumb always starts at the project README. The database link is added only when
    // both `s` and `db` are given, and the schema link only then; at() assumes the schema was
    // planned, which holds for the owners of placed objects that are the only ones passed.
    std::string Trail(const std::string& from, const model::ServerParse* s,
                      const model::DatabaseParse* db, const std::string* schema) const {
        std::string out = Link(from, "README.md", parse_.ProjectName);
        if (s && db) {
            const DatabasePlace& d = databases_.at(db);
            out += " › " + Link(from, d.index, s->DatabaseServer + " / " + db->Info.DatabaseName);
            if (schema)
                out += " › " + Link(from, d.schemaIndex.at(*schema),
                                    schema->empty() ? "(no schema)" : *schema);
        }
        return out + "\n";
    }

    // ---- the pages
    void Project() {
        // Lists each server's databases, and then its jobs and packages when there are any, all
        // linked from the root.
        std::string text = "# " + Inline(parse_.ProjectName) + "\n";
        for (const model::ServerParse& s : parse_.Servers) {
            text += "\n## Server " + Inline(s.DatabaseServer) + "\n\n";
            for (const model::DatabaseParse& db : s.Databases)
                text += "- Database " +
                        Link("README.md", databases_.at(&db).index, db.Info.DatabaseName) + "\n";
            if (!s.Jobs.empty()) {
                text += "\n### Jobs\n\n";
                for (const model::Job& j : s.Jobs)
                    text += "- " + Link("README.md", jobPath_.at(&j), j.Name) + "\n";
            }
            if (!s.Packages.empty()) {
                text += "\n### Packages\n\n";
                for (const model::Package& p : s.Packages)
                    text += "- " + Link("README.md", packagePath_.at(&p), p.Name) + "\n";
            }
        }
        Add("README.md", text);
    }

    void Database(const model::ServerParse& s, const model::DatabaseParse& db) {
        const DatabasePlace& d = databases_.at(&db);
        // Built once per database and shared by all its pages; the column map covers every table
        // before any page is written, so links to later tables resolve.
        const DependencyIndex deps(db);
        // Column ids of this parse's database: where a relationship leads.
        std::unordered_map<std::int64_t, std::pair<const model::Table*, std::string>> columns;
        for (const model::Table& t : db.Tables)
            for (const model::Column& c : t.Columns)
                columns.emplace(c.ColumnID, std::make_pair(&t, c.ColumnName));

        // The database page's own breadcrumb shows only the project link, since the database is
        // the page itself.
        std::string index = "# Database " + Inline(db.Info.DatabaseName) + "\n\n" +
                            Trail(d.index, nullptr, nullptr, nullptr) + "\nServer " +
                            Inline(s.DatabaseServer) + "\n";
        if (!db.Info.DatabaseDescription.empty())
            index += "\n" + Paragraph(db.Info.DatabaseDescription) + "\n";
        if (!d.schemaFolder.empty()) {
            index += "\n## Schemas\n\n";
            // Schemas are listed in byte order of name, the order of the std::map.
            for (const auto& [schema, folder] : d.schemaFolder)
                index += "- " +
                         Link(d.index, d.schemaIndex.at(schema),
                              schema.empty() ? "(no schema)" : schema) +
                         "\n";
        }
        if (db.Details.Present) {
            std::string others;
            // Lists every catalogue object except the "DATABASE" row. DDL trigger definitions get
            // a fenced SQL block; other definitions stay inline. Table types are followed by their
            // column, constraint and index sections.
            for (const model::DetailRecord& r : db.Details.Objects) {
                if (r.Get("ObjectType") == "DATABASE") continue;
                others += "- " + Cell(r.Get("ObjectType")) + " " +
                          Inline(Qualified(r.Get("SchemaName"), r.Get("ObjectName")));
                const std::string facts =
                    FieldsText(r, {"ObjectType", "SchemaName", "ObjectName", "Definition"});
                if (!facts.empty()) others += ": " + facts;
                if (!r.Get("Definition").empty())
                    others += r.Get("ObjectType") == "DDL TRIGGER"
                                  ? "\n\n" + Fence("sql", r.Get("Definition"))
                                  : "; Definition: " + Cell(r.Get("Definition"));
                others += "\n";
                if (r.Get("ObjectType") == "TABLE TYPE")
                    others += TableDetailsText(db.Details, "table type", r.Get("SchemaName"),
                                               r.Get("ObjectName"));
            }
            if (!others.empty()) index += "\n## Other objects\n\n" + others;
            // With empty schema and object, only database-level extended properties are shown.
            index += PropertiesText(db.Details, "", "");
            index += SecurityAndSizesText(db.Details);
            if (!db.Details.Warnings.empty()) {
                index += "\n## Not read\n\n";
                for (const std::string& w : db.Details.Warnings) index += "- " + Cell(w) + "\n";
            }
        }
        if (!db.FullTextCatalogs.empty()) {
            index += "\n## Full-text catalogs\n\n";
            for (const model::FullTextCatalog& c : db.FullTextCatalogs)
                index += "- " + Link(d.index, PathOf(&db, "catalog", "", c.Name), c.Name) + "\n";
        }
        // The index page is added before its schema and object pages, which fixes their order in
        // the returned list.
        Add(d.index, index);

        for (const auto& [schema, folder] : d.schemaFolder) SchemaIndex(s, db, schema);
        for (const model::Table& t : db.Tables) TablePage(s, db, t, deps, columns);
        for (const model::View& v : db.Views) ViewPage(s, db, v, deps);
        for (const model::Routine& r : db.Routines) RoutinePage(s, db, r, deps);
        for (const model::Trigger& t : db.Triggers) TriggerPage(s, db, t, deps);
        for (const model::FullTextCatalog& c : db.FullTextCatalogs) CatalogPage(s, db, c);
    }

    void SchemaIndex(const model::ServerParse& s, const model::DatabaseParse& db,
                     const std::string& schema) {
        const std::string path = databases_.at(&db).schemaIndex.at(schema);
        // Objects are collected in the order of the sorted parse, so each section lists them by
        // name.
        std::string text = "# Schema " + Inline(schema.empty() ? "(no schema)" : schema) + "\n\n" +
                           Trail(path, &s, &db, nullptr);
        auto section = [&](const char* title, const char* kind,
                           const std::vector<std::string>& names) {
            if (names.empty()) return;
            text += std::string("\n## ") + title + "\n\n";
            for (const std::string& name : names)
                text += "- " + Link(path, PathOf(&db, kind, schema, name), name) + "\n";
        };
        std::vector<std::string> tables, views, procedures, functions, triggers;
        for (const model::Table& t : db.Tables)
            if (t.TableOwner == schema) tables.push_back(t.TableName);
        for (const model::View& v : db.Views)
            if (v.ViewOwner == schema) views.push_back(v.ViewName);
        for (const model::Routine& r : db.Routines)
            if (r.Owner == schema) (r.IsFunction ? functions : procedures).push_back(r.Name);
        for (const model::Trigger& t : db.Triggers)
            if (t.TriggerOwner == schema) triggers.push_back(t.TriggerName);
        section("Tables", "table", tables);
        section("Views", "view", views);
        // Procedures and functions both link through the kind "routine", the kind under which Plan
        // placed them.
        section("Procedures", "routine", procedures);
        section("Functions", "routine", functions);
        section("Triggers", "trigger", triggers);
        Add(path, text);
    }

    using ColumnIndex =
        std::unordered_map<std::int64_t, std::pair<const model::Table*, std::string>>;

    std::string Diagram(const model::Table& t, const ColumnIndex& columns) const {
        // The table, the tables its foreign keys reference and those whose foreign keys
        // reference it.
        std::vector<const model::Table*> tables{&t};
        // `ids` gives each table one Mermaid id. `taken` stops two tables whose names clean to the
        // same word from sharing one: "dbo.A-B" and "dbo.A_B" both give "dbo_A_B", and the second
        // becomes "dbo_A_B_2".
        std::map<const model::Table*, std::string> ids;
        std::set<std::string> taken;
        auto idOf = [&](const model::Table* table) -> const std::string& {
            auto found = ids.find(table);
            if (found != ids.end()) return found->second;
            std::string id = MermaidWord(Qualified(table->TableOwner, table->TableName));
            for (int n = 2; taken.count(id); ++n)
                id = MermaidWord(Qualified(table->TableOwner, table->TableName)) + "_" +
                     std::to_string(n);
            taken.insert(id);
            // A table enters `tables` on the first lookup of its id, so entity blocks appear in
            // the order tables are first met; a self-reference adds nothing.
            if (table != &t) tables.push_back(table);
            // std::map keeps the returned reference valid as more tables are added.
            return ids[table] = id;
        };
        idOf(&t);
        std::vector<std::string> lines;
        for (const model::Column& c : t.Columns) {
            for (const model::Relationship& r : c.References) {
                auto other = columns.find(r.Other.ID);
                if (other == columns.end()) continue;
                // The referenced table comes first. A nullable foreign key column gives "|o" (zero
                // or one) on that side, otherwise "||" (exactly one). Double quotes in the key
                // name become single quotes, so the quoted label stays closed.
                lines.push_back("    " + idOf(other->second.first) +
                                (c.IsNullable ? " |o--o{ " : " ||--o{ ") + idOf(&t) + " : \"" +
                                ReplaceAll(r.ForeignKeyName, "\"", "'") + "\"");
            }
            // For a table that references this one, the line is always drawn in the "||--o{" form.
            for (const model::Relationship& r : c.ReferencedBy) {
                auto other = columns.find(r.Other.ID);
                if (other == columns.end()) continue;
                lines.push_back("    " + idOf(&t) + " ||--o{ " + idOf(other->second.first) +
                                " : \"" + ReplaceAll(r.ForeignKeyName, "\"", "'") + "\"");
            }
        }
        std::string out = "erDiagram\n";
        for (const model::Table* table : tables) {
            out += "    " + ids.at(table) + " {\n";
            for (const model::Column& c : table->Columns) {
                const bool foreign = !c.References.empty();
                // This table shows all its columns; the other tables show only key and foreign-key
                // columns.
                if (table != &t && !c.IsPrimaryKey && !foreign) continue;
                out += "        " + MermaidWord(c.TypeName) + " " + MermaidWord(c.ColumnName);
                if (c.IsPrimaryKey && foreign)
                    out += " PK, FK";
                else if (c.IsPrimaryKey)
                    out += " PK";
                else if (foreign)
                    out += " FK";
                out += "\n";
            }
            out += "    }\n";
        }
        std::sort(lines.begin(), lines.end());
        // Sorting and removing repeats collapses identical lines. For example, a two-column
        // foreign key gives the same line for each column, and only one is kept.
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        for (const std::string& line : lines) out += line + "\n";
        // The diagram is always written; a table with no relationships shows only its own entity.
        return Fence("mermaid", out);
    }

    void TablePage(const model::ServerParse& s, const model::DatabaseParse& db,
                   const model::Table& t, const DependencyIndex& deps, const ColumnIndex& columns) {
        const std::string path = PathOf(&db, "table", t.TableOwner, t.TableName);
        std::string text = "# Table " + Inline(Qualified(t.TableOwner, t.TableName)) + "\n\n" +
                           Trail(path, &s, &db, &t.TableOwner);
        if (!t.TableDescription.empty()) text += "\n" + Paragraph(t.TableDescription) + "\n";
        std::vector<std::vector<std::string>> rows;
        int n = 0;
        // Columns are numbered from 1 in their own order; "Key" shows the primary key sequence
        // only for key columns.
        for (const model::Column& c : t.Columns)
            rows.push_back({std::to_string(++n), Cell(c.ColumnName), Cell(c.TypeName),
                            Cell(c.Length), YesNo(c.IsNullable), YesNo(c.IsIdentity),
                            c.IsPrimaryKey ? std::to_string(c.PrimaryKeySequence) : "",
                            Cell(c.ColumnDescription)});
        text += "\n## Columns\n\n" + Table({"#", "Column", "Type", "Length", "Nullable", "Identity",
                                            "Key", "Description"},
                                           rows);
        if (!t.PrimaryKeyName.empty()) {
            std::vector<std::pair<std::int64_t, std::string>> key;
            for (const model::Column& c : t.Columns)
                if (c.IsPrimaryKey) key.emplace_back(c.PrimaryKeySequence, c.ColumnName);
            // Key columns are ordered by sequence, as in the JSON export.
            std::stable_sort(key.begin(), key.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<std::string> names;
            for (const auto& [order, name] : key) names.push_back(Inline(name));
            text += "\n## Primary key\n\n" + Inline(t.PrimaryKeyName) + ": " + Joined(names, ", ") +
                    "\n";
        }
        // "(unknown)" when the target column is not among this database's tables; otherwise a link
        // to the table's page followed by the column name.
        auto columnText = [&](std::int64_t id) {
            auto found = columns.find(id);
            if (found == columns.end()) return std::string("(unknown)");
            const model::Table& other = *found->second.first;
            return Link(path, PathOf(&db, "table", other.TableOwner, other.TableName),
                        Qualified(other.TableOwner, other.TableName)) +
                   "." + Inline(found->second.second);
        };
        // "Foreign key" rows read as key, this column, target column; "Referenced by" rows read as
        // key, the column that points here, this column.
        std::vector<std::vector<std::string>> foreign, referenced;
        for (const model::Column& c : t.Columns) {
            for (const model::Relationship& r : c.References)
                foreign.push_back(
                    {Cell(r.ForeignKeyName), Cell(c.ColumnName), columnText(r.Other.ID)});
            for (const model::Relationship& r : c.ReferencedBy)
                referenced.push_back(
                    {Cell(r.ForeignKeyName), columnText(r.Other.ID), Cell(c.ColumnName)});
        }
        if (!foreign.empty())
            text +=
                "\n## Foreign keys\n\n" + Table({"Foreign key", "Column", "References"}, foreign);
        if (!referenced.empty())
            text += "\n## Referenced by\n\n" +
                    Table({"Foreign key", "Column", "References column"}, referenced);
        if (!t.Indexes.empty()) {
            std::vector<std::vector<std::string>> indexes;
            for (const model::Index& i : t.Indexes) {
                std::vector<std::string> keys;
                for (const model::IndexKey& k : i.Keys) keys.push_back(Cell(k.ColumnName));
                indexes.push_back({Cell(i.IndexName), Joined(keys, ", "),
                                   YesNo(model::IsUniqueIndex(i)), Cell(i.IndexDescription)});
            }
            text += "\n## Indexes\n\n" + Table({"Index", "Keys", "Unique", "Description"}, indexes);
        }
        if (!t.Triggers.empty()) {
            text += "\n## Triggers\n\n";
            for (const model::TableTrigger& r : t.Triggers) {
                const std::string target = PathOf(&db, "trigger", r.TriggerOwner, r.TriggerName);
                const std::string name = Qualified(r.TriggerOwner, r.TriggerName);
                // A trigger that was not placed as an object is named without a link.
                text += "- " + (target.empty() ? Inline(name) : Link(path, target, name)) + "\n";
            }
        }
        if (db.Details.Present) {
            // Catalogue sections come only from databases whose details were read, and they come
            // before dependencies and the diagram.
            text += TableDetailsText(db.Details, "table", t.TableOwner, t.TableName);
            text += PropertiesText(db.Details, t.TableOwner, t.TableName);
            text += ObjectPermissionsText(db.Details, t.TableOwner, t.TableName);
        }
        text += Dependencies(&db, path, deps.Of("table", t.TableOwner, t.TableName));
        text += "\n## Diagram\n\n" + Diagram(t, columns);
        Add(path, text);
    }

    void ViewPage(const model::ServerParse& s, const model::DatabaseParse& db, const model::View& v,
                  const DependencyIndex& deps) {
        const std::string path = PathOf(&db, "view", v.ViewOwner, v.ViewName);
        std::string text = "# View " + Inline(Qualified(v.ViewOwner, v.ViewName)) + "\n\n" +
                           Trail(path, &s, &db, &v.ViewOwner);
        if (!v.ViewDescription.empty()) text += "\n" + Paragraph(v.ViewDescription) + "\n";
        std::vector<std::vector<std::string>> rows;
        int n = 0;
        for (const model::ViewColumn& c : v.Columns)
            rows.push_back({std::to_string(++n), Cell(c.ColumnName), Cell(c.TypeName),
                            Cell(c.Length), YesNo(c.IsNullable), YesNo(c.IsPrimaryKey)});
        // The Columns table is always written, even for a view with no columns.
        text +=
            "\n## Columns\n\n" + Table({"#", "Column", "Type", "Length", "Nullable", "Key"}, rows);
        text += Dependencies(&db, path, deps.Of("view", v.ViewOwner, v.ViewName));
        text += "\n## Source\n\n" + Fence("sql", v.ViewText);
        Add(path, text);
    }

    void RoutinePage(const model::ServerParse& s, const model::DatabaseParse& db,
                     const model::Routine& r, const DependencyIndex& deps) {
        const std::string path = PathOf(&db, "routine", r.Owner, r.Name);
        std::string text = std::string("# ") + (r.IsFunction ? "Function " : "Procedure ") +
                           Inline(Qualified(r.Owner, r.Name)) + "\n\n" +
                           Trail(path, &s, &db, &r.Owner);
        if (!r.Description.empty()) text += "\n" + Paragraph(r.Description) + "\n";
        if (!r.Parameters.empty()) {
            std::vector<std::vector<std::string>> rows;
            // The length is printed as a number rather than through Cell.
            for (const model::Parameter& p : r.Parameters)
                rows.push_back({Cell(p.Name), Cell(p.TypeName), std::to_string(p.Length),
                                Cell(p.ColumnType), Cell(p.Description)});
            text += "\n## Parameters\n\n" +
                    Table({"Parameter", "Type", "Length", "Direction", "Description"}, rows);
        }
        text += Dependencies(&db, path, deps.Of("routine", r.Owner, r.Name));
        text += "\n## Source\n\n" + Fence("sql", r.Source);
        Add(path, text);
    }

    void TriggerPage(const model::ServerParse& s, const model::DatabaseParse& db,
                     const model::Trigger& t, const DependencyIndex& deps) {
        const std::string path = PathOf(&db, "trigger", t.TriggerOwner, t.TriggerName);
        std::string text = "# Trigger " + Inline(Qualified(t.TriggerOwner, t.TriggerName)) +
                           "\n\n" + Trail(path, &s, &db, &t.TriggerOwner);
        const std::string table = PathOf(&db, "table", t.TableOwner, t.TableName);
        const std::string tableName = Qualified(t.TableOwner, t.TableName);
        std::vector<std::string> events;
        if (t.IsInsert) events.push_back("INSERT");
        if (t.IsUpdate) events.push_back("UPDATE");
        if (t.IsDelete) events.push_back("DELETE");
        // A trigger with none of the three flags reads "for no event"; a table without a page is
        // named as plain text.
        text += "\nOn table " + (table.empty() ? Inline(tableName) : Link(path, table, tableName)) +
                ", for " + (events.empty() ? std::string("no event") : Joined(events, ", ")) +
                ".\n";
        if (!t.TriggerDescription.empty()) text += "\n" + Paragraph(t.TriggerDescription) + "\n";
        text += Dependencies(&db, path, deps.Of("trigger", t.TriggerOwner, t.TriggerName));
        text += "\n## Source\n\n" + Fence("sql", t.TriggerText);
        Add(path, text);
    }

    void CatalogPage(const model::ServerParse& s, const model::DatabaseParse& db,
                     const model::FullTextCatalog& c) {
        const std::string path = PathOf(&db, "catalog", "", c.Name);
        std::string text =
            "# Full-text catalog " + Inline(c.Name) + "\n\n" + Trail(path, &s, &db, nullptr);
        std::vector<std::vector<std::string>> rows;
        for (const model::FullTextTable& t : c.Tables) {
            std::vector<std::string> cols;
            for (const model::ObjectName& col : t.Columns) cols.push_back(Cell(col.Name));
            rows.push_back({Cell(t.TableName), Cell(t.IndexName), Joined(cols, ", ")});
        }
        if (!rows.empty())
            text += "\n## Tables\n\n" + Table({"Table", "Key index", "Columns"}, rows);
        Add(path, text);
    }

    void JobPage(const model::ServerParse& s, const model::Job& j) {
        const std::string path = jobPath_.at(&j);
        std::string text = "# Job " + Inline(j.Name) + "\n\n" +
                           Trail(path, nullptr, nullptr, nullptr) + "\n" +
                           Table({"Item", "Value"}, {{"Server", Cell(s.DatabaseServer)},
                                                     {"Description", Cell(j.Description)},
                                                     {"Category", Cell(j.Category)},
                                                     {"Owner", Cell(j.Owner)},
                                                     {"Enabled", YesNo(j.IsEnabled)},
                                                     {"Created", Cell(j.CreateDate)},
                                                     {"Modified", Cell(j.ModifiedDate)}});
        if (!j.Steps.empty()) {
            text += "\n## Steps\n";
            int n = 0;
            // Steps are numbered from 1. Only a TSQL step, matched in any letter case, gets "sql"
            // on its fence; other steps get a fence with no language.
            for (const model::JobStep& step : j.Steps)
                text += "\n### " + std::to_string(++n) + ". " + Inline(step.Name) +
                        "\n\nSubsystem: " + Inline(step.Subsystem) + "\n\n" +
                        Fence(EqualsIgnoreCase(step.Subsystem, "TSQL") ? "sql" : "", step.Command);
        }
        if (!j.Schedules.empty()) {
            std::vector<std::vector<std::string>> rows;
            for (const model::JobSchedule& sc : j.Schedules)
                rows.push_back({Cell(sc.Name), Cell(model::ScheduleWording(sc)),
                                YesNo(sc.IsEnabled), Cell(sc.Description)});
            text +=
                "\n## Schedules\n\n" + Table({"Schedule", "Runs", "Enabled", "Description"}, rows);
        }
        Add(path, text);
    }

    void PackagePage(const model::ServerParse& s, const model::Package& p) {
        const std::string path = packagePath_.at(&p);
        // Job and package pages show only the project link, since the trail has no server level.
        Add(path, "# Package " + Inline(p.Name) + "\n\n" + Trail(path, nullptr, nullptr, nullptr) +
                      "\n" +
                      Table({"Item", "Value"}, {{"Server", Cell(s.DatabaseServer)},
                                                {"Description", Cell(p.Description)},
                                                {"Owner", Cell(p.Owner)},
                                                {"Created", Cell(p.CreateDate)},
                                                {"Size", std::to_string(p.Size)}}));
    }

    // Held by reference: the pointer-keyed maps below point into this parse, so it must outlive
    // the Writer and not be changed during Run.
    const model::Parse& parse_;
    Places places_;
    std::map<const model::ServerParse*, std::string> serverFolder_;
    std::map<const model::DatabaseParse*, DatabasePlace> databases_;
    // Per database, page paths keyed by Key(kind, schema, name), with kinds "table", "view",
    // "routine", "trigger" and "catalog".
    std::map<const model::DatabaseParse*, std::unordered_map<std::string, std::string>> objectPath_;
    std::map<const model::Job*, std::string> jobPath_;
    std::map<const model::Package*, std::string> packagePath_;
    // Pages in the order they were built: the project README, then each database's pages, then the
    // server's job and package pages.
    std::vector<MarkdownFile> files_;
};

}  // namespace

// Gives other code the same paragraph escaping and hard line breaks that descriptions get on the
// pages.
std::string MarkdownText(const std::string& text) {
    return Paragraph(text);
}

std::vector<MarkdownFile> ParseMarkdown(const model::Parse& parse) {
    // Sorted takes its argument by value, so the caller's parse is copied; `sorted` lives until
    // Run returns, which the Writer's reference and pointer keys require.
    const model::Parse sorted = Sorted(parse);
    return Writer(sorted).Run();
}

}  // namespace vellumark::exporting
