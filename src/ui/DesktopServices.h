#pragma once
// What the windows ask of the desktop: message boxes, OK/Cancel questions, the "open with" of a
// folder, file or web address, and showing a modal window. The windows call these and nothing
// else, so tests replace them with a recorder that never blocks.

#include <string>

class QDialog;
class QWidget;

namespace vellumark {

enum class MessageIcon { None, Warning, Error };

class DesktopServices {
  public:
    virtual ~DesktopServices() = default;

    // A message box with an OK button; returns when it is closed.
    virtual void ShowMessage(QWidget* owner, const std::string& title, const std::string& text,
                             MessageIcon icon);
    // A message box with OK and Cancel; true for OK.
    virtual bool AskOkCancel(QWidget* owner, const std::string& title, const std::string& text);
    // Opens the target with the program the desktop associates with it; false with the reason.
    virtual bool Open(const std::string& target, std::string* error);
    // Shows the window modally; returns when it is closed.
    virtual void ShowModal(QDialog& dialog);
    // A one-line text box with OK and Cancel, starting with `text`; true (and `text` changed)
    // for OK.
    virtual bool AskText(QWidget* owner, const std::string& title, const std::string& label,
                         std::string& text);
    // The DataStore chosen in the window last time ("" when none was chosen), and keeping a new
    // choice: the user's settings (QSettings, Vellumark/Vellumark).
    virtual std::string RememberedDataStore();
    virtual void RememberDataStore(const std::string& location);
};

}  // namespace vellumark
