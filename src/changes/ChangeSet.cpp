/*
 * Compares two parses of a project and lists what changed between them as a ChangeSet: objects
 * added, removed or changed, each changed one with its details. CompareParses hands both parses to
 * a Comparer, which walks servers, then each server's databases, jobs and packages, then each
 * database's objects. At every level Pair matches the items of the two sides by a key, and
 * Comparer::Object turns each match into at most one ObjectChange, with Details gathering the
 * differences. Comparer keeps the current server and database names, which Server and Database set
 * before the calls below them, and Begin stamps them on every change. CompareParses then sorts the
 * changes and adds the overlay text edits.
 */
#include "changes/ChangeSet.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "changes/LineDiff.h"
#include "changes/OverlayEdits.h"
#include "core/Text.h"

namespace vellumark::changes {

// Any value that is neither Added nor Removed, an out-of-range one included, falls through the
// switch and is named "changed".
const char* ChangeKindName(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::Added:
            return "added";
        case ChangeKind::Removed:
            return "removed";
        case ChangeKind::Changed:
            break;
    }
    return "changed";
}

// The schema is prefixed only when it is known, and the table only for indexes: index IX_Date of
// dbo.Orders gives "dbo.Orders.IX_Date", while a trigger's table is left out.
std::string ObjectChange::QualifiedName() const {
    std::string name;
    if (!Schema.empty()) name = Schema + ".";
    if (!Table.empty() && Type == "index") name += Table + ".";
    return name + Name;
}

// The unit separator byte keeps the parts apart, so server "a" with database "bc" does not match
// server "ab" with database "c", provided no part holds that byte. Table comes before name in the
// key, and an empty table still leaves its separator.
std::string ObjectKey(const std::string& type, const std::string& server,
                      const std::string& database, const std::string& schema,
                      const std::string& name, const std::string& table) {
    // A procedure that became a function (or back) is still the same object.
    const std::string kind = type == "procedure" || type == "function" ? "routine" : type;
    const char sep = '\x1f';
    return kind + sep + server + sep + database + sep + schema + sep + table + sep + name;
}

// Only an index adds its table to the key. A trigger carries a table too, but it is keyed without
// it, so a trigger that moved to another table keeps its key.
std::string ObjectKey(const ObjectChange& change) {
    return ObjectKey(change.Type, change.Server, change.Database, change.Schema, change.Name,
                     change.Type == "index" ? change.Table : "");
}

// Holds one key per distinct object, so a change listed twice under the same key counts once.
std::unordered_set<std::string> ChangedObjectKeys(const ChangeSet& changes) {
    std::unordered_set<std::string> keys;
    for (const ObjectChange& change : changes.Changes) keys.insert(ObjectKey(change));
    return keys;
}

namespace {

using namespace model;

// The words that Flag details and yes/no catalogue fields are shown in.
const char* YesNo(bool b) {
    return b ? "yes" : "no";
}

// Joins up to three parts with the same unit separator as ObjectKey, so ("dbo", "Orders") and
// ("dbo.Orders", "") give different keys.
std::string Key(const std::string& a, const std::string& b = "", const std::string& c = "") {
    return a + '\x1f' + b + '\x1f' + c;
}

// Pairs the items of two lists by key: each key's n-th item on one side with its n-th on the
// other (names are unique where the server keeps them so; a repeated name still pairs in order).
template <typename T, typename KeyOf, typename OnPair>
void Pair(const std::vector<T>* from, const std::vector<T>* to, KeyOf keyOf, OnPair onPair) {
    // A null list counts as an empty one. That lets a whole side be missing (a server or database
    // on one parse only), and every item of the other side is then reported alone.
    static const std::vector<T> none;
    const std::vector<T>& a = from ? *from : none;
    const std::vector<T>& b = to ? *to : none;
    std::unordered_map<std::string, std::vector<const T*>> before;
    before.reserve(a.size());
    // The stored pointers point into the caller's vector, which must outlive the call; each key
    // keeps its items in list order.
    for (const T& item : a) before[keyOf(item)].push_back(&item);
    std::unordered_map<std::string, std::size_t> paired;  // per key, how many found a partner
    // First pass, over the new side in its order: a pair or an addition is reported for each item.
    // With from keys [x, x, y] and to keys [x, z], to's x pairs with the first from-x and z comes
    // alone as (null, z).
    for (const T& item : b) {
        const std::string key = keyOf(item);
        auto found = before.find(key);
        if (found != before.end()) {
            // paired[key] counts how many of that key's old items are already taken, so the n-th
            // new item takes the n-th old one and an extra new one is reported as added.
            std::size_t& n = paired[key];
            if (n < found->second.size()) {
                onPair(found->second[n++], &item);
                continue;
            }
        }
        onPair(nullptr, &item);
    }
    std::unordered_map<std::string, std::size_t> seen;
    // Second pass, over the old side in its order: each key's first paired[key] occurrences were
    // matched, and the rest are removed. In the example, from's first x is skipped, while the
    // second x and y are reported as (item, null). Removals therefore always come after every pair
    // and addition.
    for (const T& item : a) {
        const std::string key = keyOf(item);
        const std::size_t occurrence = seen[key]++;
        auto found = paired.find(key);
        if (found != paired.end() && occurrence < found->second) continue;
        onPair(&item, nullptr);
    }
}

// Appends Detail rows to a caller-owned vector, which must outlive it. A detail's fields are kind,
// part, name, property, before, after and diff. Value skips equal texts, so callers can compare
// every field without checking first.
class Details {
  public:
    explicit Details(std::vector<Detail>& out) : out_(out) {}

    void Value(const std::string& part, const std::string& name, const std::string& property,
               const std::string& before, const std::string& after) {
        if (before == after) return;
        out_.push_back({ChangeKind::Changed, part, name, property, before, after, ""});
    }
    void Flag(const std::string& part, const std::string& name, const std::string& property,
              bool before, bool after) {
        Value(part, name, property, YesNo(before), YesNo(after));
    }
    // A text compared line by line (line ends aside); a difference comes with its diff.
    void Text(const std::string& part, const std::string& name, const std::string& property,
              const std::string& before, const std::string& after, const std::string& label) {
        // The equality check spares the diff for identical texts. If UnifiedDiff still finds no
        // difference, no detail is added, and the detail carries only the diff, not the two texts.
        if (before == after) return;
        std::string diff = UnifiedDiff(before, after, label + " (before)", label + " (after)");
        if (diff.empty()) return;
        out_.push_back({ChangeKind::Changed, part, name, property, "", "", std::move(diff)});
    }
    // An added part puts its summary in the after field and a removed part puts it in the before
    // field, so a renderer reads the new value on the side it expects.
    void Added(const std::string& part, const std::string& name, const std::string& what = "") {
        out_.push_back({ChangeKind::Added, part, name, "", "", what, ""});
    }
    void Removed(const std::string& part, const std::string& name, const std::string& what = "") {
        out_.push_back({ChangeKind::Removed, part, name, "", what, "", ""});
    }

