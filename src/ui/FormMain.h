#pragma once
// The main window: the project and parse lists, the two jobs, the editors, delete and purge, the
// output, log and help commands. It is the desktop's JobView: the jobs report through its Status
// frame (StatusFrame.h); its menus are MainMenus.h.

#include <QMainWindow>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/JobView.h"

class QCheckBox;
class QLabel;
class QLayout;
class QListWidget;
class QPushButton;

namespace vellumark {

class DesktopServices;
class StatusFrame;
struct MainMenus;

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
    // Refills the parse list of CurrentProject, newest first, with no parse selected; disables
    // Create Documentation.
    void GetParsesInProject();
    // Extract Data and Edit Project Settings follow the project list's selection; the delete
    // commands follow CurrentProject.ProjectID and the selected parse.
    void RefreshMainCommands();
    // What the project editor leaves behind when it saves: no project, no parses, the
    // project commands disabled, the project list refilled.
    void ResetAfterProjectSaved();

    // The parse the jobs and commands act on: the one selected in the parse list (after Extract
    // Data, the new one); 0 for none.
    int SelectedParseID() const { return selectedParseId_; }
    // The parse list's ParseIDs by list position.
    const std::map<int, int>& ParseListMap() const { return parseListMap_; }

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
    double ProgressMaximum() const override;
    double ProgressValue() const override;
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
    // The Projects and Project Parses frames side by side.
    QLayout* BuildLists(QWidget* central);
    // Job Manager, Settings, View Output and Options in a row.
    QLayout* BuildCommandFrames(QWidget* central);
    void ConnectCommands();
    void ConnectMenus();
    // Runs a handler under the report-and-go-on rule with this window's module name.
    template <typename F>
    void Guard(const char* procedure, F&& handler);
    std::string SelectedProjectText() const;
    // With no DataStore in the program folder: offers to create one there. False when there is
    // still none (the user declined, or it could not be made); the window has said so once.
    bool EnsureDataStore();
    bool OpenServerDataStore();
    void ClearParseList();
    // Opens a folder or file after testing that it exists.
    void OpenChecked(const char* procedure, const std::string& target, bool isFolder,
                     const std::string& missingMessage, const std::string& status);
    void OpenWebPage(const char* procedure, const std::string& address);

    void ListProjects_Click();
    void ListParses_Click();
    void CommandExtractProjectData_Click();
    void CommandDocumentProject_Click();
    // The status bar after Create Documentation: where the output went, with Open, or why
    // nothing was written; "" hides it.
    void ShowDocumentationOutcome(const std::string& text, const std::string& openTarget);
    void CommandOpenDocumentation_Click();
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
    void ChooseDataStore_Click();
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
    std::map<int, int> parseListMap_;
    int selectedParseId_ = 0;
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
    StatusFrame* Status = nullptr;
    // Over the empty project list: what to do first.
    QLabel* LabelProjectsHint = nullptr;
    // The status bar's line about the last documentation and its Open button.
    QLabel* LabelDocumentationOutcome = nullptr;
    QPushButton* CommandOpenDocumentation = nullptr;
    std::string documentationTarget_;
    std::unique_ptr<MainMenus> Menus;

    bool jobRunning_ = false;
    // The window was asked to close while a job ran; it closes when the job ends.
    bool closePending_ = false;
};

}  // namespace vellumark
