// The rules. Each walks the parse and adds findings through one Emitter, which applies the
// rules file (on or off, severity, exclusions); a rule that needs a fact the parse does not
// hold adds a SkipNote instead.
#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <tuple>

#include "lint/Lint.h"
#include "parse/Coverage.h"

namespace vellumark::lint {

namespace {

// Row order matters: RunLint sorts findings at the same place by a rule's index here. FindRule
// returns pointers into this table. DefaultSeverity applies when the settings give no level.
const std::vector<RuleInfo> kRules = {
    {"no-primary-key", Severity::Error, "a table without a primary key"},
    {"heap", Severity::Warning, "a table without a clustered index (a heap)"},
    {"fk-without-index", Severity::Warning,
     "a foreign key whose columns do not lead any index of its table"},
    {"duplicate-index", Severity::Warning, "two indexes of a table with the same keys"},
    {"overlapping-index", Severity::Note,
     "an index whose keys lead another index of the same table"},
    {"undocumented-table", Severity::Warning, "a table without a description"},
    {"undocumented-column", Severity::Note, "a table column without a description"},
    {"undocumented-view", Severity::Warning, "a view without a description"},
    {"undocumented-procedure", Severity::Warning, "a stored procedure without a description"},
    {"undocumented-function", Severity::Warning, "a function without a description"},
    {"undocumented-parameter", Severity::Note, "a routine parameter without a description"},
    {"deprecated-type", Severity::Warning,
     "a column or parameter of a deprecated type (text, ntext, image, timestamp)"},
    {"disabled-constraint", Severity::Error, "a check or foreign-key constraint that is disabled"},
    {"untrusted-constraint", Severity::Warning,
     "a check or foreign-key constraint the server does not trust (enabled without checking)"},
    {"nullable-fk-column", Severity::Note, "a foreign-key column that allows NULL"},
    {"name-pattern", Severity::Warning, "a name that does not match the pattern set for its kind"},
    {"missing-dependency", Severity::Error,
     "a view, routine or trigger that depends on an object that no longer exists"},
};

// Each char is cast to unsigned char before tolower, because a negative char value would be
// undefined behaviour there.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Every finding passes through here. Add drops findings for rules that are off or excluded, and
// reads the level from the settings at add time. Skip only checks that the rule is on; a skip note
// has no place, so exclusions do not apply to it.
class Emitter {
  public:
    Emitter(const LintSettings& settings, LintResult& result)
        : settings_(settings), result_(result) {}

    // NameRules calls this to skip its whole walk when name-pattern is off.
    bool On(const char* rule) const { return settings_.Enabled(rule); }

    void Add(const char* rule, const Place& where, std::string message) {
        if (!On(rule) || settings_.Excluded(rule, where)) return;
        result_.Findings.push_back({rule, settings_.LevelOf(rule), std::move(message), where});
    }
    void Skip(const char* rule, std::string message) {
        if (!On(rule)) return;
        result_.Skipped.push_back({rule, std::move(message)});
    }

