// Stored procedure and function pages: per database two list pages, one page per object with its
// parameters, dependencies and source, the two RTF sections and the two text report sections.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "colour/ColourCoding.h"
#include "core/CConCat.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/PageNames.h"
#include "docbuilder/TextReport.h"
#include "docbuilder/render/Links.h"
#include "docbuilder/render/ListPages.h"
#include "docbuilder/render/ObjectPages.h"
#include "docbuilder/render/RtfPieces.h"

namespace vellumark {

namespace {

// This one name is passed to the per-database Guarded call and to each routine's Guarded call, for
// functions as well as stored procedures.
constexpr const char* kProcedure = "CreateStoredProceduresListAndTablesPages";
constexpr const char* kTask = "Building HTML";

// The words that tell the two kinds apart.
struct RoutineKind {
    // kindName opens each page title and is the help index kind. textHeading is the text report
    // section heading.
    const char* kindName;
    const char* textHeading;
    PageNames::Kind list;
    const char* listTitle;
    // rtfSection is appended to the database name in the RTF section heading and ends with an RTF
    // paragraph mark. rtfNoneFound is the RTF form of noneFoundLine.
    const char* rtfSection;
    const char* noneFoundLine;
    const char* rtfNoneFound;
};

// A routine's IsFunction flag decides which of the two constants applies to it.
constexpr RoutineKind kStoredProcedure{"Stored Procedure",
                                       "STORED PROCEDURES",
                                       PageNames::Kind::StoredProcedure,
                                       "Stored Procedures in Database ",
                                       " Stored Procedures \\par",
                                       "No stored procedures were found.",
                                       "No stored procedures were found. \\par"};
constexpr RoutineKind kFunction{"Function",
                                "FUNCTIONS",
                                PageNames::Kind::Function,
                                "Functions in Database ",
                                " Functions \\par",
                                "No functions were found.",
                                "No functions were found. \\par"};

// What one kind collects while a database's routines are walked.
struct KindPages {
    // words refers to one of the two static constants, so the reference outlives every KindPages
    // that holds it.
    explicit KindPages(const RoutineKind& kind) : words(kind), text(kind.textHeading) {}
    const RoutineKind& words;
    TextReportSection text;
    CConCat list;
    // A zero count makes the list page, the text section and the RTF section each show their
    // none-found form.
    int count = 0;
    std::string ListBody() const {
        return count == 0 ? render::EmptyObjectList(words.noneFoundLine) : list.Text();
    }
};

}  // namespace

// The converter name is picked first so that a failure is reported under the converter actually
// used. On a std::exception the result is empty and the page is still written.
std::string DocBuilderClass::SourceDisplayHTML(const std::string& Source) {
    const char* converter = UseColourCoding ? "ColorCodeHTML" : "CodeHTML";
    try {
        return UseColourCoding ? ColorCodeHTML(Source) : CodeHTML(Source);
    } catch (const std::exception& e) {
        ReportFailure(converter, 5, e.what(), "Colour Coding HTML", "HTML As String", "N/A");
    }
    return "";
}

// This converter does not depend on UseColourCoding. Its result is the second half of the
// SourceHtml pair handed to the page.
std::string DocBuilderClass::SourceCopyText(const std::string& Source) {
    try {
        return CodeHTMLBasic(Source);
    } catch (const std::exception& e) {
        ReportFailure("CodeHTMLBasic", 5, e.what(), "Encoding HTML", "HTML As String", "N/A");
    }
    return "";
}

namespace {

// What the pages of one database's routines share.
struct RoutineRun {
    // RoutineRun holds only references to locals of one database's pass, so it must not outlive
    // that pass. rtf sends each piece to the stored procedure or the function stream by its flag.
    DocBuilderClass& builder;
    const DocDatabase& database;
    const render::PageContext& page;
    const model::DependencyRows& deps;
    model::NameLookup& lookup;
    bool showDescription;
    const std::function<void(bool isFunction, const std::string& piece)>& rtf;
};

// One routine: its list entries, help index item, page, RTF rows and progress.
void WriteRoutine(const RoutineRun& run, model::ParseReader& reader, model::Routine& routine,
                  KindPages& kind) {
    DocBuilderClass& b = run.builder;
    AppContext& ctx = b.Context();
    const ProjectSettings& project = b.Project();
    const DocDatabase& database = run.database;
    const bool isFunction = routine.IsFunction;
    const std::string fileName =
        PageNames::Routine(database.DatabaseID, routine.RoutineID, isFunction);

    // The text section entry is added before anything else for the routine. kind.count is raised
    // only near the end.
    kind.text.AddObject(routine.Name);
    UpdateCurrentItem(ctx, database.DatabaseName + ".." + routine.Name);
    if (b.MakeRTFFile)
        run.rtf(isFunction, b.GetRTFStoredProcedureHeading(routine.Name, routine.Description));
    b.StoreHTMLHelpIndexContent(routine.Name, kind.words.kindName, fileName, "",
                                database.DatabaseID, 0, 0);
    // ReadParameters fills routine in place. Both the page body and the RTF parameter rows read
    // the parameters it loads.
    reader.ReadParameters(routine);
    kind.list << render::ObjectListEntry(fileName, routine.Name);

    // When dependencies are off, deps is empty, so both lists come out empty.
    const std::vector<model::ObjectRef> uses =
        run.lookup.Resolved(render::RoutineUses(run.deps, routine.RoutineID, project));
    const std::vector<model::ObjectRef> usedBy =
        run.lookup.Resolved(render::RoutineUsedBy(run.deps, routine.RoutineID, project));
    const render::SourceHtml source{b.SourceDisplayHTML(routine.Source),
                                    b.SourceCopyText(routine.Source)};
    // For example, a function GetTotal in Sales gets the title "Function Sales..GetTotal", built
    // from escaped names.
    const std::string title = std::string(kind.words.kindName) + " " +
                              HtmlEscape(database.DatabaseName) + ".." + HtmlEscape(routine.Name);
    b.CreatePage(
        title, b.DocFolderPath, fileName, title,
        render::RoutinePageBody(run.page, routine, run.showDescription, uses, usedBy, source),
        true);
    // The routine's RTF block is its heading, then its parameter rows, then its source row, then
    // the object end, in that order and through the same sink.
    if (b.MakeRTFFile)
        run.rtf(isFunction, render::rtf::ParameterRows(routine) +
                                b.GetRTFSourceRow(routine.Source) + b.GetRTFObjectEnd());
    ++kind.count;
    AdvanceProgress(ctx, 1);
}

}  // namespace

void DocBuilderClass::CreateStoredProceduresListAndTablesPages() {
    AppContext& ctx = Context();
    const ProjectSettings& project = Project();
    // The RTF file name is computed once and shared by every append in the run.
    const std::string rtfFile = ProjectFileName(".rtf");
    model::ParseReader reader = Reader();
    // The name lookup is taken once and shared by all databases' dependency lists.
    model::NameLookup lookup = reader.Names();
    bool firstDatabase = true;

    for (const DocDatabase& database : reader.Databases()) {
        Guarded(kProcedure, kTask, [&] {
            const std::string databaseName = HtmlEscape(database.DatabaseName);
            const render::PageContext page{project, render::TableColours::Of(project),
                                           database.DatabaseID};
            // 1 and 3. The two text sections, lists and counts.
            KindPages procedures(kStoredProcedure), functions(kFunction);

            // 2. The connection's version decides the description column.
            SetServerVersion(ctx, static_cast<int>(reader.ConnectionVersion(database.DatabaseID)));
            const bool showDescription =
                project.DocumentTableColumnDescriptions && ctx.IsSql2005Class();

            // 5. RTF section headings. The stored procedures' RTF goes to the report as it comes;
            // the functions' is held and follows it.
            std::string functionRtf;
            // Stored procedure pieces are appended to the RTF file at once. Function pieces build
            // up in functionRtf and are appended in one call afterwards, so each database's
            // procedure section comes before its function section.
            const std::function<void(bool, const std::string&)> rtf =
                [&](bool isFunction, const std::string& piece) {
                    if (isFunction)
                        functionRtf += piece;
                    else
                        AppendFile(DocFolderPath, rtfFile, piece);
                };
            // The procedures' heading goes straight to the file. The functions' heading becomes
            // the start of functionRtf.
            for (const KindPages* kind : {&procedures, &functions})
                if (MakeRTFFile)
                    rtf(kind == &functions,
                        GetRTFSectionHeading(database.DatabaseName, kind->words.rtfSection,
                                             firstDatabase));

            const model::DependencyRows deps = project.DocumentDependencies
                                                   ? reader.Dependencies(database.DatabaseID)
                                                   : model::DependencyRows{};

            // 4 and 6. The objects in name order.
            const RoutineRun run{*this, database, page, deps, lookup, showDescription, rtf};
            // Each routine is wrapped in its own Guarded call. It is routed to the procedures or
            // the functions by its IsFunction flag.
            for (model::Routine& routine : reader.Routines(database.DatabaseID))
                Guarded(kProcedure, kTask, [&] {
                    WriteRoutine(run, reader, routine, routine.IsFunction ? functions : procedures);
                });

            // 7 to 10. None found; the held function RTF; the two list pages.
            for (KindPages* kind : {&procedures, &functions}) {
                // Only a kind with no routines gets the none-found line and block. For procedures
                // the block goes to the file, and for functions it is added to functionRtf.
                if (kind->count > 0) continue;
                kind->text.AddNoneFound(kind->words.noneFoundLine);
                if (MakeRTFFile)
                    rtf(kind == &functions, GetRTFNoneFoundBlock(kind->words.rtfNoneFound));
            }
            // The held function RTF is appended even when it holds only the heading and none-found
            // block.
            if (MakeRTFFile) AppendFile(DocFolderPath, rtfFile, functionRtf);
            for (const KindPages* kind : {&procedures, &functions}) {
                // For example, database Sales gives "Functions in Database Sales", using the
                // escaped name.
                const std::string title = kind->words.listTitle + databaseName;
                CreatePage(title, DocFolderPath,
                           PageNames::List(database.DatabaseID, kind->words.list), title,
                           kind->ListBody(), true);
            }
            // 11
            if (MakeTextFile) {
                // The procedures' text section is appended before the functions'. The file is
                // expected to exist from GetDatabaseListPageHTML; otherwise AppendFile reports it
                // as not found.
                const std::string textFile = TextReportFileName(database.DatabaseName);
                AppendFile(DocFolderPath, textFile, procedures.text.Text());
                AppendFile(DocFolderPath, textFile, functions.text.Text());
            }
        });
        // This is cleared after each database's Guarded call whatever that call did. So only the
        // first database ever gets the first-database form of the RTF heading.
        firstDatabase = false;
    }
}

}  // namespace vellumark
