#pragma once
// The "Compare With" window: the other parses of a project, newest first, one of which is picked
// to compare the selected parse with. Opened from File > Compare Selected Parse With.

#include <QDialog>
#include <vector>

class QDialogButtonBox;
class QListWidget;

namespace vellumark {

struct AppContext;

class FormCompareParses : public QDialog {
    Q_OBJECT

  public:
    // Lists every parse of `projectId` but `selectedParseId`, the newest one selected.
    FormCompareParses(AppContext& ctx, int projectId, int selectedParseId, QWidget* parent);

    // False when the project has no other parse: there is nothing to offer.
    bool HasOtherParses() const { return !parseIds_.empty(); }
    // The parse picked when the window was closed with OK; 0 after Cancel or with none picked.
    int ChosenParseID() const;

  private:
    void BuildWindow();
    void Form_Load(int projectId, int selectedParseId);

    AppContext& ctx_;
    // The listed parses' ids, by list position.
    std::vector<int> parseIds_;

    QListWidget* ListCompareParses = nullptr;
    QDialogButtonBox* Buttons = nullptr;
};

}  // namespace vellumark
