// The documentation run: the job around the builder (lock, folders, log) and BuildDocumentation,
// which sizes the progress bar and calls the page builders in their fixed order.
#include "docbuilder/DocumentationRun.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/ErrorReporter.h"
#include "core/FileNames.h"
#include "core/JobStop.h"
#include "core/LogFile.h"
#include "core/OutputSwap.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/PageNames.h"

namespace vellumark {

void ApplyColourDefaults(ProjectSettings& project) {
    if (project.ReportTableHeaderFGColour.empty()) project.ReportTableHeaderFGColour = "#000000";
    if (project.ReportTableHeaderBGColour.empty()) project.ReportTableHeaderBGColour = "#8888DD";
    if (project.ReportTableBodyFGColour.empty()) project.ReportTableBodyFGColour = "#000000";
    if (project.ReportTableBodyBGColour.empty()) project.ReportTableBodyBGColour = "#BBBBDD";
}

namespace {
// Makes the output folder when missing; "" when it is there and can be written to, else why not
// (a file of that name in the way, a read-only file system, no permission).
std::string PrepareOutputFolder(const std::string& folder) {
    std::error_code made, seen;
    std::filesystem::create_directories(folder, made);
    if (!std::filesystem::is_directory(folder, seen)) {
        if (std::filesystem::exists(folder, seen)) return "a file of that name is in the way";
        return made ? made.message() : std::string("it cannot be made");
    }
    if (::access(folder.c_str(), W_OK) != 0) return std::strerror(errno);
    return "";
}
}  // namespace

bool RunDocumentation(AppContext& ctx, DocumentationRequest request,
                      const FollowingOutput& following, DocumentationRunResult* result) {
    JobView& view = *ctx.View;
    view.ClearErrors();
    view.SetProgressValue(0);
    ctx.JobObjectCount = 0;
    const JobLock lock(view);
    const int errorsBefore = ctx.JobErrorCount;

    std::unique_ptr<OutputSwap> swap;
    ProjectSettings& project = request.Project;
    bool built = request.ParseID != 0;
    if (built) {
        ApplyColourDefaults(project);
        if (project.OutputFolder.empty()) project.OutputFolder = OutputFolderOf(ctx, project);
        // Before the log is started: a refused run leaves the running one's log alone.
        std::string refused;
        // Where the output folder's parent cannot be a folder there is no earlier documentation
        // to keep and nothing to lock: the folder check below says what is in the way.
        std::error_code parentError;
        const std::filesystem::path parent =
            std::filesystem::path(project.OutputFolder).parent_path();
        std::filesystem::create_directories(parent, parentError);
        if (std::filesystem::is_directory(parent, parentError))
            swap = OutputSwap::Begin(project.OutputFolder, request.WaitForOtherRun, &refused);
        if (!swap && !refused.empty()) {
            if (result)
                result->refused = refused;
            else
                ReportError(ctx, {ErrorNumbers::FileAccess, refused, "DocBuilderClass",
                                  "BuildDocumentation", "FolderPath As String",
                                  project.OutputFolder, "Creating Output Folder"});
            return false;
        }
        const std::string folderProblem = PrepareOutputFolder(project.OutputFolder);
        MakeLogFile(ctx, project.ProjectName, "DocGeneration");
        // Without a folder to write to, every page would fail on its own: one error instead.
        built = folderProblem.empty();
        if (!built)
            ReportError(ctx, {ErrorNumbers::FileAccess,
                              "The output folder " + project.OutputFolder +
                                  " cannot be made or written to (" + folderProblem +
                                  "); no documentation was written",
                              "DocBuilderClass", "BuildDocumentation", "FolderPath As String",
                              project.OutputFolder, "Creating Output Folder"});
    }
    if (built) {
        DocBuilderClass builder(ctx, request);
        builder.SetDataStoreConnectionString(ctx.DataStoreConnectionString);
        builder.Following = &following;
        Log(ctx, std::string("Calling documentation routines") + kCrLf);
        builder.BuildDocumentation(request.ParseID, project.OutputFolder, project.HTMLOutput,
                                   project.HTMLHelpOutput, project.TextOutput, project.RTFOutput,
                                   project.RTFShowDescriptions, project.ColourCodeSource);
        UpdateStatus(ctx, "");
    }

    // The new documentation replaces the earlier one only when it is whole.
    const bool whole = built && !JobStopRequested() && ctx.JobErrorCount == errorsBefore;
    if (swap) {
        swap->Finish(whole);
        if (!whole && swap->HadEarlier()) {
            if (result) result->earlierKept = true;
            Log(ctx, "The earlier documentation in " + project.OutputFolder +
                         " was kept: the new one is incomplete" + kCrLf);
        }
    }
    return built;
}

namespace {

// Announces a builder as status and log line.
void Announce(AppContext& ctx, const std::string& text) {
    UpdateStatus(ctx, text);
    Log(ctx, text + kCrLf);
}

// The page builders in the order of the run. A builder runs when its option is on (always
// without one); when it is off, the run logs that it was skipped where a line is given.
struct BuilderStep {
    bool ProjectSettings::*option;
    const char* announce;
    const char* skipped;
    void (*build)(DocBuilderClass&);
};

constexpr BuilderStep kBuilderSteps[] = {
    {nullptr, "Building databases documentation", nullptr,
     [](DocBuilderClass& b) { b.CreateDatabasePages(); }},
    {&ProjectSettings::DocumentTables, "Building tables documentation", nullptr,
     [](DocBuilderClass& b) { b.CreateTablesListAndTablesPages(); }},
    {&ProjectSettings::DocumentViews, "Building views documentation", nullptr,
     [](DocBuilderClass& b) { b.CreateViewsListAndTablesPages(); }},
    {&ProjectSettings::DocumentStoredProcedures, "Building stored procedure documentation",
     "Building of stored procedure documentation skipped due to project settings",
     [](DocBuilderClass& b) { b.CreateStoredProceduresListAndTablesPages(); }},
    {&ProjectSettings::DocumentTriggers, "Building triggers documentation",
     "Building of triggers documentation skipped due to project settings",
     [](DocBuilderClass& b) { b.CreateTriggersListAndTablesPages(); }},
    {&ProjectSettings::DocumentIndexes, "Building indexes documentation",
     "Building of indexes documentation skipped due to project settings",
     [](DocBuilderClass& b) { b.CreateIndexesListAndTablesPages(); }},
    {&ProjectSettings::DocumentFullTextCatalogs, "Building full-text catalogs documentation",
     "Building of full-text catalogs documentation skipped due to project settings",
     [](DocBuilderClass& b) { b.CreateFullTextCatalogsListAndTablesPages(); }},
    {&ProjectSettings::DocumentDTSPackages, "Building DTS package documentation", nullptr,
     [](DocBuilderClass& b) { b.CreateDTSPackagePages(); }},
    {&ProjectSettings::DocumentJobs, "Building Jobs documentation", nullptr,
     [](DocBuilderClass& b) { b.CreateJobsPages(); }},
};

// The HTML Help files and the compile step, each advancing the progress by its share of the
// `total` counted objects.
void BuildHTMLHelp(DocBuilderClass& builder, AppContext& ctx, std::int32_t total) {
    const std::int32_t step = DocBuilderClass::HTMLHelpStep(total);
    const std::int32_t compileShare = DocBuilderClass::HTMLHelpCompileShare(total);
    const std::string& folder = builder.DocFolderPath;
    Announce(ctx, "Building project HTML Help documentation");
    AdvanceProgress(ctx, step);

    const std::string hhp = builder.HelpFileName(".hhp");
    Announce(ctx, "Building content for HTML Help project file " + hhp);
    builder.CreateFile(folder, hhp, builder.GetHTMLHelpProjectFile());
    AdvanceProgress(ctx, step);

    const std::string hhk = builder.HelpFileName(".hhk");
    Announce(ctx, "Building content for HTML Help index file " + hhk);
    builder.CreateFile(folder, hhk, builder.GetHTMLHelpIndexFile());
    AdvanceProgress(ctx, step);

    const std::string hhc = builder.HelpFileName(".hhc");
    Announce(ctx, "Building content for HTML Help table of contents file " + hhc);
    builder.CreateFile(folder, hhc, builder.GetHTMLHelpTableOfContentsFile());
    AdvanceProgress(ctx, step);

    UpdateStatus(ctx, "Compiling project HTML Help documentation");
    const DocBuilderClass::HTMLHelpCompile compile = builder.GetHTMLHelpCompile();
    Log(ctx,
        "Compiling project HTML Help documentation. Command used: " + compile.CommandLine + kCrLf);
    AdvanceProgress(ctx, step);
    if (compile.Found) builder.ExecCmd(compile.Arguments);
    AdvanceProgress(ctx, compileShare);
}

}  // namespace

bool DocBuilderClass::BuildDocumentation(std::int32_t ParseID, const std::string& FolderPath,
                                         bool /*BuildHTMLDocumentation*/,
                                         bool BuildHTMLHelpDocumentation,
                                         bool BuildTextDocumentation, bool BuildRTFDocumentation,
                                         bool UseDescriptionsInRTF, bool ColourCodeSource) {
    AppContext& ctx = ctx_;
    const ProjectSettings& project = Project();

    DataStore.SetConnectionString(DatabaseStoreConnectionString);
    DocParseID = ParseID;
    DocFolderPath = FolderPath;
    // From here on the outputs are read from these members only.
    MakeRTFFile = BuildRTFDocumentation;
    UseRTFDescriptions = UseDescriptionsInRTF;
    MakeTextFile = BuildTextDocumentation;
    MakeHTMLHelp = BuildHTMLHelpDocumentation;
    UseColourCoding = ColourCodeSource;

    // The parse date, for the summary page's credit line.
    const std::string parseDate = Reader().ParseDate();
    LocalTime when{};
    if (ParseGeneralDate(parseDate, when) || ParseIsoDateTime(parseDate, when))
        ParseDate = when;
    else
        ReportFailure("BuildDocumentation", 13, "Type mismatch", "",
                      "ParseID As Long, FolderPath As String, BuildHTMLDocumentation As Boolean, "
                      "BuildHTMLHelpDocumentation As Boolean, BuildTextDocumentation As Boolean, "
                      "BuildRTFDocumentation As Boolean, ColourCodeSource As Boolean",
                      std::to_string(ParseID) + ", \"" + FolderPath + "\", True, " +
                          (MakeHTMLHelp ? "True" : "False") + ", " +
                          (MakeTextFile ? "True" : "False") + ", " +
                          (MakeRTFFile ? "True" : "False") + ", " +
                          (UseColourCoding ? "True" : "False"));

    // Progress: one step per counted object, plus the HTML Help shares.
    const std::int32_t total = CountDatabaseSpecificObjects() + CountServerSpecificObjects();
    const bool following = Following && *Following;
    if (total > 0)
        ctx.View->SetProgressMaximum(ProgressMaximumFor(total, MakeHTMLHelp) +
                                     (following ? Following->Share(total) : 0));

    UpdateStatus(ctx, "Building documentation for database " + ctx.CurrentDatabase.DatabaseName);
    UpdateCurrentItem(ctx, "");
    Log(ctx, "Building documentation for project " + project.ProjectName + kCrLf);

    if (MakeRTFFile) CreateFile(DocFolderPath, ProjectFileName(".rtf"), GetRTFDocumentHeader());
    CreatePage("Documentation", DocFolderPath, PageNames::kDefault, "Database Documentation",
               GetDefaultPageHTML(), false);
    CreatePage("Databases", DocFolderPath, PageNames::kDatabases, "Databases",
               GetDatabaseListPageHTML(), true);

    // A stop asked for by the user ends the run between two sections: every page written so
    // far is whole.
    auto stopped = [&ctx, &project] {
        if (!JobStopRequested()) return false;
        Log(ctx, "**Documentation generation interrupted for project '" + project.ProjectName +
                     "'**" + kCrLf);
        return true;
    };

    for (const BuilderStep& step : kBuilderSteps) {
        if (stopped()) return false;
        if (!step.option || project.*step.option) {
            Announce(ctx, step.announce);
            step.build(*this);
        } else if (step.skipped) {
            Log(ctx, std::string(step.skipped) + kCrLf);
        }
    }

    if (stopped()) return false;
    UpdateCurrentItem(ctx, "");
    if (MakeRTFFile) AppendFile(DocFolderPath, ProjectFileName(".rtf"), GetRTFDocumentEnd());

    if (MakeHTMLHelp && !stopped()) BuildHTMLHelp(*this, ctx, total);

    // Beside the described outputs: what the caller adds (the modern site, in its own folder).
    if (following) Following->Write(DataStore, request_, total > 0 ? Following->Share(total) : 0);

    Log(ctx,
        "**Documentation generation completed for project '" + project.ProjectName + "'**" + kCrLf);
    return true;
}

}  // namespace vellumark
