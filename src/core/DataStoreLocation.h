#pragma once
// Where the DataStore is: a SQLite file (a path) or a PostgreSQL database (a "postgresql://" URI
// or a libpq "key=value" connection string). Passwords never travel in these texts shown to the
// user: the shown form has them masked.

#include <string>
#include <string_view>

namespace vellumark {

// True for "postgresql://...", "postgres://..." and libpq's "key=value ..." strings.
bool IsServerDataStore(std::string_view location);

// The location with any password in it (a URI's user:password@, a password=... pair, a
// password query parameter) replaced by "******".
std::string MaskDataStoreLocation(std::string_view location);

// True when the location carries a password of its own.
bool DataStoreLocationHasPassword(std::string_view location);

}  // namespace vellumark
