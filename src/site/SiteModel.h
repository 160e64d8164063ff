#pragma once
// What the modern site is written from: one parse as model structs, grouped by server, with the
// schema (owner) of each object. LoadSiteParse reads it with the model's whole-parse loader.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "datastore/DataStoreClass.h"
#include "datastore/IndexKeyOrder.h"
#include "parse/CatalogueDetails.h"
#include "parse/Coverage.h"
#include "parse/DescriptionMarks.h"
#include "parse/Model.h"
#include "site/SiteChanges.h"

namespace vellumark::site {

// Which kinds of objects the project documents (its Document... options).
struct SiteContent {
    bool Tables = true, Views = true, Routines = true, Triggers = true, Indexes = true,
         FullText = true, Dependencies = true, Descriptions = true, Jobs = true, Packages = true,
         ColourCode = true;
};

struct SiteDatabase {
    model::Database Info;
    std::vector<model::Table> Tables;  // each in name order
    std::vector<model::View> Views;
    std::vector<model::Routine> Routines;  // with parameters
    std::vector<model::Trigger> Triggers;
    std::vector<model::FullTextCatalog> Catalogs;  // with their tables
    model::DependencyRows Dependencies;
    // The schema (owner) of each table, view, routine and trigger, by id.
    std::unordered_map<std::int64_t, std::string> TableSchema, ViewSchema, RoutineSchema,
        TriggerSchema;
    // What the catalog views added (empty for a parse made without them).
    model::CatalogueDetails Details;
};

struct SiteServer {
    std::string Name;
    std::vector<SiteDatabase> Databases;
    std::vector<model::Job> Jobs;  // with steps and schedules
    std::vector<model::Package> Packages;
};

struct SiteParse {
    std::string ProjectName, ParseDate;
    std::vector<SiteServer> Servers;  // in server name order
    // The extended properties shown as descriptions; the others are listed as properties.
    std::vector<std::string> DescriptionProperties;
    // What changed since the project's earlier complete parse; none when there is none.
    std::optional<SiteChanges> Changes;
    // The documentation coverage of every database, counted before any kind is left out.
    std::vector<model::DatabaseCoverage> Coverage;
    // The places whose description the project's overlay folder gave or differs from.
    model::DescriptionMarks OverlayMarks;
    // Each mark's place in OverlayMarks, by OverlayPlaceKey.
    std::unordered_map<std::string, std::size_t> OverlayMarkAt;
};

// The key of a described place: database, schema, object, part kind ("", "column",
// "parameter") and part.
std::string OverlayPlaceKey(const std::string& database, const std::string& schema,
                            const std::string& object, const std::string& partKind,
                            const std::string& part);

// Changes the parse as read before the site is made (the overlay's descriptions put in), and
// says which places it marked.
using ParseAdjustment = std::function<model::DescriptionMarks(model::Parse&)>;

// Reads parse `parseId`, adjusts it when `adjust` is given, and keeps what `content` asks for
// ("" for `projectName`: the stored name). Throws std::runtime_error when there is no such
// parse.
SiteParse LoadSiteParse(DataStoreClass& dataStore, std::int32_t parseId,
                        const std::string& projectName, const SiteContent& content,
                        const ParseAdjustment& adjust = {});

// Marks the index keys named in `descending` as descending.
void MarkDescendingKeys(SiteParse& parse, const DescendingKeys& descending);

// One use of an object by another, with both ends' kinds made plain: the rows of the
// dependency table name their ends' types in two ways (an object's use of a column names its
// own type first; "is used by" rows name the used object's type first).
struct Use {
    enum class Kind { Table, View, Routine, Trigger };
    Kind UserKind = Kind::Table;
    std::int64_t UserID = 0;
    Kind UsedKind = Kind::Table;
    std::int64_t UsedID = 0;        // for a column: its table or view
    std::int64_t UsedColumnID = 0;  // 0 unless a column is used
};

// The uses in a database's dependency rows; rows naming an unknown type or an object that was
// not read are left out.
std::vector<Use> UsesOf(const SiteDatabase& database);

}  // namespace vellumark::site