  private:
    // A reference, so Details must not outlive the vector it writes to; Comparer::Object and
    // Settings keep both in one scope.
    std::vector<Detail>& out_;
};

// Example: varchar, length "50", not nullable, key column 1 gives "varchar(50) not null key 1". An
// empty or "0" length adds no parentheses.
std::string ColumnSummary(const Column& c) {
    std::string text = c.TypeName;
    if (!c.Length.empty() && c.Length != "0") text += "(" + c.Length + ")";
    text += c.IsNullable ? " null" : " not null";
    if (c.IsIdentity) text += " identity";
    if (c.IsPrimaryKey) text += " key " + std::to_string(c.PrimaryKeySequence);
    return text;
}

// Like ColumnSummary, but without identity or a key order, which view columns do not carry.
std::string ViewColumnSummary(const ViewColumn& c) {
    std::string text = c.TypeName;
    if (!c.Length.empty() && c.Length != "0") text += "(" + c.Length + ")";
    text += c.IsNullable ? " null" : " not null";
    if (c.IsPrimaryKey) text += " key";
    return text;
}

// Here Length is a number, and 0 means none. ColumnType, which CompareRoutine reports as the
// direction, is appended after the type.
std::string ParameterSummary(const Parameter& p) {
    std::string text = p.TypeName;
    if (p.Length != 0) text += "(" + std::to_string(p.Length) + ")";
    if (!p.ColumnType.empty()) text += " " + p.ColumnType;
    return text;
}

// Lists the trigger's events in a fixed order, INSERT, UPDATE, DELETE, so the same set always
// gives the same text: insert and delete give "INSERT, DELETE", and no event gives "none".
std::string Events(bool insert, bool update, bool remove) {
    std::string text;
    auto add = [&](bool on, const char* word) {
        if (!on) return;
        if (!text.empty()) text += ", ";
        text += word;
    };
    add(insert, "INSERT");
    add(update, "UPDATE");
    add(remove, "DELETE");
    return text.empty() ? "none" : text;
}

template <typename T, typename F>
std::string Joined(const std::vector<T>& items, F text) {
    std::string out;
    for (const T& item : items) {
        if (!out.empty()) out += ", ";
        out += text(item);
    }
    return out;
}

// Where a column id of a database leads: "schema.table.column".
using ColumnNames = std::unordered_map<std::int64_t, std::string>;

// A missing database gives an empty map. On a repeated column id emplace keeps the first name.
// Names carry the owner only when it is known, e.g. "dbo.Orders.CustomerID".
ColumnNames ColumnsOf(const DatabaseParse* db) {
    ColumnNames names;
    if (!db) return names;
    for (const Table& t : db->Tables)
        for (const Column& c : t.Columns)
            names.emplace(c.ColumnID, (t.TableOwner.empty() ? "" : t.TableOwner + ".") +
                                          t.TableName + "." + c.ColumnName);
    return names;
}

// Key is what the two sides are paired by, Name is the foreign key's name and Text is shown as
// "column -> target".
struct Relation {
    std::string Key, Name, Text;
};

// The foreign keys of a table, seen from its own (foreign key) side.
std::vector<Relation> RelationsOf(const Table& t, const ColumnNames& columns) {
    // The key joins the foreign key's name, its own column and the target, so a foreign key
    // pointed at another column appears as one removed and one added relationship, never as a
    // changed one.
    std::vector<Relation> out;
    for (const Column& c : t.Columns)
        for (const Relationship& r : c.References) {
            auto found = columns.find(r.Other.ID);
            // A referenced column id missing from the map (for example a table left out of the
            // parse) is shown as "?".
            const std::string target = found == columns.end() ? "?" : found->second;
            out.push_back({Key(r.ForeignKeyName, c.ColumnName, target), r.ForeignKeyName,
                           c.ColumnName + " -> " + target});
        }
    return out;
}

// ---- what the catalog views added: compared field by field where both parses have it

// The words a change names a detail field by.
std::string FieldWords(const std::string& field) {
    // Built once on first use. A field missing from the table is shown under its own name.
    static const std::unordered_map<std::string, std::string> words = {
        {"TypeName", "type"},
        {"BaseTypeName", "base type"},
        {"MaxLengthChars", "length"},
        {"NumericPrecision", "precision"},
        {"NumericScale", "scale"},
        {"CollationName", "collation"},
        {"DefaultName", "default name"},
        {"DefaultDefinition", "default"},
        {"ComputedDefinition", "formula"},
        {"IsPersisted", "persisted"},
        {"IdentitySeed", "identity seed"},
        {"IdentityIncrement", "identity increment"},
        {"IsSparse", "sparse"},
        {"MaskingFunction", "masking function"},
        {"GeneratedAlways", "generated always"},
        {"IsHidden", "hidden"},
        {"IsRowGuidCol", "rowguidcol"},
        {"IsFileStream", "filestream"},
        {"XmlCollection", "xml schema collection"},
        {"ConstraintType", "type"},
        {"ColumnNames", "columns"},
        {"Definition", "definition"},
        {"IsClustered", "clustered"},
        {"IsEnabled", "enabled"},
        {"IsTrusted", "trusted"},
        {"NotForReplication", "not for replication"},
        {"OnDelete", "on delete"},
        {"OnUpdate", "on update"},
        {"ReferencedTable", "referenced table"},
        {"ReferencedColumns", "referenced columns"},
        {"IndexType", "index type"},
        {"IsUnique", "unique"},
        {"IsPrimaryKey", "primary key"},
        {"IsUniqueConstraint", "unique constraint"},
        {"KeyColumns", "key columns"},
        {"IncludedColumns", "included columns"},
        {"FilterDefinition", "filter"},
        {"DataSpace", "data space"},
        {"PartitionColumn", "partition column"},
        {"IndexFillFactor", "fill factor"},
        {"Compression", "compression"},
        {"IsDisabled", "disabled"},
        {"BucketCount", "bucket count"},
        {"StorageKind", "storage"},
        {"TemporalType", "temporal type"},
        {"HistoryTable", "history table"},
        {"TemporalTable", "temporal table"},
        {"PeriodStartColumn", "period start"},
        {"PeriodEndColumn", "period end"},
        {"IsMemoryOptimized", "memory optimized"},
        {"Durability", "durability"},
        {"PartitionScheme", "partition scheme"},
        {"PartitionFunction", "partition function"},
        {"LockEscalation", "lock escalation"},
        {"BaseType", "base type"},
        {"StartValue", "start"},
        {"IncrementValue", "increment"},
        {"MinimumValue", "minimum"},
        {"MaximumValue", "maximum"},
        {"IsCycling", "cycle"},
        {"CacheSize", "cache"},
        {"Parts", "parts"},
        {"IsNullable", "nullable"},
        {"IsDefault", "default"},
    };
    auto found = words.find(field);
    return found == words.end() ? field : found->second;
}

// Fields that place a row, or that change without the object changing (dates, the order
// SQL Server numbers columns in, sizes in bytes that the type already tells).
bool IsPlacingField(const std::string& field) {
    // CompareRecords skips these fields entirely, so a renumbered column or a new modify date
    // alone never makes an object changed.
    static const std::unordered_set<std::string> placing = {
        "ParentKind", "SchemaName", "ObjectName", "TableName", "ColumnName", "IndexName",
        "ConstraintName", "ObjectType", "ColumnOrdinal", "MaxLengthBytes", "CreateDate",
        "ModifyDate", "IsSystemNamed", "IsDefaultSystemNamed",
        // The declared type names these already.
        "MaxLengthChars"};
    return placing.count(field) > 0;
}

// Fields whose names start with "Is", and NotForReplication, hold flags: empty or "0" reads "no",
// any other value "yes". rfind(..., 0) == 0 is a prefix test.
std::string FieldValue(const std::string& field, const std::string& value) {
    if (field.rfind("Is", 0) == 0 || field == "NotForReplication")
        return !value.empty() && value != "0" ? "yes" : "no";
    return value;
}

// One detail per field that differs between two rows of the same thing.
void CompareRecords(const DetailRecord& p, const DetailRecord& q, const std::string& part,
                    const std::string& name, Details& d) {
    // Walks the newer row's fields only, so a field that the older row has and the newer one lacks
    // is never reported.
    for (const auto& [field, after] : q.Fields) {
        if (IsPlacingField(field)) continue;
        // A system-named constraint or default is the same one under a new name.
        if (field == "DefaultName" &&
            (p.Get("IsDefaultSystemNamed") == "1" || q.Get("IsDefaultSystemNamed") == "1"))
            continue;
        d.Value(part, name, FieldWords(field), FieldValue(field, p.Get(field)),
                FieldValue(field, after));
    }
}

// Example: ConstraintType "CHECK" with Definition "([Qty]>0)" gives "CHECK ([Qty]>0)". With no
// definition the column list is used, e.g. "UNIQUE Email".
std::string RecordSummary(const DetailRecord& r) {
    std::string text = r.Get("ConstraintType");
    const std::string& definition =
        !r.Get("Definition").empty() ? r.Get("Definition") : r.Get("ColumnNames");
    if (!definition.empty()) text += (text.empty() ? "" : " ") + definition;
    return text;
}

// Constraints pair by name, but one SQL Server named itself pairs by what it checks.
std::string ConstraintKey(const DetailRecord& r) {
    // A system-named constraint is keyed by its type, columns and definition instead of its name.
    // A server-renamed constraint then still pairs, and one whose definition changed shows as
    // removed plus added.
    if (r.Get("IsSystemNamed") == "1")
        return r.Get("ConstraintType") + '\x1f' + r.Get("ColumnNames") + '\x1f' +
               r.Get("Definition");
    return r.Get("ConstraintName");
}

std::string ConstraintName(const DetailRecord& r) {
    return r.Get("ConstraintName");
}

// kind is "table" or "table type"; both parses must have read the catalog details. Only real
// tables compare a table-level row; both kinds compare their columns, constraints and extended
// properties.
void CompareTableDetails(const CatalogueDetails& a, const CatalogueDetails& b,
                         const std::string& kind, const std::string& schema,
                         const std::string& table, Details& d) {
    if (!a.Present || !b.Present) return;
    if (kind == "table") {
        const DetailRecord* p = a.Table(schema, table);
        const DetailRecord* q = b.Table(schema, table);
        if (p && q) CompareRecords(*p, *q, "table", "", d);
    }
    const std::vector<const DetailRecord*> columnsA = a.ColumnsOf(kind, schema, table),
                                           columnsB = b.ColumnsOf(kind, schema, table);
    // Columns that exist on one side only are left to the column comparison of CompareTable, so
    // only their catalog fields are compared here.
    Pair(
        &columnsA, &columnsB, [](const DetailRecord* r) { return r->Get("ColumnName"); },
        [&](const DetailRecord* const* s, const DetailRecord* const* t) {
            // Columns that come or go are the described columns' change.
            if (s && t) CompareRecords(**s, **t, "column", (*t)->Get("ColumnName"), d);
        });
    const std::vector<const DetailRecord*> checksA = a.ConstraintsOf(kind, schema, table),
                                           checksB = b.ConstraintsOf(kind, schema, table);
    Pair(
        &checksA, &checksB, [](const DetailRecord* r) { return ConstraintKey(*r); },
        [&](const DetailRecord* const* s, const DetailRecord* const* t) {
            if (!s) return d.Added("constraint", ConstraintName(**t), RecordSummary(**t));
            if (!t) return d.Removed("constraint", ConstraintName(**s), RecordSummary(**s));
            CompareRecords(**s, **t, "constraint", ConstraintName(**t), d);
        });
    // Gathers the object's own extended properties and those of each of its columns, leaving out
    // MS_Description ones. A column property is keyed "PartName.PropertyName" by propertyName
    // below.
    auto properties = [&](const CatalogueDetails& c) {
        std::vector<const DetailRecord*> out;
        for (const DetailRecord* r : c.PropertiesOf(schema, table))
            if (!EqualsIgnoreCase(r->Get("PropertyName"), "MS_Description")) out.push_back(r);
        for (const DetailRecord* r : c.ColumnsOf(kind, schema, table))
            for (const DetailRecord* p : c.PropertiesOf(schema, table, r->Get("ColumnName")))
                if (!EqualsIgnoreCase(p->Get("PropertyName"), "MS_Description")) out.push_back(p);
        return out;
    };
    const std::vector<const DetailRecord*> propsA = properties(a), propsB = properties(b);
    auto propertyName = [](const DetailRecord* r) {
        return (r->Get("PartName").empty() ? "" : r->Get("PartName") + ".") +
               r->Get("PropertyName");
    };
    Pair(
        &propsA, &propsB, [&](const DetailRecord* r) { return propertyName(r); },
        [&](const DetailRecord* const* s, const DetailRecord* const* t) {
            if (!s) return d.Added("property", propertyName(*t), (*t)->Get("PropertyValue"));
            if (!t) return d.Removed("property", propertyName(*s), (*s)->Get("PropertyValue"));
            d.Value("property", propertyName(*t), "value", (*s)->Get("PropertyValue"),
                    (*t)->Get("PropertyValue"));
        });
}

// Compares the index's one catalog row; nothing is reported when either parse lacks details or
// either side has no row for it.
void CompareIndexDetails(const CatalogueDetails& a, const CatalogueDetails& b,
                         const std::string& schema, const std::string& table,
                         const std::string& index, Details& d) {
    if (!a.Present || !b.Present) return;
    const DetailRecord* p = a.Index(schema, table, index);
    const DetailRecord* q = b.Index(schema, table, index);
    if (p && q) CompareRecords(*p, *q, "index", "", d);
}

// Fills the given ChangeSet in the order it walks the parses. Servers is the only entry point; the
// private methods rely on server_ and database_ being set by Server and Database before they call
// Begin.
class Comparer {
  public:
    explicit Comparer(ChangeSet& set) : set_(set) {}

