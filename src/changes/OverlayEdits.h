#pragma once
// Edits of an overlay folder's descriptions between two extractions: per object, each place
// whose text was added, removed or edited.

#include <vector>

#include "changes/ChangeSet.h"
#include "datastore/OverlayTexts.h"

namespace vellumark::changes {

// The objects whose overlay texts differ from `from` to `to`, by database, schema and name.
std::vector<ObjectChange> CompareOverlayTexts(const std::vector<OverlayText>& from,
                                              const std::vector<OverlayText>& to);

}  // namespace vellumark::changes
