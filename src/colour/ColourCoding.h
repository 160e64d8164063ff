#pragma once
// The T-SQL source converters: turn a view's, trigger's, procedure's or function's source text
// into HTML (coloured or plain), into the minimal text-area encoding, or into coloured RTF.
// Keyword and comment detection is a fixed series of regular-expression passes per line; what
// they colour, including what they miss, is part of the output and must not be "improved".

#include <stdexcept>
#include <string>
#include <string_view>

namespace vellumark {

// Keywords in blue, comments in green, line by line; tabs, "&", "<", ">" and pairs of spaces
// encoded (so that source holding "&lt;" shows as written), every CR LF becomes "<br>" CR LF.
std::string ColorCodeHTML(std::string_view HTML);
// The same display without colours.
std::string CodeHTML(std::string_view HTML);
// For the copy-and-paste text area: "&", "<" and ">", so that the box holds the source exactly.
std::string CodeHTMLBasic(std::string_view HTML);
// RTF source for the report: every line ends in "\par" CR LF. Colours only when
// `ColourCodeSource` is on. "\", "{", "}" and characters outside ASCII are escaped.
std::string ColorCodeRTF(std::string_view HTML, bool ColourCodeSource);

// Escapes text for an RTF document: "\" "{" "}" get a backslash, characters outside ASCII
// become "\uN?" (N the signed 16-bit UTF-16 code unit; two for characters beyond the BMP).
// Bytes that are not valid UTF-8 read as U+FFFD. A line end (CR LF, CR or LF) becomes "\line ",
// and other control characters but the tab become "\'hh", since RTF takes no raw control
// characters. Text without such characters is unchanged.
std::string RtfEscape(std::string_view text);

// The same conversions with every keyword pass scanning the whole line, as a plain global
// replace does; the converters above try each pattern only where it can match. Slower; kept
// so the two can be compared.
std::string ColorCodeHTMLFullScans(std::string_view HTML);
std::string ColorCodeRTFFullScans(std::string_view HTML);

// A failure inside the expression engine (it never happens with the fixed patterns unless
// memory runs out); the builders report it with the converter's name and task.
class ColourCodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace vellumark
