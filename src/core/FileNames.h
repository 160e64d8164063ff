#pragma once
// Turning names that come from users or servers into file names that stay inside their folder.

#include <string>

namespace vellumark {

// Returns `name` + `suffix` as a file name that stays inside its folder and that Windows can
// take too: every character that could leave a folder or that file systems refuse ("/", "\",
// ":", "*", "?", "\"", "<", ">", "|", control characters) becomes "_"; "", "." and ".." become
// "_"; a name that Windows keeps for a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or
// without an extension) gets "_" in front, and a final "." or blank becomes "_". A result longer
// than 200 bytes keeps the start of the name (cut on a UTF-8 boundary), then "~" and eight hex
// digits of a hash of the whole name, then the suffix: two long names that share their first
// 200 bytes still get two files, and the suffix (".rtf", "_Log.txt") is never cut off.
// `suffix` is the program's own ending and is kept as it is. A name that needs none of this
// comes back unchanged.
std::string MakeSafeFileName(const std::string& name, const std::string& suffix = "");

// Creates the folder and its parents when missing; false when it does not exist afterwards.
bool EnsureFolder(const std::string& path);
bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace vellumark
