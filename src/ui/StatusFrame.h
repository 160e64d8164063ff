#pragma once
// The main window's Status frame: what the running job shows (its activity, the item it is on,
// its progress and the errors it met). The window is the job's JobView and hands these on.

#include <QGroupBox>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;

namespace vellumark {

class StatusFrame : public QGroupBox {
    Q_OBJECT

  public:
    explicit StatusFrame(QWidget* parent);

    void UpdateStatus(const std::string& statusMessage);
    void UpdateCurrentItem(const std::string& currentItem);
    double ProgressMaximum() const { return progressMaximum_; }
    double ProgressValue() const { return progressValue_; }
    void SetProgressMaximum(double maximum);
    void SetProgressValue(double value);
    void RepaintProgress();
    void AppendErrorText(const std::string& text);
    void ClearErrors();
    // During a job the progress bar and the errors box are disabled and the three boxes are
    // read-only; unlocking gives them back and sets the progress to 0.
    void SetLocked(bool locked);

  private:
    QLineEdit* TextStatus = nullptr;
    QLineEdit* TextCurrentItem = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPlainTextEdit* TextErrors = nullptr;

    double progressMaximum_ = 100;
    double progressValue_ = 0;
};

}  // namespace vellumark
