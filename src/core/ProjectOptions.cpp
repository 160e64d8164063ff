/*
 * Holds the one static table of project options and three ways into it: the whole table as a span,
 * a case-blind lookup by name, and the filling of a new project's settings. Each row ties a
 * ProjectSettings member, by pointer to member, to its kind, where it is stored, its place in the
 * insert and update statements, its command-line help and its editor control. Twenty-two rows are
 * t_Projects columns and one, ModernSite, is an x_ProjectOptions row without statement places.
 * Since the table is static and never changes, returned pointers and spans stay valid for the
 * program's life and the calls need no order.
 */
#include "core/ProjectOptions.h"

#include "core/Text.h"

namespace vellumark {

namespace {

using K = OptionKind;
using S = OptionStore;
using F = EditorFrame;
using P = ProjectSettings;

// Designated initializers must follow ProjectOption's member order, and members left unnamed keep
// their defaults. An OnOff row must set flag and any other row must set text, since
// SetNewProjectValues dereferences the matching pointer unchecked. insertAt and updateAt are
// places of their own, not the row's index: DocumentDTSPackages, the ninth row, is 16th in the
// insert and 14th in the update, and the 22 column rows use each place 1 to 22 once in both.
// editorAt counts within a frame: Output runs 1 to 7 with ModernSite at 4, Documentation 1 to 10,
// Html 1 to 6.
const ProjectOption kOptions[] = {
    // ---- t_Projects, in column order ----
    {.name = "HTMLOutput", .kind = K::OnOff, .store = S::ProjectsColumn, .flag = &P::HTMLOutput,
     .newOn = true, .help = "the HTML site (always written)", .insertAt = 1, .updateAt = 7,
     .frame = F::Output, .editorAt = 1, .control = "CheckHTML", .caption = "HTML",
     .tooltip = "Whether an HTML format report should be created", .alwaysOnInEditor = true},
    {.name = "HTMLHelpOutput", .kind = K::OnOff, .store = S::ProjectsColumn,
     .flag = &P::HTMLHelpOutput, .newOn = false,
     .help = "the HTML Help project, compiled when a compiler is found", .insertAt = 2,
     .updateAt = 8, .frame = F::Output, .editorAt = 2, .control = "CheckHTMLHelp",
     .caption = "HTML Help", .tooltip = "Whether an HTML Help format report should be created"},
    {.name = "TextOutput", .kind = K::OnOff, .store = S::ProjectsColumn, .flag = &P::TextOutput,
     .newOn = true, .help = "the text reports", .insertAt = 3, .updateAt = 9, .frame = F::Output,
     .editorAt = 3, .control = "CheckText", .caption = "Text",
     .tooltip = "Whether a text format report should be created"},
    {.name = "RTFOutput", .kind = K::OnOff, .store = S::ProjectsColumn, .flag = &P::RTFOutput,
     .newOn = true, .help = "the RTF report", .insertAt = 4, .updateAt = 10, .frame = F::Output,
     .editorAt = 5, .control = "CheckRTF", .caption = "RTF (Word compatible)",
     .tooltip = "Whether a RTF (Word compatible) format report should be created"},
    {.name = "RTFShowDescriptions", .kind = K::OnOff, .store = S::ProjectsColumn,
     .flag = &P::RTFShowDescriptions, .newOn = false, .help = "descriptions in the RTF report",
     .insertAt = 5, .updateAt = 11, .frame = F::Output, .editorAt = 7,
     .control = "CheckRTFShowDescriptions", .caption = "Include MS_Description in RTF",
     .tooltip = "Whether the RTF format report should include MS_Description Extended "
                "Properties"},
    {.name = "ColourCodeSource", .kind = K::OnOff, .store = S::ProjectsColumn,
     .flag = &P::ColourCodeSource, .newOn = true,
     .help = "colour-coded T-SQL in the pages and the RTF report", .insertAt = 6, .updateAt = 22,
     .frame = F::Output, .editorAt = 6, .control = "CheckColourCodeSource",
     .caption = "Colour Code Transact SQL",
     .tooltip = "Whether the Transact code should be colour coded and syntax highlighted in the "
                "HTML reports"},
    {.name = "DocumentTableColumnDescriptions", .kind = K::OnOff, .store = S::ProjectsColumn,
     .flag = &P::DocumentTableColumnDescriptions, .newOn = true,
     .help = "read the MS_Description texts", .insertAt = 7, .updateAt = 12,
     .frame = F::Documentation, .editorAt = 1, .control = "CheckTableColumnDescriptions",
     .caption = "Use MS_Description Extended Properties",
     .tooltip = "Whether table column descriptions should be extracted"},
    {.name = "DocumentJobs", .kind = K::OnOff, .store = S::ProjectsColumn,
     .flag = &P::DocumentJobs, .newOn = true, .help = "the server's SQL Agent jobs",
     .insertAt = 8, .updateAt = 13, .frame = F::Documentation, .editorAt = 2,
     .control = "CheckDocumentJobs", .caption = "Document Jobs",
     .tooltip = "Whether Jobs should be documented"},
    {.name = "DocumentDTSPackages", .kind = K::OnOff, .store = S::ProjectsColumn,
     .flag = &P::DocumentDTSPackages, .newOn = true, .help = "the server's DTS packages",
     .insertAt = 16, .updateAt = 14, .frame = F::Documentation, .editorAt = 3,
     .control = "CheckDocumentDTSPackages", .caption = "Document DTS Packages",
     .tooltip = "Whether DTS Packages should be documented"},
    {.name = "DocumentStoredProcedures", .kind = K::OnOff, .store = S::ProjectsColumn,
     .flag = &P::DocumentStoredProcedures, .newOn = true,
     .help = "stored procedures and functions", .insertAt = 9, .updateAt = 15,
     .frame = F::Documentation, .editorAt = 6, .control = "CheckDocumentStoredProcedures",
     .caption = "Document Stored Procedures and Functions",
     .tooltip = "Whether stored procedures and functions should be documented"},
    {.name = "DocumentFullTextCatalogs", .kind = K::OnOff, .store = S::ProjectsColumn,
     .flag = &P::DocumentFullTextCatalogs, .newOn = true, .help = "full-text catalogs",
     .insertAt = 10, .updateAt = 16, .frame = F::Documentation, .editorAt = 4,
     .control = "CheckDocumentFullTextCatalogs", .caption = "Document Full-Text Catalogs",
     .tooltip = "Whether full-text catalogs should be documented"},
    {.name = "DocumentTriggers", .kind = K::OnOff, .store = S::ProjectsColumn,
     .flag = &P::DocumentTriggers, .newOn = true, .help = "triggers", .insertAt = 11,
     .updateAt = 17, .frame = F::Documentation, .editorAt = 5, .control = "CheckDocumentTriggers",
     .caption = "Document Triggers", .tooltip = "Whether triggers should be documented"},
    {.name = "DocumentIndexes", .kind = K::OnOff, .store = S::ProjectsColumn,
     .flag = &P::DocumentIndexes, .newOn = true, .help = "indexes", .insertAt = 12,
     .updateAt = 18, .frame = F::Documentation, .editorAt = 10, .control = "CheckDocumentIndexes",
     .caption = "Document Indexes", .tooltip = "Whether indexes should be documented"},
    {.name = "DocumentTables", .kind = K::OnOff, .store = S::ProjectsColumn,
     .flag = &P::DocumentTables, .newOn = true, .help = "tables", .insertAt = 13, .updateAt = 19,
     .frame = F::Documentation, .editorAt = 8, .control = "CheckDocumentTables",
     .caption = "Document Tables", .tooltip = "Whether tables should be documented"},
    {.name = "DocumentViews", .kind = K::OnOff, .store = S::ProjectsColumn,
     .flag = &P::DocumentViews, .newOn = true, .help = "views", .insertAt = 14, .updateAt = 20,
     .frame = F::Documentation, .editorAt = 9, .control = "CheckDocumentViews",
     .caption = "Document Views", .tooltip = "Whether views should be documented"},
    {.name = "DocumentDependencies", .kind = K::OnOff, .store = S::ProjectsColumn,
     .flag = &P::DocumentDependencies, .newOn = false,
     .help = "dependencies between objects (slows the extraction of large databases)",
     .insertAt = 15, .updateAt = 21, .frame = F::Documentation, .editorAt = 7,
     .control = "CheckDocumentDependencies",
     .caption = "Document Dependencies (Slows Performance)",
     .tooltip = "Whether database dependencies should be documented (note that this slows down "
                "data extraction significantly on large databases)"},
    {.name = "ReportTableHeaderFGColour", .kind = K::Text, .store = S::ProjectsColumn,
     .text = &P::ReportTableHeaderFGColour, .newText = "#000000",
     .help = "text colour of the tables' header rows", .insertAt = 19, .updateAt = 1,
     .frame = F::Html, .editorAt = 1, .control = "TextHeaderFGColour",
     .caption = "HTML Report Header FG Colour:",
     .tooltip = "Foreground colour for HTML report header (enter a colour name, e.g. red or a hexadecimal value, "
                "e.g. #FF0000)", .maxLength = 50},
    {.name = "ReportTableHeaderBGColour", .kind = K::Text, .store = S::ProjectsColumn,
     .text = &P::ReportTableHeaderBGColour, .newText = "#8888DD",
     .help = "background colour of the tables' header rows", .insertAt = 20, .updateAt = 2,
     .frame = F::Html, .editorAt = 2, .control = "TextHeaderBGColour",
     .caption = "HTML Report Header BG Colour:",
     .tooltip = "Background colour for HTML report header (enter a colour name, e.g. red or a hexadecimal value, "
                "e.g. #FF0000)", .maxLength = 50},
    {.name = "ReportTableBodyFGColour", .kind = K::Text, .store = S::ProjectsColumn,
     .text = &P::ReportTableBodyFGColour, .newText = "#000000",
     .help = "text colour of the tables' other rows", .insertAt = 21, .updateAt = 3,
     .frame = F::Html, .editorAt = 3, .control = "TextBodyFGColour",
     .caption = "HTML Report Body FG Colour:",
     .tooltip = "Foreground colour for HTML report body (enter a colour name, e.g. red or a hexadecimal value, "
                "e.g. #FF0000)", .maxLength = 50},
    {.name = "ReportTableBodyBGColour", .kind = K::Text, .store = S::ProjectsColumn,
     .text = &P::ReportTableBodyBGColour, .newText = "#BBBBDD",
     .help = "background colour of the tables' other rows", .insertAt = 22, .updateAt = 4,
     .frame = F::Html, .editorAt = 4, .control = "TextBodyBGColour",
     .caption = "HTML Report Body BG Colour:",
     .tooltip = "Background colour for HTML report body (enter a colour name, e.g. red or a hexadecimal value, "
                "e.g. #FF0000)", .maxLength = 50},
    {.name = "ReportHeaderHTML", .kind = K::LongText, .store = S::ProjectsColumn,
     .text = &P::ReportHeaderHTML, .newText = "", .help = "HTML added to the head of every page",
     .insertAt = 17, .updateAt = 5, .frame = F::Html, .editorAt = 5, .control = "TextHeaderHTML",
     .caption = "Include this HTML in <HEAD>:",
     .tooltip = "HTML to optionally add to <HEAD> section of pages"},
    {.name = "ReportFooterHTML", .kind = K::LongText, .store = S::ProjectsColumn,
     .text = &P::ReportFooterHTML, .newText = "", .help = "HTML added to the bottom of every page",
     .insertAt = 18, .updateAt = 6, .frame = F::Html, .editorAt = 6, .control = "TextFooterHTML",
     .caption = "Include Footer HTML:", .tooltip = "HTML to optionally add to the bottom of pages"},

    // ---- x_ProjectOptions ----
    {.name = "ModernSite", .kind = K::OnOff, .store = S::OptionsTable, .flag = &P::ModernSite,
     .newOn = true, .help = "the modern site (site/ beside the classic pages)",
     .frame = F::Output, .editorAt = 4, .control = "CheckModernSite",
     .caption = "Modern HTML Site",
     .tooltip = "Whether a modern HTML site (the site folder beside the classic pages) should be "
                "created"},
};

}  // namespace

// The array converts to a span over all its rows in table order, the column rows first and the
// x_ProjectOptions row last; nothing is copied, and the span points at static storage.
std::span<const ProjectOption> ProjectOptions() {
    return kOptions;
}

const ProjectOption* FindProjectOption(const std::string& name) {
    // A linear walk in which the first matching row wins; names are compared with
    // EqualsIgnoreCase, which folds only ASCII letters, so "documenttables" finds DocumentTables
    // but " DocumentTables" with a leading blank finds nothing.
    for (const ProjectOption& o : kOptions)
        if (EqualsIgnoreCase(name, o.name)) return &o;
    // An unknown name gives null, which the caller must check; a found pointer points into the
    // static table and is never freed.
    return nullptr;
}

// Overwrites every option the table names, whatever p held before: a new project gets HTMLOutput
// on, HTMLHelpOutput and DocumentDependencies off, ModernSite on, a header background of "#8888DD"
// and empty header and footer HTML.
void SetNewProjectValues(ProjectSettings& p) {
    for (const ProjectOption& o : kOptions) {
        // The kind picks which pointer is live: OnOff rows write newOn through flag, while Text
        // and LongText rows assign newText into the string member through text.
        if (o.kind == OptionKind::OnOff)
            p.*o.flag = o.newOn;
        else
            p.*o.text = o.newText;
    }
}

}  // namespace vellumark
