/*
 * The project editor dialog. BuildWindow lays out the name box, the database list with Add, Edit
 * and Delete, and three frames of option controls built from the ProjectOptions table. Each option
 * control is also recorded in options_, which ShowOptions and CommandEditProject_Click walk to
 * move values between the controls and ProjectSettings through member pointers. Add mode creates
 * the project row as the window opens and shows new-project values; edit mode shows
 * CurrentProject. The database editor reads the selected DatabaseID through the list's position
 * map, and on saving it calls EnableUpdate and UpdateFormSettings. Update saves every setting,
 * clears CurrentProject.ProjectID and resets the main window.
 */
#include "ui/FormEditProject.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/AppContext.h"
#include "core/ProjectOptions.h"
#include "datastore/ProjectStatements.h"
#include "ui/DesktopServices.h"
#include "ui/FormEditDatabase.h"
#include "ui/FormMain.h"
#include "ui/HandlerGuard.h"
#include "ui/QtText.h"
#include "ui/WidgetHelpers.h"

namespace vellumark {

namespace {

// The module name that RunHandler records with each handler's procedure name.
constexpr const char* kModule = "FormEditProject";

// The caption and tooltip are read as UTF-8 and the object name as Latin-1.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption, const char* tooltip) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setToolTip(QString::fromUtf8(tooltip));
    return c;
}

// A maxLength of zero or less keeps the QLineEdit default, and an empty tooltip sets none. tooltip
// must not be null, because its first character is read.
QLineEdit* MakeText(QWidget* parent, const char* name, int maxLength, const char* tooltip) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) t->setMaxLength(maxLength);
    if (*tooltip) t->setToolTip(QString::fromUtf8(tooltip));
    return t;
}

}  // namespace

