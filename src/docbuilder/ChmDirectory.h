#pragma once
// A compiled help file's directory, as far as chmcmd gets it wrong. The directory lists every
// file of a .chm in listing chunks chained from a first one, which its header names. chmcmd
// names chunk 1 there whenever the directory needs more than one listing chunk, although its
// chain starts at chunk 0: readers that walk the chain (chmlib's listing, and viewers built on
// it) then miss every file of chunk 0, while a look-up by name still works.

#include <string>

namespace vellumark {

// Points the directory header of the .chm at `path` at the chunk its chain starts from (the
// listing chunk without a previous one). True when the header is right now (changed or not);
// false, with the reason and the file untouched, when the file is not a .chm whose directory
// can be read.
bool MendChmDirectoryHead(const std::string& path, std::string* error = nullptr);

}  // namespace vellumark