    void Servers(const Parse& from, const Parse& to) {
        Pair(
            &from.Servers, &to.Servers, [](const ServerParse& s) { return s.DatabaseServer; },
            [&](const ServerParse* a, const ServerParse* b) { Server(a, b); });
    }

  private:
    // Returns a reference to the change just appended. It stays valid only until the next
    // push_back, so callers set Details on it at once and keep it no longer.
    ObjectChange& Begin(ChangeKind kind, const char* type, const std::string& schema,
                        const std::string& name, const std::string& table = "") {
        ObjectChange change;
        change.Kind = kind;
        change.Type = type;
        change.Server = server_;
        change.Database = database_;
        change.Schema = schema;
        change.Name = name;
        change.Table = table;
        set_.Changes.push_back(std::move(change));
        return set_.Changes.back();
    }

    // Adds the object's change when it has details, or its addition or removal.
    template <typename T, typename Describe, typename Compare>
    void Object(const T* a, const T* b, Describe describe, Compare compare) {
        // The description comes from the new side when there is one, so an added or changed object
        // goes by its new name and type, and a removed one by its old ones.
        const T& either = b ? *b : *a;
        const auto [type, schema, name, table] = describe(either);
        if (!a || !b) {
            Begin(a ? ChangeKind::Removed : ChangeKind::Added, type, schema, name, table);
            return;
        }
        std::vector<Detail> details;
        Details d(details);
        compare(*a, *b, d);
        // Two matched objects with no differing detail produce no change at all.
        if (details.empty()) return;
        Begin(ChangeKind::Changed, type, schema, name, table).Details = std::move(details);
    }

