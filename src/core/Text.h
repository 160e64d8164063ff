#pragma once
// Small text helpers shared by every layer.

#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

inline constexpr const char* kCrLf = "\r\n";

std::string ToUpperAscii(std::string_view s);
std::string ToLowerAscii(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Case-insensitive (ASCII) search; npos when absent.
std::size_t FindIgnoreCase(std::string_view haystack, std::string_view needle,
                           std::size_t from = 0);
std::string ReplaceAll(std::string_view s, std::string_view what, std::string_view with);
// Doubles every apostrophe.
std::string DoubleApostrophes(std::string_view s);
// Doubles every "]" (for names placed inside [...] in statements sent to SQL Server).
std::string DoubleCloseBrackets(std::string_view s);
std::string Trim(std::string_view s);
std::vector<std::string> Split(std::string_view s, char separator);
// HTML-escapes &, <, >, " and '.
std::string HtmlEscape(std::string_view s);

}  // namespace vellumark