  private:
    const LintSettings& settings_;
    LintResult& result_;
};

// Gives the schema-qualified name used in messages, e.g. dbo.Orders; the database and part are
// left out.
std::string Quoted(const Place& p) {
    return p.Schema + "." + p.Object;
}

// Leaves Part and PartKind empty; PartPlace copies the result and fills them in for a column,
// index, parameter or constraint.
Place ObjectPlace(const std::string& server, const model::DatabaseParse& db,
                  const std::string& schema, const std::string& name, const char* kind) {
    Place p;
    p.Server = server;
    p.Database = db.Info.DatabaseName;
    p.Schema = schema;
    p.Object = name;
    p.Kind = kind;
    return p;
}

Place PartPlace(Place p, const std::string& part, const char* partKind) {
    p.Part = part;
    p.PartKind = partKind;
    return p;
}

// Names are lowercased so index comparisons ignore case. Key order is kept, because the duplicate
// and overlap checks depend on it.
std::vector<std::string> KeyNames(const model::Index& index) {
    std::vector<std::string> keys;
    for (const model::IndexKey& k : index.Keys) keys.push_back(Lower(k.ColumnName));
    return keys;
}

std::string KeyList(const model::Index& index) {
    std::string out;
    for (const model::IndexKey& k : index.Keys) out += (out.empty() ? "" : ", ") + k.ColumnName;
    return out;
}

// Trace "NText (16)": it becomes "ntext (16)", is cut at '(' to "ntext ", and is trimmed to
// "ntext", which is deprecated.
bool DeprecatedType(const std::string& type) {
    static const std::set<std::string> kDeprecated = {"text", "ntext", "image", "timestamp"};
    std::string base = Lower(type);
    if (const auto paren = base.find('('); paren != std::string::npos) base.resize(paren);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    return kDeprecated.count(base) != 0;
}

// The foreign keys of a table: name -> its columns in key order.
std::vector<std::pair<std::string, std::vector<std::string>>> ForeignKeys(const model::Table& t) {
    // Groups references by ForeignKeyName, in the order keys are first met. Columns are added in
    // the table's column order, once per key. LeadsIndex compares them as a set, so that order
    // does not change its result.
    std::vector<std::pair<std::string, std::vector<std::string>>> keys;
    for (const model::Column& c : t.Columns)
        for (const model::Relationship& r : c.References) {
            auto it = std::find_if(keys.begin(), keys.end(),
                                   [&](const auto& k) { return k.first == r.ForeignKeyName; });
            if (it == keys.end()) {
                keys.push_back({r.ForeignKeyName, {}});
                it = std::prev(keys.end());
            }
            if (std::find(it->second.begin(), it->second.end(), c.ColumnName) == it->second.end())
                it->second.push_back(c.ColumnName);
        }
    return keys;
}

// True when the columns (any order) are the leading keys of the index.
bool LeadsIndex(const std::vector<std::string>& columns, const model::Index& index) {
    // FK columns (B, A) with index keys (a, b, c): both sets are {a, b}, so the result is true.
    // With keys (a, c, b) the lead set is {a, c}, so it is false.
    if (index.Keys.size() < columns.size()) return false;
    std::set<std::string> want, lead;
    for (const std::string& c : columns) want.insert(Lower(c));
    for (std::size_t i = 0; i < columns.size(); ++i) lead.insert(Lower(index.Keys[i].ColumnName));
    return want == lead;
}

// heapsUnknown and constraintsUnknown accumulate across every table of the run, so RunLint can add
// one skip note per rule with the total.
void TableRules(Emitter& e, const CatalogueFacts& facts, const std::string& server,
                const model::DatabaseParse& db, const model::Table& t, int& heapsUnknown,
                int& constraintsUnknown) {
    const Place table = ObjectPlace(server, db, t.TableOwner, t.TableName, "table");
    if (t.PrimaryKeyName.empty())
        e.Add("no-primary-key", table, "table " + Quoted(table) + " has no primary key");

    // A table without any index is a heap whatever else the parse holds; otherwise it takes
    // knowing which index is clustered.
    if (t.Indexes.empty()) {
        e.Add("heap", table, "table " + Quoted(table) + " is a heap (it has no index at all)");
    } else {
        // With clustered facts {unknown, true}, one clustered index settles it: no finding and no
        // count. {unknown, false} is counted as unknown. {false, false} is reported as a heap.
        bool known = true, clustered = false;
        for (const model::Index& i : t.Indexes) {
            const std::optional<bool> c = facts.IsClustered(db, t, i);
            known = known && c.has_value();
            clustered = clustered || c.value_or(false);
        }
        // One clustered index settles it; without one, every index must be known.
        if (!clustered && known)
            e.Add("heap", table,
                  "table " + Quoted(table) + " is a heap (none of its indexes is clustered)");
        else if (!clustered)
            ++heapsUnknown;
    }

    for (const auto& [name, columns] : ForeignKeys(t)) {
        const bool led = std::any_of(t.Indexes.begin(), t.Indexes.end(),
                                     [&](const model::Index& i) { return LeadsIndex(columns, i); });
        if (!led) {
            std::string list;
            for (const std::string& c : columns) list += (list.empty() ? "" : ", ") + c;
            e.Add("fk-without-index", PartPlace(table, name, "constraint"),
                  "foreign key " + name + " of table " + Quoted(table) + " (" + list +
                      ") leads no index");
        }
    }

    // Ordered pairs are visited both ways. A duplicate is reported once, on the later index,
    // naming the earlier. An overlap is reported only on the index with fewer keys. With IX1 (a)
    // and IX2 (a, b), the pair (IX1, IX2) flags IX1 and the reverse pair adds nothing. Indexes
    // without keys are skipped.
    for (std::size_t a = 0; a < t.Indexes.size(); ++a)
        for (std::size_t b = 0; b < t.Indexes.size(); ++b) {
            if (a == b) continue;
            const model::Index &x = t.Indexes[a], &y = t.Indexes[b];
            const auto kx = KeyNames(x), ky = KeyNames(y);
            if (kx.empty() || ky.empty()) continue;
            if (kx == ky) {
                if (a < b)
                    e.Add("duplicate-index", PartPlace(table, y.IndexName, "index"),
                          "index " + y.IndexName + " of table " + Quoted(table) +
                              " has the same keys as " + x.IndexName + " (" + KeyList(x) + ")");
            } else if (kx.size() < ky.size() && std::equal(kx.begin(), kx.end(), ky.begin())) {
                e.Add("overlapping-index", PartPlace(table, x.IndexName, "index"),
                      "index " + x.IndexName + " of table " + Quoted(table) + " (" + KeyList(x) +
                          ") leads index " + y.IndexName + " (" + KeyList(y) + ")");
            }
        }

    // A description made only of whitespace counts as none, as in every undocumented-* check.
    if (t.TableDescription.find_first_not_of(" \t\r\n") == std::string::npos)
        e.Add("undocumented-table", table, "table " + Quoted(table) + " has no description");
    for (const model::Column& c : t.Columns) {
        const Place column = PartPlace(table, c.ColumnName, "column");
        if (c.ColumnDescription.find_first_not_of(" \t\r\n") == std::string::npos)
            e.Add("undocumented-column", column,
                  "column " + c.ColumnName + " of table " + Quoted(table) + " has no description");
        if (DeprecatedType(c.TypeName))
            e.Add("deprecated-type", column,
                  "column " + c.ColumnName + " of table " + Quoted(table) +
                      " is of the deprecated type " + c.TypeName);
        // Only the column's first reference is named, even if the column is in several foreign
        // keys.
        if (!c.References.empty() && c.IsNullable)
            e.Add("nullable-fk-column", column,
                  "column " + c.ColumnName + " of table " + Quoted(table) + " is in foreign key " +
                      c.References.front().ForeignKeyName + " and allows NULL");
    }

    // When the facts hold no constraint states for this table, it is only counted. RunLint turns
    // the count into skip notes for both constraint rules.
    const std::optional<std::vector<ConstraintState>> constraints = facts.Constraints(db, t);
    if (!constraints) {
        ++constraintsUnknown;
    } else {
        for (const ConstraintState& c : *constraints) {
            const Place where = PartPlace(table, c.Name, "constraint");
            // Disabled takes precedence, so a constraint that is both disabled and untrusted is
            // reported only as disabled.
            if (c.IsDisabled)
                e.Add("disabled-constraint", where,
                      c.Kind + " constraint " + c.Name + " of table " + Quoted(table) +
                          " is disabled");
            else if (c.IsNotTrusted)
                e.Add("untrusted-constraint", where,
                      c.Kind + " constraint " + c.Name + " of table " + Quoted(table) +
                          " is not trusted (enabled without checking the existing rows)");
        }
    }
}

// Compiled once in RunLint and shared by every database, instead of once per name.
struct CompiledPatterns {
    std::map<std::string, std::regex> ByKind;
    explicit CompiledPatterns(const LintSettings& s) {
        for (const auto& [kind, pattern] : s.Patterns)
            ByKind.emplace(kind, std::regex(pattern, std::regex::ECMAScript));
    }
    // The pattern a name of that kind misses, or nullptr.
    const std::string* Missed(const LintSettings& s, const std::string& kind,
                              const std::string& name) const {
        // regex_match needs the whole name to match the expression. A kind with no pattern returns
        // nullptr. The returned pointer is into s.Patterns, so s must be the settings these were
        // compiled from.
        auto it = ByKind.find(kind);
        if (it == ByKind.end() || std::regex_match(name, it->second)) return nullptr;
        return &s.Patterns.at(kind);
    }
};

void NameRules(Emitter& e, const LintSettings& s, const CompiledPatterns& patterns,
               const std::string& server, const model::DatabaseParse& db) {
    // Kinds without a pattern are walked but never reported, because Missed returns nullptr for
    // them.
    if (!e.On("name-pattern") || s.Patterns.empty()) return;
    auto check = [&](const Place& where, const std::string& kind, const std::string& name,
                     const std::string& what) {
        if (const std::string* p = patterns.Missed(s, kind, name))
            e.Add("name-pattern", where, what + " does not match the " + kind + " pattern " + *p);
    };
    for (const model::Table& t : db.Tables) {
        const Place p = ObjectPlace(server, db, t.TableOwner, t.TableName, "table");
        check(p, "table", t.TableName, "table " + Quoted(p));
        for (const model::Column& c : t.Columns)
            check(PartPlace(p, c.ColumnName, "column"), "column", c.ColumnName,
                  "column " + c.ColumnName + " of table " + Quoted(p));
        for (const model::Index& i : t.Indexes)
            check(PartPlace(p, i.IndexName, "index"), "index", i.IndexName,
                  "index " + i.IndexName + " of table " + Quoted(p));
    }
    for (const model::View& v : db.Views) {
        const Place p = ObjectPlace(server, db, v.ViewOwner, v.ViewName, "view");
        check(p, "view", v.ViewName, "view " + Quoted(p));
    }
    for (const model::Routine& r : db.Routines) {
        const char* kind = r.IsFunction ? "function" : "procedure";
        const Place p = ObjectPlace(server, db, r.Owner, r.Name, kind);
        check(p, kind, r.Name, std::string(kind) + " " + Quoted(p));
        // Only parameters that IsArgument accepts are checked, the same filter the documentation
        // rules use.
        for (const model::Parameter& prm : r.Parameters)
            if (model::IsArgument(prm))
                check(PartPlace(p, prm.Name, "parameter"), "parameter", prm.Name,
                      "parameter " + prm.Name + " of " + kind + " " + Quoted(p));
    }
    for (const model::Trigger& t : db.Triggers) {
        const Place p = ObjectPlace(server, db, t.TriggerOwner, t.TriggerName, "trigger");
        check(p, "trigger", t.TriggerName, "trigger " + Quoted(p));
    }
}

// Only these kinds are reported as depending on a missing object. Any other kind gives nullptr,
// and DependencyRules skips its rows.
const char* KindWord(model::ObjectKind k) {
    switch (k) {
        case model::ObjectKind::View:
            return "view";
        case model::ObjectKind::StoredProcedure:
            return "procedure";
        case model::ObjectKind::Function:
            return "function";
        case model::ObjectKind::Trigger:
            return "trigger";
        default:
            return nullptr;
    }
}

// Dependencies and DependencyRows are read as parallel vectors by index, up to the shorter one. A
// link counts as missing when the used side has kind Unknown or no name. seen keys on owner, name
// and depended-on id, so two rows of view dbo.V pointing at id 123 give one finding.
void DependencyRules(Emitter& e, const std::string& server, const model::DatabaseParse& db) {
    std::set<std::tuple<std::string, std::string, std::int64_t>> seen;
    for (std::size_t i = 0; i < db.Dependencies.size() && i < db.DependencyRows.size(); ++i) {
        const model::DependencyLink& link = db.Dependencies[i];
        const model::Dependency& row = db.DependencyRows[i];
        const char* kind = KindWord(link.User.Kind);
        if (!kind || link.User.Name.empty()) continue;
        const bool missing = link.Used.Kind == model::ObjectKind::Unknown || link.Used.Name.empty();
        if (!missing) continue;
        if (!seen.insert({link.User.Owner, link.User.Name, row.DependsOnObjectID}).second) continue;
        const Place p = ObjectPlace(server, db, link.User.Owner, link.User.Name, kind);
        e.Add("missing-dependency", p,
              std::string(kind) + " " + Quoted(p) +
                  " depends on an object that no longer exists (" +
                  (row.DependencyObjectType.empty() ? "object" : row.DependencyObjectType) +
                  " id " + std::to_string(row.DependsOnObjectID) + ")");
    }
}

// Count(1, "table", "tables") gives "1 table"; 0 and 3 take the plural.
std::string Count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

const std::vector<RuleInfo>& Rules() {
    return kRules;
}

// A linear search by id. The returned pointer is into the static table, so it stays valid for the
// whole program.
const RuleInfo* FindRule(const std::string& id) {
    for (const RuleInfo& r : kRules)
        if (id == r.Id) return &r;
    return nullptr;
}

const char* SeverityName(Severity s) {
    switch (s) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Note:
            return "note";
    }
    // Reached only for a value outside the three enumerators.
    return "note";
}

// Matching ignores case, so "Warning" and "ERROR" are accepted.
std::optional<Severity> SeverityNamed(const std::string& name) {
    const std::string n = Lower(name);
    if (n == "error") return Severity::Error;
    if (n == "warning") return Severity::Warning;
    if (n == "note") return Severity::Note;
    return std::nullopt;
}

std::string Place::Qualified() const {
    return Database + "." + Schema + "." + Object + (Part.empty() ? "" : "." + Part);
}

int LintResult::CountAtLeast(Severity s) const {
    // Uses the order in which Severity's enumerators compare, so which levels count as at least s
    // follows that order.
    return static_cast<int>(std::count_if(Findings.begin(), Findings.end(),
                                          [s](const Finding& f) { return f.Level >= s; }));
}

// For each database the order is: table rules, views, routines, names, then dependencies. Skip
// notes come after all databases so each appears once with its total. Findings are sorted last.
LintResult RunLint(const model::Parse& parse, const LintSettings& settings,
                   const CatalogueFacts& facts) {
    LintResult result;
    Emitter e(settings, result);
    const CompiledPatterns patterns(settings);
    int heapsUnknown = 0, constraintsUnknown = 0;
    for (const model::ServerParse& server : parse.Servers)
        for (const model::DatabaseParse& db : server.Databases) {
            for (const model::Table& t : db.Tables)
                TableRules(e, facts, server.DatabaseServer, db, t, heapsUnknown,
                           constraintsUnknown);
            for (const model::View& v : db.Views) {
                const Place p =
                    ObjectPlace(server.DatabaseServer, db, v.ViewOwner, v.ViewName, "view");
                if (v.ViewDescription.find_first_not_of(" \t\r\n") == std::string::npos)
                    e.Add("undocumented-view", p, "view " + Quoted(p) + " has no description");
            }
            for (const model::Routine& r : db.Routines) {
                const char* kind = r.IsFunction ? "function" : "procedure";
                const Place p = ObjectPlace(server.DatabaseServer, db, r.Owner, r.Name, kind);
                if (r.Description.find_first_not_of(" \t\r\n") == std::string::npos)
                    e.Add(r.IsFunction ? "undocumented-function" : "undocumented-procedure", p,
                          std::string(kind) + " " + Quoted(p) + " has no description");
                // Non-argument parameters are skipped. Each argument is checked for a description
                // and a deprecated type.
                for (const model::Parameter& prm : r.Parameters) {
                    if (!model::IsArgument(prm)) continue;
                    const Place part = PartPlace(p, prm.Name, "parameter");
                    if (prm.Description.find_first_not_of(" \t\r\n") == std::string::npos)
                        e.Add("undocumented-parameter", part,
                              "parameter " + prm.Name + " of " + kind + " " + Quoted(p) +
                                  " has no description");
                    if (DeprecatedType(prm.TypeName))
                        e.Add("deprecated-type", part,
                              "parameter " + prm.Name + " of " + kind + " " + Quoted(p) +
                                  " is of the deprecated type " + prm.TypeName);
                }
            }
            NameRules(e, settings, patterns, server.DatabaseServer, db);
            DependencyRules(e, server.DatabaseServer, db);
        }
    // With 2 undecidable tables the note reads "skipped for 2 tables with indexes: ...".
    if (heapsUnknown > 0)
        e.Skip("heap", "skipped for " + Count(heapsUnknown, "table", "tables") +
                           " with indexes: the parse does not say which index is clustered");
    if (constraintsUnknown > 0) {
        const std::string why = "skipped for " + Count(constraintsUnknown, "table", "tables") +
                                ": the parse holds no constraint states";
        e.Skip("disabled-constraint", why);
        e.Skip("untrusted-constraint", why);
    }
    // Findings in a stable order: by place, then in the order of the rules.
    auto rank = [](const std::string& id) {
        for (std::size_t i = 0; i < kRules.size(); ++i)
            if (id == kRules[i].Id) return i;
        return kRules.size();
    };
    // Kind and PartKind are not in the key. A table-level finding has an empty Part, so it sorts
    // before its parts. stable_sort keeps equal findings in emission order.
    std::stable_sort(result.Findings.begin(), result.Findings.end(),
                     [&](const Finding& a, const Finding& b) {
                         const auto ka = std::tie(a.Where.Server, a.Where.Database, a.Where.Schema,
                                                  a.Where.Object, a.Where.Part);
                         const auto kb = std::tie(b.Where.Server, b.Where.Database, b.Where.Schema,
                                                  b.Where.Object, b.Where.Part);
                         if (ka != kb) return ka < kb;
                         return rank(a.RuleId) < rank(b.RuleId);
                     });
    return result;
}

}  // namespace vellumark::lint
