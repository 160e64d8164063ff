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

#include "core/AppContext.h"
#include "datastore/ProjectStatements.h"
#include "ui/DesktopServices.h"
#include "ui/FormEditDatabase.h"
#include "ui/FormMain.h"
#include "ui/HandlerGuard.h"
#include "ui/QtText.h"
#include "ui/WidgetHelpers.h"

namespace vellumark {

namespace {

constexpr const char* kModule = "FormEditProject";
constexpr const char* kColourTip =
    " (enter a colour name, e.g. red or a hexadecimal value, e.g. #FF0000)";

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption, const char* tooltip) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setToolTip(QString::fromUtf8(tooltip));
    return c;
}

QLineEdit* MakeText(QWidget* parent, const char* name, int maxLength, const std::string& tooltip) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) t->setMaxLength(maxLength);
    if (!tooltip.empty()) t->setToolTip(ToQt(tooltip));
    return t;
}

}  // namespace

FormEditProject::FormEditProject(AppContext& ctx, DesktopServices& services, FormMain* mainWindow,
                                 QWidget* parent)
    : QDialog(parent), ctx_(ctx), services_(services), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("FormEditProject"));
    setWindowTitle(QStringLiteral("Edit Project"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    BuildWindow();
    RunHandler(ctx_, kModule, "Form_Load", [this] {
        if (ctx_.EditMode == "ADD PROJECT")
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
    CheckTableColumnDescriptions = MakeCheck(
        frameOptions, "CheckTableColumnDescriptions", "Use MS_Description Extended Properties",
        "Whether table column descriptions should be extracted");
    CheckDocumentJobs = MakeCheck(frameOptions, "CheckDocumentJobs", "Document Jobs",
                                  "Whether Jobs should be documented");
    CheckDocumentDTSPackages =
        MakeCheck(frameOptions, "CheckDocumentDTSPackages", "Document DTS Packages",
                  "Whether DTS Packages should be documented");
    CheckDocumentFullTextCatalogs =
        MakeCheck(frameOptions, "CheckDocumentFullTextCatalogs", "Document Full-Text Catalogs",
                  "Whether full-text catalogs should be documented");
    CheckDocumentTriggers = MakeCheck(frameOptions, "CheckDocumentTriggers", "Document Triggers",
                                      "Whether triggers should be documented");
    CheckDocumentStoredProcedures = MakeCheck(
        frameOptions, "CheckDocumentStoredProcedures", "Document Stored Procedures and Functions",
        "Whether stored procedures and functions should be documented");
    CheckDocumentDependencies = MakeCheck(
        frameOptions, "CheckDocumentDependencies", "Document Dependencies (Slows Performance)",
        "Whether database dependencies should be documented (note that this slows "
        "down data extraction significantly on large databases)");
    CheckDocumentTables = MakeCheck(frameOptions, "CheckDocumentTables", "Document Tables",
                                    "Whether tables should be documented");
    CheckDocumentViews = MakeCheck(frameOptions, "CheckDocumentViews", "Document Views",
                                   "Whether views should be documented");
    CheckDocumentIndexes = MakeCheck(frameOptions, "CheckDocumentIndexes", "Document Indexes",
                                     "Whether indexes should be documented");
    auto* optionsGrid = new QGridLayout(frameOptions);
    QCheckBox* optionOrder[] = {CheckTableColumnDescriptions, CheckDocumentJobs,
                                CheckDocumentDTSPackages,     CheckDocumentFullTextCatalogs,
                                CheckDocumentTriggers,        CheckDocumentStoredProcedures,
                                CheckDocumentDependencies,    CheckDocumentTables,
                                CheckDocumentViews,           CheckDocumentIndexes};
    for (int i = 0; i < 10; ++i) optionsGrid->addWidget(optionOrder[i], i, 0);
    right->addWidget(frameOptions);

    auto* frameHtml = new QGroupBox(QStringLiteral("HTML Documentation Options"), this);
    frameHtml->setObjectName(QStringLiteral("FrameHTMLOptions"));
    TextHeaderFGColour =
        MakeText(frameHtml, "TextHeaderFGColour", 50,
                 std::string("Foreground colour for HTML report header") + kColourTip);
    TextHeaderBGColour =
        MakeText(frameHtml, "TextHeaderBGColour", 50,
                 std::string("Background colour for HTML report header") + kColourTip);
    TextBodyFGColour = MakeText(frameHtml, "TextBodyFGColour", 50,
                                std::string("Foreground colour for HTML report body") + kColourTip);
    TextBodyBGColour = MakeText(frameHtml, "TextBodyBGColour", 50,
                                std::string("Background colour for HTML report body") + kColourTip);
    TextHeaderHTML = MakeText(frameHtml, "TextHeaderHTML", 0,
                              "HTML to optionally add to <HEAD> section of pages");
    TextFooterHTML =
        MakeText(frameHtml, "TextFooterHTML", 0, "HTML to optionally add to the bottom of pages");
    for (QLineEdit* box : {TextHeaderFGColour, TextHeaderBGColour, TextBodyFGColour,
                           TextBodyBGColour, TextHeaderHTML, TextFooterHTML})
        box->setMinimumWidth(110);
    auto* html = new QFormLayout(frameHtml);
    AddFormRow(html, "HTML Report Header FG Colour:", TextHeaderFGColour);
    AddFormRow(html, "HTML Report Header BG Colour:", TextHeaderBGColour);
    AddFormRow(html, "HTML Report Body FG Colour:", TextBodyFGColour);
    AddFormRow(html, "HTML Report Body BG Colour:", TextBodyBGColour);
    AddFormRow(html, "Include this HTML in <HEAD>:", TextHeaderHTML);
    AddFormRow(html, "Include Footer HTML:", TextFooterHTML);
    left->addWidget(frameHtml);

    auto* frameOutput = new QGroupBox(QStringLiteral("Project Output Options"), this);
    frameOutput->setObjectName(QStringLiteral("FrameOutputOptions"));
    CheckHTML = MakeCheck(frameOutput, "CheckHTML", "HTML",
                          "Whether an HTML format report should be created");
    CheckHTML->setChecked(true);
    CheckHTML->setEnabled(false);
    CheckHTMLHelp = MakeCheck(frameOutput, "CheckHTMLHelp", "HTML Help",
                              "Whether an HTML Help format report should be created");
    CheckText = MakeCheck(frameOutput, "CheckText", "Text",
                          "Whether a text format report should be created");
    CheckRTF = MakeCheck(frameOutput, "CheckRTF", "RTF (Word compatible)",
                         "Whether a RTF (Word compatible) format report should be created");
    CheckColourCodeSource = MakeCheck(
        frameOutput, "CheckColourCodeSource", "Colour Code Transact SQL",
        "Whether the Transact code should be colour coded and syntax highlighted in the HTML "
        "reports");
    CheckRTFShowDescriptions =
        MakeCheck(frameOutput, "CheckRTFShowDescriptions", "Include MS_Description in RTF",
                  "Whether the RTF format report should include MS_Description Extended "
                  "Properties");
    auto* outputGrid = new QGridLayout(frameOutput);
    QCheckBox* outputOrder[] = {CheckHTML, CheckHTMLHelp,         CheckText,
                                CheckRTF,  CheckColourCodeSource, CheckRTFShowDescriptions};
    for (int i = 0; i < 6; ++i) outputGrid->addWidget(outputOrder[i], i % 3, i / 3);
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

    auto handle = [this](const char* procedure, void (FormEditProject::*handler)()) {
        return [this, procedure, handler] {
            RunHandler(ctx_, kModule, procedure, [this, handler] { (this->*handler)(); });
        };
    };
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

    setFixedSize(QSize(608, 504).expandedTo(minimumSizeHint()));
}

void FormEditProject::LoadForEdit() {
    const ProjectSettings& p = ctx_.CurrentProject;
    CommandEditDatabase->setEnabled(false);
    TextProjectName->setText(ToQt(p.ProjectName));
    TextHeaderFGColour->setText(ToQt(p.ReportTableHeaderFGColour));
    TextHeaderBGColour->setText(ToQt(p.ReportTableHeaderBGColour));
    TextBodyFGColour->setText(ToQt(p.ReportTableBodyFGColour));
    TextBodyBGColour->setText(ToQt(p.ReportTableBodyBGColour));
    TextHeaderHTML->setText(ToQt(p.ReportHeaderHTML));
    TextFooterHTML->setText(ToQt(p.ReportFooterHTML));
    CheckHTML->setChecked(true);
    CheckHTMLHelp->setChecked(p.HTMLHelpOutput);
    CheckText->setChecked(p.TextOutput);
    CheckRTF->setChecked(p.RTFOutput);
    CheckRTFShowDescriptions->setChecked(p.RTFShowDescriptions);
    CheckColourCodeSource->setChecked(p.ColourCodeSource);
    CheckTableColumnDescriptions->setChecked(p.DocumentTableColumnDescriptions);
    CheckDocumentJobs->setChecked(p.DocumentJobs);
    CheckDocumentDTSPackages->setChecked(p.DocumentDTSPackages);
    CheckDocumentStoredProcedures->setChecked(p.DocumentStoredProcedures);
    CheckDocumentFullTextCatalogs->setChecked(p.DocumentFullTextCatalogs);
    CheckDocumentTriggers->setChecked(p.DocumentTriggers);
    CheckDocumentIndexes->setChecked(p.DocumentIndexes);
    CheckDocumentTables->setChecked(p.DocumentTables);
    CheckDocumentViews->setChecked(p.DocumentViews);
    CheckDocumentDependencies->setChecked(p.DocumentDependencies);
    UpdateFormSettings();
}

void FormEditProject::LoadForAdd() {
    CommandEditDatabase->setEnabled(false);
    CommandDeleteDatabase->setEnabled(false);
    CommandEditProject->setEnabled(false);
    const std::string name = MakeNewProjectName(ctx_.Now());
    ctx_.CurrentProject.ProjectID = CreateProjectWithDefaults(ctx_, name);
    ctx_.CurrentProject.ProjectName = name;

    TextProjectName->setText(ToQt(name));
    for (QCheckBox* on :
         {CheckHTML, CheckText, CheckRTF, CheckColourCodeSource, CheckTableColumnDescriptions,
          CheckDocumentStoredProcedures, CheckDocumentFullTextCatalogs, CheckDocumentTriggers,
          CheckDocumentIndexes, CheckDocumentTables, CheckDocumentViews, CheckDocumentJobs,
          CheckDocumentDTSPackages})
        on->setChecked(true);
    for (QCheckBox* off : {CheckHTMLHelp, CheckRTFShowDescriptions, CheckDocumentDependencies})
        off->setChecked(false);
    TextHeaderBGColour->setText(QStringLiteral("#8888DD"));
    TextBodyBGColour->setText(QStringLiteral("#BBBBDD"));
    TextHeaderFGColour->setText(QStringLiteral("#000000"));
    TextBodyFGColour->setText(QStringLiteral("#000000"));
    TextHeaderHTML->clear();
    TextFooterHTML->clear();
    UpdateFormSettings();
}

void FormEditProject::UpdateFormSettings() {
    QSignalBlocker block(ListDatabases);
    ListDatabases->clear();
    ctx_.DatabaseListMap.clear();
    int position = 0;
    for (const IdAndName& db : ListProjectDatabases(ctx_, ctx_.CurrentProject.ProjectID)) {
        ListDatabases->addItem(ToQt(db.name));
        ctx_.DatabaseListMap[position++] = db.id;
    }
}

void FormEditProject::EnableUpdate() {
    CommandEditProject->setEnabled(true);
}

int FormEditProject::SelectedDatabasePosition() const {
    return ListDatabases->selectedItems().isEmpty() ? -1 : ListDatabases->currentRow();
}

void FormEditProject::ListDatabases_Click() {
    if (SelectedDatabasePosition() >= 0) CommandEditDatabase->setEnabled(true);
}

void FormEditProject::CommandAddDatabase_Click() {
    ctx_.EditMode = "ADD DATABASE";
    FormEditDatabase editor(ctx_, *this);
    services_.ShowModal(editor);
}

void FormEditProject::CommandEditDatabase_Click() {
    if (SelectedDatabasePosition() < 0) return;
    ctx_.EditMode = "EDIT DATABASE";
    FormEditDatabase editor(ctx_, *this);
    services_.ShowModal(editor);
}

void FormEditProject::CommandDeleteDatabase_Click() {
    if (!services_.AskOkCancel(this, ctx_.AppTitle,
                               "Are you sure you want to remove this database from the project?"))
        return;
    auto it = ctx_.DatabaseListMap.find(SelectedDatabasePosition());
    const int id = it == ctx_.DatabaseListMap.end() ? 0 : it->second;
    RemoveDatabase(ctx_, id, ctx_.CurrentProject.ProjectID);
    UpdateFormSettings();
}

void FormEditProject::CommandEditProject_Click() {
    ProjectSettings& p = ctx_.CurrentProject;
    p.ProjectName = FromQt(TextProjectName->text());
    p.HTMLOutput = CheckHTML->isChecked();
    p.HTMLHelpOutput = CheckHTMLHelp->isChecked();
    p.TextOutput = CheckText->isChecked();
    p.RTFOutput = CheckRTF->isChecked();
    p.RTFShowDescriptions = CheckRTFShowDescriptions->isChecked();
    p.ColourCodeSource = CheckColourCodeSource->isChecked();
    p.DocumentTableColumnDescriptions = CheckTableColumnDescriptions->isChecked();
    p.DocumentJobs = CheckDocumentJobs->isChecked();
    p.DocumentDTSPackages = CheckDocumentDTSPackages->isChecked();
    p.DocumentStoredProcedures = CheckDocumentStoredProcedures->isChecked();
    p.DocumentFullTextCatalogs = CheckDocumentFullTextCatalogs->isChecked();
    p.DocumentTriggers = CheckDocumentTriggers->isChecked();
    p.DocumentIndexes = CheckDocumentIndexes->isChecked();
    p.DocumentTables = CheckDocumentTables->isChecked();
    p.DocumentViews = CheckDocumentViews->isChecked();
    p.DocumentDependencies = CheckDocumentDependencies->isChecked();
    p.ReportTableHeaderFGColour = FromQt(TextHeaderFGColour->text());
    p.ReportTableHeaderBGColour = FromQt(TextHeaderBGColour->text());
    p.ReportTableBodyFGColour = FromQt(TextBodyFGColour->text());
    p.ReportTableBodyBGColour = FromQt(TextBodyBGColour->text());
    p.ReportHeaderHTML = FromQt(TextHeaderHTML->text());
    p.ReportFooterHTML = FromQt(TextFooterHTML->text());
    SaveProjectSettings(ctx_, p);
    saved_ = true;

    p.ProjectID = 0;
    ctx_.CurrentParseID = 0;
    if (mainWindow_) mainWindow_->ResetAfterProjectSaved();
    accept();
}

}  // namespace vellumark
