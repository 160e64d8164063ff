#pragma once
// DocBuilderClass: the documentation builder. One object per "Create Documentation" run turns one
// parse of the DataStore into the HTML site (always), and as the project asks the RTF report, the
// text reports and the HTML Help project. It owns the lists of pages written and of HTML Help
// index items for that run.
//
// The run is read -> model -> render -> build -> write; README.md in this folder walks it.
// The parse as structs and its reader, the only DataStore user, are src/parse.
// Ownership of the implementation files (one page builder per file):
//   render/, PageNames         page bodies, RTF pieces, HTML Help files, links and page file
//                              names as pure functions of the model
//   DocBuilderClass.cpp        set-up and the helpers shared by the builders
//   DocumentationRun.cpp       RunDocumentation (the job) and BuildDocumentation
//   PageWriter.cpp             CreatePage, CreateFile, AppendFile and the seven table functions
//   SiteSkeleton.cpp           GetDefaultPageHTML, GetDatabaseListPageHTML
//   DatabasePages.cpp          CreateDatabasePages
//   TablePages.cpp             CreateTablesListAndTablesPages
//   ViewPages.cpp              CreateViewsListAndTablesPages
//   ObjectCounting.cpp         CountDatabaseSpecificObjects, CountServerSpecificObjects
//   RtfReport.cpp              the GetRTF... pieces of the RTF report
//   StoredProcedurePages.cpp, TriggerPages.cpp, IndexPages.cpp, FullTextPages.cpp,
//   PackagePages.cpp, JobPages.cpp,
//   HtmlHelp.cpp (index store, .hhp/.hhk/.hhc, the compile step)
// The T-SQL converters (ColorCodeHTML, CodeHTML, CodeHTMLBasic, ColorCodeRTF) live in
// src/colour.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"
#include "docbuilder/DocumentationRequest.h"
#include "parse/ParseReader.h"

namespace vellumark {

// The databases and server groups as the builders walk them.
using DocDatabase = model::Database;
using DocServerGroup = model::ServerGroup;

class DocBuilderClass {
  public:
    DocBuilderClass(AppContext& ctx, DocumentationRequest request);

    // ------------------------------------------------------------------ state of the run
    // Colours, header and footer HTML and the Document... options are read from the request's
    // project; the run fills empty colours with their defaults before it starts.
    std::string DatabaseStoreConnectionString;
    // The connection the reader reads the parse through.
    DataStoreClass DataStore;
    std::int32_t DocParseID = 0;
    std::string DocFolderPath;  // no trailing slash
    // The file name (no folder) of every page written, in order, duplicates kept.
    std::vector<std::string> FilesCreated;
    // The HTML Help index items ("|"-joined, seven fields), in the order stored.
    std::vector<std::string> HTMLHelpIndexContents;
    // RTF and output state.
    bool MakeRTFFile = false;
    bool MakeTextFile = false;
    bool MakeHTMLHelp = false;
    bool UseColourCoding = false;
    bool UseRTFDescriptions = false;
    // The parse's date, for the summary page's credit line.
    LocalTime ParseDate{};
    // Written after the described outputs when set (RunDocumentation passes it in).
    const FollowingOutput* Following = nullptr;

    // ------------------------------------------------------------------ the run
    void SetDataStoreConnectionString(const std::string& ConnectionString);
    // Writes the whole documentation set; True when it has gone through to its end.
    // BuildHTMLDocumentation is accepted but not consulted: the site is always written.
    bool BuildDocumentation(std::int32_t ParseID, const std::string& FolderPath,
                            bool BuildHTMLDocumentation, bool BuildHTMLHelpDocumentation,
                            bool BuildTextDocumentation, bool BuildRTFDocumentation,
                            bool UseDescriptionsInRTF, bool ColourCodeSource);

    // Progress arithmetic for `total` counted objects: with HTML Help on, 10% and 40% of the
    // total for the help files and the compile, and a fifth of the help share per help step, each
    // to the nearest whole number with a half going to the even neighbour (25 gives 2, 10, 0).
    static std::int32_t HTMLHelpShare(std::int32_t total);
    static std::int32_t HTMLHelpCompileShare(std::int32_t total);
    static std::int32_t HTMLHelpStep(std::int32_t total);
    // The bar's maximum: total plus both shares when HTML Help is on (25 gives 37).
    static double ProgressMaximumFor(std::int32_t total, bool htmlHelp);

