#pragma once
// Text between the program, which keeps UTF-8, and ODBC's wide calls, which take and give
// UTF-16 in SQLWCHAR units. Invalid sequences become U+FFFD.

#include <sqltypes.h>

#include <string>
#include <string_view>

namespace vellumark {

using SqlWideString = std::basic_string<SQLWCHAR>;

SqlWideString Utf8ToSqlWide(std::string_view utf8);
std::string SqlWideToUtf8(const SQLWCHAR* text, std::size_t length);
inline std::string SqlWideToUtf8(const SqlWideString& text) {
    return SqlWideToUtf8(text.data(), text.size());
}

}  // namespace vellumark
