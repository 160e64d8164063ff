// Stored procedure and function pages: per database two list pages, one page per object with its
// parameters, dependencies and source, the two RTF sections and the two text report sections.
#include <cstdint>
#include <string>
#include <vector>

#include "core/CConCat.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/ColourCoding.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/PageNames.h"
#include "docbuilder/TextReport.h"
#include "docbuilder/render/Links.h"
#include "docbuilder/render/ListPages.h"
#include "docbuilder/render/ObjectPages.h"

namespace vellumark {

namespace {

constexpr const char* kProcedure = "CreateStoredProceduresListAndTablesPages";
constexpr const char* kTask = "Building HTML";

// The words that tell the two kinds apart.
struct RoutineKind {
    const char* kindName;
    const char* noneFoundLine;
    const char* rtfNoneFound;
};

constexpr RoutineKind kStoredProcedure{"Stored Procedure", "No stored procedures were found.",
                                       "No stored procedures were found. \\par"};
constexpr RoutineKind kFunction{"Function", "No functions were found.",
                                "No functions were found. \\par"};

}  // namespace

std::string DocBuilderClass::SourceDisplayHTML(const std::string& Source) {
    const char* converter = UseColourCoding ? "ColorCodeHTML" : "CodeHTML";
    try {
        return UseColourCoding ? ColorCodeHTML(Source) : CodeHTML(Source);
    } catch (const std::exception& e) {
        ReportFailure(converter, 5, e.what(), "Colour Coding HTML", "HTML As String", "N/A");
    }
    return "";
}

std::string DocBuilderClass::SourceCopyText(const std::string& Source) {
    try {
        return CodeHTMLBasic(Source);
    } catch (const std::exception& e) {
        ReportFailure("CodeHTMLBasic", 5, e.what(), "Encoding HTML", "HTML As String", "N/A");
    }
    return "";
}

void DocBuilderClass::CreateStoredProceduresListAndTablesPages() {
    AppContext& ctx = Context();
    const ProjectSettings& project = Project();
    const std::string rtfFile = ProjectFileName(".rtf");
    model::ParseReader reader = Reader();
    model::NameLookup lookup = reader.Names();
    bool firstDatabase = true;

    for (const DocDatabase& database : reader.Databases()) {
        Guarded(kProcedure, kTask, [&] {
            const std::string databaseName = HtmlEscape(database.DatabaseName);
            const render::PageContext page{project, render::TableColours::Of(project),
                                           database.DatabaseID};

            // 1. The two text sections.
            TextReportSection procedureText("STORED PROCEDURES");
            TextReportSection functionText("FUNCTIONS");

            // 2. The connection's version decides the description column.
            SetServerVersion(ctx, static_cast<int>(reader.ConnectionVersion(database.DatabaseID)));
            const bool showDescription =
                project.DocumentTableColumnDescriptions && ctx.IsSql2005Class();

            // 3. Lists and counts.
            CConCat procedureList, functionList;
            int procedureCount = 0, functionCount = 0;

            // 5. RTF section headings.
            std::string functionRtf;
            if (MakeRTFFile) {
                AppendFile(DocFolderPath, rtfFile,
                           GetRTFSectionHeading(database.DatabaseName, " Stored Procedures \\par",
                                                firstDatabase));
                functionRtf =
                    GetRTFSectionHeading(database.DatabaseName, " Functions \\par", firstDatabase);
            }

            const model::DependencyRows deps = project.DocumentDependencies
                                                   ? reader.Dependencies(database.DatabaseID)
                                                   : model::DependencyRows{};

            // 4 and 6. The objects in name order.
            for (model::Routine& routine : reader.Routines(database.DatabaseID)) {
                Guarded(kProcedure, kTask, [&] {
                    const std::string& rawName = routine.Name;
                    const bool isFunction = routine.IsFunction;
                    const RoutineKind& kind = isFunction ? kFunction : kStoredProcedure;
                    const std::string fileName =
                        PageNames::Routine(database.DatabaseID, routine.RoutineID, isFunction);

                    (isFunction ? functionText : procedureText).AddObject(rawName);
                    UpdateCurrentItem(ctx, database.DatabaseName + ".." + rawName);
                    if (MakeRTFFile) {
                        std::string heading =
                            GetRTFStoredProcedureHeading(rawName, routine.Description);
                        if (isFunction)
                            functionRtf += heading;
                        else
                            AppendFile(DocFolderPath, rtfFile, heading);
                    }
                    StoreHTMLHelpIndexContent(rawName, kind.kindName, fileName, "",
                                              database.DatabaseID, 0, 0);
                    reader.ReadParameters(routine);
                    std::string heldRtf;
                    if (MakeRTFFile)
                        for (const model::Parameter& parameter : routine.Parameters)
                            heldRtf += GetRTFParameterRow(parameter.Name, parameter.TypeName,
                                                          std::to_string(parameter.Length),
                                                          parameter.ColumnType);
                    (isFunction ? functionList : procedureList)
                        << render::ObjectListEntry(fileName, rawName);

                    std::vector<model::ObjectRef> uses =
                        render::RoutineUses(deps, routine.RoutineID, project);
                    for (model::ObjectRef& ref : uses) lookup.Resolve(ref);
                    std::vector<model::ObjectRef> usedBy =
                        render::RoutineUsedBy(deps, routine.RoutineID, project);
                    for (model::ObjectRef& ref : usedBy) lookup.Resolve(ref);
                    const render::SourceHtml source{SourceDisplayHTML(routine.Source),
                                                    SourceCopyText(routine.Source)};
                    const std::string body = render::RoutinePageBody(page, routine, showDescription,
                                                                     uses, usedBy, source);
                    const std::string title = std::string(kind.kindName) + " " + databaseName +
                                              ".." + HtmlEscape(rawName);
                    CreatePage(title, DocFolderPath, fileName, title, body, true);
                    if (MakeRTFFile) {
                        heldRtf += GetRTFSourceRow(routine.Source) + GetRTFObjectEnd();
                        if (isFunction)
                            functionRtf += heldRtf;
                        else
                            AppendFile(DocFolderPath, rtfFile, heldRtf);
                    }
                    ++(isFunction ? functionCount : procedureCount);
                    AdvanceProgress(ctx, 1);
                });
            }

            // 7 and 8.
            std::string procedureListText = procedureList.Text();
            std::string functionListText = functionList.Text();
            if (procedureCount == 0) {
                procedureListText = render::EmptyObjectList(kStoredProcedure.noneFoundLine);
                procedureText.AddNoneFound(kStoredProcedure.noneFoundLine);
                if (MakeRTFFile)
                    AppendFile(DocFolderPath, rtfFile,
                               GetRTFNoneFoundBlock(kStoredProcedure.rtfNoneFound));
            }
            if (functionCount == 0) {
                functionListText = render::EmptyObjectList(kFunction.noneFoundLine);
                functionText.AddNoneFound(kFunction.noneFoundLine);
                if (MakeRTFFile) functionRtf += GetRTFNoneFoundBlock(kFunction.rtfNoneFound);
            }
            // 9
            if (MakeRTFFile) AppendFile(DocFolderPath, rtfFile, functionRtf);
            // 10
            const std::string procedureTitle = "Stored Procedures in Database " + databaseName;
            CreatePage(procedureTitle, DocFolderPath,
                       PageNames::List(database.DatabaseID, PageNames::Kind::StoredProcedure),
                       procedureTitle, procedureListText, true);
            const std::string functionTitle = "Functions in Database " + databaseName;
            CreatePage(functionTitle, DocFolderPath,
                       PageNames::List(database.DatabaseID, PageNames::Kind::Function),
                       functionTitle, functionListText, true);
            // 11
            if (MakeTextFile) {
                const std::string textFile = TextReportFileName(database.DatabaseName);
                AppendFile(DocFolderPath, textFile, procedureText.Text());
                AppendFile(DocFolderPath, textFile, functionText.Text());
            }
        });
        firstDatabase = false;
    }
}

}  // namespace vellumark
