/*
 * Builds the RTF report as strings, one piece at a time: DocumentHeader once, a SectionHeading for
 * each database, then for each object a heading, its column or parameter rows, an optional
 * SourceRow and ObjectEnd, and finally DocumentEnd. Each heading ends with a header row that
 * defines the cells. Body rows start with \intbl and have no \trowd of their own, so each must
 * follow the heading that set up its cells. Catalogue text goes through RtfEscape. Fixed RTF,
 * kindTitle, noneFoundText and converted source are inserted as given.
 */
#include "docbuilder/render/RtfPieces.h"

#include <charconv>

#include "colour/ColourCoding.h"
#include "docbuilder/render/ObjectPages.h"

namespace vellumark::render::rtf {

namespace {

// Every piece that ends a line ends it with CR LF.
constexpr const char* kCrLf = "\r\n";

// Row openers.
constexpr const char* kR1 =
    "\\trowd\\trautofit1\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 \\trbrdrl\\brdrs\\brdrw10 "
    "\\trbrdrb\\brdrs\\brdrw10 \\trbrdrr\\brdrs\\brdrw10 "
    "\\clbrdrt\\brdrw15\\brdrs\\clbrdrl\\brdrw15"
    "\\brdrs\\clbrdrb\\brdrw15\\brdrs\\clbrdrr\\brdrw15\\brdrs \\cellx8452\\pard\\intbl\\b ";
// The same as kR1 but without \trautofit1; ViewHeading opens the name row with it.
constexpr const char* kR2 =
    "\\trowd\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 \\trbrdrl\\brdrs\\brdrw10 "
    "\\trbrdrb\\brdrs\\brdrw10 \\trbrdrr\\brdrs\\brdrw10 "
    "\\clbrdrt\\brdrw15\\brdrs\\clbrdrl\\brdrw15"
    "\\brdrs\\clbrdrb\\brdrw15\\brdrs\\clbrdrr\\brdrw15\\brdrs \\cellx8452\\pard\\intbl\\b ";
// The same as kR1 but without the final \b, so the cell is not bold; SourceRow uses it so the
// converted source keeps its own formatting.
constexpr const char* kR3 =
    "\\trowd\\trautofit1\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 \\trbrdrl\\brdrs\\brdrw10 "
    "\\trbrdrb\\brdrs\\brdrw10 \\trbrdrr\\brdrs\\brdrw10 "
    "\\clbrdrt\\brdrw15\\brdrs\\clbrdrl\\brdrw15"
    "\\brdrs\\clbrdrb\\brdrw15\\brdrs\\clbrdrr\\brdrw15\\brdrs \\cellx8452\\pard\\intbl ";
// Opens the one-cell name row of a table heading with descriptions, with a minimum row height of
// 288 twips and cell padding. kR5 then adds its single cell, with right edge 8452, and turns bold
// on.
constexpr const char* kR4 =
    "\\trowd\\trgaph108\\trleft-108\\trrh288\\trbrdrl\\brdrs\\brdrw10 \\trbrdrt\\brdrs\\brdrw10 "
    "\\trbrdrr\\brdrs\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 \\trpaddl108\\trpaddr108\\trpaddfl3"
    "\\trpaddfr3";
constexpr const char* kR5 =
    "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10"
    "\\brdrs \\cellx8452\\pard\\intbl\\nowidctlpar\\b ";
// Ends the name row with bold off and \cell\row, then opens the next row definition at height 577.
// It carries no cells, so kH6 must follow at once to supply them.
constexpr const char* kR6 =
    "\\b0\\cell\\row\\trowd\\trgaph108\\trleft-108\\trrh577\\trbrdrl\\brdrs\\brdrw10 "
    "\\trbrdrt\\brdrs\\brdrw10 \\trbrdrr\\brdrs\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 \\trpaddl108"
    "\\trpaddr108\\trpaddfl3\\trpaddfr3";

// clang-format off
// One cell of the H5 and HP header rows (borders 15) and of the H6 row (borders 10).
#define VM_RTF_CELL15(edge) \
    "\\clbrdrt\\brdrw15\\brdrs\\clbrdrl\\brdrw15\\brdrs\\clbrdrb\\brdrw15\\brdrs" \
    "\\clbrdrr\\brdrw15\\brdrs \\cellx" edge
#define VM_RTF_CELL10(edge) \
    "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs" \
    "\\clbrdrb\\brdrw10\\brdrs \\cellx" edge
// The row opener shared by H5 and HP. These macros only join string literals at compile time and
// are undefined after the tables.
#define VM_RTF_ROW_START \
    "\\trowd\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 \\trbrdrl\\brdrs\\brdrw10 " \
    "\\trbrdrb\\brdrs\\brdrw10 \\trbrdrr\\brdrs\\brdrw10 "

// H5: five columns with right edges 1527, 3716, 5381, 7149, 8452 and italic headings.
constexpr const char* kH5 =
    VM_RTF_ROW_START VM_RTF_CELL15("1527") VM_RTF_CELL15("3716") VM_RTF_CELL15("5381")
    VM_RTF_CELL15("7149") VM_RTF_CELL15("8452")
    "\\pard\\intbl \\cell\\i Column Name\\i0\\cell\\i Type\\i0\\cell\\i Length\\i0\\cell\\i "
    "Nullable\\i0\\cell\\row";
// HP: the parameter header, with the edges of H5.
constexpr const char* kHP =
    VM_RTF_ROW_START VM_RTF_CELL15("1527") VM_RTF_CELL15("3716") VM_RTF_CELL15("5381")
    VM_RTF_CELL15("7149") VM_RTF_CELL15("8452")
    "\\pard\\intbl \\cell\\i Column Name\\i0\\cell\\i Data Type\\i0\\cell\\i Length\\i0"
    "\\cell\\i Column Type\\i0\\cell\\row";
// H6: six columns with right edges 993 ... 8452 and plain headings; it follows R6.
constexpr const char* kH6 =
    VM_RTF_CELL10("993") VM_RTF_CELL10("2694") VM_RTF_CELL10("5387") VM_RTF_CELL10("6379")
    VM_RTF_CELL10("7371") VM_RTF_CELL10("8452")
    "\\pard\\intbl\\nowidctlpar \\cell Column Name\\cell Description\\cell Type\\cell "
    "Length\\cell Nullable\\cell\\row";
// clang-format on

#undef VM_RTF_CELL15
#undef VM_RTF_CELL10
#undef VM_RTF_ROW_START

// The length cell with the marks around it: the number when it is one above 0, else blank.
std::string LengthCells(const std::string& length) {
    long long value = 0;
    const char* first = length.data();
    const char* last = first + length.size();
    // from_chars reads only base-10 digits. A leading '+' or space fails to parse, trailing text
    // fails the ptr == last check, and a value too big for long long gives result_out_of_range;
    // each of these leaves the cell blank.
    auto [ptr, ec] = std::from_chars(first, last, value);
    // The value is printed again with to_string, so "0050" shows as 50, while "0", "-3" and ""
    // give the blank cell. Both \cell marks are included, so callers join the type text right
    // before and the nullable text right after.
    if (ec == std::errc() && ptr == last && value > 0)
        return "\\cell " + std::to_string(value) + "\\cell ";
    return "\\cell  \\cell ";
}

std::string DescriptionPiece(bool useDescriptions, const std::string& description) {
    // The description goes in a new paragraph of the same cell with bold off. When descriptions
    // are off or the text is empty this returns nothing, so the heading shows only the name.
    if (!useDescriptions || description.empty()) return "";
    return "\\par\\b0 " + RtfEscape(description);
}

}  // namespace

// The colour table starts with an empty entry, so green, red and blue are \cf1 to \cf3. Font 0 is
// Times New Roman and font 1 is Arial. The title line uses style s1, bold, at 16 points, since
// \fs32 counts half-points.
std::string DocumentHeader(const std::string& projectName) {
    return std::string(
               "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\deflangfe1033{\\fonttbl{"
               "\\f0\\froman"
               "\\fprq2\\fcharset0 Times New Roman;}{\\f1\\fswiss\\fprq2\\fcharset0 Arial;}}") +
           kCrLf +
           "{\\colortbl "
           ";\\red0\\green128\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}" +
           kCrLf + "{\\stylesheet{ Normal;}{\\s1 heading 1;}{\\s2 heading 2;}}" + kCrLf +
           "\\viewkind4\\uc1\\pard\\keepn\\s1\\sb240\\sa60\\lang2057\\kerning32\\b\\f0\\fs32 SQL "
           "Server "
           "Documentation for project " +
           RtfEscape(projectName) + "\\par" + kCrLf;
}

// Closes the group opened by "{\rtf1" in DocumentHeader, so it must come last and only once.
std::string DocumentEnd() {
    return std::string("}") + kCrLf;
}

std::string SectionHeading(const std::string& databaseName, const std::string& kindTitle,
                           bool firstDatabase) {
    std::string out;
    // Each database after the first starts on a new page.
    if (!firstDatabase) out += std::string("\\page ") + kCrLf;
    out += std::string("\\pard\\keepn\\s2\\b\\kerning0\\fs28 ") + kCrLf;
    // kindTitle is appended without escaping because it carries its own RTF, such as the trailing
    // \par.
    out += RtfEscape(databaseName) + kindTitle + kCrLf;
    out += std::string("\\pard\\b0\\f0\\par\\fs20") + kCrLf;
    return out;
}

// noneFoundText is not escaped for the same reason: it ends with its own \par.
std::string NoneFoundBlock(const std::string& noneFoundText) {
    return std::string("\\pard\\keepn\\s2\\kerning0\\fs20 ") + kCrLf + noneFoundText + kCrLf +
           "\\pard\\f0\\par" + kCrLf;
}

std::string TableHeading(const std::string& name, const std::string& description,
                         bool useDescriptions) {
    // Without descriptions the heading is the bold name in an autofit one-cell row, closed, and
    // then the five-column H5 header.
    if (!useDescriptions) return kR1 + RtfEscape(name) + "\\b0\\cell\\row" + kCrLf + kH5 + kCrLf;
    // With descriptions the order must stay kR4, kR5, name and description, kR6, kH6: kR6 closes
    // the name row and opens the row whose six cells kH6 lists.
    return std::string(kR4) + kR5 + RtfEscape(name) + DescriptionPiece(true, description) + kR6 +
           kH6;
}

std::string ViewHeading(const std::string& name, const std::string& description,
                        bool useDescriptions) {
    return kR2 + RtfEscape(name) + DescriptionPiece(useDescriptions, description) +
           "\\b0\\cell\\row" + kCrLf + kH5 + kCrLf;
}

// Routines use the autofit kR1 opener, followed by the parameter header HP instead of H5.
std::string RoutineHeading(const std::string& name, const std::string& description,
                           bool useDescriptions) {
    return kR1 + RtfEscape(name) + DescriptionPiece(useDescriptions, description) +
           "\\b0\\cell\\row" + kCrLf + kHP + kCrLf;
}

// Five cells that match H5: flags (under H5's blank first heading), name, type, length and
// nullable.
std::string ColumnRow(const std::string& flags, const std::string& columnName,
                      const std::string& typeName, const std::string& length,
                      const std::string& nullable) {
    return "\\intbl " + RtfEscape(flags) + "\\cell " + RtfEscape(columnName) + "\\cell " +
           RtfEscape(typeName) + LengthCells(length) + RtfEscape(nullable) + "\\cell\\row" + kCrLf;
}

std::string ColumnRowWithDescription(const std::string& flags, const std::string& columnName,
                                     const std::string& description, const std::string& typeName,
                                     const std::string& length, const std::string& nullable) {
    return "\\intbl " + RtfEscape(flags) + "\\cell " + RtfEscape(columnName) + "\\cell " +
           RtfEscape(description) + "\\cell " + RtfEscape(typeName) + LengthCells(length) +
           RtfEscape(nullable) + "\\cell\\row" + kCrLf;
}

// The first cell stays empty, under HP's blank first heading.
std::string ParameterRow(const std::string& parameterName, const std::string& typeName,
                         const std::string& length, const std::string& columnType) {
    return "\\intbl \\cell " + RtfEscape(parameterName) + "\\cell " + RtfEscape(typeName) +
           LengthCells(length) + RtfEscape(columnType) + "\\cell\\row" + kCrLf;
}

// codedSource is already RTF and is not escaped; it fills one cell that reaches edge 8452.
std::string SourceRow(const std::string& codedSource) {
    return kR3 + codedSource + "\\cell\\row" + kCrLf;
}

std::string TableColumnRows(const model::Table& table, bool useDescriptions) {
    std::string rows;
    for (const model::Column& column : table.Columns) {
        // A length that LengthIsShown rejects is passed on as empty, which LengthCells also shows
        // as a blank cell.
        const std::string length = LengthIsShown(column.Length) ? column.Length : "";
        const std::string nullable = column.IsNullable ? "Yes" : "No";
        // Only the Rtf half of FlagsOf is used here; the Html half belongs to the table page.
        const std::string flags = FlagsOf(column).Rtf;
        rows += useDescriptions
                    ? ColumnRowWithDescription(flags, column.ColumnName, column.ColumnDescription,
                                               column.TypeName, length, nullable)
                    : ColumnRow(flags, column.ColumnName, column.TypeName, length, nullable);
    }
    return rows;
}

std::string ViewColumnRows(const model::View& view) {
    // In a view row the flags cell reads "Primary Key" for key columns and is empty otherwise; the
    // other four cells fill H5.
    std::string rows;
    for (const model::ViewColumn& column : view.Columns)
        rows += ColumnRow(column.IsPrimaryKey ? "Primary Key" : "", column.ColumnName,
                          column.TypeName, LengthIsShown(column.Length) ? column.Length : "",
                          column.IsNullable ? "Yes" : "No");
    return rows;
}

std::string ParameterRows(const model::Routine& routine) {
    // The numeric Length goes through to_string and then LengthCells, so a length of 0 or less
    // shows a blank cell.
    std::string rows;
    for (const model::Parameter& parameter : routine.Parameters)
        rows += ParameterRow(parameter.Name, parameter.TypeName, std::to_string(parameter.Length),
                             parameter.ColumnType);
    return rows;
}

// Ends the object with an empty paragraph outside the table, which separates it from the next
// object's rows.
std::string ObjectEnd() {
    return std::string("\\pard\\par") + kCrLf;
}

}  // namespace vellumark::render::rtf
