#pragma once
// The two small helpers every extraction stage uses: quoting a text for an apostrophe literal,
// and asking a server record set whether it has a column.

#include <string>
#include <string_view>

namespace vellumark {

class ServerRecordSet;
class ServerRows;

// The text with every apostrophe doubled (O'Brien -> O''Brien); characters compared exactly.
std::string EscapeQuotes(std::string_view text);

// True when the record set has a field of that name (letter case ignored).
bool FieldExists(const ServerRecordSet& recordSet, std::string_view fieldName);
bool FieldExists(const ServerRows& rows, std::string_view fieldName);

}  // namespace vellumark
