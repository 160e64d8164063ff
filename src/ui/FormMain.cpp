#include "ui/FormMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>

#include "changes/StoredComparison.h"
#include "core/ErrorReporter.h"
#include "core/FileNames.h"
#include "datastore/DataStoreSession.h"
#include "datastore/DeleteAndPurge.h"
#include "datastore/ProjectStatements.h"
#include "jobs/Documentation.h"
#include "jobs/Extraction.h"
#include "site/ModernSiteRun.h"
#include "ui/DesktopServices.h"
#include "ui/FormAbout.h"
#include "ui/FormEditConnections.h"
#include "ui/FormEditProject.h"
#include "ui/HandlerGuard.h"
#include "ui/QtText.h"
#include "ui/WidgetHelpers.h"

namespace vellumark {

namespace {

QAction* MakeAction(QMenu* menu, const char* name, const char* caption) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// A one-line box with the button-face background.
QLineEdit* MakeStatusBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    QPalette p = box->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    box->setPalette(p);
    return box;
}

int ToBarUnits(double v) {
    if (!(v > 0)) return 0;
    if (v > static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(std::lround(v));
}

}  // namespace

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
    BuildMenus();
    ctx_.SetView(this);
}

FormMain::~FormMain() {
    if (ctx_.View == this) ctx_.SetView(nullptr);
    if (jobRunning_) QApplication::restoreOverrideCursor();
}

void FormMain::BuildWindow() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Background"));
    central->installEventFilter(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);

    // Projects and parses side by side.
    auto* lists = new QHBoxLayout;
    auto* frameProjects = new QGroupBox(QStringLiteral("Projects"), central);
    frameProjects->setObjectName(QStringLiteral("FrameProjects"));
    ListProjects = new QListWidget(frameProjects);
    ListProjects->setObjectName(QStringLiteral("ListProjects"));
    ListProjects->installEventFilter(this);
    (new QVBoxLayout(frameProjects))->addWidget(ListProjects);
    auto* frameParses = new QGroupBox(QStringLiteral("Project Parses"), central);
    frameParses->setObjectName(QStringLiteral("FrameParses"));
    ListParses = new QListWidget(frameParses);
    ListParses->setObjectName(QStringLiteral("ListParses"));
    (new QVBoxLayout(frameParses))->addWidget(ListParses);
    lists->addWidget(frameProjects);
    lists->addWidget(frameParses);
    outer->addLayout(lists, 3);

    // Job Manager, Settings, View Output, Options.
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
    outer->addLayout(row);

    // Status across the full width.
    auto* frameStatus = new QGroupBox(QStringLiteral("Status"), central);
    frameStatus->setObjectName(QStringLiteral("FrameStatus"));
    auto* grid = new QGridLayout(frameStatus);
    TextStatus = MakeStatusBox(frameStatus, "TextStatus");
    TextCurrentItem = MakeStatusBox(frameStatus, "TextCurrentItem");
    ProgressBar = new QProgressBar(frameStatus);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, ToBarUnits(progressMaximum_));
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    TextErrors = new QPlainTextEdit(frameStatus);
    TextErrors->setObjectName(QStringLiteral("TextErrors"));
    TextErrors->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextErrors->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto label = [frameStatus](const char* name, const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), frameStatus);
        l->setTextFormat(Qt::PlainText);
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label("LabelStatus", "Activity:", TextStatus), 0, 0);
    grid->addWidget(TextStatus, 0, 1);
    grid->addWidget(label("LabelCurrentItem", "Item:", TextCurrentItem), 1, 0);
    grid->addWidget(TextCurrentItem, 1, 1);
    grid->addWidget(label("LabelProgress", "Progress:", ProgressBar), 2, 0);
    grid->addWidget(ProgressBar, 2, 1);
    grid->addWidget(label("LabelErrors", "Errors:", TextErrors), 3, 0, Qt::AlignTop);
    grid->addWidget(TextErrors, 3, 1);
    outer->addWidget(frameStatus, 3);

    connect(ListProjects, &QListWidget::itemSelectionChanged, this,
            [this] { Guard("ListProjects_Click", [this] { ListProjects_Click(); }); });
    connect(ListParses, &QListWidget::itemSelectionChanged, this,
            [this] { Guard("ListParses_Click", [this] { ListParses_Click(); }); });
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
    connect(CommandQuit, &QPushButton::clicked, this, &QWidget::close);
    connect(CheckExtraDebugging, &QCheckBox::clicked, this, [this] {
        Guard("CheckExtraDebugging_Click", [this] { CheckExtraDebugging_Click(); });
    });

    // About 615 by 545 pixels, fixed; larger only when the fonts need it.
    ListProjects->setMinimumHeight(60);
    ListParses->setMinimumHeight(60);
    TextErrors->setMinimumHeight(60);
    setFixedSize(QSize(615, 545).expandedTo(minimumSizeHint()));
}

void FormMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));
    MenuFile = bar->addMenu(QStringLiteral("&File"));
    MenuFile->setObjectName(QStringLiteral("MenuFile"));
    AddNewProject = MakeAction(MenuFile, "AddNewProject", "Add &New Project");
    DeleteProject = MakeAction(MenuFile, "DeleteProject", "&Delete Selected Project");
    DeleteParse = MakeAction(MenuFile, "DeleteParse", "Delete Selected Parse of Project");
    CompareParse = MakeAction(MenuFile, "CompareParse", "&Compare Selected Parse With\u2026");
    MenuFile->addSeparator();
    Exit = MakeAction(MenuFile, "Exit", "E&xit");

    MenuUpdateCheck = bar->addAction(QStringLiteral("Check for &Updates"));
    MenuUpdateCheck->setObjectName(QStringLiteral("MenuUpdateCheck"));

    MenuTools = bar->addMenu(QStringLiteral("&Tools"));
    MenuTools->setObjectName(QStringLiteral("MenuTools"));
    PurgeData = MakeAction(MenuTools, "PurgeData", "Purge &Data From DataStore");
    PurgeAll = MakeAction(MenuTools, "PurgeAll", "Purge &Everything From DataStore");

    MenuHelp = bar->addMenu(QStringLiteral("&Help"));
    MenuHelp->setObjectName(QStringLiteral("MenuHelp"));
    Documentation = MakeAction(MenuHelp, "Documentation", "&Documentation");
    ProductWebsite = MakeAction(MenuHelp, "ProductWebsite", "Product &Website");
    SoftwareDocumentation =
        MakeAction(MenuHelp, "SoftwareDocumentation", "Help With Documenting Software");
    MenuHelp->addSeparator();
    About = MakeAction(MenuHelp, "About", "&About");

    auto onTrigger = [this](QAction* a, const char* procedure, void (FormMain::*handler)()) {
        connect(a, &QAction::triggered, this, [this, procedure, handler] {
            Guard(procedure, [this, handler] { (this->*handler)(); });
        });
    };
    onTrigger(AddNewProject, "AddNewProject_Click", &FormMain::AddNewProject_Click);
    onTrigger(DeleteProject, "DeleteProject_Click", &FormMain::DeleteProject_Click);
    onTrigger(DeleteParse, "DeleteParse_Click", &FormMain::DeleteParse_Click);
    onTrigger(CompareParse, "CompareParse_Click", &FormMain::CompareParse_Click);
    connect(Exit, &QAction::triggered, this, &QWidget::close);
    onTrigger(MenuUpdateCheck, "MenuUpdateCheck_Click", &FormMain::MenuUpdateCheck_Click);
    onTrigger(PurgeData, "PurgeData_Click", &FormMain::PurgeData_Click);
    onTrigger(PurgeAll, "PurgeAll_Click", &FormMain::PurgeAll_Click);
    onTrigger(Documentation, "Documentation_Click", &FormMain::Documentation_Click);
    onTrigger(ProductWebsite, "ProductWebsite_Click", &FormMain::ProductWebsite_Click);
    onTrigger(SoftwareDocumentation, "SoftwareDocumentation_Click",
              &FormMain::SoftwareDocumentation_Click);
    onTrigger(About, "About_Click", &FormMain::About_Click);
}

template <typename F>
void FormMain::Guard(const char* procedure, F&& handler) {
    RunHandler(ctx_, "FormMain", procedure, std::forward<F>(handler));
}

