#pragma once
// Turns Enhanced Logging off for its lifetime: the bookkeeping kept beside the described tables
// (the x_ tables) is read and written without statement lines, so the job logs stay as they are.
// Failures are still reported and logged as errors.

#include "core/AppContext.h"

namespace vellumark {

class QuietStatements {
  public:
    explicit QuietStatements(AppContext& ctx) : ctx_(ctx), saved_(ctx.EnhancedLogging) {
        ctx_.EnhancedLogging = false;
    }
    ~QuietStatements() { ctx_.EnhancedLogging = saved_; }
    QuietStatements(const QuietStatements&) = delete;
    QuietStatements& operator=(const QuietStatements&) = delete;

  private:
    AppContext& ctx_;
    bool saved_;
};

}  // namespace vellumark
