/*
 * The main window, with the project and parse lists, the command frames, a status frame and a
 * status bar naming the last documentation's outcome. Form_Load loads the settings, opens or
 * creates the DataStore and fills the project list. Clicking a project loads it into
 * ctx_.CurrentProject and fills the parse list with a position-to-ParseID map; clicking a parse
 * sets selectedParseId_, which the document, delete and compare commands use. RefreshMainCommands
 * sets which commands are enabled from the selection, noDataStore_ and jobRunning_. Jobs run on
 * this thread and report through the view methods, bracketed by LockForJob and UnlockAfterJob, and
 * a close asked for during a job waits until the unlock.
 */
#include "ui/FormMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "changes/StoredComparison.h"
#include "core/DataStoreLocation.h"
#include "core/ErrorReporter.h"
#include "core/FileNames.h"
#include "core/Text.h"
#include "datastore/DataStoreSession.h"
#include "datastore/DeleteAndPurge.h"
#include "datastore/ProjectStatements.h"
#include "jobs/Documentation.h"
#include "jobs/Extraction.h"
#include "parse/ParseChoice.h"
#include "site/ModernSiteRun.h"
#include "ui/DesktopServices.h"
#include "ui/FormAbout.h"
#include "ui/FormCompareParses.h"
#include "ui/FormEditConnections.h"
#include "ui/FormEditProject.h"
#include "ui/HandlerGuard.h"
#include "ui/MainMenus.h"
#include "ui/QtText.h"
#include "ui/StatusFrame.h"
#include "ui/WidgetHelpers.h"