// ---- Start-up and the lists ----

void FormMain::Form_Load() {
    Guard("Form_Load", [this] {
        InitialiseSettings(ctx_, programFolder_);
        // The flag starts True; the box shows it.
        CheckExtraDebugging->setChecked(ctx_.EnhancedLogging);
        CommandDocumentProject->setEnabled(false);
        MenuUpdateCheck->setVisible(true);
        MenuUpdateCheck->setEnabled(true);
        setWindowTitle(ToQt(ctx_.AppTitle));
    });
    if (!EnsureDataStore()) {
        RefreshMainCommands();
        return;
    }
    Guard("UpdateFormSettings", [this] { UpdateFormSettings(); });
    Guard("RefreshMainCommands", [this] { RefreshMainCommands(); });
}

bool FormMain::EnsureDataStore() {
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
    noDataStore_ = true;
    services_.ShowMessage(this, ctx_.AppTitle, problem, MessageIcon::Warning);
    UpdateStatus("No DataStore at " + path);
    return false;
}

void FormMain::UpdateFormSettings() {
    QSignalBlocker block(ListProjects);
    ListProjects->clear();
    for (const std::string& name : ListProjectNames(ctx_)) ListProjects->addItem(ToQt(name));
    ListProjects->setCurrentRow(-1);
    ListProjects->clearSelection();
}

std::string FormMain::SelectedProjectText() const {
    const QList<QListWidgetItem*> selected = ListProjects->selectedItems();
    return selected.isEmpty() ? std::string() : FromQt(selected.front()->text());
}

void FormMain::ListProjects_Click() {
    const std::string name = SelectedProjectText();
    ctx_.CurrentProject.ProjectName = name;
    ctx_.CurrentParseID = 0;
    // A name that finds no row (or no name at all) must not leave the previous project's id
    // behind: the delete command would then remove a project that is not selected.
    ctx_.CurrentProject.ProjectID = 0;
    if (name.empty()) {
        ClearParseList();
    } else {
        LoadProjectByName(ctx_, name, ctx_.CurrentProject);
        SetOutputFolder(ctx_);
        const bool exists = FolderExists(ctx_.CurrentProject.OutputFolder);
        CommandViewOutputFolder->setEnabled(exists);
        CommandViewOutputHTML->setEnabled(exists);
        CommandViewOutputHTMLHelp->setEnabled(exists);
        GetParsesInProject();
    }
    RefreshMainCommands();
}

void FormMain::GetParsesInProject() {
    {
        QSignalBlocker block(ListParses);
        ListParses->clear();
        ctx_.ParseListMap.clear();
        int position = 0;
        const std::vector<ParseRow> parses =
            ::vellumark::ListParses(ctx_, ctx_.CurrentProject.ProjectID);
        parseOutcomes_ = ReadParseOutcomes(ctx_, ctx_.CurrentProject.ProjectID);
        for (const ParseRow& row : parses) {
            // A parse whose extraction was not complete says so after its date.
            auto outcome = parseOutcomes_.find(row.ParseID);
            std::string text = FormatParseEntry(row);
            if (outcome == parseOutcomes_.end() ||
                outcome->second.outcome != ParseOutcome::Complete)
                text += " (" +
                        DescribeParseOutcome(outcome == parseOutcomes_.end() ? ParseOutcomeRecord{}
                                                                             : outcome->second) +
                        ")";
            ListParses->addItem(ToQt(text));
            ctx_.ParseListMap[position++] = row.ParseID;
        }
        ListParses->setCurrentRow(-1);
        ListParses->clearSelection();
    }
    CommandDocumentProject->setEnabled(false);
}

void FormMain::ClearParseList() {
    QSignalBlocker block(ListParses);
    ListParses->clear();
    ctx_.ParseListMap.clear();
    CommandDocumentProject->setEnabled(false);
}

void FormMain::ListParses_Click() {
    const int row = ListParses->currentRow();
    if (row < 0 || ListParses->selectedItems().isEmpty()) return;
    auto it = ctx_.ParseListMap.find(row);
    ctx_.CurrentParseID = it == ctx_.ParseListMap.end() ? 0 : it->second;
    CommandDocumentProject->setEnabled(true);
    RefreshMainCommands();
}

