#pragma once
// What one end of a stored dependency row is. The DataStore names each end with a type text
// ("table", "stored procedure", "view column", ...); the reader turns the text into a kind once,
// and everything above the reader compares kinds.

#include <string_view>

namespace vellumark::model {

enum class ObjectKind {
    Table,
    TableColumn,
    View,
    ViewColumn,
    StoredProcedure,
    Function,
    Trigger,
    Unknown
};

// "table", "table column", "view", "view column", "procedure", "function", "trigger", "unknown".
const char* KindName(ObjectKind kind);

// The kind of a stored type text, letter case ignored: "table", "table column", "view",
// "view column", "stored procedure", "trigger"; anything else is Unknown. (Functions are stored
// as "stored procedure"; the routine tells them apart.)
ObjectKind KindOfStoredType(std::string_view type);

// True for the two column kinds.
inline bool IsColumnKind(ObjectKind kind) {
    return kind == ObjectKind::TableColumn || kind == ObjectKind::ViewColumn;
}

}  // namespace vellumark::model