namespace vellumark {

// executableFolder_ is read from the running application's directory, so a QCoreApplication must
// already exist.
FormMain::FormMain(AppContext& ctx, DesktopServices& services, std::string programFolder,
                   QWidget* parent)
    : QMainWindow(parent),
      ctx_(ctx),
      services_(services),
      programFolder_(std::move(programFolder)),
      executableFolder_(FromQt(QCoreApplication::applicationDirPath())) {
    setObjectName(QStringLiteral("FormMain"));
    // Fixed single border with a minimize button but no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    BuildWindow();
    // Menus must exist before ConnectMenus connects their actions.
    Menus = std::make_unique<MainMenus>(*menuBar());
    ConnectMenus();
    // ctx_ is given this window as its View. The destructor clears that only while it still points
    // here.
    ctx_.SetView(this);
}

FormMain::~FormMain() {
    if (ctx_.View == this) ctx_.SetView(nullptr);
    // If the window is destroyed during a job, the wait cursor pushed by LockForJob is popped.
    if (jobRunning_) QApplication::restoreOverrideCursor();
}

void FormMain::BuildWindow() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Background"));
    // A mouse press on the background triggers RefreshMainCommands through eventFilter.
    central->installEventFilter(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    // The lists and the status frame share the height 3 to 3, and the command row takes only the
    // space it needs.
    outer->addLayout(BuildLists(central), 3);
    outer->addLayout(BuildCommandFrames(central));
    // Status across the full width.
    Status = new StatusFrame(central);
    outer->addWidget(Status, 3);
    ConnectCommands();

    // The status bar names the output of the last Create Documentation and offers to open it.
    LabelDocumentationOutcome = new QLabel(this);
    LabelDocumentationOutcome->setObjectName(QStringLiteral("LabelDocumentationOutcome"));
    LabelDocumentationOutcome->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CommandOpenDocumentation =
        MakeButton(this, "CommandOpenDocumentation", "Open", "Open the documentation just written");
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(LabelDocumentationOutcome, 1);
    statusBar()->addPermanentWidget(CommandOpenDocumentation);
    // The Open button stays hidden until a documentation run names a page to open.
    CommandOpenDocumentation->hide();
    connect(CommandOpenDocumentation, &QPushButton::clicked, this, [this] {
        Guard("CommandOpenDocumentation_Click", [this] { CommandOpenDocumentation_Click(); });
    });

    // About 615 by 545 pixels, fixed; larger only when the fonts need it.
    ListProjects->setMinimumHeight(60);
    ListParses->setMinimumHeight(60);
    // The window is fixed at 615 by 545, or at its minimum size hint where that is larger.
    setFixedSize(QSize(615, 545).expandedTo(minimumSizeHint()));
}

QLayout* FormMain::BuildLists(QWidget* central) {
    auto* lists = new QHBoxLayout;
    auto* frameProjects = new QGroupBox(QStringLiteral("Projects"), central);
    frameProjects->setObjectName(QStringLiteral("FrameProjects"));
    ListProjects = new QListWidget(frameProjects);
    ListProjects->setObjectName(QStringLiteral("ListProjects"));
    // Focus leaving the project list triggers RefreshMainCommands through eventFilter.
    ListProjects->installEventFilter(this);
    (new QVBoxLayout(frameProjects))->addWidget(ListProjects);
    // The hint is laid over the list's viewport, and UpdateFormSettings shows it only while the
    // list is empty.
    LabelProjectsHint = new QLabel(
        QStringLiteral("No projects yet.\n\nSave the server to document with Edit Connections "
                       "(under Settings), then add a project with File \u25B8 Add New Project."),
        ListProjects->viewport());
    LabelProjectsHint->setObjectName(QStringLiteral("LabelProjectsHint"));
    LabelProjectsHint->setWordWrap(true);
    LabelProjectsHint->setAlignment(Qt::AlignCenter);
    LabelProjectsHint->setEnabled(false);  // drawn greyed, as a hint
    // The hint lets mouse events through, so clicks still reach the list underneath.
    LabelProjectsHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    (new QVBoxLayout(ListProjects->viewport()))->addWidget(LabelProjectsHint);
    LabelProjectsHint->hide();
    auto* frameParses = new QGroupBox(QStringLiteral("Project Parses"), central);
    frameParses->setObjectName(QStringLiteral("FrameParses"));
    ListParses = new QListWidget(frameParses);
    ListParses->setObjectName(QStringLiteral("ListParses"));
    (new QVBoxLayout(frameParses))->addWidget(ListParses);
    lists->addWidget(frameProjects);
    lists->addWidget(frameParses);
    return lists;
}

QLayout* FormMain::BuildCommandFrames(QWidget* central) {
    auto* row = new QHBoxLayout;
    auto* frameJobs = new QGroupBox(QStringLiteral("Job Manager"), central);
    frameJobs->setObjectName(QStringLiteral("FrameJobManager"));
    CommandExtractProjectData = MakeButton(frameJobs, "CommandExtractProjectData", "Extract Data",
                                           "Extract the database data for the selected project");
    CommandDocumentProject =
        MakeButton(frameJobs, "CommandDocumentProject", "Create Documentation",
                   "Creates documentation for the selected parse of the specified project");
    CommandViewLogs = MakeButton(frameJobs, "CommandViewLogs", "View Logs", nullptr);
    auto* jobs = new QVBoxLayout(frameJobs);
    jobs->addWidget(CommandExtractProjectData);
    jobs->addWidget(CommandDocumentProject);
    jobs->addWidget(CommandViewLogs);
    jobs->addStretch();

    auto* frameSettings = new QGroupBox(QStringLiteral("Settings"), central);
    frameSettings->setObjectName(QStringLiteral("FrameSettings"));
    CommandEditProject = MakeButton(frameSettings, "CommandEditProject", "Edit Project Settings",
                                    "Edit the selected project");
    CommandConnections = MakeButton(frameSettings, "CommandConnections", "Edit Connections",
                                    "Edit Database Connections");
    CheckExtraDebugging = new QCheckBox(QStringLiteral("Enhanced Logging"), frameSettings);
    CheckExtraDebugging->setObjectName(QStringLiteral("CheckExtraDebugging"));
    CheckExtraDebugging->setToolTip(
        QStringLiteral("If checked then additional information is recorded in the log file"));
    auto* settings = new QVBoxLayout(frameSettings);
    settings->addWidget(CommandEditProject);
    settings->addWidget(CommandConnections);
    settings->addWidget(CheckExtraDebugging);
    settings->addStretch();

    auto* frameOutput = new QGroupBox(QStringLiteral("View Output"), central);
    frameOutput->setObjectName(QStringLiteral("FrameViewOutput"));
    const char* viewTip = "View the documentation for the selected project";
    CommandViewOutputFolder =
        MakeButton(frameOutput, "CommandViewOutputFolder", "Open Output Folder", viewTip);
    CommandViewOutputHTML =
        MakeButton(frameOutput, "CommandViewOutputHTML", "HTML Output", viewTip);
    CommandViewOutputHTMLHelp =
        MakeButton(frameOutput, "CommandViewOutputHTMLHelp", "HTML Help Output", viewTip);
    auto* output = new QVBoxLayout(frameOutput);
    output->addWidget(CommandViewOutputFolder);
    output->addWidget(CommandViewOutputHTML);
    output->addWidget(CommandViewOutputHTMLHelp);
    output->addStretch();

    auto* frameOptions = new QGroupBox(QStringLiteral("Options"), central);
    frameOptions->setObjectName(QStringLiteral("FrameOptions"));
    CommandQuit = MakeButton(frameOptions, "CommandQuit", "Exit", "Leave the Vellumark");
    auto* options = new QVBoxLayout(frameOptions);
    options->addWidget(CommandQuit);
    options->addStretch();

    row->addWidget(frameJobs);
    row->addWidget(frameSettings);
    row->addWidget(frameOutput);
    row->addWidget(frameOptions);
    return row;
}

void FormMain::ConnectCommands() {
    connect(ListProjects, &QListWidget::itemSelectionChanged, this,
            [this] { Guard("ListProjects_Click", [this] { ListProjects_Click(); }); });
    connect(ListParses, &QListWidget::itemSelectionChanged, this,
            [this] { Guard("ListParses_Click", [this] { ListParses_Click(); }); });
    // The helper connects a button so that each click runs its handler through Guard under the
    // given procedure name.
    auto onClick = [this](QPushButton* b, const char* procedure, void (FormMain::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, procedure, handler] {
            Guard(procedure, [this, handler] { (this->*handler)(); });
        });
    };
    onClick(CommandExtractProjectData, "CommandExtractProjectData_Click",
            &FormMain::CommandExtractProjectData_Click);
    onClick(CommandDocumentProject, "CommandDocumentProject_Click",
            &FormMain::CommandDocumentProject_Click);
    onClick(CommandViewLogs, "CommandViewLogs_Click", &FormMain::CommandViewLogs_Click);
    onClick(CommandEditProject, "CommandEditProject_Click", &FormMain::CommandEditProject_Click);
    onClick(CommandConnections, "CommandConnections_Click", &FormMain::CommandConnections_Click);
    onClick(CommandViewOutputFolder, "CommandViewOutputFolder_Click",
            &FormMain::CommandViewOutputFolder_Click);
    onClick(CommandViewOutputHTML, "CommandViewOutputHTML_Click",
            &FormMain::CommandViewOutputHTML_Click);
    onClick(CommandViewOutputHTMLHelp, "CommandViewOutputHTMLHelp_Click",
            &FormMain::CommandViewOutputHTMLHelp_Click);
    // Quit goes through close(), so closeEvent's job check applies to it.
    connect(CommandQuit, &QPushButton::clicked, this, &QWidget::close);
    connect(CheckExtraDebugging, &QCheckBox::clicked, this, [this] {
        Guard("CheckExtraDebugging_Click", [this] { CheckExtraDebugging_Click(); });
    });
}

