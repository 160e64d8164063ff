#pragma once
// How the DataStore compares and orders names and texts: letter case ignored and accents kept,
// over all of Unicode (ICU's root collation at secondary strength), as Jet did. It is registered
// on every DataStore connection under the name the schema's text columns give, NOCASE, so that a
// file made before needs no change; a plain sqlite3 opening the file has SQLite's own NOCASE,
// which folds ASCII letters only.

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace vellumark {

// Registers the collation as NOCASE on `db`. False (with the reason) when ICU cannot open it.
bool RegisterNameCollation(sqlite3* db, std::string* error = nullptr);

// Below, equal to or above 0 as the DataStore orders `a` and `b`.
int CompareNames(std::string_view a, std::string_view b);

// A key that is the same for two names exactly when the DataStore finds them equal, and orders
// (byte by byte) as the DataStore does: for names kept in memory.
std::string NameKey(std::string_view name);

}  // namespace vellumark
