/*
 * Lists the saved connections by name and maps each list position to its connection id. It opens
 * FormConnection to add a connection or edit the selected one, and deletes a connection only when
 * no project uses it. While this window is open, the main window's central widget and menu bar are
 * disabled; done re-enables them however the window closes. FormConnection calls back into
 * SelectedConnectionID, EnableEditAndDelete and UpdateFormSettings, so the list reflects its saves
 * at once.
 */
#include "ui/FormEditConnections.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AppContext.h"
#include "core/Text.h"
#include "datastore/ProjectStatements.h"
#include "ui/DesktopServices.h"
#include "ui/FormConnection.h"
#include "ui/HandlerGuard.h"
#include "ui/QtText.h"
#include "ui/WidgetHelpers.h"

namespace vellumark {

namespace {

constexpr const char* kModule = "FormEditConnections";

}  // namespace

FormEditConnections::FormEditConnections(AppContext& ctx, DesktopServices& services,
                                         QWidget* mainWindow)
    : QDialog(mainWindow), ctx_(ctx), services_(services), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("FormEditConnections"));
    setWindowTitle(QStringLiteral("Edit Database Connections"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    BuildWindow();
    RunHandler(ctx_, kModule, "Form_Load", [this] {
        UpdateFormSettings();
        // Switched back on in done. Without that call, the main window would stay disabled after
        // this closes.
        SetMainWindowEnabled(false);
        // Edit waits until a row is selected; ListConnections_Click enables it.
        CommandEditConnection->setEnabled(false);
    });
}

void FormEditConnections::BuildWindow() {
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Database Connections"), this);
    frame->setObjectName(QStringLiteral("FrameConnections"));
    ListConnections = new QListWidget(frame);
    ListConnections->setObjectName(QStringLiteral("ListConnections"));
    ListConnections->setToolTip(QStringLiteral("Shows the available database connections"));
    CommandAddConnection =
        MakeButton(frame, "CommandAddConnection", "Add New", "Add a new database connection");
    CommandEditConnection =
        MakeButton(frame, "CommandEditConnection", "Edit", "Edit the selected database connection");
    CommandDeleteConnection = MakeButton(frame, "CommandDeleteConnection", "Delete",
                                         "Delete the selected database connection");
    auto* inner = new QHBoxLayout(frame);
    inner->addWidget(ListConnections, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(CommandAddConnection);
    side->addWidget(CommandEditConnection);
    side->addWidget(CommandDeleteConnection);
    side->addStretch();
    inner->addLayout(side);
    outer->addWidget(frame);

    CommandOK = MakeButton(this, "CommandOK", "OK", "Save changes");
    CommandCancel = MakeButton(this, "CommandCancel", "Cancel", "Cancel the changes");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CommandOK);
    buttons->addWidget(CommandCancel);
    outer->addLayout(buttons);

    auto handle = [this](const char* procedure, void (FormEditConnections::*handler)()) {
        return [this, procedure, handler] {
            RunHandler(ctx_, kModule, procedure, [this, handler] { (this->*handler)(); });
        };
    };
    // itemSelectionChanged fires for clicks and for keyboard moves. UpdateFormSettings blocks it
    // while refilling the list.
    connect(ListConnections, &QListWidget::itemSelectionChanged, this,
            handle("ListConnections_Click", &FormEditConnections::ListConnections_Click));
    connect(CommandAddConnection, &QPushButton::clicked, this,
            handle("CommandAddConnection_Click", &FormEditConnections::CommandAddConnection_Click));
    connect(
        CommandEditConnection, &QPushButton::clicked, this,
        handle("CommandEditConnection_Click", &FormEditConnections::CommandEditConnection_Click));
    connect(CommandDeleteConnection, &QPushButton::clicked, this,
            handle("CommandDeleteConnection_Click",
                   &FormEditConnections::CommandDeleteConnection_Click));
    // OK and Cancel do the same: every change was saved by the editor already.
    connect(CommandOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(CommandCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The fixed size never goes below 312x165.
    setFixedSize(sizeHint().expandedTo(QSize(312, 165)));
}

void FormEditConnections::SetMainWindowEnabled(bool enabled) {
    // The main window's commands and menus, not the window itself: disabling a window disables
    // the dialogs it owns as well.
    if (auto* main = qobject_cast<QMainWindow*>(mainWindow_)) {
        if (main->centralWidget()) main->centralWidget()->setEnabled(enabled);
        main->menuBar()->setEnabled(enabled);
    }
}

void FormEditConnections::done(int result) {
    // accept, reject, Esc and the close button all end here, so the main window is always
    // re-enabled.
    SetMainWindowEnabled(true);
    QDialog::done(result);
}

void FormEditConnections::UpdateFormSettings() {
    // Blocks signals so that clear() and the refill do not run ListConnections_Click part-way
    // through.
    QSignalBlocker block(ListConnections);
    ListConnections->clear();
    connectionListMap_.clear();
    // Qualified, because the member widget ListConnections hides the free function of that name.
    const std::vector<IdAndName> connections = ::vellumark::ListConnections(ctx_);
    // With no connections, the list stays empty and Edit and Delete are disabled; the map is
    // already cleared.
    if (connections.empty()) {
        CommandEditConnection->setEnabled(false);
        CommandDeleteConnection->setEnabled(false);
        return;
    }
    int position = 0;
    for (const IdAndName& c : connections) {
        ListConnections->addItem(ToQt(c.name));
        // For example, three connections give positions 0, 1 and 2, mapped to their ids in the
        // order returned.
        connectionListMap_[position++] = c.id;
    }
}

int FormEditConnections::SelectedPosition() const {
    // Gives -1 when no item is selected, even if Qt still reports a current row.
    return ListConnections->selectedItems().isEmpty() ? -1 : ListConnections->currentRow();
}

int FormEditConnections::SelectedConnectionID() const {
    auto it = connectionListMap_.find(SelectedPosition());
    // No selection (-1), or a position missing from the map, gives 0.
    return it == connectionListMap_.end() ? 0 : it->second;
}

void FormEditConnections::EnableEditAndDelete() {
    CommandEditConnection->setEnabled(true);
    CommandDeleteConnection->setEnabled(true);
}

void FormEditConnections::ListConnections_Click() {
    // Only Edit is turned on here. Delete is switched by UpdateFormSettings and
    // EnableEditAndDelete.
    if (SelectedPosition() >= 0) CommandEditConnection->setEnabled(true);
}

void FormEditConnections::CommandAddConnection_Click() {
    // The editor is a local child of this dialog, and ShowModal returns when it closes. The editor
    // refreshes this list itself before closing with OK.
    FormConnection editor(ctx_, services_, EditMode::Add, *this);
    services_.ShowModal(editor);
}

void FormEditConnections::CommandEditConnection_Click() {
    // Edit mode needs a selected row, because the editor loads SelectedConnectionID.
    if (SelectedPosition() < 0) return;
    FormConnection editor(ctx_, services_, EditMode::Edit, *this);
    services_.ShowModal(editor);
}

void FormEditConnections::CommandDeleteConnection_Click() {
    const int id = SelectedConnectionID();
    const std::vector<ConnectionUse> users = ConnectionUsers(ctx_, id);
    // A connection used by any project is refused. The message lists each database and project on
    // its own line.
    if (!users.empty()) {
        std::string text = std::string(
                               "This connection cannot be deleted because it is in use by "
                               "these project connections: ") +
                           kCrLf + kCrLf;
        for (const ConnectionUse& use : users)
            text += "  Database '" + use.DatabaseName + "' in project '" + use.ProjectName + "'" +
                    kCrLf;
        text += std::string(kCrLf) +
                "You will need to delete these projects before the connection can be deleted.";
        services_.ShowMessage(this, ctx_.AppTitle, text, MessageIcon::Error);
        return;
    }
    // Only an unused connection reaches this question, and Cancel keeps it.
    if (!services_.AskOkCancel(this, ctx_.AppTitle,
                               "Are you sure you want to remove this database connection?"))
        return;
    DeleteConnection(ctx_, id);
    // Reloads the list. If no connections are left, Edit and Delete are disabled.
    UpdateFormSettings();
}

}  // namespace vellumark
