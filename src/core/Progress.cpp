#include "core/Progress.h"

namespace vellumark {

void AdvanceProgress(AppContext& ctx, int count) {
    JobView& view = *ctx.View;
    double maximum = 0, value = 0;
    try {
        maximum = view.ProgressMaximum();
        value = view.ProgressValue();
    } catch (...) {
    }
    try {
        if (value + count <= maximum) view.SetProgressValue(value + count);
    } catch (...) {
    }
    try {
        view.RepaintProgress();
    } catch (...) {
    }
    try {
        view.ProcessEvents();
    } catch (...) {
    }
}

}  // namespace vellumark
