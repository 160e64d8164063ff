#pragma once
// The database pages and the summary page of the site, pure functions of the model: the builder
// reads the names a database page lists (the kinds the project documents) and hands them here.

#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/Clock.h"
#include "parse/Model.h"

namespace vellumark::render {

// The objects a database page lists, in the order read; a kind the project does not document
// is not read and stays empty. Routines hold stored procedures and functions together.
struct DatabaseContents {
    std::vector<model::ObjectName> Tables, Views, Routines, Triggers, Indexes, FullTextCatalogs;
};

// The product named in the credit lines of the site.
struct ProductCredit {
    std::string WebAddress, Version, Title;
    static ProductCredit Of(const AppContext& ctx) {
        return {ctx.ProductWebAddress, ctx.AppVersion, ctx.AppTitle};
    }
};

// A database's page ("Database_<database>.htm") and its part of the summary page.
struct DatabasePage {
    std::string Body;     // description, then per documented kind its links or none-found line
    std::string Summary;  // the database's heading and one count line per documented kind
};
DatabasePage DatabasePageOf(const ProjectSettings& project, const model::Database& database,
                            const DatabaseContents& contents);

// The summary page ("Introduction.htm"): the heading, the databases' summaries in order and the
// credit paragraph with the time of this run and of the examination of the databases.
std::string IntroductionBody(const std::string& databaseSummaries, const ProductCredit& credit,
                             const LocalTime& created, const LocalTime& parsed);

}  // namespace vellumark::render
