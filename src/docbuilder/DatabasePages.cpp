// The database pages ("Database_<id>.htm": description and objects by kind) and the summary page
// "Introduction.htm" (counts per kind and database, and the credit paragraph).
#include <cstdio>
#include <string>

#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"

namespace vellumark {

namespace {

// One section of the database page and one line of the summary.
struct Kind {
    bool ProjectSettings::*option;
    const char* heading;
    const char* linkPiece;
    const char* listSuffix;
    const char* summaryLabel;
    const char* linkText;
    const char* noneFound;
};

constexpr Kind kTables{&ProjectSettings::DocumentTables,
                       "<h2>Tables</h2>",
                       "_Table_",
                       "_Tables.htm",
                       "Number of Tables: ",
                       "View Tables",
                       "No tables were found."};
constexpr Kind kViews{&ProjectSettings::DocumentViews,
                      "<h2>Views</h2>",
                      "_View_",
                      "_Views.htm",
                      "Number of Views: ",
                      "View Views",
                      "No views were found."};
constexpr Kind kProcedures{&ProjectSettings::DocumentStoredProcedures,
                           "<h2>Stored Procedures</h2>",
                           "_StoredProcedure_",
                           "_StoredProcedures.htm",
                           "Number of Stored Procedures: ",
                           "View Stored Procedures",
                           "No stored procedures were found."};
constexpr Kind kFunctions{&ProjectSettings::DocumentStoredProcedures,
                          "<h2>Functions</h2>",
                          "_Function_",
                          "_Functions.htm",
                          "Number of Functions: ",
                          "View Functions",
                          "No functions were found."};
constexpr Kind kTriggers{&ProjectSettings::DocumentTriggers,
                         "<h2>Triggers</h2>",
                         "_Trigger_",
                         "_Triggers.htm",
                         "Number of Triggers: ",
                         "View Triggers",
                         "No triggers were found."};
constexpr Kind kIndexes{&ProjectSettings::DocumentIndexes,
                        "<h2>Indexes</h2>",
                        "_Index_",
                        "_Indexes.htm",
                        "Number of Indexes: ",
                        "View Indexes",
                        "No indexes were found."};
constexpr Kind kFullText{&ProjectSettings::DocumentFullTextCatalogs,
                         "<h2>Full-Text Catalogs</h2>",
                         "_FullTextCatalog_",
                         "_FullTextCatalogs.htm",
                         "Number of Full-Text Catalogs: ",
                         "View Full-Text Catalogs",
                         "No full-text catalogs were found."};

// Collects one kind's section of a database page and its count.
class Section {
  public:
    Section(const Kind& kind, const std::string& databaseId) : kind_(kind), id_(databaseId) {}

    void Add(const std::string& objectId, const std::string& name) {
        links_ += "<a href=\"Database_" + id_ + kind_.linkPiece + objectId +
                  ".htm\" target=\"mainFrame\">\r\n" + HtmlEscape(name) + "</a><br>\r\n";
        ++count_;
    }

    void AppendTo(std::string& page, std::string& summary) const {
        page += kind_.heading;
        page += "\r\n";
        page += count_ > 0 ? links_ : std::string(kind_.noneFound);
        summary += kind_.summaryLabel + std::to_string(count_);
        if (count_ > 0)
            summary += std::string(" [ <a href=\"Database_") + id_ + kind_.listSuffix + "\">" +
                       kind_.linkText + "</a> ]<br>\r\n";
        else
            summary += "<br>\r\n";
    }

  private:
    const Kind& kind_;
    std::string id_;
    std::string links_;
    int count_ = 0;
};

std::string ShortTime(const LocalTime& t) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", t.tm_hour, t.tm_min);
    return buf;
}

}  // namespace

void DocBuilderClass::CreateDatabasePages() {
    const ProjectSettings& project = ctx_.CurrentProject;
    model::ParseReader reader = Reader();
    std::string summary = "<h2>Database Documentation Summary</h2>\r\n";

    for (const DocDatabase& database : reader.Databases()) {
        const std::string id = std::to_string(database.DatabaseID);
        const std::string databaseName = HtmlEscape(database.DatabaseName);
        std::string page = "<p>" + HtmlEscape(database.DatabaseDescription) + "</p>\r\n";
        summary +=
            "<h3>Database <a href=\"Database_" + id + ".htm\">" + databaseName + "</a></h3>\r\n";

        auto simpleKind = [&](const Kind& kind, std::vector<model::ObjectName> (
                                                    model::ParseReader::*read)(std::int32_t)) {
            if (!(project.*kind.option)) return;
            Section section(kind, id);
            for (const model::ObjectName& object : (reader.*read)(database.DatabaseID))
                section.Add(std::to_string(object.ID), object.Name);
            section.AppendTo(page, summary);
        };

        simpleKind(kTables, &model::ParseReader::TableNames);
        simpleKind(kViews, &model::ParseReader::ViewNames);
        if (project.DocumentStoredProcedures) {
            Section procedures(kProcedures, id);
            Section functions(kFunctions, id);
            for (const model::ObjectName& routine : reader.RoutineNames(database.DatabaseID))
                (routine.IsFunction ? functions : procedures)
                    .Add(std::to_string(routine.ID), routine.Name);
            procedures.AppendTo(page, summary);
            functions.AppendTo(page, summary);
        }
        simpleKind(kTriggers, &model::ParseReader::TriggerNames);
        simpleKind(kIndexes, &model::ParseReader::IndexNames);
        if (project.DocumentFullTextCatalogs) {
            Section catalogs(kFullText, id);
            for (const model::FullTextCatalog& catalog :
                 reader.FullTextCatalogs(database.DatabaseID))
                catalogs.Add(std::to_string(catalog.CatalogID), catalog.Name);
            catalogs.AppendTo(page, summary);
        }

        CreatePage("Database " + databaseName, DocFolderPath, "Database_" + id + ".htm",
                   "Database " + databaseName, page, true);
    }

    const LocalTime now = ctx_.Now();
    const LocalTime& parsed = ctx_.CurrentParseDate;
    summary += "<p>Documentation was created by the <a href=\"" + ctx_.ProductWebAddress +
               "?V=" + ctx_.AppVersion + "\" target=\"_blank\" title=\"" + ctx_.AppTitle +
               " website \">" + ctx_.AppTitle + "</a>\r\n";
    summary += " on \r\n";
    summary += FormatLongDate(now) + "\r\n";
    summary += " at \r\n";
    summary += ShortTime(now);
    summary += ", based on an examination of the database(s) performed on \r\n";
    summary += FormatLongDate(parsed) + "\r\n";
    summary += " at \r\n";
    summary += ShortTime(parsed);
    summary += ".</p>\r\n";

    CreatePage("Introduction", DocFolderPath, "Introduction.htm", "Introduction", summary, true);
}

}  // namespace vellumark
