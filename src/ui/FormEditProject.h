#pragma once
// The project editor: a project's name, its databases, what the extraction collects, which
// outputs the documentation writes, and the colours and extra HTML of the pages. Opened with
// EditMode "ADD PROJECT" (the project row is created as the window opens) or "EDIT PROJECT".

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vellumark {

struct AppContext;
class DesktopServices;
class FormMain;

class FormEditProject : public QDialog {
    Q_OBJECT

  public:
    // Opens the editor for ctx.EditMode; `mainWindow` (may be null) is reset when it saves.
    FormEditProject(AppContext& ctx, DesktopServices& services, FormMain* mainWindow,
                    QWidget* parent = nullptr);

    // Refills the database list of CurrentProject.
    void UpdateFormSettings();
    // Called by the database editor when it has saved.
    void EnableUpdate();
    // The database list's selected position, -1 for none.
    int SelectedDatabasePosition() const;
    // True once Update has saved the project.
    bool Saved() const { return saved_; }

  private:
    void BuildWindow();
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

    QLineEdit* TextProjectName = nullptr;
    QListWidget* ListDatabases = nullptr;
    QPushButton* CommandAddDatabase = nullptr;
    QPushButton* CommandEditDatabase = nullptr;
    QPushButton* CommandDeleteDatabase = nullptr;
    QCheckBox* CheckTableColumnDescriptions = nullptr;
    QCheckBox* CheckDocumentJobs = nullptr;
    QCheckBox* CheckDocumentDTSPackages = nullptr;
    QCheckBox* CheckDocumentFullTextCatalogs = nullptr;
    QCheckBox* CheckDocumentTriggers = nullptr;
    QCheckBox* CheckDocumentStoredProcedures = nullptr;
    QCheckBox* CheckDocumentDependencies = nullptr;
    QCheckBox* CheckDocumentTables = nullptr;
    QCheckBox* CheckDocumentViews = nullptr;
    QCheckBox* CheckDocumentIndexes = nullptr;
    QLineEdit* TextHeaderFGColour = nullptr;
    QLineEdit* TextHeaderBGColour = nullptr;
    QLineEdit* TextBodyFGColour = nullptr;
    QLineEdit* TextBodyBGColour = nullptr;
    QLineEdit* TextHeaderHTML = nullptr;
    QLineEdit* TextFooterHTML = nullptr;
    QCheckBox* CheckHTML = nullptr;
    QCheckBox* CheckHTMLHelp = nullptr;
    QCheckBox* CheckText = nullptr;
    QCheckBox* CheckRTF = nullptr;
    QCheckBox* CheckColourCodeSource = nullptr;
    QCheckBox* CheckRTFShowDescriptions = nullptr;
    QPushButton* CommandEditProject = nullptr;
    QPushButton* CommandCancel = nullptr;
};

}  // namespace vellumark