// mode is not stored; only the Form_Load lambda captures it.
FormEditProject::FormEditProject(AppContext& ctx, DesktopServices& services, EditMode mode,
                                 FormMain* mainWindow, QWidget* parent)
    : QDialog(parent), ctx_(ctx), services_(services), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("FormEditProject"));
    setWindowTitle(QStringLiteral("Edit Project"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    BuildWindow();
    // Loading runs after BuildWindow, because both load paths fill the controls that BuildWindow
    // made.
    RunHandler(ctx_, kModule, "Form_Load", [this, mode] {
        if (mode == EditMode::Add)
            LoadForAdd();
        else
            LoadForEdit();
    });
}

void FormEditProject::BuildWindow() {
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;

    auto* frameDetails = new QGroupBox(QStringLiteral("Project Details"), this);
    frameDetails->setObjectName(QStringLiteral("FrameProjectDetails"));
    TextProjectName = MakeText(frameDetails, "TextProjectName", 255, "");
    auto* details = new QFormLayout(frameDetails);
    AddFormRow(details, "Project Name:", TextProjectName);
    left->addWidget(frameDetails);

    auto* frameDatabases = new QGroupBox(QStringLiteral("Project Databases"), this);
    frameDatabases->setObjectName(QStringLiteral("FrameProjectDatabases"));
    ListDatabases = new QListWidget(frameDatabases);
    ListDatabases->setObjectName(QStringLiteral("ListDatabases"));
    ListDatabases->setMinimumHeight(80);
    ListDatabases->setToolTip(
        QStringLiteral("Lists the databases that will be documented in this project"));
    CommandAddDatabase = MakeButton(frameDatabases, "CommandAddDatabase", "Add New",
                                    "Add a new database to this project");
    CommandEditDatabase = MakeButton(frameDatabases, "CommandEditDatabase", "Edit",
                                     "Edit the selected database associated with this project");
    CommandDeleteDatabase = MakeButton(frameDatabases, "CommandDeleteDatabase", "Delete",
                                       "Delete the database associated with this project");
    auto* databases = new QHBoxLayout(frameDatabases);
    databases->addWidget(ListDatabases, 1);
    auto* dbButtons = new QVBoxLayout;
    dbButtons->addWidget(CommandAddDatabase);
    dbButtons->addWidget(CommandEditDatabase);
    dbButtons->addWidget(CommandDeleteDatabase);
    dbButtons->addStretch();
    databases->addLayout(dbButtons);
    left->addWidget(frameDatabases, 1);

    auto* frameOptions = new QGroupBox(QStringLiteral("Project Documentation Options"), this);
    frameOptions->setObjectName(QStringLiteral("FrameDocumentationOptions"));
    auto* optionsGrid = new QGridLayout(frameOptions);
    int row = 0;
    // Each documentation option takes its own row in column 0, in editor order.
    for (const OptionControl& c : MakeOptionControls(frameOptions, EditorFrame::Documentation))
        optionsGrid->addWidget(c.check, row++, 0);
    right->addWidget(frameOptions);

    auto* frameHtml = new QGroupBox(QStringLiteral("HTML Documentation Options"), this);
    frameHtml->setObjectName(QStringLiteral("FrameHTMLOptions"));
    auto* html = new QFormLayout(frameHtml);
    for (const OptionControl& c : MakeOptionControls(frameHtml, EditorFrame::Html)) {
        // HTML options are text boxes, each a form row captioned by its option and at least 110
        // pixels wide.
        c.text->setMinimumWidth(110);
        AddFormRow(html, c.option->caption, c.text);
    }
    left->addWidget(frameHtml);

    // The output options fill two columns top to bottom, the first one taking the odd one out.
    auto* frameOutput = new QGroupBox(QStringLiteral("Project Output Options"), this);
    frameOutput->setObjectName(QStringLiteral("FrameOutputOptions"));
    auto* outputGrid = new QGridLayout(frameOutput);
    const std::vector<OptionControl> outputs = MakeOptionControls(frameOutput, EditorFrame::Output);
    // Rows are the ceiling of half the count. For example, 5 outputs give 3 rows: items 0 to 2
    // fill column 0 and items 3 and 4 fill column 1. With no outputs the loop never divides by the
    // zero row count.
    const int rows = static_cast<int>(outputs.size() + 1) / 2;
    for (int i = 0; i < static_cast<int>(outputs.size()); ++i)
        outputGrid->addWidget(outputs[i].check, i % rows, i / rows);
    right->addWidget(frameOutput);
    right->addStretch();

    top->addLayout(left, 1);
    top->addLayout(right, 1);
    outer->addLayout(top);

    CommandEditProject =
        MakeButton(this, "CommandEditProject", "Update", "Update this project's settings");
    CommandCancel =
        MakeButton(this, "CommandCancel", "Cancel", "Cancel the changes to this project");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CommandEditProject);
    buttons->addWidget(CommandCancel);
    outer->addLayout(buttons);

    // The helper wraps a member handler so that each signal runs it through RunHandler under its
    // procedure name.
    auto handle = [this](const char* procedure, void (FormEditProject::*handler)()) {
        return [this, procedure, handler] {
            RunHandler(ctx_, kModule, procedure, [this, handler] { (this->*handler)(); });
        };
    };
    // UpdateFormSettings blocks this signal while it refills the list.
    connect(ListDatabases, &QListWidget::itemSelectionChanged, this,
            handle("ListDatabases_Click", &FormEditProject::ListDatabases_Click));
    connect(CommandAddDatabase, &QPushButton::clicked, this,
            handle("CommandAddDatabase_Click", &FormEditProject::CommandAddDatabase_Click));
    connect(CommandEditDatabase, &QPushButton::clicked, this,
            handle("CommandEditDatabase_Click", &FormEditProject::CommandEditDatabase_Click));
    connect(CommandDeleteDatabase, &QPushButton::clicked, this,
            handle("CommandDeleteDatabase_Click", &FormEditProject::CommandDeleteDatabase_Click));
    connect(CommandEditProject, &QPushButton::clicked, this,
            handle("CommandEditProject_Click", &FormEditProject::CommandEditProject_Click));
    // Cancel (and Esc): close, nothing saved.
    connect(CommandCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The window is fixed at 608 by 504, or at its minimum size hint where that is larger.
    setFixedSize(QSize(608, 504).expandedTo(minimumSizeHint()));
}

std::vector<FormEditProject::OptionControl> FormEditProject::MakeOptionControls(
    QWidget* frame, EditorFrame editorFrame) {
    // Only this frame's options are kept, and they are sorted by editorAt to give the editor
    // order.
    std::vector<const ProjectOption*> shown;
    for (const ProjectOption& o : ProjectOptions())
        if (o.frame == editorFrame) shown.push_back(&o);
    std::sort(shown.begin(), shown.end(), [](const ProjectOption* a, const ProjectOption* b) {
        return a->editorAt < b->editorAt;
    });
    std::vector<OptionControl> made;
    for (const ProjectOption* o : shown) {
        OptionControl c{o, nullptr, nullptr};
        if (o->kind == OptionKind::OnOff) {
            c.check = MakeCheck(frame, o->control, o->caption, o->tooltip);
            // An always-on option is ticked and disabled, so it cannot be unticked here.
            if (o->alwaysOnInEditor) {
                c.check->setChecked(true);
                c.check->setEnabled(false);
            }
        } else {
            c.text = MakeText(frame, o->control, o->maxLength, o->tooltip);
        }
        made.push_back(c);
        // options_ grows with each call, so it lists the frames in the order BuildWindow builds
        // them: documentation, HTML, then output.
        options_.push_back(c);
    }
    return made;
}

// A text option fills its box from the text member, and an on/off option ticks its box from the
// flag member.
void FormEditProject::ShowOptions(const ProjectSettings& values) {
    for (const OptionControl& c : options_) {
        if (c.text)
            c.text->setText(ToQt(values.*c.option->text));
        else  // HTML is ticked whatever the value
            c.check->setChecked(c.option->alwaysOnInEditor || values.*c.option->flag);
    }
}

void FormEditProject::LoadForEdit() {
    const ProjectSettings& p = ctx_.CurrentProject;
    // Edit stays disabled until ListDatabases_Click sees a selection.
    CommandEditDatabase->setEnabled(false);
    TextProjectName->setText(ToQt(p.ProjectName));
    ShowOptions(p);
    UpdateFormSettings();
}

// In add mode, the project row is created with a time-based name before the user does anything.
// CurrentProject points at it, so the database editor adds databases to that row.
void FormEditProject::LoadForAdd() {
    CommandEditDatabase->setEnabled(false);
    CommandDeleteDatabase->setEnabled(false);
    // Update stays disabled until the database editor calls EnableUpdate.
    CommandEditProject->setEnabled(false);
    const std::string name = MakeNewProjectName(ctx_.Now());
    ctx_.CurrentProject.ProjectID = CreateProjectWithDefaults(ctx_, name);
    ctx_.CurrentProject.ProjectName = name;

    TextProjectName->setText(ToQt(name));
    // The controls show the values SetNewProjectValues gives, not values read back from the new
    // row.
    ProjectSettings fresh;
    SetNewProjectValues(fresh);
    ShowOptions(fresh);
    UpdateFormSettings();
}

void FormEditProject::UpdateFormSettings() {
    // The blocker keeps clear() from firing itemSelectionChanged, and so ListDatabases_Click,
    // during the refill.
    QSignalBlocker block(ListDatabases);
    ListDatabases->clear();
    databaseListMap_.clear();
    int position = 0;
    for (const IdAndName& db : ListProjectDatabases(ctx_, ctx_.CurrentProject.ProjectID)) {
        ListDatabases->addItem(ToQt(db.name));
        // Position to DatabaseID. SelectedDatabaseID reads it, as does the database editor through
        // the same call.
        databaseListMap_[position++] = db.id;
    }
}

void FormEditProject::EnableUpdate() {
    CommandEditProject->setEnabled(true);
}

int FormEditProject::SelectedDatabasePosition() const {
    // The current row can stay set after the selection is cleared, so the selection is checked
    // first.
    return ListDatabases->selectedItems().isEmpty() ? -1 : ListDatabases->currentRow();
}

int FormEditProject::SelectedDatabaseID() const {
    // Position -1 misses the map and gives 0.
    auto it = databaseListMap_.find(SelectedDatabasePosition());
    return it == databaseListMap_.end() ? 0 : it->second;
}

void FormEditProject::ListDatabases_Click() {
    // This only enables Edit; nothing here disables it when the selection is cleared.
    if (SelectedDatabasePosition() >= 0) CommandEditDatabase->setEnabled(true);
}

void FormEditProject::CommandAddDatabase_Click() {
    // The editor runs modal on the stack and reads back into this dialog through
    // SelectedDatabaseID, EnableUpdate and UpdateFormSettings.
    FormEditDatabase editor(ctx_, EditMode::Add, *this);
    services_.ShowModal(editor);
}

void FormEditProject::CommandEditDatabase_Click() {
    if (SelectedDatabasePosition() < 0) return;
    FormEditDatabase editor(ctx_, EditMode::Edit, *this);
    services_.ShowModal(editor);
}

void FormEditProject::CommandDeleteDatabase_Click() {
    if (!services_.AskOkCancel(this, ctx_.AppTitle,
                               "Are you sure you want to remove this database from the project?"))
        return;
    // The DatabaseID comes from the list's selection, or 0 when nothing is selected.
    RemoveDatabase(ctx_, SelectedDatabaseID(), ctx_.CurrentProject.ProjectID);
    UpdateFormSettings();
}

void FormEditProject::CommandEditProject_Click() {
    ProjectSettings& p = ctx_.CurrentProject;
    // The name and every option control's value are copied into CurrentProject through the
    // option's member pointers, then saved together.
    p.ProjectName = FromQt(TextProjectName->text());
    for (const OptionControl& c : options_) {
        if (c.text)
            p.*c.option->text = FromQt(c.text->text());
        else
            p.*c.option->flag = c.check->isChecked();
    }
    SaveProjectSettings(ctx_, p);
    // Saved() lets AddNewProject_Click keep the new project instead of restoring the previous one.
    saved_ = true;

    // With ProjectID at 0, the main window's project commands wait for a new click in the list,
    // which ResetAfterProjectSaved refills with nothing selected.
    p.ProjectID = 0;
    if (mainWindow_) mainWindow_->ResetAfterProjectSaved();
    accept();
}

}  // namespace vellumark
