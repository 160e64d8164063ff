#pragma once
// Test helpers for the windows: the application object on the offscreen platform, desktop
// services that record instead of showing, and a program folder with a filled DataStore.

#include <functional>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "ui/DesktopServices.h"

class QApplication;
struct sqlite3;

namespace vellumark::testing {

// The one QApplication of the test program (offscreen unless QT_QPA_PLATFORM says otherwise).
QApplication& App();

// Records every message box, question, opened target and modal window; never blocks.
class RecordingServices : public DesktopServices {
  public:
    struct Box {
        std::string title;
        std::string text;
        MessageIcon icon = MessageIcon::None;
        bool question = false;
    };

    void ShowMessage(QWidget* owner, const std::string& title, const std::string& text,
                     MessageIcon icon) override;
    bool AskOkCancel(QWidget* owner, const std::string& title, const std::string& text) override;
    bool Open(const std::string& target, std::string* error) override;
    void ShowModal(QDialog& dialog) override;
    bool AskText(QWidget* owner, const std::string& title, const std::string& label,
                 std::string& text) override;
    std::string RememberedDataStore() override { return remembered; }
    void RememberDataStore(const std::string& location) override { remembered = location; }

    std::vector<Box> boxes;
    bool answerOk = true;  // the answer to every question
    std::vector<std::string> opened;
    bool openSucceeds = true;
    std::vector<std::string> modalWindows;  // object names, in order
    // Runs while the modal window is "open" (e.g. presses its buttons); nothing by default.
    std::function<void(QDialog&)> onModal;
    // Text boxes: what each showed first (`asked`), the answers given in turn (none left:
    // Cancel), and the DataStore the window remembered.
    std::vector<std::string> asked;
    std::vector<std::string> textAnswers;
    std::string remembered;
};

// Rows of the set-up tables written straight into a DataStore.
struct Seed {
    explicit Seed(const std::string& dataStorePath);
    ~Seed();
    int Project(const std::string& name);
    int Parse(int projectId, const std::string& isoDate);
    int Connection(const std::string& server);
    int Database(const std::string& name, int projectId, int connectionId);
    int Count(const std::string& sql);
    std::string Text(const std::string& sql);
    void Exec(const std::string& sql);

  private:
    ::sqlite3* db_ = nullptr;
};

}  // namespace vellumark::testing
