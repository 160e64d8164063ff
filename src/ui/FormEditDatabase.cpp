/*
 * The database editor dialog for one database of the current project. Form_Load fills the
 * connection drop-down and a position-to-ConnectionID map; in edit mode it also shows the name and
 * connection of the database selected in the parent project editor. Choosing a connection asks
 * that connection's server for its databases once and caches the answer. OfferServerDatabases then
 * turns the name box into an editable drop-down of those names, or back into a plain text box when
 * there are none. Add or Update writes the name and ConnectionID, tells the project editor to
 * enable its Update and refill its list, and closes.
 */
#include "ui/FormEditDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AppContext.h"
#include "datastore/ProjectStatements.h"
#include "jobs/ServerDatabases.h"
#include "ui/FormEditProject.h"
#include "ui/HandlerGuard.h"
#include "ui/QtText.h"
#include "ui/WidgetHelpers.h"

namespace vellumark {

namespace {

// The module name that RunHandler records with each handler's procedure name.
constexpr const char* kModule = "FormEditDatabase";
}

// The project editor is the Qt parent, so this dialog sits over it. The mode is fixed for the
// dialog's life.
FormEditDatabase::FormEditDatabase(AppContext& ctx, EditMode mode, FormEditProject& projectEditor)
    : QDialog(&projectEditor), ctx_(ctx), projectEditor_(projectEditor), mode_(mode) {
    setObjectName(QStringLiteral("FormEditDatabase"));
    setWindowTitle(QStringLiteral("Edit Database"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    BuildWindow();
    // Form_Load runs only after BuildWindow, because it fills the widgets that BuildWindow
    // creates.
    RunHandler(ctx_, kModule, "Form_Load", [this] { Form_Load(); });
}

void FormEditDatabase::BuildWindow() {
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Database Details"), this);
    frame->setObjectName(QStringLiteral("FrameEditDatabase"));
    TextDatabaseName = MakeNameBox(frame);
    ComboConnection = new QComboBox(frame);
    ComboConnection->setObjectName(QStringLiteral("ComboConnection"));
    // The box is not editable, so only a listed connection can be chosen, and its current index
    // always maps through connectionListMap_.
    ComboConnection->setEditable(false);
    ComboConnection->setToolTip(
        QStringLiteral("Select the database connection associated with this database"));
    // form_ is kept because OfferServerDatabases later swaps the widget of the name row inside
    // this layout.
    form_ = new QFormLayout(frame);
    AddFormRow(form_, "Database Name:", TextDatabaseName);
    AddFormRow(form_, "Database Connection:", ComboConnection);
    outer->addWidget(frame);

    CommandEditProject = new QPushButton(QStringLiteral("Update"), this);
    CommandEditProject->setObjectName(QStringLiteral("CommandEditProject"));
    CommandEditProject->setToolTip(QStringLiteral("Update the database settings"));
    // Neither button is auto-default, so pressing Enter in the boxes does not click Update on its
    // own.
    CommandEditProject->setAutoDefault(false);
    CommandCancel = new QPushButton(QStringLiteral("Cancel"), this);
    CommandCancel->setObjectName(QStringLiteral("CommandCancel"));
    CommandCancel->setToolTip(QStringLiteral("Cancel the changes"));
    CommandCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CommandEditProject);
    buttons->addWidget(CommandCancel);
    outer->addLayout(buttons);

    connect(CommandEditProject, &QPushButton::clicked, this, [this] {
        RunHandler(ctx_, kModule, "CommandEditProject_Click",
                   [this] { CommandEditProject_Click(); });
    });
    // activated fires only when the user picks an item, not on setCurrentIndex, so Form_Load calls
    // OfferServerDatabases itself.
    connect(ComboConnection, qOverload<int>(&QComboBox::activated), this, [this] {
        RunHandler(ctx_, kModule, "ComboConnection_Click", [this] { ComboConnection_Click(); });
    });
    connect(CommandCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The size is fixed at 367 by 134, or at the size hint where that is larger.
    setFixedSize(sizeHint().expandedTo(QSize(367, 134)));
}

// Both BuildWindow and the swap back from a drop-down use this, so every name box gets the same
// object name, the 255-character limit and the tooltip.
QLineEdit* FormEditDatabase::MakeNameBox(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("TextDatabaseName"));
    box->setMaxLength(255);
    box->setToolTip(QStringLiteral("The name of the database"));
    return box;
}

void FormEditDatabase::Form_Load() {
    const bool edit = mode_ == EditMode::Edit;
    CommandEditProject->setText(edit ? QStringLiteral("Update") : QStringLiteral("Add"));

    connectionListMap_.clear();
    ComboConnection->clear();
    int position = 0;
    for (const IdAndName& c : ListConnectionServers(ctx_)) {
        ComboConnection->addItem(ToQt(c.name));
        // Position i holds the i-th returned connection. For example, rows (7,"A") and (3,"B")
        // give the map {0:7, 1:3}.
        connectionListMap_[position++] = c.id;
    }

    if (edit) {
        databaseId_ = projectEditor_.SelectedDatabaseID();
        TextDatabaseName->setText(ToQt(ReadDatabaseName(ctx_, databaseId_)));
        const int connectionId = ReadDatabaseConnectionID(ctx_, databaseId_);
        // A stored ConnectionID with no match in the map leaves position 0 chosen. An empty box
        // gets -1, meaning no selection.
        int select = 0;
        for (const auto& [pos, id] : connectionListMap_)
            if (id == connectionId) {
                select = pos;
                break;
            }
        ComboConnection->setCurrentIndex(ComboConnection->count() > 0 ? select : -1);
        // Setting the index does not emit activated, so the stored connection's server is asked
        // here.
        OfferServerDatabases();
    } else {
        TextDatabaseName->clear();
        // Add mode starts with no connection chosen, so the name stays a plain text box until the
        // user picks one.
        ComboConnection->setCurrentIndex(-1);
    }
}

void FormEditDatabase::ComboConnection_Click() {
    OfferServerDatabases();
}

void FormEditDatabase::OfferServerDatabases() {
    // A current index of -1 finds nothing, which leaves names empty and the name box a text box.
    auto chosen = connectionListMap_.find(ComboConnection->currentIndex());
    std::vector<std::string> names;
    if (chosen != connectionListMap_.end()) {
        const int connectionId = chosen->second;
        auto known = serverDatabases_.find(connectionId);
        // Each ConnectionID's server is asked once per dialog. An empty answer is cached too, so a
        // server that gave nothing is not asked again.
        if (known == serverDatabases_.end()) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const jobs::ServerDatabases answer = jobs::ListServerDatabases(ctx_, connectionId);
            QApplication::restoreOverrideCursor();
            known = serverDatabases_.emplace(connectionId, answer.Names).first;
        }
        names = known->second;
    }

    // The typed text is kept and put back after any swap, so changing connection never loses what
    // the user entered.
    const QString typed = TextDatabaseName->text();
    // While the line edit belongs to the drop-down, its parent is the drop-down, so the frame is
    // found one level higher.
    QWidget* frame = TextDatabaseName->parentWidget() == ComboDatabaseName
                         ? ComboDatabaseName->parentWidget()
                         : TextDatabaseName->parentWidget();
    if (names.empty()) {
        // No answer (or no database): a text box, as the window has always had.
        if (!ComboDatabaseName) return;
        QLineEdit* box = MakeNameBox(frame);
        // The new box takes the drop-down's row, and the returned layout item is deleted. Deleting
        // the drop-down also deletes the line edit it owns, so TextDatabaseName is pointed at the
        // new box.
        delete form_->replaceWidget(ComboDatabaseName, box);
        delete ComboDatabaseName;
        ComboDatabaseName = nullptr;
        TextDatabaseName = box;
        TextDatabaseName->setText(typed);
        return;
    }
    if (!ComboDatabaseName) {
        auto* combo = new QComboBox(frame);
        combo->setObjectName(QStringLiteral("ComboDatabaseName"));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setToolTip(TextDatabaseName->toolTip());
        // The row's widget is swapped while TextDatabaseName is still in the layout. The drop-down
        // then adopts that same line edit, so TextDatabaseName stays the box whose text is saved.
        delete form_->replaceWidget(TextDatabaseName, combo);
        combo->setLineEdit(TextDatabaseName);
        // Typing offers the matching names without completing the text on its own.
        auto* completer = new QCompleter(combo->model(), combo);
        // Matching ignores case, so typing "sal" offers "Sales".
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        combo->setCompleter(completer);
        ComboDatabaseName = combo;
    }
    ComboDatabaseName->clear();
    for (const std::string& name : names) ComboDatabaseName->addItem(ToQt(name));
    // No item stays selected, and the text is set again, so the list never replaces what was
    // typed.
    ComboDatabaseName->setCurrentIndex(-1);
    TextDatabaseName->setText(typed);
}

void FormEditDatabase::CommandEditProject_Click() {
    // The name is read from TextDatabaseName, whether it is a plain box or the drop-down's text.
    const std::string name = FromQt(TextDatabaseName->text());
    auto it = connectionListMap_.find(ComboConnection->currentIndex());
    // No connection chosen gives ConnectionID 0.
    const int connectionId = it == connectionListMap_.end() ? 0 : it->second;
    // Edit updates databaseId_, read in Form_Load. Add attaches the new database to
    // CurrentProject.ProjectID.
    if (mode_ == EditMode::Edit)
        UpdateDatabase(ctx_, databaseId_, name, connectionId);
    else
        AddDatabase(ctx_, name, ctx_.CurrentProject.ProjectID, connectionId);
    // The project editor enables its Update command and refills its database list so the change
    // shows there.
    projectEditor_.EnableUpdate();
    projectEditor_.UpdateFormSettings();
    accept();
}

}  // namespace vellumark
