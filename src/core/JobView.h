#pragma once
// The small interface through which the two long jobs (Extract Data, Create Documentation) and
// the DataStore commands talk to whoever shows them: the main window, the terminal, or a test.

#include <string>

namespace vellumark {

class JobView {
  public:
    virtual ~JobView() = default;

    // Activity box.
    virtual void UpdateStatus(const std::string& statusMessage) = 0;
    // Item box.
    virtual void UpdateCurrentItem(const std::string& currentItem) = 0;

    // Progress bar: minimum 0, maximum and value as floating-point numbers.
    virtual double ProgressMaximum() const = 0;
    virtual double ProgressValue() const = 0;
    virtual void SetProgressMaximum(double maximum) = 0;
    virtual void SetProgressValue(double value) = 0;
    virtual void RepaintProgress() {}
    // Processes the window events that are waiting, once.
    virtual void ProcessEvents() {}

    // Errors box: appended to by the error reporter, emptied when a job starts.
    virtual void AppendErrorText(const std::string& text) = 0;
    virtual void ClearErrors() = 0;
    // One failure as one line (what failed, the reason as given, where the full record is), for
    // a terminal. The window shows the errors box instead: by default nothing is shown.
    virtual void ShowFailure(const std::string& line) { (void)line; }
    // A modal message box with an OK button and the error icon; returns when it is closed.
    virtual void ShowErrorMessage(const std::string& title, const std::string& message) = 0;

    // The job lock: every command disabled while a job runs.
    virtual void LockForJob() {}
    virtual void UnlockAfterJob() {}
};

// Holds the window locked for a job: locked when made, unlocked with the progress bar back at 0
// when the scope ends, whether the job returns or throws.
class JobLock {
  public:
    explicit JobLock(JobView& view) : view_(view) { view_.LockForJob(); }
    ~JobLock() {
        try {
            view_.UnlockAfterJob();
            view_.SetProgressValue(0);
        } catch (...) {
            // A window that cannot be unlocked has nothing more to say at this point.
        }
    }
    JobLock(const JobLock&) = delete;
    JobLock& operator=(const JobLock&) = delete;

  private:
    JobView& view_;
};

// A view that remembers everything in memory and shows nothing: the default for headless use and
// the base of the test recorder.
class MemoryJobView : public JobView {
  public:
    void UpdateStatus(const std::string& s) override { status = s; }
    void UpdateCurrentItem(const std::string& s) override { item = s; }
    double ProgressMaximum() const override { return maximum; }
    double ProgressValue() const override { return value; }
    void SetProgressMaximum(double m) override { maximum = m; }
    void SetProgressValue(double v) override { value = v; }
    void AppendErrorText(const std::string& text) override { errors += text; }
    void ClearErrors() override { errors.clear(); }
    void ShowErrorMessage(const std::string& title, const std::string& message) override {
        lastMessageTitle = title;
        lastMessage = message;
        ++messageBoxes;
    }
    void LockForJob() override { locked = true; }
    void UnlockAfterJob() override { locked = false; }

    std::string status;
    std::string item;
    double maximum = 100;
    double value = 0;
    std::string errors;
    std::string lastMessageTitle;
    std::string lastMessage;
    int messageBoxes = 0;
    bool locked = false;
};

}  // namespace vellumark