void FormMain::ConnectMenus() {
    auto onTrigger = [this](QAction* a, const char* procedure, void (FormMain::*handler)()) {
        connect(a, &QAction::triggered, this, [this, procedure, handler] {
            Guard(procedure, [this, handler] { (this->*handler)(); });
        });
    };
    onTrigger(Menus->AddNewProject, "AddNewProject_Click", &FormMain::AddNewProject_Click);
    onTrigger(Menus->DeleteProject, "DeleteProject_Click", &FormMain::DeleteProject_Click);
    onTrigger(Menus->DeleteParse, "DeleteParse_Click", &FormMain::DeleteParse_Click);
    onTrigger(Menus->CompareParse, "CompareParse_Click", &FormMain::CompareParse_Click);
    // Exit also goes through close(), which defers the close while a job runs.
    connect(Menus->Exit, &QAction::triggered, this, &QWidget::close);
    onTrigger(Menus->MenuUpdateCheck, "MenuUpdateCheck_Click", &FormMain::MenuUpdateCheck_Click);
    onTrigger(Menus->ChooseDataStore, "ChooseDataStore_Click", &FormMain::ChooseDataStore_Click);
    onTrigger(Menus->PurgeData, "PurgeData_Click", &FormMain::PurgeData_Click);
    onTrigger(Menus->PurgeAll, "PurgeAll_Click", &FormMain::PurgeAll_Click);
    onTrigger(Menus->Documentation, "Documentation_Click", &FormMain::Documentation_Click);
    onTrigger(Menus->ProductWebsite, "ProductWebsite_Click", &FormMain::ProductWebsite_Click);
    onTrigger(Menus->SoftwareDocumentation, "SoftwareDocumentation_Click",
              &FormMain::SoftwareDocumentation_Click);
    onTrigger(Menus->About, "About_Click", &FormMain::About_Click);
}

// Every handler of this window runs through RunHandler under the module name "FormMain".
template <typename F>
void FormMain::Guard(const char* procedure, F&& handler) {
    RunHandler(ctx_, "FormMain", procedure, std::forward<F>(handler));
}

// ---- Start-up and the lists ----

void FormMain::Form_Load() {
    // Settings load first, because the logging box and the window title read values from them.
    Guard("Form_Load", [this] {
        InitialiseSettings(ctx_, programFolder_);
        // The flag starts True; the box shows it.
        CheckExtraDebugging->setChecked(ctx_.EnhancedLogging);
        CommandDocumentProject->setEnabled(false);
        Menus->MenuUpdateCheck->setVisible(true);
        Menus->MenuUpdateCheck->setEnabled(true);
        setWindowTitle(ToQt(ctx_.AppTitle));
    });
    // Without a DataStore, the list stays empty and RefreshMainCommands disables what needs one.
    if (!EnsureDataStore()) {
        RefreshMainCommands();
        return;
    }
    Guard("UpdateFormSettings", [this] { UpdateFormSettings(); });
    Guard("RefreshMainCommands", [this] { RefreshMainCommands(); });
}

// noDataStore_ is reset on each call. A file that already exists counts as present without being
// opened here. A missing file is created only if the user answers OK.
bool FormMain::EnsureDataStore() {
    noDataStore_ = false;
    if (ctx_.DataStoreOnServer()) return OpenServerDataStore();
    const std::string path = ctx_.DataStorePath();
    if (FileExists(path)) return true;
    std::string problem;
    if (services_.AskOkCancel(this, ctx_.AppTitle,
                              "There is no DataStore in " + ctx_.ProgramFolder +
                                  " yet. Vellumark keeps its projects, connections and parses "
                                  "there.\r\n\r\nCreate the DataStore now?")) {
        if (CreateDataStore(path, &problem)) return true;
        problem = "The DataStore " + path + " could not be created: " + problem;
    } else {
        problem = "There is no DataStore at " + path +
                  ", so there are no projects to show. To make one, start Vellumark again and "
                  "answer OK, or run: vellumark --home \"" +
                  ctx_.ProgramFolder + "\" init";
    }
    // A refusal or a failed creation leaves noDataStore_ set, shows the problem and names the path
    // in the status frame.
    noDataStore_ = true;
    services_.ShowMessage(this, ctx_.AppTitle, problem, MessageIcon::Warning);
    UpdateStatus("No DataStore at " + path);
    return false;
}

