#pragma once
// The job view of the command line: Activity and Item texts with a progress bar on standard
// error when it is a terminal, plain lines when it is not; each failure as one line.

#include <set>
#include <string>

#include "core/JobView.h"

namespace vellumark {

class TerminalJobView : public JobView {
  public:
    TerminalJobView();

    void UpdateStatus(const std::string& statusMessage) override;
    void UpdateCurrentItem(const std::string& currentItem) override;
    double ProgressMaximum() const override { return maximum_; }
    double ProgressValue() const override { return value_; }
    void SetProgressMaximum(double maximum) override { maximum_ = maximum; }
    void SetProgressValue(double value) override { value_ = value; }
    void RepaintProgress() override;
    void AppendErrorText(const std::string& text) override;
    void ShowFailure(const std::string& line) override;
    void ClearErrors() override { errors_.clear(); }
    void ShowErrorMessage(const std::string& title, const std::string& message) override;
    void LockForJob() override;
    void UnlockAfterJob() override;

    const std::string& Errors() const { return errors_; }
    // Ends the progress line so that the next output starts on a fresh line.
    void Finish();

  private:
    void Draw();

    bool tty_ = false;
    bool lineOpen_ = false;
    double maximum_ = 100;
    double value_ = 0;
    std::string status_;
    std::string item_;
    std::string errors_;
    std::set<std::string> shownFailures_;
    int lastPercentShown_ = -1;
};

}  // namespace vellumark
