// The page and file writer: every file of a documentation run goes through CreatePage,
// CreateFile or AppendFile, and every HTML table is made of the seven table functions.
#include <string>

#include "core/ErrorReporter.h"
#include "core/FileNames.h"
#include "core/LogFile.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/render/HtmlTable.h"

namespace vellumark {

namespace {
// Pages declare their encoding; everything the program writes is UTF-8.
constexpr const char* kCharsetLine =
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n";
}  // namespace

// The whole page is built in memory and written in one non-appending write, so an existing file is
// replaced. The head gets the charset line, the title and the project header HTML. The h1, the
// footer and the body tags are added only when AddBodyTags is set.
void DocBuilderClass::CreatePage(const std::string& PageTitle, const std::string& FolderName,
                                 const std::string& FileName, const std::string& HTMLTitle,
                                 const std::string& HTMLBody, bool AddBodyTags) {
    const std::string path = FolderName + "/" + FileName;
    Log(ctx_, "Creating file " + path + " (" + HTMLTitle + ")" + kCrLf);
    // The name is recorded before the noRoom_ check. FilesCreated therefore also lists pages that
    // were skipped after the folder ran out of room, and pages whose write failed.
    FilesCreated.push_back(FileName);
    if (noRoom_) return;

    const ProjectSettings& project = Project();
    std::string page;
    // The reserve covers the body, header, footer and both titles, plus 200 bytes for the fixed
    // markup around them.
    page.reserve(HTMLBody.size() + project.ReportHeaderHTML.size() +
                 project.ReportFooterHTML.size() + PageTitle.size() + HTMLTitle.size() + 200);
    page += "<html>\r\n<head>\r\n";
    page += kCharsetLine;
    page += "<title>";
    page += PageTitle;
    page += "</title>\r\n";
    // The project header HTML goes inside head, after the title. It does not go in the body.
    if (!project.ReportHeaderHTML.empty()) {
        page += project.ReportHeaderHTML;
        page += kCrLf;
    }
    page += "</head>\r\n";
    // Without body tags, HTMLBody follows the closing head tag directly, and neither h1 nor footer
    // is added.
    if (AddBodyTags) {
        page += "<body>\r\n<h1>";
        page += HTMLTitle;
        page += "</h1>\r\n";
    }
    page += HTMLBody;
    page += kCrLf;
    if (AddBodyTags) {
        if (!project.ReportFooterHTML.empty()) {
            page += project.ReportFooterHTML;
            page += kCrLf;
        }
        page += "</body>\r\n";
    }
    page += "</html>\r\n";

    int number = 0;
    std::string description;
    int systemError = 0;
    // On failure, WriteTextFile fills in the error number, the description and the system error.
    // NoteNoRoom and ReportFailure then use them.
    if (!WriteTextFile(path, page, /*append=*/false, &number, &description, &systemError)) {
        NoteNoRoom(systemError, FolderName);
        // The reported argument text includes the full HTMLBody, so it can be as long as the page.
        ReportFailure("CreatePage", number, description, "",
                      "PageTitle As String, FolderName As String, FileName As String, "
                      "HTMLTitle As String, HTMLBody As String, AddBodyTags As Boolean",
                      PageTitle + ", " + FolderName + ", " + FileName + ", " + HTMLTitle + ", " +
                          HTMLBody + ", " + (AddBodyTags ? "True" : "False"));
    }
}

// Unlike CreatePage, CreateFile writes FileBody untouched and neither logs nor records the file
// name. A failure is also shown on the status line and written to the log.
void DocBuilderClass::CreateFile(const std::string& FolderName, const std::string& FileName,
                                 const std::string& FileBody) {
    const std::string path = FolderName + "/" + FileName;
    if (noRoom_) return;
    int number = 0;
    std::string description;
    int systemError = 0;
    if (WriteTextFile(path, FileBody, /*append=*/false, &number, &description, &systemError))
        return;
    NoteNoRoom(systemError, FolderName);
    ReportFailure("CreateFile", number, description, "Creating File",
                  "FolderName As String, FileName As String, FileBody As String",
                  FolderName + ", " + FileName + ", N/A");
    UpdateStatus(ctx_, "Problem creating file " + path);
    Log(ctx_, "ERROR: Problem creating the file: " + path + kCrLf + "\tDetails: (" +
                  std::to_string(number) + ") " + description + kCrLf);
}

// AppendFile only extends an existing file. A missing file is reported with
// ErrorNumbers::FileNotFound and is not created, so a file must first be made with CreateFile.
void DocBuilderClass::AppendFile(const std::string& FolderName, const std::string& FileName,
                                 const std::string& FileBody) {
    const std::string path = FolderName + "/" + FileName;
    if (noRoom_) return;
    int number = 0;
    std::string description;
    int systemError = 0;
    bool ok = false;
    if (FileExists(path)) {
        ok = WriteTextFile(path, FileBody, /*append=*/true, &number, &description, &systemError);
        // The no-room check runs only after a real write attempt. The file-not-found branch never
        // sets noRoom_.
        NoteNoRoom(systemError, FolderName);
    } else {
        number = ErrorNumbers::FileNotFound;
        description = "File not found";
    }
    if (ok) return;
    ReportFailure("AppendFile", number, description, "Appending to File",
                  "FolderName As String, FileName As String, FileBody As String",
                  FolderName + ", " + FileName + ", N/A");
    // Unlike CreateFile, a failed append is logged but not put on the status line.
    Log(ctx_, "ERROR: Problem appending the file: " + path + kCrLf + "\tDetails: (" +
                  std::to_string(number) + ") " + description + kCrLf);
}

// Only the first no-room error takes effect. Later calls return at once, so the log line appears
// once per run and noRoom_ is never cleared here.
void DocBuilderClass::NoteNoRoom(int systemError, const std::string& folder) {
    if (noRoom_ || !IsNoRoomError(systemError)) return;
    // Every later file would fail the same way: this failure is reported, the rest of the run's
    // files are not tried (the run ends with the error and the earlier documentation is kept).
    noRoom_ = true;
    Log(ctx_, "ERROR: There is no room left for the documentation in " + folder +
                  "; no further files are written" + kCrLf);
}

// The table functions are thin wrappers over render. The two cell functions build the colours from
// the project settings on every call.
std::string DocBuilderClass::GetHTMLTableOpener() {
    return render::TableOpener();
}

std::string DocBuilderClass::GetHTMLTableOpenerWithWidth(std::int32_t PercentageWidth) {
    return render::TableOpener(PercentageWidth);
}

std::string DocBuilderClass::GetHTMLTableCloser() {
    return render::TableCloser();
}

std::string DocBuilderClass::GetHTMLTableRowOpener() {
    return render::RowOpener();
}

std::string DocBuilderClass::GetHTMLTableRowCloser() {
    return render::RowCloser();
}

std::string DocBuilderClass::GetHTMLTableHeaderCell(const std::string& Heading, bool NoWrap) {
    return render::HeaderCell(render::TableColours::Of(Project()), Heading, NoWrap);
}

// Heading is this body cell's content. The cell is coloured from the same TableColours as the
// header cells.
std::string DocBuilderClass::GetHTMLTableBodyCell(const std::string& Heading, bool NoWrap) {
    return render::BodyCell(render::TableColours::Of(Project()), Heading, NoWrap);
}

}  // namespace vellumark