bool FormMain::OpenServerDataStore() {
    std::string problem;
    // A location that carries a password is refused before any connection is tried.
    if (DataStoreLocationHasPassword(ctx_.DataStoreLocation)) {
        problem = "The DataStore " + ctx_.DataStoreShown() +
                  " names a password. Give it through PGPASSWORD, ~/.pgpass or a service file "
                  "instead.";
    } else {
        auto session = std::make_shared<DataStoreSession>(ctx_.DataStoreLocation);
        std::vector<std::string> errors;
        if (session->Open(&errors)) {
            // The opened session is shared through ctx_, and it replaces any earlier session.
            ctx_.DataStore = session;  // every DataStoreClass of the window uses it
            return true;
        }
        // The message uses the first error reported, or "unknown error" when the list is empty.
        problem = "The DataStore " + ctx_.DataStoreShown() + " cannot be opened: " +
                  (errors.empty() ? std::string("unknown error") : errors.front()) +
                  "\r\n\r\nAn empty database is made a DataStore with: vellumark --datastore '" +
                  ctx_.DataStoreShown() + "' init";
    }
    noDataStore_ = true;
    services_.ShowMessage(this, ctx_.AppTitle, problem, MessageIcon::Warning);
    UpdateStatus("No DataStore at " + ctx_.DataStoreShown());
    return false;
}

void FormMain::ChooseDataStore_Click() {
    std::string location = ctx_.DataStoreOnServer() ? ctx_.DataStoreShown() : ctx_.DataStorePath();
    const std::string before = location;
    if (!services_.AskText(this, "DataStore",
                           "The DataStore: a SQLite file, or a PostgreSQL database "
                           "(postgresql://user@host:port/database). A password comes from "
                           "PGPASSWORD, ~/.pgpass or a service file.",
                           location))
        return;
    // The location is trimmed. Cancel, an empty answer or an unchanged location does nothing.
    location = Trim(location);
    if (location.empty() || location == before) return;
    // The new DataStore replaces the old one only when it opens; otherwise the window stays on
    // the one it had.
    const std::string oldLocation = ctx_.DataStoreLocation;
    const std::shared_ptr<DataStoreSession> oldSession = ctx_.DataStore;
    const bool hadNone = noDataStore_;
    ctx_.DataStoreLocation = location;
    ctx_.DataStore.reset();
    // The new location goes into ctx_ before EnsureDataStore runs, because EnsureDataStore reads
    // it from there.
    UseDataStoreLocation(ctx_);
    if (!EnsureDataStore()) {
        ctx_.DataStoreLocation = oldLocation;
        ctx_.DataStore = oldSession;
        // UseDataStoreLocation is called again so that whatever it derives from the old location
        // is restored too.
        UseDataStoreLocation(ctx_);
        noDataStore_ = hadNone;
        RefreshMainCommands();
        return;
    }
    services_.RememberDataStore(location);
    // After a switch, the previous store's project and parse no longer apply, so both are cleared.
    ctx_.CurrentProject = ProjectSettings();
    selectedParseId_ = 0;
    ClearParseList();
    UpdateFormSettings();
    // These are enabled again here, because RefreshMainCommands only disables them.
    for (QAction* needsDataStore : {Menus->AddNewProject, Menus->PurgeData, Menus->PurgeAll})
        needsDataStore->setEnabled(true);
    CommandConnections->setEnabled(true);
    RefreshMainCommands();
    UpdateStatus("DataStore: " + ctx_.DataStoreShown());
}

void FormMain::UpdateFormSettings() {
    // The blocker keeps the refill from running ListProjects_Click, and the list ends with nothing
    // selected.
    QSignalBlocker block(ListProjects);
    ListProjects->clear();
    for (const std::string& name : ListProjectNames(ctx_)) ListProjects->addItem(ToQt(name));
    ListProjects->setCurrentRow(-1);
    ListProjects->clearSelection();
    LabelProjectsHint->setVisible(ListProjects->count() == 0);
}

std::string FormMain::SelectedProjectText() const {
    const QList<QListWidgetItem*> selected = ListProjects->selectedItems();
    // Nothing selected gives an empty string.
    return selected.isEmpty() ? std::string() : FromQt(selected.front()->text());
}

void FormMain::ListProjects_Click() {
    const std::string name = SelectedProjectText();
    // The last documentation's line belongs to the project it was made for.
    if (name != ctx_.CurrentProject.ProjectName) ShowDocumentationOutcome("", "");
    // An empty name clears the project, so RefreshMainCommands disables the project commands.
    ctx_.CurrentProject.ProjectName = name;
    selectedParseId_ = 0;
    // A name that finds no row (or no name at all) must not leave the previous project's id
    // behind: the delete command would then remove a project that is not selected.
    ctx_.CurrentProject.ProjectID = 0;
    if (name.empty()) {
        ClearParseList();
    } else {
        LoadProjectByName(ctx_, name, ctx_.CurrentProject);
        SetOutputFolder(ctx_);
        const bool exists = FolderExists(ctx_.CurrentProject.OutputFolder);
        // The three view-output commands are enabled only when the project's output folder exists.
        CommandViewOutputFolder->setEnabled(exists);
        CommandViewOutputHTML->setEnabled(exists);
        CommandViewOutputHTMLHelp->setEnabled(exists);
        GetParsesInProject();
    }
    RefreshMainCommands();
}