    // ------------------------------------------------------------------ page and file writer
    // The writers write what they are given: page titles and bodies are HTML, so callers
    // HTML-escape catalogue text (HtmlEscape) before it goes into them. CreatePage adds the
    // page frame (with a UTF-8 charset line in the head) and records the file in FilesCreated.
    void CreatePage(const std::string& PageTitle, const std::string& FolderName,
                    const std::string& FileName, const std::string& HTMLTitle,
                    const std::string& HTMLBody, bool AddBodyTags);
    void CreateFile(const std::string& FolderName, const std::string& FileName,
                    const std::string& FileBody);
    void AppendFile(const std::string& FolderName, const std::string& FileName,
                    const std::string& FileBody);

    std::string GetHTMLTableOpener();
    std::string GetHTMLTableOpenerWithWidth(std::int32_t PercentageWidth);
    std::string GetHTMLTableCloser();
    std::string GetHTMLTableRowOpener();
    std::string GetHTMLTableRowCloser();
    std::string GetHTMLTableHeaderCell(const std::string& Heading, bool NoWrap);
    std::string GetHTMLTableBodyCell(const std::string& Heading, bool NoWrap);

    // ------------------------------------------------------------------ site skeleton
    std::string GetDefaultPageHTML();
    // Also creates the text reports when MakeTextFile is set.
    std::string GetDatabaseListPageHTML();

    // ------------------------------------------------------------------ page builders
    void CreateDatabasePages();
    void CreateTablesListAndTablesPages();
    void CreateViewsListAndTablesPages();
    void CreateStoredProceduresListAndTablesPages();
    void CreateTriggersListAndTablesPages();
    void CreateIndexesListAndTablesPages();
    void CreateFullTextCatalogsListAndTablesPages();
    bool CreateDTSPackagePages();
    bool CreateJobsPages();

    // ------------------------------------------------------------------ object counting
    std::int32_t CountDatabaseSpecificObjects();
    std::int32_t CountServerSpecificObjects();

    // ------------------------------------------------------------------ RTF report pieces
    // Each returns the exact piece of the report, line ends included where the format has them.
    // Callers hand over plain catalogue text (names, types, descriptions, the stored length);
    // the pieces do the RTF escaping.
    std::string GetRTFDocumentHeader();  // four lines
    std::string GetRTFDocumentEnd();     // "}" CR LF
    // "\page " line unless FirstDatabase, heading lines, DatabaseName + KindTitle
    // (" Tables \par", " Views \par", " Stored Procedures \par", " Functions \par").
    std::string GetRTFSectionHeading(const std::string& DatabaseName, const std::string& KindTitle,
                                     bool FirstDatabase);
    // NoneFoundText such as "No tables were found. \par".
    std::string GetRTFNoneFoundBlock(const std::string& NoneFoundText);
    // Object headings; each follows UseRTFDescriptions.
    std::string GetRTFTableHeading(const std::string& Name, const std::string& Description);
    std::string GetRTFViewHeading(const std::string& Name, const std::string& Description);
    std::string GetRTFStoredProcedureHeading(const std::string& Name,
                                             const std::string& Description);
    // Column rows: H5 (tables without descriptions, views) and H6 (tables with descriptions).
    // Length is the stored text; the cell is blank unless it is a number above 0.
    std::string GetRTFColumnRow(const std::string& Flags, const std::string& ColumnName,
                                const std::string& TypeName, const std::string& Length,
                                const std::string& Nullable);
    std::string GetRTFColumnRowWithDescription(
        const std::string& Flags, const std::string& ColumnName, const std::string& Description,
        const std::string& TypeName, const std::string& Length, const std::string& Nullable);
    std::string GetRTFParameterRow(const std::string& ParameterName, const std::string& TypeName,
                                   const std::string& Length, const std::string& ColumnType);
    std::string GetRTFSourceRow(const std::string& Source);
    std::string GetRTFObjectEnd();  // "\pard\par" CR LF

