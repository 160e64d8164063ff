/*
 * Writes a whole parse as one JSON document, streamed through a JsonWriter. WriteParseJson sorts
 * the parse, then walks servers, databases, jobs and packages, opening and closing containers on
 * the writer in strict nesting order. For each database it builds one DependencyIndex and one map
 * from column id to table and column name, then turns each table, view, routine and trigger into
 * its own ordered_json value with "uses" and "usedBy" attached. When the database's catalogue
 * details are present, detail records are merged into those values and a "catalogue" member is
 * added. Only one such per-object value is in memory at a time.
 */
#include "export/JsonExport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <tuple>
#include <unordered_map>

#include "core/Text.h"
#include "export/ExportModel.h"
#include "parse/Coverage.h"

namespace vellumark::exporting {

namespace {

using json = nlohmann::ordered_json;

// Keeps the given order of `refs`; "column" is written only for column references, so object-level
// references carry just kind, schema and name.
json RefsJson(const std::vector<Reference>& refs) {
    json out = json::array();
    for (const Reference& r : refs) {
        json j;
        j["kind"] = r.Kind;
        j["schema"] = r.Schema;
        j["name"] = r.Name;
        if (!r.Column.empty()) j["column"] = r.Column;
        out.push_back(std::move(j));
    }
    return out;
}

// Both keys are always written, as empty arrays when the object has no dependencies, so every
// exported object has the same shape.
void AddDependencies(json& j, const References& refs) {
    j["uses"] = RefsJson(refs.Uses);
    j["usedBy"] = RefsJson(refs.UsedBy);
}

// Where a column id leads, by name, so the export can show a relationship's other end without
// printing any id.
struct ColumnPlace {
    std::string Schema, Table, Column;
};

// Returns JSON null when `id` is not among the columns of this database's tables, so a
// relationship whose other end is unknown still gets a "references" or "from" member.
json ColumnPlaceJson(const std::unordered_map<std::int64_t, ColumnPlace>& columns,
                     std::int64_t id) {
    auto found = columns.find(id);
    if (found == columns.end()) return nullptr;
    return json{{"schema", found->second.Schema},
                {"table", found->second.Table},
                {"column", found->second.Column}};
}

// ---- what the catalog views added (only for databases the details stage ran for)

bool IsFlagField(const std::string& name) {
    // A prefix test: rfind starting at position 0 only matches at the start, so "IsNullable" and
    // "IsUnique" are flags but "ThisIs" is not.
    return name.rfind("Is", 0) == 0 || name == "NotForReplication";
}

// A fixed list: any other field stays a string even when its value is all digits.
bool IsNumberField(const std::string& name) {
    return name == "ColumnOrdinal" || name == "MaxLengthBytes" || name == "MaxLengthChars" ||
           name == "NumericPrecision" || name == "NumericScale" || name == "IndexFillFactor" ||
           name == "BucketCount" || name == "TableRows" || name == "ReservedKB" || name == "UsedKB";
}

// "NumericPrecision" -> "numericPrecision".
std::string CamelCase(const std::string& name) {
    // Only the first character is lowered: "TableRows" becomes "tableRows", "KeyColumns" becomes
    // "keyColumns".
    std::string out = name;
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    if (!out.empty()) out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
    return out;
}

// A detail row's fields as JSON, without those that place it (given in `skip`): flags as
// Booleans, counts and sizes as numbers, texts as texts, absent values as null.
json RecordJson(const model::DetailRecord& r, std::initializer_list<const char*> skip) {
    // Fields are written in the order the record's Fields yield them; each field name is checked
    // against every entry of `skip`.
    json j = json::object();
    for (const auto& [name, value] : r.Fields) {
        bool skipped = false;
        for (const char* s : skip) skipped = skipped || name == s;
        if (skipped) continue;
        // Flags are tested before emptiness, so an absent flag becomes false rather than null: ""
        // and "0" give false, any other text such as "1" gives true.
        if (IsFlagField(name))
            j[CamelCase(name)] = !value.empty() && value != "0";
        else if (value.empty())
            j[CamelCase(name)] = nullptr;
        else if (IsNumberField(name))
            j[CamelCase(name)] = std::atoll(value.c_str());
        else
            j[CamelCase(name)] = value;
    }
    return j;
}

// `rows` is taken by value, so sorting it leaves the caller's vector untouched.
json RecordsJson(std::vector<const model::DetailRecord*> rows,
                 std::initializer_list<const char*> skip, const char* sortBy) {
    // Sorted by schema, then by the `sortBy` field; stable_sort keeps the read order of rows with
    // equal keys, so the output does not depend on the sort algorithm.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const model::DetailRecord* a, const model::DetailRecord* b) {
                         return std::make_pair(a->Get("SchemaName"), a->Get(sortBy)) <
                                std::make_pair(b->Get("SchemaName"), b->Get(sortBy));
                     });
    json out = json::array();
    for (const model::DetailRecord* r : rows) out.push_back(RecordJson(*r, skip));
    return out;
}

