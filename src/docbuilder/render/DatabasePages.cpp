/*
 * Builds a database's page body and its block of the documentation summary, then the introduction
 * page that gathers those blocks. DatabasePageOf adds one section for each kind the project
 * documents, through AppendKind and a KindWords constant holding that kind's fixed text. Each
 * AppendKind call also adds the kind's count line to the summary. Stored procedures and functions
 * share one setting and are split by IsFunction into two sections.
 */
#include "docbuilder/render/DatabasePages.h"

#include <cstdio>

#include "core/Text.h"
#include "docbuilder/PageNames.h"

namespace vellumark::render {

namespace {

// One kind's section of a database page and its line of the summary.
struct KindWords {
    // The page kind used to build the object and list page names for the links.
    PageNames::Kind kind;
    const char* heading;
    // The text before the count in the summary line; linkText labels the link to the list page.
    const char* summaryLabel;
    const char* linkText;
    const char* noneFound;
};

constexpr KindWords kTables{PageNames::Kind::Table, "<h2>Tables</h2>",
                            "Number of Tables: ", "View Tables", "No tables were found."};
constexpr KindWords kViews{PageNames::Kind::View, "<h2>Views</h2>",
                           "Number of Views: ", "View Views", "No views were found."};
constexpr KindWords kProcedures{PageNames::Kind::StoredProcedure, "<h2>Stored Procedures</h2>",
                                "Number of Stored Procedures: ", "View Stored Procedures",
                                "No stored procedures were found."};
constexpr KindWords kFunctions{PageNames::Kind::Function, "<h2>Functions</h2>",
                               "Number of Functions: ", "View Functions",
                               "No functions were found."};
constexpr KindWords kTriggers{PageNames::Kind::Trigger, "<h2>Triggers</h2>",
                              "Number of Triggers: ", "View Triggers", "No triggers were found."};
constexpr KindWords kIndexes{PageNames::Kind::Index, "<h2>Indexes</h2>",
                             "Number of Indexes: ", "View Indexes", "No indexes were found."};
constexpr KindWords kFullText{PageNames::Kind::FullTextCatalog, "<h2>Full-Text Catalogs</h2>",
                              "Number of Full-Text Catalogs: ", "View Full-Text Catalogs",
                              "No full-text catalogs were found."};

// Appends one kind's section to the page and its count line to the summary.
void AppendKind(DatabasePage& out, std::int32_t databaseId, const KindWords& words,
                const std::vector<const model::ObjectName*>& objects) {
    // Each section lists every object as a link opening in the mainFrame target, or shows the
    // noneFound sentence when there are none.
    out.Body += words.heading;
    out.Body += "\r\n";
    if (objects.empty()) out.Body += words.noneFound;
    for (const model::ObjectName* object : objects)
        out.Body += "<a href=\"" + PageNames::Object(databaseId, words.kind, object->ID) +
                    "\" target=\"mainFrame\">\r\n" + HtmlEscape(object->Name) + "</a><br>\r\n";
    out.Summary += words.summaryLabel + std::to_string(objects.size());
    // The list-page link is added only when there is at least one object. For example, 3 tables
    // give "Number of Tables: 3 [ View Tables link ]", while 0 give "Number of Tables: 0" alone.
    if (objects.empty())
        out.Summary += "<br>\r\n";
    else
        out.Summary += " [ <a href=\"" + PageNames::List(databaseId, words.kind) + "\">" +
                       words.linkText + "</a> ]<br>\r\n";
}

// The pointers point into the caller's vector, so the result is usable only while that vector
// lives; DatabasePageOf uses it within the same call.
std::vector<const model::ObjectName*> All(const std::vector<model::ObjectName>& objects) {
    std::vector<const model::ObjectName*> out;
    out.reserve(objects.size());
    for (const model::ObjectName& object : objects) out.push_back(&object);
    return out;
}

std::string ShortTime(const LocalTime& t) {
    char buf[8];
    // Hours and minutes, two digits each with leading zeros; for example, 9:05 is written as
    // "09:05".
    std::snprintf(buf, sizeof buf, "%02d:%02d", t.tm_hour, t.tm_min);
    return buf;
}

}  // namespace

DatabasePage DatabasePageOf(const ProjectSettings& project, const model::Database& database,
                            const DatabaseContents& contents) {
    const std::int32_t id = database.DatabaseID;
    DatabasePage out;
    // Body opens with the escaped description, and Summary opens with a heading linking to the
    // database page.
    out.Body = "<p>" + HtmlEscape(database.DatabaseDescription) + "</p>\r\n";
    out.Summary = "<h3>Database <a href=\"" + PageNames::Database(id) + "\">" +
                  HtmlEscape(database.DatabaseName) + "</a></h3>\r\n";
    // Sections follow a fixed order (tables, views, procedures, functions, triggers, indexes,
    // full-text catalogs), each only when its setting is on.
    if (project.DocumentTables) AppendKind(out, id, kTables, All(contents.Tables));
    if (project.DocumentViews) AppendKind(out, id, kViews, All(contents.Views));
    if (project.DocumentStoredProcedures) {
        std::vector<const model::ObjectName*> procedures, functions;
        for (const model::ObjectName& routine : contents.Routines)
            (routine.IsFunction ? functions : procedures).push_back(&routine);
        AppendKind(out, id, kProcedures, procedures);
        AppendKind(out, id, kFunctions, functions);
    }
    if (project.DocumentTriggers) AppendKind(out, id, kTriggers, All(contents.Triggers));
    if (project.DocumentIndexes) AppendKind(out, id, kIndexes, All(contents.Indexes));
    if (project.DocumentFullTextCatalogs)
        AppendKind(out, id, kFullText, All(contents.FullTextCatalogs));
    return out;
}

std::string IntroductionBody(const std::string& databaseSummaries, const ProductCredit& credit,
                             const LocalTime& created, const LocalTime& parsed) {
    std::string body = "<h2>Database Documentation Summary</h2>\r\n";
    body += databaseSummaries;
    // The link target is the credit's web address with "?V=" and the version appended.
    body += "<p>Documentation was created by the <a href=\"" + credit.WebAddress +
            "?V=" + credit.Version + "\" target=\"_blank\" title=\"" + credit.Title +
            " website \">" + credit.Title + "</a>\r\n";
    body += " on \r\n";
    body += FormatLongDate(created) + "\r\n";
    body += " at \r\n";
    body += ShortTime(created);
    // The creation time is followed by the time of the examination, both formatted with
    // FormatLongDate and ShortTime.
    body += ", based on an examination of the database(s) performed on \r\n";
    body += FormatLongDate(parsed) + "\r\n";
    body += " at \r\n";
    body += ShortTime(parsed);
    body += ".</p>\r\n";
    return body;
}

}  // namespace vellumark::render
