// The builder's set-up and the helpers that every page builder shares.
#include "docbuilder/DocBuilderClass.h"

#include <cstdlib>

#include "core/CConCat.h"
#include "core/ErrorReporter.h"
#include "core/FileNames.h"
#include "core/Text.h"
#include "docbuilder/HtmlHelpText.h"
#include "docbuilder/PageNames.h"
#include "docbuilder/render/ObjectPages.h"

namespace vellumark {

// DocParseID is initialized before request_ in declaration order, so request.ParseID is still
// intact when read here, before the move.
DocBuilderClass::DocBuilderClass(AppContext& ctx, DocumentationRequest request)
    : DataStore(ctx), DocParseID(request.ParseID), ctx_(ctx), request_(std::move(request)) {}

void DocBuilderClass::SetDataStoreConnectionString(const std::string& ConnectionString) {
    // Only stored here; BuildDocumentation hands it to DataStore.SetConnectionString.
    DatabaseStoreConnectionString = ConnectionString;
}

namespace {
// numerator / denominator to the nearest whole number, a half going to the even neighbour,
// worked in whole numbers so that 25 / 10 is exactly a half.
std::int64_t DivideHalfEven(std::int64_t numerator, std::int64_t denominator) {
    // Worked in whole numbers. For 25/10: quotient 2, twiceRemainder 10 equals the denominator,
    // and 2 is even, so 2 stays. For 35/10, quotient 3 is odd, so it becomes 4.
    std::int64_t quotient = numerator / denominator;
    std::int64_t twiceRemainder = 2 * (numerator % denominator);
    if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 != 0))
        ++quotient;
    return quotient;
}
}  // namespace

// 25 gives 2, since 2.5 rounds down to the even neighbour.
std::int32_t DocBuilderClass::HTMLHelpShare(std::int32_t total) {
    return static_cast<std::int32_t>(DivideHalfEven(total, 10));
}

std::int32_t DocBuilderClass::HTMLHelpCompileShare(std::int32_t total) {
    // Widened to 64 bits before multiplying by 4, so a large total cannot overflow. 25 gives
    // 100/10 = 10.
    return static_cast<std::int32_t>(DivideHalfEven(std::int64_t{total} * 4, 10));
}

std::int32_t DocBuilderClass::HTMLHelpStep(std::int32_t total) {
    // Rounds the already-rounded help share again. For 25: share 2, then 2/5 leaves twiceRemainder
    // 4, below 5, so the step is 0. For 250: share 25, step 5.
    return static_cast<std::int32_t>(DivideHalfEven(HTMLHelpShare(total), 5));
}

double DocBuilderClass::ProgressMaximumFor(std::int32_t total, bool htmlHelp) {
    // Without HTML Help the bar counts objects only. With it, 25 gives 25 + 2 + 10 = 37.
    if (!htmlHelp) return total;
    return static_cast<double>(total) + HTMLHelpShare(total) + HTMLHelpCompileShare(total);
}

std::string DocBuilderClass::ProjectFileName(const std::string& suffix) const {
    return MakeSafeFileName(Project().ProjectName, suffix);
}

std::string DocBuilderClass::HelpFileName(const std::string& suffix) const {
    return MakeSafeFileName(HelpFileStem(Project().ProjectName), suffix);
}

std::string DocBuilderClass::TextReportFileName(const std::string& DatabaseName) const {
    // The project name and database name are joined with "_" before MakeSafeFileName, so both
    // parts go through the same sanitising.
    return MakeSafeFileName(Project().ProjectName + "_" + DatabaseName, ".txt");
}

bool DocBuilderClass::LengthIsShown(const std::string& Length) {
    return render::LengthIsShown(Length);
}

std::string DocBuilderClass::FileHref(const std::string& fileName) {
    return PageNames::FileHref(fileName);
}

void DocBuilderClass::ReportFailure(const std::string& procedure, int number,
                                    const std::string& description, const std::string& task,
                                    const std::string& argumentNames,
                                    const std::string& argumentValues) {
    // Fields go in the order number, description, module, procedure, argument names, argument
    // values, task; the module is always "DocBuilderClass".
    ReportError(ctx_, {number, description, "DocBuilderClass", procedure, argumentNames,
                       argumentValues, task});
}

void DocBuilderClass::ReportFailure(const std::string& procedure, const std::exception& failure,
                                    const std::string& task) {
    // Only CConCat errors carry their own number; any other exception is reported as 5 with its
    // what() text.
    const auto* concat = dynamic_cast<const CConCatError*>(&failure);
    ReportFailure(procedure, concat ? concat->Number() : 5, failure.what(), task);
}

}  // namespace vellumark