void FormMain::RefreshMainCommands() {
    // During a job the lock decides; a focus change must not enable a command.
    if (jobRunning_) return;
    const bool selected = !SelectedProjectText().empty();
    if (noDataStore_)
        for (QAction* needsDataStore : {AddNewProject, PurgeData, PurgeAll})
            needsDataStore->setEnabled(false);
    if (noDataStore_) CommandConnections->setEnabled(false);
    CommandExtractProjectData->setEnabled(selected);
    CommandEditProject->setEnabled(selected);
    DeleteProject->setEnabled(ctx_.CurrentProject.ProjectID > 0);
    DeleteParse->setEnabled(ctx_.CurrentParseID > 0);
    CompareParse->setEnabled(ctx_.CurrentParseID > 0);
}

void FormMain::ResetAfterProjectSaved() {
    ClearParseList();
    for (QWidget* w :
         {static_cast<QWidget*>(CommandExtractProjectData),
          static_cast<QWidget*>(CommandDocumentProject), static_cast<QWidget*>(CommandEditProject),
          static_cast<QWidget*>(CommandViewOutputFolder),
          static_cast<QWidget*>(CommandViewOutputHTML),
          static_cast<QWidget*>(CommandViewOutputHTMLHelp)})
        w->setEnabled(false);
    DeleteProject->setEnabled(false);
    DeleteParse->setEnabled(false);
    CompareParse->setEnabled(false);
    UpdateFormSettings();
}

bool FormMain::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == ListProjects && event->type() == QEvent::FocusOut) ||
        (watched == centralWidget() && event->type() == QEvent::MouseButtonPress))
        Guard("RefreshMainCommands", [this] { RefreshMainCommands(); });
    return QMainWindow::eventFilter(watched, event);
}

// ---- Jobs ----

void FormMain::CommandExtractProjectData_Click() {
    if (jobRunning_) return;
    jobs::Extract(ctx_, ctx_.CurrentProject);  // takes and releases the job lock
    // The new parse is the newest: select it as if the user had clicked it.
    GetParsesInProject();
    if (ListParses->count() > 0) ListParses->setCurrentRow(0);
    CommandDocumentProject->setEnabled(true);
    RefreshMainCommands();
}

void FormMain::CommandDocumentProject_Click() {
    if (jobRunning_) return;
    // One question before documenting a parse whose extraction was not complete.
    auto outcome = parseOutcomes_.find(ctx_.CurrentParseID);
    const ParseOutcomeRecord record =
        outcome == parseOutcomes_.end() ? ParseOutcomeRecord{} : outcome->second;
    if (ctx_.CurrentParseID > 0 && record.outcome != ParseOutcome::Complete &&
        !services_.AskOkCancel(
            this, ctx_.AppTitle,
            "The extraction of this parse " + DescribeParseOutcome(record) +
                ": its documentation will leave out what the extraction missed, and it replaces "
                "the documentation already in " +
                ctx_.CurrentProject.OutputFolder + ".\r\n\r\nDocument this parse anyway?"))
        return;
    DocumentationRequest request;
    request.Project = ctx_.CurrentProject;
    request.ParseID = ctx_.CurrentParseID;
    jobs::Document(ctx_, request);  // takes and releases the job lock
    RefreshMainCommands();
}

// ---- Status frame (the job view) ----

void FormMain::UpdateStatus(const std::string& statusMessage) {
    TextStatus->setText(ToQt(statusMessage));
    TextStatus->repaint();
}

void FormMain::UpdateCurrentItem(const std::string& currentItem) {
    TextCurrentItem->setText(ToQt(currentItem));
    TextCurrentItem->repaint();
}

void FormMain::SetProgressMaximum(double maximum) {
    progressMaximum_ = maximum;
    ProgressBar->setMaximum(std::max(1, ToBarUnits(maximum)));
}

void FormMain::SetProgressValue(double value) {
    progressValue_ = value;
    ProgressBar->setValue(std::min(ProgressBar->maximum(), ToBarUnits(value)));
}

void FormMain::RepaintProgress() {
    ProgressBar->repaint();
}

void FormMain::ProcessEvents() {
    QCoreApplication::processEvents();
}