    void Server(const ServerParse* a, const ServerParse* b) {
        // database_ is cleared before the databases, so nothing from the previous server leaks in.
        // It is cleared again after them, so jobs and packages get an empty Database; the final
        // sort puts those after the server's databases.
        server_ = (b ? b : a)->DatabaseServer;
        database_.clear();
        Pair(
            a ? &a->Databases : nullptr, b ? &b->Databases : nullptr,
            [](const DatabaseParse& d) { return d.Info.DatabaseName; },
            [&](const DatabaseParse* x, const DatabaseParse* y) { Database(x, y); });
        database_.clear();
        Pair(
            a ? &a->Jobs : nullptr, b ? &b->Jobs : nullptr, [](const Job& j) { return j.Name; },
            [&](const Job* x, const Job* y) {
                Object(
                    x, y,
                    [](const Job& j) {
                        return std::make_tuple("job", std::string(), j.Name, std::string());
                    },
                    [](const Job& p, const Job& q, Details& d) { CompareJob(p, q, d); });
            });
        Pair(
            a ? &a->Packages : nullptr, b ? &b->Packages : nullptr,
            [](const Package& p) { return p.Name; },
            [&](const Package* x, const Package* y) {
                Object(
                    x, y,
                    [](const Package& p) {
                        return std::make_tuple("package", std::string(), p.Name, std::string());
                    },
                    [](const Package& p, const Package& q, Details& d) {
                        d.Value("description", "", "", p.Description, q.Description);
                        d.Value("owner", "", "", p.Owner, q.Owner);
                    });
            });
    }

    // The object kinds run in a fixed order, though CompareParses re-sorts the changes by type
    // later. Catalog-only objects and security are compared only when both parses exist and both
    // read the catalog details.
    void Database(const DatabaseParse* a, const DatabaseParse* b) {
        database_ = (b ? b : a)->Info.DatabaseName;
        Tables(a, b);
        if (a && b && a->Details.Present && b->Details.Present) {
            OtherObjects(*a, *b);
            Security(a->Details, b->Details);
        }
        Views(a, b);
        Routines(a, b);
        Triggers(a, b);
        FullTextCatalogs(a, b);
    }

