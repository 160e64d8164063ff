#pragma once
// The project editor: a project's name, its databases, what the extraction collects, which
// outputs the documentation writes, and the colours and extra HTML of the pages. Opened to add
// a project (the project row is created as the window opens) or to edit CurrentProject.

#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "ui/EditMode.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vellumark {

struct AppContext;
struct ProjectOption;
struct ProjectSettings;
enum class EditorFrame;
class DesktopServices;
class FormMain;

class FormEditProject : public QDialog {
    Q_OBJECT

  public:
    // `mainWindow` (may be null) is reset when it saves.
    FormEditProject(AppContext& ctx, DesktopServices& services, EditMode mode, FormMain* mainWindow,
                    QWidget* parent = nullptr);

    // Refills the database list (and DatabaseListMap) of CurrentProject.
    void UpdateFormSettings();
    // Called by the database editor when it has saved.
    void EnableUpdate();
    // The database list's selected position, -1 for none.
    int SelectedDatabasePosition() const;
    // The database list's DatabaseIDs by list position.
    const std::map<int, int>& DatabaseListMap() const { return databaseListMap_; }
    // The selected database's DatabaseID; 0 for none.
    int SelectedDatabaseID() const;
    // True once Update has saved the project.
    bool Saved() const { return saved_; }

  private:
    // The control of a project option: a check box for an on/off option, a text box for a text.
    struct OptionControl {
        const ProjectOption* option;
        QCheckBox* check;
        QLineEdit* text;
    };

    void BuildWindow();
    // The frame's options in their editor order, each made a control of `frame`.
    std::vector<OptionControl> MakeOptionControls(QWidget* frame, EditorFrame editorFrame);
    // Ticks the check boxes and fills the text boxes from `values`.
    void ShowOptions(const ProjectSettings& values);
    void LoadForEdit();
    void LoadForAdd();

    void ListDatabases_Click();
    void CommandAddDatabase_Click();
    void CommandEditDatabase_Click();
    void CommandDeleteDatabase_Click();
    void CommandEditProject_Click();

    AppContext& ctx_;
    DesktopServices& services_;
    FormMain* mainWindow_;
    bool saved_ = false;
    std::map<int, int> databaseListMap_;

    QLineEdit* TextProjectName = nullptr;
    QListWidget* ListDatabases = nullptr;
    QPushButton* CommandAddDatabase = nullptr;
    QPushButton* CommandEditDatabase = nullptr;
    QPushButton* CommandDeleteDatabase = nullptr;
    // Every option's control, frame by frame in their editor order.
    std::vector<OptionControl> options_;
    QPushButton* CommandEditProject = nullptr;
    QPushButton* CommandCancel = nullptr;
};

}  // namespace vellumark