    // ------------------------------------------------------------------ HTML Help
    void StoreHTMLHelpIndexContent(const std::string& ItemName, const std::string& ItemType,
                                   const std::string& ItemFileName, const std::string& ItemBookmark,
                                   std::int32_t ItemDatabaseID, std::int32_t ItemTableID,
                                   std::int32_t ItemViewID);
    std::string GetHTMLHelpProjectFile();
    std::string GetHTMLHelpIndexFile();
    std::string GetHTMLHelpTableOfContentsFile();
    std::int32_t ExecCmd(const std::string& cmdline);

    // ------------------------------------------------------------------ shared helpers
    AppContext& Context() { return ctx_; }
    const ProjectSettings& Project() const { return request_.Project; }
    const DocumentationRequest& Request() const { return request_; }
    // Output file names, made safe for the file system so nothing lands outside DocFolderPath:
    // project name + suffix (".rtf", ...), and project name + "_" + database + ".txt".
    std::string ProjectFileName(const std::string& suffix) const;
    // The same for the HTML Help files (.hhp, .hhk, .hhc, .chm, the compiler's log), which
    // take an ASCII name when the project name is not ASCII (HtmlHelpText.h).
    std::string HelpFileName(const std::string& suffix) const;
    std::string TextReportFileName(const std::string& DatabaseName) const;
    // True when a stored length text reads as a number above 0 (the length is then shown).
    static bool LengthIsShown(const std::string& Length);
    // A file name of the output folder as it goes into an href: "%" and "#" percent-encoded,
    // then HTML-escaped.
    static std::string FileHref(const std::string& fileName);
    // The reader of the run's parse: every read of the DataStore goes through it.
    model::ParseReader Reader() { return model::ParseReader(DataStore, DocParseID); }
    // The databases of the parse's project, in the DataStore's order (no ORDER BY).
    std::vector<DocDatabase> GetParseDatabases() { return Reader().Databases(); }
    // The databases with their connections by server name, grouped by server.
    std::vector<DocServerGroup> GetParseServerGroups() { return Reader().ServerGroups(); }
    // ReportError with module "DocBuilderClass".
    void ReportFailure(const std::string& procedure, int number, const std::string& description,
                       const std::string& task, const std::string& argumentNames = "",
                       const std::string& argumentValues = "");
    // A caught failure reported as above: a CConCat error with its own number, anything else
    // with number 5.
    void ReportFailure(const std::string& procedure, const std::exception& failure,
                       const std::string& task);
    // One piece of a builder's work (a database, an object): a failure is reported as above and
    // the builder goes on with the next piece.
    template <typename Work>
    void Guarded(const char* procedure, const char* task, Work&& work) {
        try {
            work();
        } catch (const std::exception& failure) {
            ReportFailure(procedure, failure, task);
        }
    }

    // ------------------------------------------------------------------ source display and help
    // compile The source display of an object page (ColorCodeHTML when UseColourCoding, else
    // CodeHTML) and the copy-and-paste encoding (CodeHTMLBasic). A converter failure is reported
    // with the converter's name and task, and gives "".
    std::string SourceDisplayHTML(const std::string& Source);
    std::string SourceCopyText(const std::string& Source);
    // The HTML Help compiler: ctx.HTMLHelpCompiler when set (from $VELLUMARK_HHC when the
    // context was made), else "chmcmd" on PATH; "" when none is found.
    std::string FindHTMLHelpCompiler() const;
    // The compile step, with the compiler looked up once: the argument list to run and the
    // command line the log shows (the compiler and the quoted .hhp path).
    struct HTMLHelpCompile {
        std::vector<std::string> Arguments;
        std::string CommandLine;
        bool Found = false;  // the compiler is there to run
    };
    HTMLHelpCompile GetHTMLHelpCompile();
    // The command line alone; ExecCmd(string) splits it again.
    std::string GetHTMLHelpCompileCommand();
    // Runs the compiler with an argument list (no shell) in DocFolderPath, its messages going to
    // project name + "_HTMLHelpLog.txt", waiting at most the request's HelpCompileLimitSeconds.
    // -1 when it cannot be started.
    std::int32_t ExecCmd(const std::vector<std::string>& Arguments);

  private:
    // After a write found no room left (a full disk): the later writes are skipped.
    void NoteNoRoom(int systemError, const std::string& folder);

    AppContext& ctx_;
    DocumentationRequest request_;
    bool noRoom_ = false;
};

}  // namespace vellumark