    void Tables(const DatabaseParse* a, const DatabaseParse* b) {
        // Column id maps are built once per database and side, so foreign keys can name their
        // targets in CompareTable.
        const ColumnNames columnsA = ColumnsOf(a), columnsB = ColumnsOf(b);
        Pair(
            a ? &a->Tables : nullptr, b ? &b->Tables : nullptr,
            [](const Table& t) { return Key(t.TableOwner, t.TableName); },
            [&](const Table* x, const Table* y) {
                Object(
                    x, y,
                    [](const Table& t) {
                        return std::make_tuple("table", t.TableOwner, t.TableName, std::string());
                    },
                    [&](const Table& p, const Table& q, Details& d) {
                        // This compare callback runs only when both tables exist, which requires
                        // both databases, so a and b are not null here.
                        CompareTable(p, q, columnsA, columnsB, d);
                        CompareTableDetails(a->Details, b->Details, "table", q.TableOwner,
                                            q.TableName, d);
                    });
                // Indexes are objects of their own.
                Pair(
                    x ? &x->Indexes : nullptr, y ? &y->Indexes : nullptr,
                    [](const Index& i) { return i.IndexName; },
                    [&](const Index* i, const Index* j) {
                        // The owning table is taken from the new side when present, for both the
                        // index's name and its catalog lookup.
                        const Table& t = y ? *y : *x;
                        Object(
                            i, j,
                            [&](const Index& ix) {
                                return std::make_tuple("index", t.TableOwner, ix.IndexName,
                                                       t.TableName);
                            },
                            [&](const Index& p, const Index& q, Details& d) {
                                CompareIndexDetails(a->Details, b->Details, t.TableOwner,
                                                    t.TableName, q.IndexName, d);
                                auto keys = [](const Index& ix) {
                                    return Joined(ix.Keys,
                                                  [](const IndexKey& k) { return k.ColumnName; });
                                };
                                d.Value("keys", "", "", keys(p), keys(q));
                                d.Value("uniqueness", "", "",
                                        IsUniqueIndex(p) ? "unique" : "not unique",
                                        IsUniqueIndex(q) ? "unique" : "not unique");
                                d.Value("description", "", "", p.IndexDescription,
                                        q.IndexDescription);
                            });
                    });
            });
    }

    void Views(const DatabaseParse* a, const DatabaseParse* b) {
        Pair(
            a ? &a->Views : nullptr, b ? &b->Views : nullptr,
            [](const View& v) { return Key(v.ViewOwner, v.ViewName); },
            [&](const View* x, const View* y) {
                Object(
                    x, y,
                    [](const View& v) {
                        return std::make_tuple("view", v.ViewOwner, v.ViewName, std::string());
                    },
                    [](const View& p, const View& q, Details& d) { CompareView(p, q, d); });
            });
    }

    // Routines are keyed by owner and name only, so a procedure that became a function pairs with
    // it. The entry then takes the new kind, and CompareRoutine's "function" flag reports the
    // switch.
    void Routines(const DatabaseParse* a, const DatabaseParse* b) {
        Pair(
            a ? &a->Routines : nullptr, b ? &b->Routines : nullptr,
            [](const Routine& r) { return Key(r.Owner, r.Name); },
            [&](const Routine* x, const Routine* y) {
                Object(
                    x, y,
                    [](const Routine& r) {
                        return std::make_tuple(r.IsFunction ? "function" : "procedure", r.Owner,
                                               r.Name, std::string());
                    },
                    [](const Routine& p, const Routine& q, Details& d) {
                        CompareRoutine(p, q, d);
                    });
            });
    }

    void Triggers(const DatabaseParse* a, const DatabaseParse* b) {
        // The key leaves out the table, so a trigger moved to another table pairs with its old
        // self and the move is shown as a "table" detail.
        Pair(
            a ? &a->Triggers : nullptr, b ? &b->Triggers : nullptr,
            [](const Trigger& t) { return Key(t.TriggerOwner, t.TriggerName); },
            [&](const Trigger* x, const Trigger* y) {
                Object(
                    x, y,
                    [](const Trigger& t) {
                        return std::make_tuple("trigger", t.TriggerOwner, t.TriggerName,
                                               t.TableName);
                    },
                    [](const Trigger& p, const Trigger& q, Details& d) {
                        d.Value("table", "", "", p.TableName, q.TableName);
                        d.Value("events", "", "", Events(p.IsInsert, p.IsUpdate, p.IsDelete),
                                Events(q.IsInsert, q.IsUpdate, q.IsDelete));
                        d.Value("description", "", "", p.TriggerDescription, q.TriggerDescription);
                        d.Text("source", "", "", p.TriggerText, q.TriggerText,
                               "trigger " + q.TriggerName);
                    });
            });
    }

    void FullTextCatalogs(const DatabaseParse* a, const DatabaseParse* b) {
        Pair(
            a ? &a->FullTextCatalogs : nullptr, b ? &b->FullTextCatalogs : nullptr,
            [](const FullTextCatalog& c) { return c.Name; },
            [&](const FullTextCatalog* x, const FullTextCatalog* y) {
                Object(
                    x, y,
                    [](const FullTextCatalog& c) {
                        return std::make_tuple("full-text catalog", std::string(), c.Name,
                                               std::string());
                    },
                    [](const FullTextCatalog& p, const FullTextCatalog& q, Details& d) {
                        auto columns = [](const FullTextTable& t) {
                            return Joined(t.Columns, [](const ObjectName& c) { return c.Name; });
                        };
                        // Full-text tables pair by table name. A table on both sides reports its
                        // column list and its index as separate details.
                        Pair(
                            &p.Tables, &q.Tables,
                            [](const FullTextTable& t) { return t.TableName; },
                            [&](const FullTextTable* s, const FullTextTable* t) {
                                if (!s) return d.Added("table", t->TableName, columns(*t));
                                if (!t) return d.Removed("table", s->TableName, columns(*s));
                                d.Value("table", t->TableName, "columns", columns(*s), columns(*t));
                                d.Value("table", t->TableName, "index", s->IndexName, t->IndexName);
                            });
                    });
            });
    }

    // Sequences, synonyms, types, partition functions and schemes, filegroups, DDL triggers:
    // objects of their own, typed by their lower-case ObjectType ("sequence", "table type"...).
    void OtherObjects(const DatabaseParse& a, const DatabaseParse& b) {
        // The rows come from the catalog details, which Database checks are present on both sides
        // before calling this.
        std::vector<const DetailRecord*> before, after;
        for (const DetailRecord& r : a.Details.Objects) before.push_back(&r);
        for (const DetailRecord& r : b.Details.Objects) after.push_back(&r);
        Pair(
            &before, &after,
            [](const DetailRecord* r) {
                // The key uses ObjectType as read, in its original case, while the reported type
                // is lower-cased below.
                return Key(r->Get("ObjectType"), r->Get("SchemaName"), r->Get("ObjectName"));
            },
            [&](const DetailRecord* const* x, const DetailRecord* const* y) {
                const DetailRecord& either = y ? **y : **x;
                // The lower-cased type text is stored in a deque, whose elements stay in place as
                // it grows, so this c_str pointer stays valid for the rest of the comparison.
                types_.push_back(ToLowerAscii(either.Get("ObjectType")));
                const char* type = types_.back().c_str();
                Object(
                    x ? *x : nullptr, y ? *y : nullptr,
                    [&](const DetailRecord& r) {
                        return std::make_tuple(type, r.Get("SchemaName"), r.Get("ObjectName"),
                                               std::string());
                    },
                    [&](const DetailRecord& p, const DetailRecord& q, Details& d) {
                        CompareRecords(p, q, "definition", "", d);
                        // Only a table type also has columns, constraints and properties to
                        // compare, through CompareTableDetails with kind "table type".
                        if (q.Get("ObjectType") == "TABLE TYPE")
                            CompareTableDetails(a.Details, b.Details, "table type",
                                                q.Get("SchemaName"), q.Get("ObjectName"), d);
                    });
            });
    }

