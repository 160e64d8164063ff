/*
 * Builds every page file name of the site from numeric or textual ids. Database pages are
 * "Database_<id>" plus a per-kind piece, and server-level pages are "Connection_<id>" plus a fixed
 * piece; both end in ".htm". The text overload of Object does the joining: the numeric overload
 * formats its id and calls it, and Column and Routine both go through the numeric one. FileHref is
 * separate and turns any such name into an href value.
 */
#include "docbuilder/PageNames.h"

#include "core/Text.h"

namespace vellumark::PageNames {

namespace {
// Piece is the text between the database id and the object id. The closing "_" is reached only for
// a value outside the seven enumerators, since every enumerator returns inside the switch.
const char* Piece(Kind kind) {
    switch (kind) {
        case Kind::Table:
            return "_Table_";
        case Kind::View:
            return "_View_";
        case Kind::StoredProcedure:
            return "_StoredProcedure_";
        case Kind::Function:
            return "_Function_";
        case Kind::Trigger:
            return "_Trigger_";
        case Kind::Index:
            return "_Index_";
        case Kind::FullTextCatalog:
            return "_FullTextCatalog_";
    }
    return "_";
}

// ListSuffix is the ending of a per-database list page name. Like Piece, its ".htm" fallback is
// reached only for an out-of-range Kind.
const char* ListSuffix(Kind kind) {
    switch (kind) {
        case Kind::Table:
            return "_Tables.htm";
        case Kind::View:
            return "_Views.htm";
        case Kind::StoredProcedure:
            return "_StoredProcedures.htm";
        case Kind::Function:
            return "_Functions.htm";
        case Kind::Trigger:
            return "_Triggers.htm";
        case Kind::Index:
            return "_Indexes.htm";
        case Kind::FullTextCatalog:
            return "_FullTextCatalogs.htm";
    }
    return ".htm";
}
}  // namespace

std::string Database(std::int64_t databaseId) {
    return "Database_" + std::to_string(databaseId) + ".htm";
}

std::string Object(std::int64_t databaseId, Kind kind, const std::string& idText) {
    return "Database_" + std::to_string(databaseId) + Piece(kind) + idText + ".htm";
}

// Formats the number and defers to the text overload. For example, (5, View, 7) gives
// "Database_5_View_7.htm".
std::string Object(std::int64_t databaseId, Kind kind, std::int64_t id) {
    return Object(databaseId, kind, std::to_string(id));
}

// The result carries a fragment after ".htm", so it names a place on a page rather than a file.
// For example, (2, 9, 4) gives "Database_2_Table_9.htm#4".
std::string Column(std::int64_t databaseId, std::int64_t tableId, std::int64_t columnId) {
    return Object(databaseId, Kind::Table, tableId) + "#" + std::to_string(columnId);
}

// isFunction alone picks between the two kinds. The same id therefore yields different pages,
// "_Function_" or "_StoredProcedure_".
std::string Routine(std::int64_t databaseId, std::int64_t id, bool isFunction) {
    return Object(databaseId, isFunction ? Kind::Function : Kind::StoredProcedure, id);
}

std::string List(std::int64_t databaseId, Kind kind) {
    return "Database_" + std::to_string(databaseId) + ListSuffix(kind);
}

// Each character is looked at once, so the "%" inside an added "%25" or "%23" is never re-encoded.
// For example, "a#b%.htm" becomes "a%23b%25.htm" before the HTML escaping.
std::string FileHref(const std::string& fileName) {
    std::string encoded;
    encoded.reserve(fileName.size());
    for (char c : fileName) {
        if (c == '%')
            encoded += "%25";
        else if (c == '#')
            encoded += "%23";
        else
            encoded += c;
    }
    return HtmlEscape(encoded);
}

// For example, (1, 40) gives "Connection_1_Package_40.htm". The list page of the same connection
// is "Connection_1_DTSPackages.htm".
std::string Package(std::int64_t connectionId, std::int64_t packageId) {
    return "Connection_" + std::to_string(connectionId) + "_Package_" + std::to_string(packageId) +
           ".htm";
}

std::string PackageList(std::int64_t connectionId) {
    return "Connection_" + std::to_string(connectionId) + "_DTSPackages.htm";
}

// For example, (3, 12) gives "Connection_3_Job_12.htm". JobList(3) gives "Connection_3_Jobs.htm".
std::string Job(std::int64_t connectionId, std::int64_t jobId) {
    return "Connection_" + std::to_string(connectionId) + "_Job_" + std::to_string(jobId) + ".htm";
}

std::string JobList(std::int64_t connectionId) {
    return "Connection_" + std::to_string(connectionId) + "_Jobs.htm";
}

}  // namespace vellumark::PageNames
