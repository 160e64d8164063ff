#pragma once
// The descriptions of a project's overlay folder as they were when a parse was extracted
// (x_OverlayTexts), kept so the change report can tell overlay edits from server changes.

#include <cstdint>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"

namespace vellumark {

// One described place of an overlay: an object's own text (PartKind ""), or one of its
// columns, parameters or indexes ("column", "parameter", "index", named by Part).
struct OverlayText {
    std::string Database, Schema, Object, PartKind, Part, Description;
};

// Keeps `texts` with the parse (replacing what it had), quietly, in one transaction. False when
// a statement failed (reported as DataStore errors are).
bool SaveOverlayTexts(AppContext& ctx, std::int32_t parseId, const std::vector<OverlayText>& texts);

// The texts kept with a parse, by database, schema, object, part kind and part.
std::vector<OverlayText> ReadOverlayTexts(DataStoreClass& store, std::int32_t parseId);

}  // namespace vellumark