// The pointers point into `rows` and stay valid only while that vector is neither changed nor
// destroyed.
std::vector<const model::DetailRecord*> All(const std::vector<model::DetailRecord>& rows) {
    std::vector<const model::DetailRecord*> out;
    for (const auto& r : rows) out.push_back(&r);
    return out;
}

// The details of a table (or table type) and its columns, constraints and indexes, added to
// its JSON object.
void AddTableDetails(json& j, const model::CatalogueDetails& d, const std::string& kind,
                     const std::string& schema, const std::string& name) {
    // Only a table has its own detail row; for a table type no "details" member is added at this
    // level.
    if (const model::DetailRecord* t = kind == "table" ? d.Table(schema, name) : nullptr)
        j["details"] = RecordJson(*t, {"SchemaName", "TableName"});
    // Each column is matched to its detail row by its "name" member; a column object without
    // "name" gets no details.
    if (j.contains("columns"))
        for (json& col : j["columns"])
            if (const model::DetailRecord* c =
                    col.contains("name")
                        ? d.Column(kind, schema, name, col["name"].get<std::string>())
                        : nullptr)
                col["details"] =
                    RecordJson(*c, {"ParentKind", "SchemaName", "ObjectName", "ColumnName"});
    // Always set, as an empty array when the details list no constraints for the object.
    j["constraints"] = RecordsJson(d.ConstraintsOf(kind, schema, name),
                                   {"ParentKind", "SchemaName", "TableName"}, "ConstraintName");
    // The placement fields are dropped from each index row, but "indexName" stays, since it is
    // what matches a row to an index below.
    json indexes = RecordsJson(d.IndexesOf(kind, schema, name),
                               {"ParentKind", "SchemaName", "TableName"}, "IndexName");
    // A table from TableJson already has "indexes": each detail row is attached to the index whose
    // "name" equals its "indexName", and rows that match no index are dropped.
    if (j.contains("indexes")) {
        for (json& index : j["indexes"])
            for (const json& detail : indexes)
                if (detail["indexName"] == index["name"]) index["details"] = detail;
    } else {
        // A table type has no "indexes" yet, so the detail rows themselves become its index list.
        j["indexes"] = std::move(indexes);
    }
}

// The server's and database's properties, the sizes of the files and tables, the sensitivity
// classifications and, when they were read, the principals, role members, permissions and
// row-level security policies.
void AddSecurityAndSizes(json& j, const model::CatalogueDetails& d) {
    // Properties are grouped first by class (lowercased) and then by name; when a class and name
    // repeat, the later row's value replaces the earlier one.
    if (!d.DatabaseProperties.empty()) {
        json props = json::object();
        for (const model::DetailRecord& r : d.DatabaseProperties)
            props[ToLowerAscii(r.Get("PropertyClass"))][r.Get("PropertyName")] =
                r.Get("PropertyValue");
        j["properties"] = std::move(props);
    }
    // Sorted by schema then table name, since the RecordsJson sort always puts "SchemaName" first.
    if (!d.TableSizes.empty()) j["tableSizes"] = RecordsJson(All(d.TableSizes), {}, "TableName");
    if (!d.Classifications.empty()) {
        json list = json::array();
        for (const model::DetailRecord& r : d.Classifications) list.push_back(RecordJson(r, {}));
        j["sensitivityClassifications"] = std::move(list);
    }
    // The four security lists are written together only when at least one of principals,
    // permissions or policies was read; role members alone do not bring them in, and once written,
    // an empty list shows as [].
    if (d.Principals.empty() && d.Permissions.empty() && d.SecurityPolicies.empty()) return;
    // Keeps the read order of each list.
    auto inOrder = [](const std::vector<model::DetailRecord>& rows) {
        json list = json::array();
        for (const model::DetailRecord& r : rows) list.push_back(RecordJson(r, {}));
        return list;
    };
    j["principals"] = inOrder(d.Principals);
    j["roleMembers"] = inOrder(d.RoleMembers);
    j["permissions"] = inOrder(d.Permissions);
    j["securityPolicies"] = inOrder(d.SecurityPolicies);
}

