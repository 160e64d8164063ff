#pragma once
// Runs a window's event handler under the report-and-go-on rule: a failure is handed to the
// error reporter with the window's module name and the handler's name, and the window goes on.

#include <exception>

#include "core/ErrorReporter.h"

namespace vellumark {

template <typename F>
void RunHandler(AppContext& ctx, const char* module, const char* procedure, F&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ReportError(ctx, {ErrorNumbers::FileAccess, e.what(), module, procedure, "", "", ""});
    } catch (...) {
        ReportError(
            ctx, {ErrorNumbers::FileAccess, "Unexpected failure", module, procedure, "", "", ""});
    }
}

}  // namespace vellumark