    // Who may do what: users and roles as objects of their own, each with its role memberships
    // and the permissions granted or denied to it; the database's and server's settings; the
    // row-level security policies. Compared only where both parses read them (a parse made with
    // security left out has no principals). Sizes and row counts are figures, not changes.
    void Security(const CatalogueDetails& a, const CatalogueDetails& b) {
        // Principals need rows on both sides: an empty side means security was not read, not that
        // everyone was dropped. Settings are checked on their own, and policies run when either
        // side has any.
        const bool principals = !a.Principals.empty() && !b.Principals.empty();
        if (principals) Principals(a, b);
        Settings(a, b);
        if (!a.SecurityPolicies.empty() || !b.SecurityPolicies.empty()) Policies(a, b);
    }

    // Database and application roles count as roles; every other principal type is reported as a
    // user.
    static bool IsRole(const DetailRecord& r) {
        const std::string& type = r.Get("PrincipalType");
        return type == "DATABASE_ROLE" || type == "APPLICATION_ROLE";
    }

    // "SELECT on dbo.Orders", "SELECT on dbo.Customers (CreditLimit)", "CONNECT on the
    // database", "SELECT on schema Marketing".
    static std::string PermissionText(const DetailRecord& r) {
        const std::string& cls = r.Get("SecurableClass");
        std::string on;
        if (cls == "DATABASE")
            on = "the database";
        else if (cls == "SCHEMA")
            on = "schema " + r.Get("SchemaName");
        else
            on = (r.Get("SchemaName").empty() ? "" : r.Get("SchemaName") + ".") +
                 r.Get("ObjectName");
        if (!r.Get("ColumnName").empty()) on += " (" + r.Get("ColumnName") + ")";
        return r.Get("PermissionName") + " on " + on;
    }

    // Only GRANT_WITH_GRANT_OPTION is reworded; other states are shown as read.
    static std::string StateText(const std::string& state) {
        return state == "GRANT_WITH_GRANT_OPTION" ? "GRANT WITH GRANT OPTION" : state;
    }

    void Principals(const CatalogueDetails& a, const CatalogueDetails& b) {
        std::vector<const DetailRecord*> before, after;
        for (const DetailRecord& r : a.Principals) before.push_back(&r);
        for (const DetailRecord& r : b.Principals) after.push_back(&r);
        // Looks up the members of the role with that name, ignoring case. For a user there is
        // normally no such role, so its list is empty on both sides.
        auto membersOf = [](const CatalogueDetails& d, const std::string& role) {
            std::vector<std::string> out;
            for (const DetailRecord& m : d.RoleMembers)
                if (EqualsIgnoreCase(m.Get("RoleName"), role)) out.push_back(m.Get("MemberName"));
            return out;
        };
        auto permissionsOf = [](const CatalogueDetails& d, const std::string& grantee) {
            std::vector<const DetailRecord*> out;
            for (const DetailRecord& p : d.Permissions)
                if (EqualsIgnoreCase(p.Get("Grantee"), grantee)) out.push_back(&p);
            return out;
        };
        // Principals pair by lower-cased name, so a principal whose name only changed case is the
        // same one.
        Pair(
            &before, &after,
            [](const DetailRecord* r) { return ToLowerAscii(r->Get("PrincipalName")); },
            [&](const DetailRecord* const* x, const DetailRecord* const* y) {
                const DetailRecord& either = y ? **y : **x;
                Object(
                    x ? *x : nullptr, y ? *y : nullptr,
                    [&](const DetailRecord& r) {
                        return std::make_tuple(IsRole(either) ? "role" : "user", std::string(),
                                               r.Get("PrincipalName"), std::string());
                    },
                    [&](const DetailRecord& p, const DetailRecord& q, Details& d) {
                        d.Value("type", "", "", p.Get("PrincipalType"), q.Get("PrincipalType"));
                        d.Value("login", "", "", p.Get("LoginName"), q.Get("LoginName"));
                        d.Value("default schema", "", "", p.Get("DefaultSchema"),
                                q.Get("DefaultSchema"));
                        d.Value("owner", "", "", p.Get("OwnerName"), q.Get("OwnerName"));
                        // Both sides' members and permissions are looked up by the new name. The
                        // lookups ignore case, so this still finds the old side's rows after a
                        // change of case.
                        const std::string& name = q.Get("PrincipalName");
                        const std::vector<std::string> m1 = membersOf(a, name),
                                                       m2 = membersOf(b, name);
                        // Members are only added or removed; a paired member has nothing more to
                        // compare.
                        Pair(
                            &m1, &m2, [](const std::string& m) { return ToLowerAscii(m); },
                            [&](const std::string* s, const std::string* t) {
                                if (!s) d.Added("member", *t);
                                if (!t) d.Removed("member", *s);
                            });
                        const std::vector<const DetailRecord*> g1 = permissionsOf(a, name),
                                                               g2 = permissionsOf(b, name);
                        // Permissions pair by their lower-cased text (permission, securable and
                        // column), so a change from GRANT to DENY on the same securable is a
                        // "state" change, not a removal plus an addition.
                        Pair(
                            &g1, &g2,
                            [](const DetailRecord* r) { return ToLowerAscii(PermissionText(*r)); },
                            [&](const DetailRecord* const* s, const DetailRecord* const* t) {
                                if (!s)
                                    return d.Added("permission", PermissionText(**t),
                                                   StateText((*t)->Get("PermissionState")));
                                if (!t)
                                    return d.Removed("permission", PermissionText(**s),
                                                     StateText((*s)->Get("PermissionState")));
                                d.Value("permission", PermissionText(**t), "state",
                                        StateText((*s)->Get("PermissionState")),
                                        StateText((*t)->Get("PermissionState")));
                            });
                    });
            });
    }

