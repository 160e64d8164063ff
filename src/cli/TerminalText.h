#pragma once
// Text from the catalogue or the DataStore on its way to a terminal: control characters (C0,
// DEL and the C1 range) are shown escaped ("\x1b", "\u009b"), so a name cannot move the cursor,
// change colours or retitle the window. Files keep their bytes; only what the terminal shows
// goes through here.

#include <string>

namespace vellumark {

// `keepLineBreaks`: "\n" and "\t" stay as they are (multi-line error texts); "\r" is dropped.
std::string TerminalSafe(const std::string& text, bool keepLineBreaks = false);

}  // namespace vellumark
