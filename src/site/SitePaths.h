#pragma once
// Addresses of the modern site's pages: readable, stable from one parse to the next (made from
// server, database, schema and object names, never from DataStore keys) and safe on every file
// system the site may be copied to.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace vellumark::site {

// One path segment made from a name: ASCII letters, digits, "-", "_" and "." (not leading) are
// kept, a blank becomes "_", every other byte "~XX" (hex); names Windows keeps for devices get
// "_" in front. Longer than 80 bytes: the start, "~" and eight hex digits of a hash of the whole.
std::string SafeSegment(std::string_view name);

// Hands out file names inside one folder: the safe form of the name, and when that is already
// taken (letter case ignored, as on Windows and macOS) the safe form with "~2", "~3"... Names
// are asked for in a fixed order (server, database, kind, schema and name order), so the same
// catalogue gives the same addresses.
class FolderNames {
  public:
    std::string Take(std::string_view name, std::string_view suffix);

  private:
    std::set<std::string> taken_;  // lower-cased
};

// The relative address from the folder of page `from` to `to` (both relative to the site root,
// "/"-separated, `to` may carry "#anchor"); only "#anchor" for a place on the page itself.
std::string RelativeHref(std::string_view from, std::string_view to);

// An anchor id made from a name (same character rules as SafeSegment, never empty).
std::string AnchorId(std::string_view prefix, std::string_view name);

}  // namespace vellumark::site