void FormMain::GetParsesInProject() {
    {
        // Signals are blocked so that clearing the list does not run ListParses_Click.
        QSignalBlocker block(ListParses);
        ListParses->clear();
        parseListMap_.clear();
        selectedParseId_ = 0;
        int position = 0;
        for (const ParseWithOutcome& parse :
             ParsesWithOutcomes(ctx_, ctx_.CurrentProject.ProjectID)) {
            // A parse whose extraction was not complete says so after its date.
            std::string text = FormatParseEntry(parse.Row);
            if (!parse.Outcome.empty()) text += " (" + parse.Outcome + ")";
            ListParses->addItem(ToQt(text));
            // Position to ParseID, read by ListParses_Click and CommandExtractProjectData_Click.
            parseListMap_[position++] = parse.Row.ParseID;
        }
        ListParses->setCurrentRow(-1);
        ListParses->clearSelection();
    }
    // Create Documentation waits until a parse is selected.
    CommandDocumentProject->setEnabled(false);
}

void FormMain::ClearParseList() {
    QSignalBlocker block(ListParses);
    ListParses->clear();
    parseListMap_.clear();
    selectedParseId_ = 0;
    CommandDocumentProject->setEnabled(false);
}

void FormMain::ListParses_Click() {
    const int row = ListParses->currentRow();
    // The current row can remain after the selection is cleared, so both are checked.
    if (row < 0 || ListParses->selectedItems().isEmpty()) return;
    auto it = parseListMap_.find(row);
    // A row missing from the map gives ParseID 0, which leaves Delete Parse and Compare disabled.
    selectedParseId_ = it == parseListMap_.end() ? 0 : it->second;
    CommandDocumentProject->setEnabled(true);
    RefreshMainCommands();
}

void FormMain::RefreshMainCommands() {
    // During a job the lock decides; a focus change must not enable a command.
    if (jobRunning_) return;
    const bool selected = !SelectedProjectText().empty();
    if (noDataStore_)
        for (QAction* needsDataStore : {Menus->AddNewProject, Menus->PurgeData, Menus->PurgeAll})
            needsDataStore->setEnabled(false);
    if (noDataStore_) CommandConnections->setEnabled(false);
    CommandExtractProjectData->setEnabled(selected);
    // Extract and Edit follow the selected list text, while Delete Project follows the loaded
    // ProjectID.
    CommandEditProject->setEnabled(selected);
    Menus->DeleteProject->setEnabled(ctx_.CurrentProject.ProjectID > 0);
    Menus->DeleteParse->setEnabled(selectedParseId_ > 0);
    Menus->CompareParse->setEnabled(selectedParseId_ > 0);
}

// The project editor calls this after saving. It disables every selection-dependent command and
// refills the project list with nothing selected.
void FormMain::ResetAfterProjectSaved() {
    ClearParseList();
    for (QWidget* w :
         {static_cast<QWidget*>(CommandExtractProjectData),
          static_cast<QWidget*>(CommandDocumentProject), static_cast<QWidget*>(CommandEditProject),
          static_cast<QWidget*>(CommandViewOutputFolder),
          static_cast<QWidget*>(CommandViewOutputHTML),
          static_cast<QWidget*>(CommandViewOutputHTMLHelp)})
        w->setEnabled(false);
    Menus->DeleteProject->setEnabled(false);
    Menus->DeleteParse->setEnabled(false);
    Menus->CompareParse->setEnabled(false);
    UpdateFormSettings();
}

bool FormMain::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == ListProjects && event->type() == QEvent::FocusOut) ||
        (watched == centralWidget() && event->type() == QEvent::MouseButtonPress))
        Guard("RefreshMainCommands", [this] { RefreshMainCommands(); });
    // The event is always passed on, so the filter only watches and never swallows anything.
    return QMainWindow::eventFilter(watched, event);
}

// ---- Jobs ----

void FormMain::CommandExtractProjectData_Click() {
    // The job processes events while it runs, so a second click on Extract could arrive here; it
    // is ignored.
    if (jobRunning_) return;
    // Takes and releases the job lock; 0 when no parse could be made.
    const int parse = jobs::Extract(ctx_, ctx_.CurrentProject);
    // Select the new parse (the newest, at the top; with none made, the newest there is) as if
    // the user had clicked it.
    GetParsesInProject();
    int row = 0;
    // Row 0, the top, is chosen unless the new parse's ID is found. For example, with the map
    // {0:42, 1:40}, parse 42 gives row 0.
    for (const auto& [position, id] : parseListMap_)
        if (id == parse) row = position;
    // The signal is not blocked here, so ListParses_Click runs and sets selectedParseId_.
    if (ListParses->count() > 0) ListParses->setCurrentRow(row);
    CommandDocumentProject->setEnabled(true);
    RefreshMainCommands();
}

