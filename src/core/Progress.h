#pragma once
// Status and progress reporting: the Activity box, the Item box and the progress bar.

#include <string>

#include "core/AppContext.h"

namespace vellumark {

inline void UpdateStatus(AppContext& ctx, const std::string& statusMessage) {
    ctx.View->UpdateStatus(statusMessage);
}
inline void UpdateCurrentItem(AppContext& ctx, const std::string& currentItem) {
    ctx.View->UpdateCurrentItem(currentItem);
}

// Moves the bar on by `count` unless that would pass its maximum, repaints it and yields to the
// event loop once. Never reports an error.
void AdvanceProgress(AppContext& ctx, int count);

}  // namespace vellumark
