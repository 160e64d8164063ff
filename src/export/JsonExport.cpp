#include "export/JsonExport.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <unordered_map>

#include "export/ExportModel.h"
#include "parse/Coverage.h"

namespace vellumark::exporting {

namespace {

using json = nlohmann::ordered_json;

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

void AddDependencies(json& j, const References& refs) {
    j["uses"] = RefsJson(refs.Uses);
    j["usedBy"] = RefsJson(refs.UsedBy);
}

struct ColumnPlace {
    std::string Schema, Table, Column;
};

json ColumnPlaceJson(const std::unordered_map<std::int64_t, ColumnPlace>& columns,
                     std::int64_t id) {
    auto found = columns.find(id);
    if (found == columns.end()) return nullptr;
    return json{{"schema", found->second.Schema},
                {"table", found->second.Table},
                {"column", found->second.Column}};
}

json TableJson(const model::Table& t, const DependencyIndex& deps,
               const std::unordered_map<std::int64_t, ColumnPlace>& columns) {
    json j;
    j["schema"] = t.TableOwner;
    j["name"] = t.TableName;
    j["description"] = t.TableDescription;
    json key;
    if (!t.PrimaryKeyName.empty()) {
        key["name"] = t.PrimaryKeyName;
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
        col["keyOrder"] = c.IsPrimaryKey ? c.PrimaryKeySequence : 0;
        col["description"] = c.ColumnDescription;
        cols.push_back(std::move(col));
        for (const model::Relationship& r : c.References)
            foreign.push_back(json{{"name", r.ForeignKeyName},
                                   {"column", c.ColumnName},
                                   {"references", ColumnPlaceJson(columns, r.Other.ID)},
                                   {"primaryKey", r.PrimaryKeyName}});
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
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void BeginObject(const char* key = nullptr) { Begin(key, '{', '}'); }
    void BeginArray(const char* key = nullptr) { Begin(key, '[', ']'); }
    void Member(const char* key, const json& value) {
        Next();
        out_ << json(key).dump() << ": ";
        Value(value);
    }
    void Element(const json& value) {
        Next();
        Value(value);
    }
    void End() {
        const Level level = levels_.back();
        levels_.pop_back();
        if (level.any) out_ << '\n' << Indent(levels_.size());
        out_ << level.close;
    }

  private:
    struct Level {
        char close;
        bool any;
    };
    static std::string Indent(std::size_t depth) { return std::string(2 * depth, ' '); }
    // The separator and indent of a new member or element of the innermost container.
    void Next() {
        if (levels_.empty()) return;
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
        const std::string text = value.dump(2, ' ', false, json::error_handler_t::replace);
        const std::string indent = Indent(levels_.size());
        std::size_t from = 0;
        for (std::size_t eol; (eol = text.find('\n', from)) != std::string::npos; from = eol + 1)
            out_.write(text.data() + from, static_cast<std::streamsize>(eol + 1 - from)) << indent;
        out_.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
    }

    std::ostream& out_;
    std::vector<Level> levels_;
};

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
            if (!u.Part.empty()) item["part"] = u.Part;
            undocumented.push_back(std::move(item));
        }
        schemas.push_back(json{{"schema", s.Schema},
                               {"counts", CountsJson(s.Counts)},
                               {"undocumented", std::move(undocumented)}});
    }
    return json{{"counts", CountsJson(coverage.Counts)}, {"schemas", std::move(schemas)}};
}

json OverlayJson(const model::DescriptionMarks& marks, const std::string& database) {
    json out = json::array();
    for (const model::DescriptionMark& m : marks) {
        if (m.Database.size() != database.size() ||
            !std::equal(m.Database.begin(), m.Database.end(), database.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            continue;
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
    const DependencyIndex deps(db);
    std::unordered_map<std::int64_t, ColumnPlace> columns;
    for (const model::Table& t : db.Tables)
        for (const model::Column& c : t.Columns)
            columns.emplace(c.ColumnID, ColumnPlace{t.TableOwner, t.TableName, c.ColumnName});
    w.BeginObject();
    w.Member("name", db.Info.DatabaseName);
    w.Member("description", db.Info.DatabaseDescription);
    w.BeginArray("tables");
    for (const model::Table& t : db.Tables) w.Element(TableJson(t, deps, columns));
    w.End();
    w.BeginArray("views");
    for (const model::View& v : db.Views) w.Element(ViewJson(v, deps));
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
    w.Member("coverage", CoverageJson(db));
    if (overlay) w.Member("overlay", OverlayJson(*overlay, db.Info.DatabaseName));
    w.End();
}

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
        w.End();
    }
    w.End();
    w.End();
    out << '\n';
}

std::string ParseJson(const model::Parse& parse) {
    std::ostringstream out;
    WriteParseJson(parse, out);
    return out.str();
}

}  // namespace vellumark::exporting