    // The database's and server's settings as one object named after the database.
    void Settings(const CatalogueDetails& a, const CatalogueDetails& b) {
        // Rows of the SIZE class are left out, so growth in size is never reported as a change.
        std::vector<const DetailRecord*> before, after;
        for (const DetailRecord& r : a.DatabaseProperties)
            if (r.Get("PropertyClass") != "SIZE") before.push_back(&r);
        for (const DetailRecord& r : b.DatabaseProperties)
            if (r.Get("PropertyClass") != "SIZE") after.push_back(&r);
        // When either side has no setting rows, nothing can be compared and no entry is made.
        if (before.empty() || after.empty()) return;
        std::vector<Detail> details;
        Details d(details);
        Pair(
            &before, &after,
            [](const DetailRecord* r) {
                // Settings pair by class and name, which keeps a server setting apart from a
                // database setting of the same name.
                return r->Get("PropertyClass") + "." + r->Get("PropertyName");
            },
            [&](const DetailRecord* const* s, const DetailRecord* const* t) {
                if (!s || !t) return;  // read by one parse only (security left out, a new view)
                // The shown name comes from the new row; server-class settings get a "server "
                // prefix.
                const DetailRecord& either = **t;
                const std::string name =
                    (either.Get("PropertyClass") == "SERVER" ? "server " : "") +
                    either.Get("PropertyName");
                d.Value("setting", name, "", (*s)->Get("PropertyValue"),
                        (*t)->Get("PropertyValue"));
            });
        if (details.empty()) return;
        // All setting differences go into one entry of type "database settings" named after the
        // current database, made only when some value differs.
        Begin(ChangeKind::Changed, "database settings", "", database_).Details = std::move(details);
    }

    void Policies(const CatalogueDetails& a, const CatalogueDetails& b) {
        // One row per predicate: gathered per policy.
        struct Policy {
            // first is the policy's first row, which supplies its name and flags; predicates holds
            // one text per predicate row.
            const DetailRecord* first = nullptr;
            std::vector<std::string> predicates;
        };
        auto gather = [](const CatalogueDetails& d) {
            std::vector<Policy> out;
            std::unordered_map<std::string, std::size_t> at;
            for (const DetailRecord& r : d.SecurityPolicies) {
                const std::string key =
                    ToLowerAscii(r.Get("SchemaName") + "." + r.Get("PolicyName"));
                // Rows are grouped by lower-cased "schema.policy". A policy is stored by its
                // index, because a reference into out would not survive the next push_back.
                auto [it, added] = at.emplace(key, out.size());
                if (added) out.push_back({&r, {}});
                // A row without a predicate type still creates its policy but adds no predicate.
                // Example: BLOCK, AFTER INSERT, dbo.Orders, definition x gives "BLOCK AFTER INSERT
                // on dbo.Orders: x".
                if (!r.Get("PredicateType").empty())
                    out[it->second].predicates.push_back(
                        r.Get("PredicateType") +
                        (r.Get("Operation").empty() ? "" : " " + r.Get("Operation")) + " on " +
                        r.Get("TargetSchema") + "." + r.Get("TargetName") + ": " +
                        r.Get("Definition"));
            }
            return out;
        };
        const std::vector<Policy> before = gather(a), after = gather(b);
        Pair(
            &before, &after,
            [](const Policy& p) {
                return ToLowerAscii(p.first->Get("SchemaName") + "." + p.first->Get("PolicyName"));
            },
            [&](const Policy* x, const Policy* y) {
                Object(
                    x, y,
                    [](const Policy& p) {
                        return std::make_tuple("security policy", p.first->Get("SchemaName"),
                                               p.first->Get("PolicyName"), std::string());
                    },
                    [](const Policy& p, const Policy& q, Details& d) {
                        d.Flag("enabled", "", "", p.first->Flag("IsEnabled"),
                               q.first->Flag("IsEnabled"));
                        // Predicates pair by their lower-cased full text, so an edited predicate
                        // is reported as one removed and one added.
                        Pair(
                            &p.predicates, &q.predicates,
                            [](const std::string& s) { return ToLowerAscii(s); },
                            [&](const std::string* s, const std::string* t) {
                                if (!s) d.Added("predicate", *t);
                                if (!t) d.Removed("predicate", *s);
                            });
                    });
            });
    }

    static void CompareTable(const Table& p, const Table& q, const ColumnNames& columnsA,
                             const ColumnNames& columnsB, Details& d) {
        d.Value("description", "", "", p.TableDescription, q.TableDescription);
        // A key name that appears is reported as added, one that disappears as removed, and a
        // differing name on both sides as a renamed key.
        if (p.PrimaryKeyName != q.PrimaryKeyName) {
            if (p.PrimaryKeyName.empty())
                d.Added("primary key", q.PrimaryKeyName);
            else if (q.PrimaryKeyName.empty())
                d.Removed("primary key", p.PrimaryKeyName);
            else
                d.Value("primary key", "", "name", p.PrimaryKeyName, q.PrimaryKeyName);
        }
        Pair(
            &p.Columns, &q.Columns, [](const Column& c) { return c.ColumnName; },
            [&](const Column* s, const Column* t) {
                if (!s) return d.Added("column", t->ColumnName, ColumnSummary(*t));
                if (!t) return d.Removed("column", s->ColumnName, ColumnSummary(*s));
                const std::string& name = t->ColumnName;
                d.Value("column", name, "type", s->TypeName, t->TypeName);
                d.Value("column", name, "length", s->Length, t->Length);
                d.Flag("column", name, "nullable", s->IsNullable, t->IsNullable);
                d.Flag("column", name, "identity", s->IsIdentity, t->IsIdentity);
                d.Flag("column", name, "primary key", s->IsPrimaryKey, t->IsPrimaryKey);
                // The key order is compared only when the column is a key column on both sides;
                // otherwise the "primary key" flag already reports the difference.
                if (s->IsPrimaryKey && t->IsPrimaryKey)
                    d.Value("column", name, "key order", std::to_string(s->PrimaryKeySequence),
                            std::to_string(t->PrimaryKeySequence));
                d.Value("column", name, "description", s->ColumnDescription, t->ColumnDescription);
            });
        const std::vector<Relation> before = RelationsOf(p, columnsA),
                                    after = RelationsOf(q, columnsB);
        // Relationships are only added or removed, because their key already holds every shown
        // field.
        Pair(
            &before, &after, [](const Relation& r) { return r.Key; },
            [&](const Relation* s, const Relation* t) {
                if (!s) d.Added("relationship", t->Name, t->Text);
                if (!t) d.Removed("relationship", s->Name, s->Text);
            });
    }