void FormMain::CommandDocumentProject_Click() {
    // The same re-entry guard as Extract.
    if (jobRunning_) return;
    // One question before documenting a parse whose extraction was not complete.
    const std::string outcome =
        selectedParseId_ > 0 ? ParseOutcomeText(ctx_, selectedParseId_) : std::string();
    if (!outcome.empty() &&
        !services_.AskOkCancel(
            this, ctx_.AppTitle,
            "The extraction of this parse " + outcome +
                ": its documentation will leave out what the extraction missed, and it replaces "
                "the documentation already in " +
                ctx_.CurrentProject.OutputFolder + ".\r\n\r\nDocument this parse anyway?"))
        return;
    DocumentationRequest request;
    request.Project = ctx_.CurrentProject;
    request.ParseID = selectedParseId_;
    // The folder for the messages is worked out before the job, from OutputFolder or, when that is
    // empty, from OutputFolderOf.
    const std::string folder = request.Project.OutputFolder.empty()
                                   ? OutputFolderOf(ctx_, request.Project)
                                   : request.Project.OutputFolder;
    // takes and releases the job lock
    const jobs::DocumentationOutcome done = jobs::Document(ctx_, request);
    RefreshMainCommands();
    // Checked in this order: refused, interrupted, not built, written. Only a written run offers
    // Open, preferring the site index over the default page.
    if (!done.Refused.empty())
        ShowDocumentationOutcome("Documentation not written: " + done.Refused, "");
    else if (done.Interrupted)
        ShowDocumentationOutcome("Documentation stopped before it was finished, in " + folder, "");
    else if (!done.Built)
        ShowDocumentationOutcome(
            done.EarlierKept
                ? "Documentation failed; the earlier documentation in " + folder + " was kept"
                : "Documentation failed (see Errors)",
            "");
    else
        ShowDocumentationOutcome("Documentation written to " + folder,
                                 !done.SiteIndex.empty() ? done.SiteIndex : done.DefaultPage);
}

// An empty openTarget hides Open. ListProjects_Click passes two empty strings to clear the line
// for another project.
void FormMain::ShowDocumentationOutcome(const std::string& text, const std::string& openTarget) {
    LabelDocumentationOutcome->setText(ToQt(text));
    LabelDocumentationOutcome->setToolTip(ToQt(text));
    documentationTarget_ = openTarget;
    CommandOpenDocumentation->setVisible(!openTarget.empty());
    if (!openTarget.empty()) CommandOpenDocumentation->setToolTip(ToQt("Open " + openTarget));
}

void FormMain::CommandOpenDocumentation_Click() {
    // An empty target, before any documentation was written or after it was cleared, opens
    // nothing.
    const std::string path = documentationTarget_;
    if (path.empty()) return;
    OpenChecked("CommandOpenDocumentation_Click", path, false,
                "The HTML output file " + path + " could not be found", "Viewing file " + path);
}

// ---- The job view: the Status frame shows what the job reports ----

void FormMain::UpdateStatus(const std::string& statusMessage) {
    Status->UpdateStatus(statusMessage);
}

void FormMain::UpdateCurrentItem(const std::string& currentItem) {
    Status->UpdateCurrentItem(currentItem);
}

double FormMain::ProgressMaximum() const {
    return Status->ProgressMaximum();
}

double FormMain::ProgressValue() const {
    return Status->ProgressValue();
}

void FormMain::SetProgressMaximum(double maximum) {
    Status->SetProgressMaximum(maximum);
}

void FormMain::SetProgressValue(double value) {
    Status->SetProgressValue(value);
}

void FormMain::RepaintProgress() {
    Status->RepaintProgress();
}

void FormMain::ProcessEvents() {
    // Jobs call this to keep the window painted and responsive, which is why the job handlers
    // check jobRunning_.
    QCoreApplication::processEvents();
}

void FormMain::AppendErrorText(const std::string& text) {
    Status->AppendErrorText(text);
}

void FormMain::ClearErrors() {
    Status->ClearErrors();
}

void FormMain::ShowErrorMessage(const std::string& title, const std::string& message) {
    services_.ShowMessage(this, title, message, MessageIcon::Error);
}

void FormMain::LockForJob() {
    // The wait cursor is pushed only once however often the lock is taken, matching the single
    // restore in UnlockAfterJob.
    if (!jobRunning_) QApplication::setOverrideCursor(Qt::WaitCursor);
    jobRunning_ = true;
    for (QWidget* w :
         {static_cast<QWidget*>(CommandExtractProjectData),
          static_cast<QWidget*>(CommandEditProject), static_cast<QWidget*>(CommandQuit),
          static_cast<QWidget*>(CommandConnections), static_cast<QWidget*>(CommandViewOutputFolder),
          static_cast<QWidget*>(CommandViewOutputHTML),
          static_cast<QWidget*>(CommandViewOutputHTMLHelp), static_cast<QWidget*>(CommandViewLogs),
          static_cast<QWidget*>(CommandDocumentProject), static_cast<QWidget*>(CheckExtraDebugging),
          static_cast<QWidget*>(ListProjects), static_cast<QWidget*>(ListParses)})
        w->setEnabled(false);
    Menus->SetLocked(true);
    Status->SetLocked(true);
    // The disabled state is painted before the job's work starts on this thread.
    repaint();
    QCoreApplication::processEvents();
}

