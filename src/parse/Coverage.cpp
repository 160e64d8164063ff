/*
 * Measures how fully a parse is documented by counting which tables, columns, views, routines and
 * argument parameters carry a description with more than white space. Each database is grouped by
 * owner schema in a std::map, so its schemas come out sorted by name. Database totals are the sum
 * of the schema totals. WorstSchemasFirst ranks schemas from every database by documented share
 * and holds pointers into the coverage vector it is given, so that vector must stay alive and
 * unchanged while the ranking is used.
 */
#include "parse/Coverage.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace vellumark::model {

namespace {

// Only space, tab, CR and LF count as blank, so "" and " \r\n" are both undocumented, while any
// other character (including other white space) counts as a description.
bool Documented(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") != std::string::npos;
}

}  // namespace

// A nameless parameter is never an argument; the two ColumnType texts are matched exactly, letter
// case included.
bool IsArgument(const Parameter& p) {
    return !p.Name.empty() && p.ColumnType != "Return Value" && p.ColumnType != "Result Column";
}

CoverageCount CoverageCounts::All() const {
    CoverageCount all;
    // Sums field by field over the five kinds; a kind missing from this list would be left out of
    // every overall figure.
    for (const CoverageCount* c : {&Tables, &Columns, &Views, &Routines, &Parameters}) {
        all.Documented += c->Documented;
        all.Total += c->Total;
    }
    return all;
}

void CoverageCounts::Add(const CoverageCounts& other) {
    CoverageCount* mine[] = {&Tables, &Columns, &Views, &Routines, &Parameters};
    const CoverageCount* theirs[] = {&other.Tables, &other.Columns, &other.Views, &other.Routines,
                                     &other.Parameters};
    // The 5 is the length of both arrays; a new kind in CoverageCounts must be added to both lists
    // and to All.
    for (int i = 0; i < 5; ++i) {
        mine[i]->Documented += theirs[i]->Documented;
        mine[i]->Total += theirs[i]->Total;
    }
}

DatabaseCoverage CoverageOf(const std::string& server, const DatabaseParse& db) {
    std::map<std::string, SchemaCoverage> schemas;
    // operator[] creates a schema's entry on first use, so every owner seen, even "", gets a
    // SchemaCoverage.
    auto schema = [&](const std::string& name) -> SchemaCoverage& {
        SchemaCoverage& s = schemas[name];
        s.Schema = name;
        return s;
    };
    // Only missing descriptions are recorded; part stays "" when the item is the object itself.
    auto note = [](SchemaCoverage& s, bool documented, std::string kind, const std::string& name,
                   std::string part = "") {
        if (!documented) s.Undocumented.push_back({std::move(kind), s.Schema, name, part});
    };
    // Within a schema, Undocumented lists tables (each followed by its columns) before views, and
    // views before routines.
    for (const Table& t : db.Tables) {
        SchemaCoverage& s = schema(t.TableOwner);
        const bool d = Documented(t.TableDescription);
        s.Counts.Tables.Add(d);
        note(s, d, "table", t.TableName);
        for (const Column& c : t.Columns) {
            const bool cd = Documented(c.ColumnDescription);
            s.Counts.Columns.Add(cd);
            note(s, cd, "column", t.TableName, c.ColumnName);
        }
    }
    for (const View& v : db.Views) {
        SchemaCoverage& s = schema(v.ViewOwner);
        const bool d = Documented(v.ViewDescription);
        s.Counts.Views.Add(d);
        note(s, d, "view", v.ViewName);
    }
    for (const Routine& r : db.Routines) {
        SchemaCoverage& s = schema(r.Owner);
        const bool d = Documented(r.Description);
        s.Counts.Routines.Add(d);
        // Functions and procedures share the Routines count and differ only in the recorded Kind.
        note(s, d, r.IsFunction ? "function" : "procedure", r.Name);
        for (const Parameter& p : r.Parameters) {
            // Return values and result columns are left out of both Documented and Total.
            if (!IsArgument(p)) continue;
            const bool pd = Documented(p.Description);
            s.Counts.Parameters.Add(pd);
            note(s, pd, "parameter", r.Name, p.Name);
        }
    }
    DatabaseCoverage out;
    out.Server = server;
    out.Database = db.Info.DatabaseName;
    // The counts are added before s is moved; moving first would add from a moved-from entry.
    for (auto& [name, s] : schemas) {
        out.Counts.Add(s.Counts);
        out.Schemas.push_back(std::move(s));
    }
    return out;
}

std::vector<DatabaseCoverage> CoverageOf(const Parse& parse) {
    std::vector<DatabaseCoverage> out;
    for (const ServerParse& s : parse.Servers)
        for (const DatabaseParse& db : s.Databases) out.push_back(CoverageOf(s.DatabaseServer, db));
    return out;
}

std::vector<RankedSchema> WorstSchemasFirst(const std::vector<DatabaseCoverage>& coverage) {
    std::vector<RankedSchema> out;
    for (const DatabaseCoverage& d : coverage)
        for (const SchemaCoverage& s : d.Schemas) out.push_back({&d, &s});
    // stable_sort keeps the input order for equal shares, so ties stay in coverage order and in
    // schema order within a database.
    std::stable_sort(out.begin(), out.end(), [](const RankedSchema& a, const RankedSchema& b) {
        CoverageCount ca = a.Schema->Counts.All(), cb = b.Schema->Counts.All();
        // Nothing to document counts as fully documented; compared as fractions, so equal
        // shares tie exactly.
        if (ca.Total == 0) ca = {1, 1};
        // A schema with nothing to document reads as 1/1, so it ties with fully documented schemas
        // and sorts after any gap.
        if (cb.Total == 0) cb = {1, 1};
        // Cross-multiplying compares the fractions without floating point: 3/4 against 6/8 gives
        // 24 < 24, false both ways, a tie; 1/3 against 1/2 gives 2 < 3, so 1/3 comes first. long
        // long keeps the products from overflowing.
        return static_cast<long long>(ca.Documented) * cb.Total <
               static_cast<long long>(cb.Documented) * ca.Total;
    });
    return out;
}

std::string CoverageText(const CoverageCount& count) {
    char percent[16];
    // Percent gives 100 for a zero Total, so an empty count prints "0/0 (100.0%)"; 12 of 40 prints
    // "12/40 (30.0%)".
    std::snprintf(percent, sizeof percent, "%.1f", count.Percent());
    return std::to_string(count.Documented) + "/" + std::to_string(count.Total) + " (" + percent +
           "%)";
}

}  // namespace vellumark::model
