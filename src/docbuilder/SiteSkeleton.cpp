// The site skeleton: the frameset page and the navigation page with its server groups, database
// links, Reports block and credit line. Building the navigation page also starts the text reports.
#include <string>

#include "core/LogFile.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/TextReport.h"

namespace vellumark {

std::string DocBuilderClass::GetDefaultPageHTML() {
    return "<frameset cols=\"200,*\">\r\n"
           "<frame name=\"functionsFrame\" target=\"main\" src=\"Databases.htm\">\r\n"
           "<frame name=\"mainFrame\" src=\"Introduction.htm\">\r\n"
           "<noframes>\r\n"
           "<body>\r\n"
           "<p><a href=\"Databases.htm\" title=\"Databases\">Databases</a></p>\r\n"
           "</body>\r\n"
           "</noframes>\r\n"
           "</frameset>\r\n";
}

namespace {

// One link per object list of a database, in the order of the navigation page.
struct ListLink {
    bool ProjectSettings::*option;
    const char* suffix;
    const char* label;
};

constexpr ListLink kListLinks[] = {
    {&ProjectSettings::DocumentTables, "_Tables.htm", "Tables"},
    {&ProjectSettings::DocumentViews, "_Views.htm", "Views"},
    {&ProjectSettings::DocumentStoredProcedures, "_StoredProcedures.htm", "Stored Procedures"},
    {&ProjectSettings::DocumentStoredProcedures, "_Functions.htm", "Functions"},
    {&ProjectSettings::DocumentTriggers, "_Triggers.htm", "Triggers"},
    {&ProjectSettings::DocumentIndexes, "_Indexes.htm", "Indexes"},
    {&ProjectSettings::DocumentFullTextCatalogs, "_FullTextCatalogs.htm", "Full-Text Catalogs"},
};

}  // namespace

std::string DocBuilderClass::GetDatabaseListPageHTML() {
    const ProjectSettings& project = ctx_.CurrentProject;
    const std::string projectName = HtmlEscape(project.ProjectName);

    std::string body;
    std::string textReports = "Text Reports:<br>";
    std::string pendingServerLinks;

    bool firstGroup = true;
    for (const DocServerGroup& group : Reader().ServerGroups()) {
        if (!firstGroup) {
            body += pendingServerLinks;
            body += "</p>\r\n";
        }
        firstGroup = false;
        body += "<p>" + HtmlEscape(group.DatabaseServer);
        const std::string connection = std::to_string(group.ConnectionID);
        pendingServerLinks.clear();
        if (project.DocumentDTSPackages)
            pendingServerLinks +=
                "<br> &nbsp;&nbsp; <a href=\"Connection_" + connection +
                "_DTSPackages.htm\" target=\"mainFrame\">\r\nDTS Packages</a><br>\r\n";
        if (project.DocumentJobs)
            pendingServerLinks += "&nbsp;&nbsp; <a href=\"Connection_" + connection +
                                  "_Jobs.htm\" target=\"mainFrame\">\r\nJobs</a><br>\r\n";

        for (const DocDatabase& database : group.Databases) {
            const std::string id = std::to_string(database.DatabaseID);
            const std::string databaseName = HtmlEscape(database.DatabaseName);
            body += "<br>\r\n";
            body += " &nbsp; <a href=\"Database_" + id + ".htm\" target=\"mainFrame\">\r\n";
            body += databaseName + "</a><br>\r\n";
            for (const ListLink& link : kListLinks) {
                if (!(project.*link.option)) continue;
                body += " &nbsp;&nbsp; <a href=\"Database_" + id + link.suffix +
                        "\" target=\"mainFrame\">\r\n" + link.label + "</a><br>\r\n";
            }
            if (MakeTextFile) {
                const std::string fileName = TextReportFileName(database.DatabaseName);
                const std::string plainName =
                    project.ProjectName + "_" + database.DatabaseName + ".txt";
                if (fileName != plainName) {
                    const std::string notice = "The text report of database \"" +
                                               database.DatabaseName + "\" is named \"" + fileName +
                                               "\" (\"" + plainName +
                                               "\" is not usable as a file name)";
                    UpdateStatus(ctx_, notice);
                    Log(ctx_, notice + kCrLf);
                }
                CreateFile(DocFolderPath, fileName, GetTextReportTitle(database.DatabaseName));
                textReports += "&nbsp;&nbsp;<a href=\"" + FileHref(fileName) +
                               "\" title=\"Text Report for Project " + projectName + " database " +
                               databaseName + "\" target=\"mainFrame\">" + databaseName +
                               "</a><br>\r\n";
            }
        }
    }
    body += pendingServerLinks;

    body += "<h2>Reports</h2>\r\n<p>";
    body += "<a href=\"Introduction.htm\" title=\"HTML Report for Project " + projectName +
            "\" target=\"mainFrame\">HTML Report</a><br>\r\n";
    if (MakeHTMLHelp)
        body += "<a href=\"" + FileHref(HelpFileName(".chm")) +
                "\" title=\"HTML Help Report for Project " + projectName +
                "\">HTML Help Report</a><br>\r\n";
    if (MakeRTFFile)
        body += "<a href=\"" + FileHref(ProjectFileName(".rtf")) +
                "\" title=\"RTF (Word compatible) Report for Project " + projectName +
                "\" target=\"_blank\">RTF (Word compatible) Report</a><br>\r\n";
    if (MakeTextFile) body += textReports;
    body += "</p>\r\n";

    body += "<p><small>Documentation generated by the <a href=\"" + ctx_.ProductWebAddress +
            "?V=" + ctx_.AppVersion + "\" title=\"" + ctx_.AppTitle + "\" target=\"_blank\">" +
            ctx_.AppTitle + "</a></small></p>\r\n";
    return body;
}

}  // namespace vellumark
