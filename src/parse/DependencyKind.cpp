/*
 * Converts between ObjectKind and text, with display words going one way and stored type texts
 * being parsed the other way.
 */
#include "parse/DependencyKind.h"

#include "core/Text.h"

namespace vellumark::model {

const char* KindName(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Table:
            return "table";
        case ObjectKind::TableColumn:
            return "table column";
        case ObjectKind::View:
            return "view";
        case ObjectKind::ViewColumn:
            return "view column";
        case ObjectKind::StoredProcedure:
            return "procedure";
        case ObjectKind::Function:
            return "function";
        case ObjectKind::Trigger:
            return "trigger";
        // Unknown, and any value outside the enumerators, falls through to "unknown".
        case ObjectKind::Unknown:
            break;
    }
    return "unknown";
}

ObjectKind KindOfStoredType(std::string_view type) {
    // The whole lower-cased text must match, with no trimming, so " table" is Unknown. No stored
    // text yields Function.
    const std::string kind = ToLowerAscii(std::string(type));
    if (kind == "table") return ObjectKind::Table;
    if (kind == "table column") return ObjectKind::TableColumn;
    if (kind == "view") return ObjectKind::View;
    if (kind == "view column") return ObjectKind::ViewColumn;
    if (kind == "stored procedure") return ObjectKind::StoredProcedure;
    if (kind == "trigger") return ObjectKind::Trigger;
    return ObjectKind::Unknown;
}

}  // namespace vellumark::model
