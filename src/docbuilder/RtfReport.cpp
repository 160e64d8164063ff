// The pieces of the RTF report as the builders ask for them: each is rendered by
// render/RtfPieces with the run's description switch; the source row converts the source here
// (a converter failure is reported and leaves the cell empty).

#include "colour/ColourCoding.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/render/RtfPieces.h"

namespace vellumark {

// The project name is the only project data passed into the document header.
std::string DocBuilderClass::GetRTFDocumentHeader() {
    return render::rtf::DocumentHeader(Project().ProjectName);
}

std::string DocBuilderClass::GetRTFDocumentEnd() {
    return render::rtf::DocumentEnd();
}

// FirstDatabase is passed through unchanged. The stored procedure builder passes true only for the
// first database of its run.
std::string DocBuilderClass::GetRTFSectionHeading(const std::string& DatabaseName,
                                                  const std::string& KindTitle,
                                                  bool FirstDatabase) {
    return render::rtf::SectionHeading(DatabaseName, KindTitle, FirstDatabase);
}

std::string DocBuilderClass::GetRTFNoneFoundBlock(const std::string& NoneFoundText) {
    return render::rtf::NoneFoundBlock(NoneFoundText);
}

std::string DocBuilderClass::GetRTFTableHeading(const std::string& Name,
                                                const std::string& Description) {
    // The three heading functions pass the run's UseRTFDescriptions switch along with Description,
    // so the renderer decides whether the description appears. The row functions take no such
    // switch.
    return render::rtf::TableHeading(Name, Description, UseRTFDescriptions);
}

std::string DocBuilderClass::GetRTFViewHeading(const std::string& Name,
                                               const std::string& Description) {
    return render::rtf::ViewHeading(Name, Description, UseRTFDescriptions);
}

std::string DocBuilderClass::GetRTFStoredProcedureHeading(const std::string& Name,
                                                          const std::string& Description) {
    return render::rtf::RoutineHeading(Name, Description, UseRTFDescriptions);
}

// This row variant has no description. The WithDescription variant below places Description
// between the column name and the type, and the caller picks between them.
std::string DocBuilderClass::GetRTFColumnRow(const std::string& Flags,
                                             const std::string& ColumnName,
                                             const std::string& TypeName, const std::string& Length,
                                             const std::string& Nullable) {
    return render::rtf::ColumnRow(Flags, ColumnName, TypeName, Length, Nullable);
}

std::string DocBuilderClass::GetRTFColumnRowWithDescription(
    const std::string& Flags, const std::string& ColumnName, const std::string& Description,
    const std::string& TypeName, const std::string& Length, const std::string& Nullable) {
    return render::rtf::ColumnRowWithDescription(Flags, ColumnName, Description, TypeName, Length,
                                                 Nullable);
}

// All four values are passed through as strings. No formatting or lookup happens here.
std::string DocBuilderClass::GetRTFParameterRow(const std::string& ParameterName,
                                                const std::string& TypeName,
                                                const std::string& Length,
                                                const std::string& ColumnType) {
    return render::rtf::ParameterRow(ParameterName, TypeName, Length, ColumnType);
}

// This is the only piece converted here: ColorCodeRTF gets the source and the UseColourCoding
// switch.
std::string DocBuilderClass::GetRTFSourceRow(const std::string& Source) {
    std::string coded;
    try {
        coded = ColorCodeRTF(Source, UseColourCoding);
    } catch (const std::exception& e) {
        // A std::exception from the converter is reported with number 5. coded then stays empty,
        // so the source row is still produced but with an empty cell; other exception types are
        // not caught here.
        ReportFailure("ColorCodeRTF", 5, e.what(), "Colour Coding RTF", "HTML As String", "N/A");
    }
    return render::rtf::SourceRow(coded);
}

// In a routine's RTF, the object end follows its parameter rows and source row and closes that
// object's block.
std::string DocBuilderClass::GetRTFObjectEnd() {
    return render::rtf::ObjectEnd();
}

}  // namespace vellumark
