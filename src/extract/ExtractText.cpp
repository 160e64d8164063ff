/*
 * Thin wrappers: quoting doubles apostrophes through DoubleApostrophes, and the column checks ask
 * the record set or the rows already read.
 */
#include "extract/ExtractText.h"

#include "core/Text.h"
#include "extract/ServerRows.h"
#include "server/ServerConnection.h"

namespace vellumark {

std::string EscapeQuotes(std::string_view text) {
    return DoubleApostrophes(text);
}

bool FieldExists(const ServerRecordSet& recordSet, std::string_view fieldName) {
    // A record set that is not open reports no fields.
    return recordSet.IsOpen() && recordSet.FieldExists(fieldName);
}

bool FieldExists(const ServerRows& rows, std::string_view fieldName) {
    return rows.HasColumn(fieldName);
}

}  // namespace vellumark
