// The site skeleton: the frameset page and the navigation page. Building the navigation page also
// starts the text reports (one file per database, its title line written).
#include "docbuilder/render/SiteSkeleton.h"

#include <string>

#include "core/LogFile.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/TextReport.h"

namespace vellumark {

// The frameset page takes no project data.
std::string DocBuilderClass::GetDefaultPageHTML() {
    return render::FramesetPage();
}

// Besides returning the navigation HTML, this starts the text reports when MakeTextFile is set. It
// writes one file per database of every group containing only its title line, and AppendFile later
// requires that the file exists.
std::string DocBuilderClass::GetDatabaseListPageHTML() {
    const ProjectSettings& project = Project();
    // The server groups are read once. The same list drives both the text report files and the
    // navigation page.
    const std::vector<DocServerGroup> groups = Reader().ServerGroups();

    render::ReportFiles reports;
    reports.HtmlHelp = MakeHTMLHelp;
    reports.Rtf = MakeRTFFile;
    reports.Text = MakeTextFile;
    // Each report file name is filled in only when that report is turned on.
    if (MakeHTMLHelp) reports.HelpFile = HelpFileName(".chm");
    if (MakeRTFFile) reports.RtfFile = ProjectFileName(".rtf");
    if (MakeTextFile) {
        for (const DocServerGroup& group : groups) {
            for (const DocDatabase& database : group.Databases) {
                const std::string fileName = TextReportFileName(database.DatabaseName);
                const std::string plainName =
                    project.ProjectName + "_" + database.DatabaseName + ".txt";
                // For example, project "Docs" and database "Sales" are expected to give
                // "Docs_Sales.txt". Any other name from TextReportFileName is announced on the
                // status line and in the log.
                if (fileName != plainName) {
                    const std::string notice = "The text report of database \"" +
                                               database.DatabaseName + "\" is named \"" + fileName +
                                               "\" (\"" + plainName +
                                               "\" is not usable as a file name)";
                    UpdateStatus(ctx_, notice);
                    Log(ctx_, notice + kCrLf);
                }
                // CreateFile replaces any earlier file of that name, so each run's text report
                // starts again from the title line.
                CreateFile(DocFolderPath, fileName, GetTextReportTitle(database.DatabaseName));
                // The map is keyed by DatabaseID so the navigation page can link each database to
                // its own text report.
                reports.TextFiles[database.DatabaseID] = fileName;
            }
        }
    }
    return render::NavigationPage(project, groups, reports, render::ProductCredit::Of(ctx_));
}

}  // namespace vellumark