// The database's objects beyond the described ones, its extended properties and the views the
// extraction could not read.
json CatalogueJson(const model::CatalogueDetails& d) {
    json j;
    // Null unless a "DATABASE" object row has a non-empty definition; if several do, the last one
    // wins.
    j["collation"] = nullptr;
    for (const model::DetailRecord* r : d.ObjectsOfType("DATABASE"))
        if (!r->Get("Definition").empty()) j["collation"] = r->Get("Definition");
    // Each key is written for every database with details, as an empty array when there are no
    // objects of that type.
    const std::pair<const char*, const char*> kinds[] = {
        {"sequences", "SEQUENCE"},
        {"synonyms", "SYNONYM"},
        {"aliasTypes", "ALIAS TYPE"},
        {"tableTypes", "TABLE TYPE"},
        {"xmlSchemaCollections", "XML SCHEMA COLLECTION"},
        {"partitionFunctions", "PARTITION FUNCTION"},
        {"partitionSchemes", "PARTITION SCHEME"},
        {"filegroups", "FILEGROUP"},
        {"ddlTriggers", "DDL TRIGGER"}};
    for (const auto& [key, type] : kinds) {
        json list = RecordsJson(d.ObjectsOfType(type), {"ObjectType"}, "ObjectName");
        // Table types also get their columns and their constraint and index details, looked up by
        // the schema and name that RecordJson wrote as "schemaName" and "objectName".
        if (std::string(type) == "TABLE TYPE")
            for (json& t : list) {
                json columns = json::array();
                for (const model::DetailRecord* c :
                     d.ColumnsOf("table type", t["schemaName"].get<std::string>(),
                                 t["objectName"].get<std::string>()))
                    columns.push_back(RecordJson(*c, {"ParentKind", "SchemaName", "ObjectName"}));
                t["columns"] = std::move(columns);
                AddTableDetails(t, d, "table type", t["schemaName"].get<std::string>(),
                                t["objectName"].get<std::string>());
            }
        j[key] = std::move(list);
    }
    // Extended properties are sorted by class, schema, object, part and name, so two exports of
    // the same properties write them in the same order.
    std::vector<const model::DetailRecord*> props = All(d.Properties);
    std::stable_sort(props.begin(), props.end(),
                     [](const model::DetailRecord* a, const model::DetailRecord* b) {
                         auto key = [](const model::DetailRecord* r) {
                             return std::make_tuple(r->Get("PropertyClass"), r->Get("SchemaName"),
                                                    r->Get("ObjectName"), r->Get("PartName"),
                                                    r->Get("PropertyName"));
                         };
                         return key(a) < key(b);
                     });
    json list = json::array();
    for (const model::DetailRecord* p : props) list.push_back(RecordJson(*p, {}));
    j["extendedProperties"] = std::move(list);
    // The views that the extraction could not read, as read.
    j["warnings"] = d.Warnings;
    // Added last, so these members follow "warnings" in the ordered output.
    AddSecurityAndSizes(j, d);
    return j;
}