void FormMain::UnlockAfterJob() {
    // Every control the lock disabled is enabled again, whatever the selection. The job handlers
    // then call RefreshMainCommands to narrow the ones it manages.
    for (QWidget* w :
         {static_cast<QWidget*>(CommandExtractProjectData),
          static_cast<QWidget*>(CommandDocumentProject), static_cast<QWidget*>(CommandEditProject),
          static_cast<QWidget*>(CommandQuit), static_cast<QWidget*>(CommandConnections),
          static_cast<QWidget*>(CommandViewOutputFolder),
          static_cast<QWidget*>(CommandViewOutputHTML),
          static_cast<QWidget*>(CommandViewOutputHTMLHelp), static_cast<QWidget*>(CommandViewLogs),
          static_cast<QWidget*>(CheckExtraDebugging), static_cast<QWidget*>(ListProjects),
          static_cast<QWidget*>(ListParses)})
        w->setEnabled(true);
    Status->SetLocked(false);
    Menus->SetLocked(false);
    if (jobRunning_) QApplication::restoreOverrideCursor();
    jobRunning_ = false;
    // The deferred close runs from a zero-time timer, after the job's handler has returned and
    // jobRunning_ is false.
    if (closePending_) QTimer::singleShot(0, this, &QWidget::close);
}

// ---- Closing ----

void FormMain::closeEvent(QCloseEvent* event) {
    // A job runs on this thread below the current event: closing now would pull the window
    // from under it. The close happens when the job has released the lock.
    if (jobRunning_) {
        closePending_ = true;
        event->ignore();
        return;
    }
    // A close that is allowed clears any pending request.
    closePending_ = false;
    // Every other window of the program closes with the main window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible()) w->close();
    event->accept();
}

// ---- Editors and the About box ----

void FormMain::CommandEditProject_Click() {
    // The editor calls ResetAfterProjectSaved on this window when it saves.
    FormEditProject editor(ctx_, services_, EditMode::Edit, this, this);
    services_.ShowModal(editor);
}

void FormMain::AddNewProject_Click() {
    // The editor points CurrentProject at the row it creates; when it is cancelled, the project
    // selected in the list is the current one again (and the commands act on it, not on the
    // new row, which the list shows from its next refill).
    const ProjectSettings selected = ctx_.CurrentProject;
    FormEditProject editor(ctx_, services_, EditMode::Add, this, this);
    services_.ShowModal(editor);
    if (!editor.Saved()) ctx_.CurrentProject = selected;
}

void FormMain::CommandConnections_Click() {
    FormEditConnections list(ctx_, services_, this);
    services_.ShowModal(list);
}

void FormMain::About_Click() {
    FormAbout about(ctx_, services_, this);
    services_.ShowModal(about);
}

void FormMain::CheckExtraDebugging_Click() {
    // The box is set back from the flag, so it always shows the value ctx_ holds.
    ctx_.EnhancedLogging = CheckExtraDebugging->isChecked();
    CheckExtraDebugging->setChecked(ctx_.EnhancedLogging);
}

// ---- Delete and purge ----

void FormMain::DeleteParse_Click() {
    // Both a selected parse and a loaded project are needed.
    if (selectedParseId_ == 0 || ctx_.CurrentProject.ProjectID == 0) return;
    if (!services_.AskOkCancel(this, ctx_.AppTitle, kConfirmDeleteParse)) return;
    ::vellumark::DeleteParse(ctx_, selectedParseId_);
    // The parse list is refilled from the store, with no parse selected.
    GetParsesInProject();
    RefreshMainCommands();
}

void FormMain::CompareParse_Click() {
    if (selectedParseId_ == 0 || ctx_.CurrentProject.ProjectID == 0) return;
    // The dialog is built before the check, because it is the dialog that reports whether there
    // are other parses.
    FormCompareParses dialog(ctx_, ctx_.CurrentProject.ProjectID, selectedParseId_, this);
    if (!dialog.HasOtherParses()) {
        services_.ShowMessage(this, ctx_.AppTitle,
                              "The project has no other parse to compare with.", MessageIcon::None);
        return;
    }
    services_.ShowModal(dialog);
    const int other = dialog.ChosenParseID();
    // ChosenParseID 0 means no parse was chosen.
    if (other == 0) return;
    std::string error;
    const std::string page = changes::WriteChangesPage(ctx_, selectedParseId_, other, &error);
    // An empty page path means the changes page was not written, and error says why.
    if (page.empty() || !services_.Open(page, &error))
        services_.ShowMessage(this, ctx_.AppTitle, "The changes could not be shown: " + error,
                              MessageIcon::Error);
}

void FormMain::DeleteProject_Click() {
    if (ctx_.CurrentProject.ProjectID == 0) return;
    if (!services_.AskOkCancel(this, ctx_.AppTitle, kConfirmDeleteProject)) return;
    ::vellumark::DeleteProject(ctx_, ctx_.CurrentProject.ProjectID);
    // The parse list is cleared and the project list refilled with nothing selected.
    ClearParseList();
    UpdateFormSettings();
    RefreshMainCommands();
}