    static void CompareView(const View& p, const View& q, Details& d) {
        d.Value("description", "", "", p.ViewDescription, q.ViewDescription);
        Pair(
            &p.Columns, &q.Columns, [](const ViewColumn& c) { return c.ColumnName; },
            [&](const ViewColumn* s, const ViewColumn* t) {
                if (!s) return d.Added("column", t->ColumnName, ViewColumnSummary(*t));
                if (!t) return d.Removed("column", s->ColumnName, ViewColumnSummary(*s));
                const std::string& name = t->ColumnName;
                d.Value("column", name, "type", s->TypeName, t->TypeName);
                d.Value("column", name, "length", s->Length, t->Length);
                d.Flag("column", name, "nullable", s->IsNullable, t->IsNullable);
                d.Flag("column", name, "primary key", s->IsPrimaryKey, t->IsPrimaryKey);
            });
        // The view's source is compared last, labelled with the new view name in the diff headers.
        d.Text("source", "", "", p.ViewText, q.ViewText, "view " + q.ViewName);
    }

    static void CompareRoutine(const Routine& p, const Routine& q, Details& d) {
        d.Flag("function", "", "", p.IsFunction, q.IsFunction);
        d.Value("description", "", "", p.Description, q.Description);
        Pair(
            &p.Parameters, &q.Parameters, [](const Parameter& x) { return x.Name; },
            [&](const Parameter* s, const Parameter* t) {
                if (!s) return d.Added("parameter", t->Name, ParameterSummary(*t));
                if (!t) return d.Removed("parameter", s->Name, ParameterSummary(*s));
                d.Value("parameter", t->Name, "type", s->TypeName, t->TypeName);
                // The length is compared as the text of a number, so 0 against 50 reads "0" ->
                // "50".
                d.Value("parameter", t->Name, "length", std::to_string(s->Length),
                        std::to_string(t->Length));
                d.Value("parameter", t->Name, "direction", s->ColumnType, t->ColumnType);
                d.Value("parameter", t->Name, "description", s->Description, t->Description);
            });
        d.Text("source", "", "", p.Source, q.Source,
               (q.IsFunction ? "function " : "procedure ") + q.Name);
    }

    static void CompareJob(const Job& p, const Job& q, Details& d) {
        d.Flag("enabled", "", "", p.IsEnabled, q.IsEnabled);
        d.Value("description", "", "", p.Description, q.Description);
        // Steps and schedules pair by name. A renamed step or schedule is reported as one removed
        // and one added.
        Pair(
            &p.Steps, &q.Steps, [](const JobStep& s) { return s.Name; },
            [&](const JobStep* s, const JobStep* t) {
                if (!s) return d.Added("step", t->Name, t->Subsystem);
                if (!t) return d.Removed("step", s->Name, s->Subsystem);
                d.Value("step", t->Name, "subsystem", s->Subsystem, t->Subsystem);
                d.Text("step", t->Name, "command", s->Command, t->Command, "step " + t->Name);
            });
        Pair(
            &p.Schedules, &q.Schedules, [](const JobSchedule& s) { return s.Name; },
            [&](const JobSchedule* s, const JobSchedule* t) {
                if (!s) return d.Added("schedule", t->Name, ScheduleWording(*t));
                if (!t) return d.Removed("schedule", s->Name, ScheduleWording(*s));
                d.Value("schedule", t->Name, "wording", ScheduleWording(*s), ScheduleWording(*t));
                d.Flag("schedule", t->Name, "enabled", s->IsEnabled, t->IsEnabled);
                d.Value("schedule", t->Name, "description", s->Description, t->Description);
            });
    }

    // The ChangeSet being filled; it must outlive this Comparer.
    ChangeSet& set_;
    // The server and database stamped on each change by Begin; database_ is empty for server-level
    // objects.
    std::string server_, database_;
    // A deque keeps each string in place as it grows, so the type pointers handed out in
    // OtherObjects stay valid.
    std::deque<std::string> types_;  // type texts of the other objects (kept for their changes)
};

// The rank of a type in the sort. Every type not in the list (users, roles, settings, policies,
// sequences and other catalog types) gets 9 and is then ordered by schema, table and name.
int TypeOrder(const std::string& type) {
    static const char* const order[] = {
        "table", "index",  "view", "procedure", "function", "trigger", "full-text catalog",
        "job",   "package"};
    // The bound 9 is the number of names in the list above.
    for (int i = 0; i < 9; ++i)
        if (type == order[i]) return i;
    return 9;
}

}  // namespace

ChangeSet CompareParses(const model::Parse& from, const model::Parse& to) {
    ChangeSet set;
    set.ProjectName = to.ProjectName;
    auto date = [](const model::Parse& p) {
        // The ISO date is preferred when the parse has one, so the report can show it in a uniform
        // form.
        return p.ParseDateIso.empty() ? p.ParseDate : p.ParseDateIso;
    };
    set.From = {from.ParseID, date(from), ""};
    set.To = {to.ParseID, date(to), ""};
    // A temporary Comparer fills set; nothing of it is used after this line.
    Comparer(set).Servers(from, to);
    // Server-level objects (no database) after the databases of their server.
    std::stable_sort(set.Changes.begin(), set.Changes.end(),
                     [](const ObjectChange& x, const ObjectChange& y) {
                         // Sorts by server first. Database.empty() puts a server's database
                         // objects (false) before its jobs and packages (true). Then come the
                         // database name, the type rank, schema, table and name. The sort is
                         // stable, so entries with equal keys keep the order Pair reported them
                         // in.
                         return std::make_tuple(x.Server, x.Database.empty(), x.Database,
                                                TypeOrder(x.Type), x.Schema, x.Table, x.Name) <
                                std::make_tuple(y.Server, y.Database.empty(), y.Database,
                                                TypeOrder(y.Type), y.Schema, y.Table, y.Name);
                     });
    // Overlay text edits are compared apart from the catalog objects and stored in their own
    // field.
    set.OverlayEdits = CompareOverlayTexts(from.OverlayTexts, to.OverlayTexts);
    return set;
}

}  // namespace vellumark::changes
