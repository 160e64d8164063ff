#include "core/Progress.h"

namespace vellumark {

// Each step on its own: a view that fails to show progress (a window being closed) must not stop
// the job, and there is nothing to report it to but that same view, so the failure is dropped.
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