void FormMain::PurgeData_Click() {
    if (!services_.AskOkCancel(this, ctx_.AppTitle, kConfirmPurgeData)) return;
    ::vellumark::PurgeData(ctx_);
    // Purging data clears the parse list and leaves the project list as it is.
    ClearParseList();
    RefreshMainCommands();
}

void FormMain::PurgeAll_Click() {
    if (!services_.AskOkCancel(this, ctx_.AppTitle, kConfirmPurgeEverything)) return;
    ::vellumark::PurgeEverything(ctx_);
    ClearParseList();
    {
        // Signals are blocked so that clearing the project list runs no click handler.
        QSignalBlocker block(ListProjects);
        ListProjects->clear();
    }
    RefreshMainCommands();
}

// ---- Opening folders, files and web pages ----

void FormMain::OpenChecked(const char* procedure, const std::string& target, bool isFolder,
                           const std::string& missingMessage, const std::string& status) {
    // A missing target shows missingMessage, and nothing is opened.
    const bool exists = isFolder ? FolderExists(target) : FileExists(target);
    if (!exists) {
        services_.ShowMessage(this, ctx_.AppTitle, missingMessage, MessageIcon::Error);
        return;
    }
    UpdateStatus(status);
    std::string error;
    // A failure to open is reported as a file-access error under the procedure's name.
    if (!services_.Open(target, &error))
        ReportError(ctx_, {ErrorNumbers::FileAccess, error, "FormMain", procedure, "", "", ""});
}

void FormMain::OpenWebPage(const char* procedure, const std::string& address) {
    std::string error;
    if (!services_.Open(address, &error))
        ReportError(ctx_, {ErrorNumbers::FileAccess, error, "FormMain", procedure, "", "", ""});
}

void FormMain::CommandViewOutputFolder_Click() {
    const std::string folder = ctx_.CurrentProject.OutputFolder;
    OpenChecked("CommandViewOutputFolder_Click", folder, true,
                "The output folder " + folder + " could not be found", "Viewing folder " + folder);
}

void FormMain::CommandViewOutputHTML_Click() {
    // The modern site when the project writes one and it is there, else the classic site.
    const std::string site = ModernSiteIndexPath(ctx_.CurrentProject.OutputFolder);
    // The modern site is used only when the project writes one and its index file exists.
    const std::string path = ctx_.CurrentProject.ModernSite && FileExists(site)
                                 ? site
                                 : ctx_.CurrentProject.OutputFolder + "/Default.htm";
    OpenChecked("CommandViewOutputHTML_Click", path, false,
                "The HTML output file " + path + " could not be found", "Viewing file " + path);
}

void FormMain::CommandViewOutputHTMLHelp_Click() {
    // The help file is named after the project name passed through MakeSafeFileName, with a .chm
    // extension, in the output folder.
    const std::string path = ctx_.CurrentProject.OutputFolder + "/" +
                             MakeSafeFileName(ctx_.CurrentProject.ProjectName) + ".chm";
    OpenChecked("CommandViewOutputHTMLHelp_Click", path, false,
                "The HTML Help output file " + path + " could not be found",
                "Viewing file " + path);
}

void FormMain::CommandViewLogs_Click() {
    const std::string path = ctx_.LogsFolder();
    OpenChecked("CommandViewLogs_Click", path, true,
                "The logs folder " + path + " could not be found", "Viewing logs folder " + path);
}

std::vector<std::string> FormMain::DocumentationCandidates() const {
    // The candidate paths are relative to the executable's folder, and Documentation_Click tries
    // them in this order.
    return {executableFolder_ + "/README.md", executableFolder_ + "/docs/README.md",
            executableFolder_ + "/../share/doc/vellumark/README.md"};
}

void FormMain::Documentation_Click() {
    // The program's own documentation, opened with the desktop's program for it.
    std::string looked;
    for (const std::string& candidate : DocumentationCandidates()) {
        if (FileExists(candidate)) {
            // The file was just found, so the missing message passed here is empty.
            OpenChecked("Documentation_Click", candidate, false, "", "Viewing help " + candidate);
            return;
        }
        // Each path that was not found goes on its own line of the message.
        looked += "\r\n  " + candidate;
    }
    services_.ShowMessage(this, ctx_.AppTitle,
                          "The program's documentation could not be found. Vellumark looked "
                          "for:" +
                              looked,
                          MessageIcon::Error);
}

void FormMain::MenuUpdateCheck_Click() {
    OpenWebPage("MenuUpdateCheck_Click", ctx_.UpdateCheckAddress);
}

void FormMain::ProductWebsite_Click() {
    // The product page is given the version and the menu it was opened from as query parameters.
    OpenWebPage("ProductWebsite_Click",
                ctx_.ProductWebAddress + "?V=" + ctx_.AppVersion + "&F=HelpAbout");
}

void FormMain::SoftwareDocumentation_Click() {
    OpenWebPage("SoftwareDocumentation_Click", std::string(kSoftwareDocumentationSite) +
                                                   "?App=" + ctx_.AppShortCode +
                                                   "&V=" + ctx_.AppVersion + "&F=HelpDocSoft");
}

}  // namespace vellumark