json TableJson(const model::Table& t, const DependencyIndex& deps,
               const std::unordered_map<std::int64_t, ColumnPlace>& columns) {
    json j;
    j["schema"] = t.TableOwner;
    j["name"] = t.TableName;
    j["description"] = t.TableDescription;
    // Stays JSON null unless the table names a primary key, and then "primaryKey" is written as
    // null.
    json key;
    if (!t.PrimaryKeyName.empty()) {
        key["name"] = t.PrimaryKeyName;
        // Key columns in key order. For example, B with sequence 2 and A with sequence 1 give
        // ["A", "B"]; stable_sort keeps column order if two sequences are equal.
        std::vector<std::pair<std::int64_t, std::string>> keyColumns;
        for (const model::Column& c : t.Columns)
            if (c.IsPrimaryKey) keyColumns.emplace_back(c.PrimaryKeySequence, c.ColumnName);
        std::stable_sort(keyColumns.begin(), keyColumns.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        json names = json::array();
        for (const auto& [order, name] : keyColumns) names.push_back(name);
        key["columns"] = std::move(names);
    }
    j["primaryKey"] = key.is_null() ? json(nullptr) : key;
    json cols = json::array(), foreign = json::array(), referencedBy = json::array();
    for (const model::Column& c : t.Columns) {
        json col;
        col["name"] = c.ColumnName;
        col["type"] = c.TypeName;
        col["length"] = c.Length;
        col["nullable"] = c.IsNullable;
        col["identity"] = c.IsIdentity;
        // 0 marks a column outside the primary key.
        col["keyOrder"] = c.IsPrimaryKey ? c.PrimaryKeySequence : 0;
        col["description"] = c.ColumnDescription;
        cols.push_back(std::move(col));
        // One entry per relationship, in column order. The target is resolved by id through
        // `columns`, so an unknown target shows as null.
        for (const model::Relationship& r : c.References)
            foreign.push_back(json{{"name", r.ForeignKeyName},
                                   {"column", c.ColumnName},
                                   {"references", ColumnPlaceJson(columns, r.Other.ID)},
                                   {"primaryKey", r.PrimaryKeyName}});
        // The mirror of the loop above: "from" names the column in the other table that points at
        // this one.
        for (const model::Relationship& r : c.ReferencedBy)
            referencedBy.push_back(json{{"name", r.ForeignKeyName},
                                        {"column", c.ColumnName},
                                        {"from", ColumnPlaceJson(columns, r.Other.ID)}});
    }
    j["columns"] = std::move(cols);
    j["foreignKeys"] = std::move(foreign);
    j["referencedBy"] = std::move(referencedBy);
    json indexes = json::array();
    for (const model::Index& i : t.Indexes) {
        json keys = json::array();
        for (const model::IndexKey& k : i.Keys) keys.push_back(k.ColumnName);
        indexes.push_back(json{{"name", i.IndexName},
                               {"description", i.IndexDescription},
                               {"unique", model::IsUniqueIndex(i)},
                               {"keys", std::move(keys)}});
    }
    j["indexes"] = std::move(indexes);
    json triggers = json::array();
    for (const model::TableTrigger& r : t.Triggers)
        triggers.push_back(json{{"schema", r.TriggerOwner}, {"name", r.TriggerName}});
    j["triggers"] = std::move(triggers);
    // Looked up under "table", the kind DependencyIndex keys tables by.
    AddDependencies(j, deps.Of("table", t.TableOwner, t.TableName));
    return j;
}

json ViewJson(const model::View& v, const DependencyIndex& deps) {
    json j;
    j["schema"] = v.ViewOwner;
    j["name"] = v.ViewName;
    j["description"] = v.ViewDescription;
    json cols = json::array();
    for (const model::ViewColumn& c : v.Columns)
        cols.push_back(json{{"name", c.ColumnName},
                            {"type", c.TypeName},
                            {"length", c.Length},
                            {"nullable", c.IsNullable},
                            {"key", c.IsPrimaryKey}});
    j["columns"] = std::move(cols);
    j["source"] = v.ViewText;
    AddDependencies(j, deps.Of("view", v.ViewOwner, v.ViewName));
    return j;
}

json RoutineJson(const model::Routine& r, const DependencyIndex& deps) {
    json j;
    j["schema"] = r.Owner;
    j["name"] = r.Name;
    // Routines are split into "function" and "procedure" here, but their dependencies are looked
    // up under the single kind "routine".
    j["kind"] = r.IsFunction ? "function" : "procedure";
    j["description"] = r.Description;
    json params = json::array();
    for (const model::Parameter& p : r.Parameters)
        params.push_back(json{{"name", p.Name},
                              {"type", p.TypeName},
                              {"length", p.Length},
                              {"direction", p.ColumnType},
                              {"description", p.Description}});
    j["parameters"] = std::move(params);
    j["source"] = r.Source;
    AddDependencies(j, deps.Of("routine", r.Owner, r.Name));
    return j;
}

json TriggerJson(const model::Trigger& t, const DependencyIndex& deps) {
    json j;
    j["schema"] = t.TriggerOwner;
    j["name"] = t.TriggerName;
    // The table is named by schema and name only, not linked by id.
    j["table"] = json{{"schema", t.TableOwner}, {"name", t.TableName}};
    j["events"] = json{{"insert", t.IsInsert}, {"update", t.IsUpdate}, {"delete", t.IsDelete}};
    j["description"] = t.TriggerDescription;
    j["source"] = t.TriggerText;
    AddDependencies(j, deps.Of("trigger", t.TriggerOwner, t.TriggerName));
    return j;
}

// Writes a JSON document in the layout of json::dump(2), one member or element at a time: only
// the value being written is held as a json value, never the whole document.
class JsonWriter {
  public:
    // The writer holds a stack of open containers. Each Begin needs a matching End, End must only
    // be called while a container is open, and Member belongs only inside an object.
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void BeginObject(const char* key = nullptr) { Begin(key, '{', '}'); }
    void BeginArray(const char* key = nullptr) { Begin(key, '[', ']'); }
    // The key goes through json dump so that it is quoted and escaped like any JSON string.
    void Member(const char* key, const json& value) {
        Next();
        out_ << json(key).dump() << ": ";
        Value(value);
    }
    void Element(const json& value) {
        Next();
        Value(value);
    }
    // An empty container closes on the same line it opened on, as "[]" or "{}", which matches
    // dump(2) for an empty value.
    void End() {
        const Level level = levels_.back();
        levels_.pop_back();
        // After the pop, levels_.size() is the parent's depth, so the closing bracket lines up
        // under its opening line.
        if (level.any) out_ << '\n' << Indent(levels_.size());
        out_ << level.close;
    }

  private:
    // `close` is the bracket that ends the container; `any` records whether a member or element
    // has been written, which decides between "," and nothing and whether End breaks the line.
    struct Level {
        char close;
        bool any;
    };
    static std::string Indent(std::size_t depth) { return std::string(2 * depth, ' '); }
    // The separator and indent of a new member or element of the innermost container.
    void Next() {
        // At the outermost level there is no separator, so the document starts at the first
        // column.
        if (levels_.empty()) return;
        // The first child gets only a line break; later ones get ",\n". Each open level indents
        // two spaces, so a database object inside root > servers > server > databases starts 8
        // spaces in.
        out_ << (levels_.back().any ? ",\n" : "\n") << Indent(levels_.size());
        levels_.back().any = true;
    }
    void Begin(const char* key, char open, char close) {
        Next();
        if (key) out_ << json(key).dump() << ": ";
        out_ << open;
        levels_.push_back({close, false});
    }
    // A value dumped on its own, its lines indented to where it stands.
    void Value(const json& value) {
        // Dumped with two-space indent; invalid UTF-8 is replaced rather than thrown on, so a
        // stray byte in a description cannot stop the export.
        const std::string text = value.dump(2, ' ', false, json::error_handler_t::replace);
        const std::string indent = Indent(levels_.size());
        std::size_t from = 0;
        // After every line break inside the dumped text, the current indent is written. For
        // example, an element at depth 2 dumped as "{\n  \"a\": 1\n}" comes out as "{\n
        // \"a\": 1\n    }".
        for (std::size_t eol; (eol = text.find('\n', from)) != std::string::npos; from = eol + 1)
            out_.write(text.data() + from, static_cast<std::streamsize>(eol + 1 - from)) << indent;
        // The rest after the last line break, which is the whole text for a single-line value.
        out_.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
    }

    std::ostream& out_;
    std::vector<Level> levels_;
};

// The same five counts at every level, each as documented and total.
json CountsJson(const model::CoverageCounts& c) {
    json out;
    const std::pair<const char*, const model::CoverageCount*> kinds[] = {
        {"tables", &c.Tables},
        {"columns", &c.Columns},
        {"views", &c.Views},
        {"routines", &c.Routines},
        {"parameters", &c.Parameters}};
    for (const auto& [name, count] : kinds)
        out[name] = json{{"documented", count->Documented}, {"total", count->Total}};
    return out;
}

// The database's documentation coverage: its counts and each schema's, with the schema's
// undocumented objects, columns and parameters.
json CoverageJson(const model::DatabaseParse& db) {
    const model::DatabaseCoverage coverage = model::CoverageOf("", db);
    json schemas = json::array();
    for (const model::SchemaCoverage& s : coverage.Schemas) {
        json undocumented = json::array();
        for (const model::UndocumentedItem& u : s.Undocumented) {
            json item{{"kind", u.Kind}, {"name", u.Name}};
            // "part" is written only for items that name a part of an object, such as a column or
            // parameter.
            if (!u.Part.empty()) item["part"] = u.Part;
            undocumented.push_back(std::move(item));
        }
        schemas.push_back(json{{"schema", s.Schema},
                               {"counts", CountsJson(s.Counts)},
                               {"undocumented", std::move(undocumented)}});
    }
    return json{{"counts", CountsJson(coverage.Counts)}, {"schemas", std::move(schemas)}};
}

// Only the marks of this database are kept, comparing database names ASCII case-insensitively: the
// length check comes first, then each byte is lowercased.
json OverlayJson(const model::DescriptionMarks& marks, const std::string& database) {
    json out = json::array();
    for (const model::DescriptionMark& m : marks) {
        if (m.Database.size() != database.size() ||
            !std::equal(m.Database.begin(), m.Database.end(), database.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            continue;
        // A mark's texts are both written, so a reader can see what the server held and what the
        // overlay holds.
        json j{{"mark", m.MarkKind == model::DescriptionMark::Kind::FromOverlay ? "from overlay"
                                                                                : "differs"},
               {"schema", m.Schema},
               {"object", m.Object}};
        if (!m.Part.empty()) {
            j["partKind"] = m.PartKind;
            j["part"] = m.Part;
        }
        j["serverText"] = m.ServerText;
        j["overlayText"] = m.OverlayText;
        out.push_back(std::move(j));
    }
    return out;
}

void WriteDatabase(JsonWriter& w, const model::DatabaseParse& db,
                   const model::DescriptionMarks* overlay) {
    // Both lookups are built before any table is written, so a foreign key to a table later in the
    // order still resolves; if a column id repeats, emplace keeps the first.
    const DependencyIndex deps(db);
    std::unordered_map<std::int64_t, ColumnPlace> columns;
    for (const model::Table& t : db.Tables)
        for (const model::Column& c : t.Columns)
            columns.emplace(c.ColumnID, ColumnPlace{t.TableOwner, t.TableName, c.ColumnName});
    w.BeginObject();
    w.Member("name", db.Info.DatabaseName);
    w.Member("description", db.Info.DatabaseDescription);
    const model::CatalogueDetails& details = db.Details;
    w.BeginArray("tables");
    for (const model::Table& t : db.Tables) {
        json j = TableJson(t, deps, columns);
        // Catalogue details are merged only when the details stage ran for this database.
        if (details.Present) AddTableDetails(j, details, "table", t.TableOwner, t.TableName);
        w.Element(j);
    }
    w.End();
    w.BeginArray("views");
    for (const model::View& v : db.Views) {
        json j = ViewJson(v, deps);
        // View columns get their detail rows by name, under the kind "view".
        if (details.Present)
            for (json& col : j["columns"])
                if (const model::DetailRecord* c = details.Column("view", v.ViewOwner, v.ViewName,
                                                                  col["name"].get<std::string>()))
                    col["details"] =
                        RecordJson(*c, {"ParentKind", "SchemaName", "ObjectName", "ColumnName"});
        w.Element(j);
    }
    w.End();
    w.BeginArray("routines");
    for (const model::Routine& r : db.Routines) w.Element(RoutineJson(r, deps));
    w.End();
    w.BeginArray("triggers");
    for (const model::Trigger& t : db.Triggers) w.Element(TriggerJson(t, deps));
    w.End();
    w.BeginArray("fullTextCatalogs");
    for (const model::FullTextCatalog& c : db.FullTextCatalogs) {
        json ts = json::array();
        for (const model::FullTextTable& t : c.Tables) {
            json cs = json::array();
            for (const model::ObjectName& col : t.Columns) cs.push_back(col.Name);
            ts.push_back(json{{"table", t.TableName}, {"index", t.IndexName}, {"columns", cs}});
        }
        w.Element(json{{"name", c.Name}, {"tables", ts}});
    }
    w.End();
    // Coverage is always written; "overlay" only when marks were passed in; "catalogue" only with
    // details. Their order here fixes their order in the file.
    w.Member("coverage", CoverageJson(db));
    if (overlay) w.Member("overlay", OverlayJson(*overlay, db.Info.DatabaseName));
    if (details.Present) w.Member("catalogue", CatalogueJson(details));
    w.End();
}

// Steps and schedules keep their own order; a schedule's "wording" is built from its fields by
// ScheduleWording.
json JobJson(const model::Job& job) {
    json steps = json::array(), schedules = json::array();
    for (const model::JobStep& s : job.Steps)
        steps.push_back(json{{"name", s.Name}, {"subsystem", s.Subsystem}, {"command", s.Command}});
    for (const model::JobSchedule& s : job.Schedules)
        schedules.push_back(json{{"name", s.Name},
                                 {"description", s.Description},
                                 {"wording", model::ScheduleWording(s)},
                                 {"enabled", s.IsEnabled},
                                 {"created", s.CreateDate}});
    return json{{"name", job.Name},
                {"description", job.Description},
                {"category", job.Category},
                {"owner", job.Owner},
                {"enabled", job.IsEnabled},
                {"created", job.CreateDate},
                {"modified", job.ModifiedDate},
                {"steps", steps},
                {"schedules", schedules}};
}

}  // namespace

// The parse is taken by value and moved into Sorted, so a caller that passes an rvalue avoids a
// copy.
void WriteParseJson(model::Parse unsorted, std::ostream& out,
                    const model::DescriptionMarks* overlay) {
    const model::Parse parse = Sorted(std::move(unsorted));
    JsonWriter w(out);
    w.BeginObject();
    w.Member("format", "vellumark-parse");
    w.Member("version", 1);
    w.Member("project", parse.ProjectName);
    w.BeginArray("servers");
    for (const model::ServerParse& s : parse.Servers) {
        w.BeginObject();
        w.Member("name", s.DatabaseServer);
        w.BeginArray("databases");
        for (const model::DatabaseParse& db : s.Databases) WriteDatabase(w, db, overlay);
        w.End();
        w.BeginArray("jobs");
        for (const model::Job& job : s.Jobs) w.Element(JobJson(job));
        w.End();
        w.BeginArray("packages");
        for (const model::Package& p : s.Packages)
            w.Element(json{{"name", p.Name},
                           {"description", p.Description},
                           {"owner", p.Owner},
                           {"created", p.CreateDate},
                           {"size", p.Size}});
        w.End();
        // Closes this server's object; the two Ends after the loop close "servers" and the root.
        w.End();
    }
    w.End();
    w.End();
    // The document ends in a line break.
    out << '\n';
}

// The const reference is copied into WriteParseJson's by-value parameter, and no overlay is
// passed, so this string never has "overlay" members.
std::string ParseJson(const model::Parse& parse) {
    std::ostringstream out;
    WriteParseJson(parse, out);
    return out.str();
}

}  // namespace vellumark::exporting