void FormMain::AppendErrorText(const std::string& text) {
    TextErrors->moveCursor(QTextCursor::End);
    TextErrors->insertPlainText(ToQtDisplay(text));
    TextErrors->repaint();
    TextErrors->moveCursor(QTextCursor::End);
    TextErrors->ensureCursorVisible();
    TextErrors->repaint();
}

void FormMain::ClearErrors() {
    TextErrors->clear();
    TextErrors->repaint();
}

void FormMain::ShowErrorMessage(const std::string& title, const std::string& message) {
    services_.ShowMessage(this, title, message, MessageIcon::Error);
}

void FormMain::LockForJob() {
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
    MenuFile->menuAction()->setEnabled(false);
    MenuTools->menuAction()->setEnabled(false);
    ProgressBar->setEnabled(false);
    TextErrors->setEnabled(false);
    if (MenuUpdateCheck->isVisible()) MenuUpdateCheck->setEnabled(false);
    MenuHelp->menuAction()->setEnabled(false);
    TextStatus->setReadOnly(true);
    TextCurrentItem->setReadOnly(true);
    TextErrors->setReadOnly(true);
    repaint();
    QCoreApplication::processEvents();
}

void FormMain::UnlockAfterJob() {
    for (QWidget* w :
         {static_cast<QWidget*>(CommandExtractProjectData),
          static_cast<QWidget*>(CommandDocumentProject), static_cast<QWidget*>(CommandEditProject),
          static_cast<QWidget*>(CommandQuit), static_cast<QWidget*>(CommandConnections),
          static_cast<QWidget*>(CommandViewOutputFolder),
          static_cast<QWidget*>(CommandViewOutputHTML),
          static_cast<QWidget*>(CommandViewOutputHTMLHelp), static_cast<QWidget*>(CommandViewLogs),
          static_cast<QWidget*>(CheckExtraDebugging), static_cast<QWidget*>(ListProjects),
          static_cast<QWidget*>(ListParses), static_cast<QWidget*>(ProgressBar),
          static_cast<QWidget*>(TextErrors)})
        w->setEnabled(true);
    SetProgressValue(0);
    MenuFile->menuAction()->setEnabled(true);
    MenuTools->menuAction()->setEnabled(true);
    if (MenuUpdateCheck->isVisible()) MenuUpdateCheck->setEnabled(true);
    MenuHelp->menuAction()->setEnabled(true);
    TextStatus->setReadOnly(false);
    TextCurrentItem->setReadOnly(false);
    TextErrors->setReadOnly(false);
    if (jobRunning_) QApplication::restoreOverrideCursor();
    jobRunning_ = false;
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
    closePending_ = false;
    // Every other window of the program closes with the main window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible()) w->close();
    event->accept();
}

// ---- Editors and the About box ----

void FormMain::CommandEditProject_Click() {
    ctx_.EditMode = "EDIT PROJECT";
    FormEditProject editor(ctx_, services_, this, this);
    services_.ShowModal(editor);
}

void FormMain::AddNewProject_Click() {
    // The editor points CurrentProject at the row it creates; when it is cancelled, the project
    // selected in the list is the current one again (and the commands act on it, not on the
    // new row, which the list shows from its next refill).
    const ProjectSettings selected = ctx_.CurrentProject;
    ctx_.EditMode = "ADD PROJECT";
    FormEditProject editor(ctx_, services_, this, this);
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
    ctx_.EnhancedLogging = CheckExtraDebugging->isChecked();
    CheckExtraDebugging->setChecked(ctx_.EnhancedLogging);
}

// ---- Delete and purge ----

void FormMain::DeleteParse_Click() {
    if (ctx_.CurrentParseID == 0 || ctx_.CurrentProject.ProjectID == 0) return;
    if (!services_.AskOkCancel(this, ctx_.AppTitle, kConfirmDeleteParse)) return;
    ::vellumark::DeleteParse(ctx_, ctx_.CurrentParseID);
    GetParsesInProject();
    RefreshMainCommands();
}

