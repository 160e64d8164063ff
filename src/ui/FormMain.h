#pragma once
// The main window: the project and parse lists, the two jobs, the editors, delete and purge, the
// output, log and help commands, and the Status frame through which the jobs report (it is the
// desktop's JobView).

#include <QMainWindow>
#include <map>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/JobView.h"
#include "datastore/ProjectStatements.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vellumark {

class DesktopServices;

// The maker's site about documenting software (Help > Help With Documenting Software).
inline constexpr const char* kSoftwareDocumentationSite =
    "https://www.documenting-software.example/";

class FormMain : public QMainWindow, public JobView {
    Q_OBJECT

  public:
    // Makes itself the context's job view; `programFolder` is fixed by Form_Load.
    FormMain(AppContext& ctx, DesktopServices& services, std::string programFolder,
             QWidget* parent = nullptr);
    ~FormMain() override;

    // Start-up: settings, caption, project list, enabling.
    void Form_Load();

    // Refills the project list; nothing is selected afterwards.
    void UpdateFormSettings();
    // Refills the parse list of CurrentProject, newest first; disables Create Documentation.
    void GetParsesInProject();
    // Extract Data and Edit Project Settings follow the project list's selection; the two
    // delete commands follow CurrentProject.ProjectID and CurrentParseID.
    void RefreshMainCommands();
    // What the project editor leaves behind when it saves: no project, no parses, the
    // project commands disabled, the project list refilled.
    void ResetAfterProjectSaved();

    bool JobRunning() const { return jobRunning_; }

    // Where Help > Documentation looks for the program's own documentation (README.md beside
    // the executable, or installed under ../share/doc/vellumark); the executable's folder
    // unless set.
    void SetExecutableFolder(std::string folder) { executableFolder_ = std::move(folder); }
    // The places Help > Documentation tries, in order.
    std::vector<std::string> DocumentationCandidates() const;

    // ---- JobView ----
    void UpdateStatus(const std::string& statusMessage) override;
    void UpdateCurrentItem(const std::string& currentItem) override;
    double ProgressMaximum() const override { return progressMaximum_; }
    double ProgressValue() const override { return progressValue_; }
    void SetProgressMaximum(double maximum) override;
    void SetProgressValue(double value) override;
    void RepaintProgress() override;
    void ProcessEvents() override;
    void AppendErrorText(const std::string& text) override;
    void ClearErrors() override;
    void ShowErrorMessage(const std::string& title, const std::string& message) override;
    void LockForJob() override;
    void UnlockAfterJob() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildWindow();
    void BuildMenus();
    // Runs a handler under the report-and-go-on rule with this window's module name.
    template <typename F>
    void Guard(const char* procedure, F&& handler);
    std::string SelectedProjectText() const;
    // With no DataStore in the program folder: offers to create one there. False when there is
    // still none (the user declined, or it could not be made); the window has said so once.
    bool EnsureDataStore();
    void ClearParseList();
    // Opens a folder or file after testing that it exists.
    void OpenChecked(const char* procedure, const std::string& target, bool isFolder,
                     const std::string& missingMessage, const std::string& status);
    void OpenWebPage(const char* procedure, const std::string& address);

    void ListProjects_Click();
    void ListParses_Click();
    void CommandExtractProjectData_Click();
    void CommandDocumentProject_Click();
    void CommandViewLogs_Click();
    void CommandEditProject_Click();
    void AddNewProject_Click();
    void CommandConnections_Click();
    void CheckExtraDebugging_Click();
    void CommandViewOutputFolder_Click();
    void CommandViewOutputHTML_Click();
    void CommandViewOutputHTMLHelp_Click();
    void Documentation_Click();
    void DeleteProject_Click();
    void DeleteParse_Click();
    // Asks for another parse of the project, writes the changes between the two as an HTML
    // page and opens it.
    void CompareParse_Click();
    void PurgeData_Click();
    void PurgeAll_Click();
    void MenuUpdateCheck_Click();
    void ProductWebsite_Click();
    void SoftwareDocumentation_Click();
    void About_Click();

    AppContext& ctx_;
    DesktopServices& services_;
    std::string programFolder_;
    std::string executableFolder_;
    // How each listed parse's extraction ended, by ParseID (a parse not listed: not finished).
    std::map<int, ParseOutcomeRecord> parseOutcomes_;
    // No DataStore to work with: the commands that need one stay disabled.
    bool noDataStore_ = false;

    QListWidget* ListProjects = nullptr;
    QListWidget* ListParses = nullptr;
    QPushButton* CommandExtractProjectData = nullptr;
    QPushButton* CommandDocumentProject = nullptr;
    QPushButton* CommandViewLogs = nullptr;
    QPushButton* CommandEditProject = nullptr;
    QPushButton* CommandConnections = nullptr;
    QCheckBox* CheckExtraDebugging = nullptr;
    QPushButton* CommandViewOutputFolder = nullptr;
    QPushButton* CommandViewOutputHTML = nullptr;
    QPushButton* CommandViewOutputHTMLHelp = nullptr;
    QPushButton* CommandQuit = nullptr;
    QLineEdit* TextStatus = nullptr;
    QLineEdit* TextCurrentItem = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPlainTextEdit* TextErrors = nullptr;

    QMenu* MenuFile = nullptr;
    QMenu* MenuTools = nullptr;
    QMenu* MenuHelp = nullptr;
    QAction* AddNewProject = nullptr;
    QAction* DeleteProject = nullptr;
    QAction* DeleteParse = nullptr;
    QAction* CompareParse = nullptr;
    QAction* Exit = nullptr;
    QAction* MenuUpdateCheck = nullptr;
    QAction* PurgeData = nullptr;
    QAction* PurgeAll = nullptr;
    QAction* Documentation = nullptr;
    QAction* ProductWebsite = nullptr;
    QAction* SoftwareDocumentation = nullptr;
    QAction* About = nullptr;

    double progressMaximum_ = 100;
    double progressValue_ = 0;
    bool jobRunning_ = false;
    // The window was asked to close while a job ran; it closes when the job ends.
    bool closePending_ = false;
};

}  // namespace vellumark
