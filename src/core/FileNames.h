#pragma once
// Turning names that come from users or servers into file names that stay inside their folder.

#include <string>

namespace vellumark {

// Returns `name` with every character that could leave a folder or that file systems refuse
// ("/", "\", ":", "*", "?", "\"", "<", ">", "|", control characters) replaced by "_";
// "", "." and ".." become "_", and the result is cut to at most 200 bytes on a UTF-8 boundary.
// A name that needs none of this comes back unchanged.
std::string MakeSafeFileName(const std::string& name);

// Creates the folder and its parents when missing; false when it does not exist afterwards.
bool EnsureFolder(const std::string& path);
bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace vellumark