void FormMain::CompareParse_Click() {
    if (ctx_.CurrentParseID == 0 || ctx_.CurrentProject.ProjectID == 0) return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FormCompareParses"));
    dialog.setWindowTitle(QStringLiteral("Compare With"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Compare the selected parse with:"), &dialog));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("ListCompareParses"));
    std::vector<int> ids;
    for (const ParseRow& row : ::vellumark::ListParses(ctx_, ctx_.CurrentProject.ProjectID)) {
        if (row.ParseID == ctx_.CurrentParseID) continue;
        list->addItem(ToQt(FormatParseEntry(row)));
        ids.push_back(row.ParseID);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (ids.empty()) {
        services_.ShowMessage(this, ctx_.AppTitle,
                              "The project has no other parse to compare with.", MessageIcon::None);
        return;
    }
    list->setCurrentRow(0);
    services_.ShowModal(dialog);
    const int row = list->currentRow();
    if (dialog.result() != QDialog::Accepted || row < 0 || row >= static_cast<int>(ids.size()))
        return;
    std::string error;
    const std::string page = changes::WriteChangesPage(ctx_, ctx_.CurrentParseID,
                                                       ids[static_cast<std::size_t>(row)], &error);
    if (page.empty() || !services_.Open(page, &error))
        services_.ShowMessage(this, ctx_.AppTitle, "The changes could not be shown: " + error,
                              MessageIcon::Error);
}

void FormMain::DeleteProject_Click() {
    if (ctx_.CurrentProject.ProjectID == 0) return;
    if (!services_.AskOkCancel(this, ctx_.AppTitle, kConfirmDeleteProject)) return;
    ::vellumark::DeleteProject(ctx_, ctx_.CurrentProject.ProjectID);
    ClearParseList();
    UpdateFormSettings();
    RefreshMainCommands();
}

void FormMain::PurgeData_Click() {
    if (!services_.AskOkCancel(this, ctx_.AppTitle, kConfirmPurgeData)) return;
    ::vellumark::PurgeData(ctx_);
    ClearParseList();
    RefreshMainCommands();
}

void FormMain::PurgeAll_Click() {
    if (!services_.AskOkCancel(this, ctx_.AppTitle, kConfirmPurgeEverything)) return;
    ::vellumark::PurgeEverything(ctx_);
    ClearParseList();
    {
        QSignalBlocker block(ListProjects);
        ListProjects->clear();
    }
    RefreshMainCommands();
}

// ---- Opening folders, files and web pages ----

void FormMain::OpenChecked(const char* procedure, const std::string& target, bool isFolder,
                           const std::string& missingMessage, const std::string& status) {
    const bool exists = isFolder ? FolderExists(target) : FileExists(target);
    if (!exists) {
        services_.ShowMessage(this, ctx_.AppTitle, missingMessage, MessageIcon::Error);
        return;
    }
    UpdateStatus(status);
    std::string error;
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
    const std::string path = ctx_.CurrentProject.ModernSite && FileExists(site)
                                 ? site
                                 : ctx_.CurrentProject.OutputFolder + "/Default.htm";
    OpenChecked("CommandViewOutputHTML_Click", path, false,
                "The HTML output file " + path + " could not be found", "Viewing file " + path);
}

void FormMain::CommandViewOutputHTMLHelp_Click() {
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
    return {executableFolder_ + "/README.md", executableFolder_ + "/docs/README.md",
            executableFolder_ + "/../share/doc/vellumark/README.md"};
}

void FormMain::Documentation_Click() {
    // The program's own documentation, opened with the desktop's program for it.
    std::string looked;
    for (const std::string& candidate : DocumentationCandidates()) {
        if (FileExists(candidate)) {
            OpenChecked("Documentation_Click", candidate, false, "", "Viewing help " + candidate);
            return;
        }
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
    OpenWebPage("ProductWebsite_Click",
                ctx_.ProductWebAddress + "?V=" + ctx_.AppVersion + "&F=HelpAbout");
}

void FormMain::SoftwareDocumentation_Click() {
    OpenWebPage("SoftwareDocumentation_Click", std::string(kSoftwareDocumentationSite) +
                                                   "?App=" + ctx_.AppShortCode +
                                                   "&V=" + ctx_.AppVersion + "&F=HelpDocSoft");
}

}  // namespace vellumark
