#pragma once
// Documentation coverage: per database and schema, how many tables, columns, views, routines and
// parameters have a description, and which have none. Lint prints it, the modern site shows it
// and the JSON export carries it; all three count the same way here.

#include <string>
#include <vector>

#include "parse/ParseLoad.h"

namespace vellumark::model {

// True for a parameter a caller passes (input or output); false for the return value and the
// result columns that the server lists among a routine's parameters.
bool IsArgument(const Parameter& p);

struct CoverageCount {
    int Documented = 0, Total = 0;
    void Add(bool documented) {
        ++Total;
        if (documented) ++Documented;
    }
    // The share in percent, 100 when there is nothing to document.
    double Percent() const { return Total == 0 ? 100.0 : 100.0 * Documented / Total; }
};

// An object (or a column or parameter of one) without a description.
struct UndocumentedItem {
    std::string Kind;    // table, column, view, procedure, function, parameter
    std::string Schema;  // the owner
    std::string Name;    // the table, view or routine
    std::string Part;    // the column or parameter; "" for the object itself
};

struct CoverageCounts {
    CoverageCount Tables, Columns, Views, Routines, Parameters;
    CoverageCount All() const;  // every kind together
    void Add(const CoverageCounts& other);
};

struct SchemaCoverage {
    std::string Schema;
    CoverageCounts Counts;
    std::vector<UndocumentedItem> Undocumented;  // objects in name order, each before its parts
};

struct DatabaseCoverage {
    std::string Server, Database;
    CoverageCounts Counts;
    std::vector<SchemaCoverage> Schemas;  // by schema name
};

// The coverage of one database; a description counts when it holds more than white space.
DatabaseCoverage CoverageOf(const std::string& server, const DatabaseParse& db);
// Every database of a parse, servers and databases in the parse's order.
std::vector<DatabaseCoverage> CoverageOf(const Parse& parse);

// The schemas of every database, the least documented first (then by server, database and
// schema name), for the pages that lead with the worst.
struct RankedSchema {
    const DatabaseCoverage* Database;
    const SchemaCoverage* Schema;
};
std::vector<RankedSchema> WorstSchemasFirst(const std::vector<DatabaseCoverage>& coverage);

// "12/40 (30.0%)".
std::string CoverageText(const CoverageCount& count);

}  // namespace vellumark::model
