#pragma once
// Texts of the HTML Help project in the forms the compiled help file can carry. Its system
// strings (the title, the names of the contents and index files) are read in the code page of
// the project's language, 1252 for the English the project file declares, while its directory
// names files in UTF-8; chmcmd copies the project file's bytes into both. So the title goes into
// the project file in Windows-1252, and the help files of a project whose name is not plain
// ASCII get an ASCII name, the same bytes in every encoding.

#include <string>
#include <string_view>

namespace vellumark {

// `utf8` in Windows-1252; a character that code page lacks becomes "?".
std::string ToWindows1252(std::string_view utf8);

// The name the HTML Help files (.hhp, .hhk, .hhc, .chm, the compiler's log) are made from: the
// project name itself when it is ASCII, otherwise its letters spelt in ASCII ("Intl Ünïcødé"
// gives "Intl Unicode", "Москва" "Moskva"), anything left over as "_".
std::string HelpFileStem(std::string_view projectName);

}  // namespace vellumark
