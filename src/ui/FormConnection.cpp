/*
 * Edits one saved SQL Server connection. BuildWindow lays out the widgets and routes each signal
 * through RunHandler. Form_Load fills the version list and, in edit mode, the saved values.
 * CommandOK_Click writes the row and its encryption settings, then has the owning
 * FormEditConnections refresh. Test Connection checks either a string built from the fields or the
 * typed connection string, and keeps the server's reported version in serverVersion_. That version
 * drives the warning line under the version list until the server text or the string changes and
 * resets it to -1.
 */
#include "ui/FormConnection.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AppContext.h"
#include "core/Text.h"
#include "datastore/ConnectionSettings.h"
#include "jobs/ConnectionCheck.h"
#include "server/ConnectionString.h"
#include "ui/DesktopServices.h"
#include "ui/FormEditConnections.h"
#include "ui/HandlerGuard.h"
#include "ui/QtText.h"
#include "ui/WidgetHelpers.h"

namespace vellumark {

namespace {

// Passed to RunHandler together with each handler's procedure name.
constexpr const char* kModule = "FormConnection";

QLineEdit* MakeText(QWidget* parent, const char* name, const char* tooltip) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    // Each text field made here accepts at most 255 characters.
    t->setMaxLength(255);
    t->setToolTip(QString::fromUtf8(tooltip));
    return t;
}

}  // namespace

FormConnection::FormConnection(AppContext& ctx, DesktopServices& services, EditMode mode,
                               FormEditConnections& list)
    : QDialog(&list), ctx_(ctx), services_(services), list_(list), mode_(mode) {
    setObjectName(QStringLiteral("FormConnection"));
    setWindowTitle(QStringLiteral("Edit Database Connection"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    BuildWindow();
    RunHandler(ctx_, kModule, "Form_Load", [this] { Form_Load(); });
}

void FormConnection::BuildWindow() {
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Database Details"), this);
    frame->setObjectName(QStringLiteral("FrameDatabaseDetails"));
    auto* form = new QFormLayout(frame);

    TextDatabaseServer =
        MakeText(frame, "TextDatabaseServer", "The name or IP address of the SQL Server");
    AddFormRow(form, "Database Server:", TextDatabaseServer);
    Label2 = new QLabel(QStringLiteral("For SQL Server 2005 Express use servername\\instancename, "
                                       "e.g. localhost\\SQLExpress"),
                        frame);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    form->addRow(Label2);
    TextDatabaseUserName =
        MakeText(frame, "TextDatabaseUserName", "The SQL Server database login name");
    AddFormRow(form, "User Name:", TextDatabaseUserName);
    TextDatabasePassword =
        MakeText(frame, "TextDatabasePassword", "The SQL Server database password");
    // Only the display is masked; OK and Test read the full text.
    TextDatabasePassword->setEchoMode(QLineEdit::Password);
    AddFormRow(form, "Password:", TextDatabasePassword);
    ComboConnectionVersion = new QComboBox(frame);
    ComboConnectionVersion->setObjectName(QStringLiteral("ComboConnectionVersion"));
    ComboConnectionVersion->setEditable(false);
    ComboConnectionVersion->setToolTip(QStringLiteral(
        "Select the SQL Server version (more recent versions support additional functionality)"));
    AddFormRow(form, "Database Version:", ComboConnectionVersion);
    FrameVersionWarning = new QWidget(frame);
    FrameVersionWarning->setObjectName(QStringLiteral("FrameVersionWarning"));
    auto* warningRow = new QHBoxLayout(FrameVersionWarning);
    warningRow->setContentsMargins(0, 0, 0, 0);
    LabelVersionWarning = new QLabel(FrameVersionWarning);
    LabelVersionWarning->setObjectName(QStringLiteral("LabelVersionWarning"));
    LabelVersionWarning->setWordWrap(true);
    LabelVersionWarning->setStyleSheet(QStringLiteral("color: #9c4a00;"));
    // The button starts with no text. ShowVersionWarning sets it to "Use <version>" whenever the
    // warning line is shown.
    CommandUseServerVersion = MakeButton(FrameVersionWarning, "CommandUseServerVersion", "",
                                         "Select the version the server reported");
    warningRow->addWidget(LabelVersionWarning, 1);
    warningRow->addWidget(CommandUseServerVersion, 0, Qt::AlignTop);
    // Starts hidden. ShowVersionWarning shows or hides it and resizes the window to match.
    FrameVersionWarning->hide();
    form->addRow(FrameVersionWarning);
    ComboEncryption = new QComboBox(frame);
    ComboEncryption->setObjectName(QStringLiteral("ComboEncryption"));
    ComboEncryption->setEditable(false);
    // These entries must stay in EncryptionMode order, because Form_Load and ChosenEncryption cast
    // the combo index to and from that enum.
    ComboEncryption->addItems({QStringLiteral("Off"), QStringLiteral("When the server offers it"),
                               QStringLiteral("Required"), QStringLiteral("Strict (TDS 8.0)")});
    ComboEncryption->setToolTip(QStringLiteral(
        "Whether the connection to the server is encrypted (the password always travels in the "
        "clear without encryption)"));
    AddFormRow(form, "Encryption:", ComboEncryption);
    CheckTrustServerCertificate =
        new QCheckBox(QStringLiteral("Trust the Server Certificate without Checking It"), frame);
    CheckTrustServerCertificate->setObjectName(QStringLiteral("CheckTrustServerCertificate"));
    CheckTrustServerCertificate->setToolTip(QStringLiteral(
        "Required encryption checks who signed the server's certificate; tick this for a "
        "self-signed one"));
    form->addRow(CheckTrustServerCertificate);
    CheckTrustedConnection = new QCheckBox(QStringLiteral("Use Trusted Connection?"), frame);
    CheckTrustedConnection->setObjectName(QStringLiteral("CheckTrustedConnection"));
    form->addRow(CheckTrustedConnection);
    CheckConnectionString = new QCheckBox(QStringLiteral("Use a Connection String Instead"), frame);
    CheckConnectionString->setObjectName(QStringLiteral("CheckConnectionString"));
    form->addRow(CheckConnectionString);
    TextConnectionString = new QPlainTextEdit(frame);
    TextConnectionString->setObjectName(QStringLiteral("TextConnectionString"));
    // Tab moves the focus on rather than typing a tab character into the string.
    TextConnectionString->setTabChangesFocus(true);
    AddFormRow(form, "Connection String:", TextConnectionString);
    CommandTestConnection = MakeButton(frame, "CommandTestConnection", "Test Connection",
                                       "Test this Database Connection");
    auto* testRow = new QHBoxLayout;
    testRow->addStretch();
    testRow->addWidget(CommandTestConnection);
    form->addRow(testRow);
    outer->addWidget(frame);

    CommandOK = MakeButton(this, "CommandOK", "OK", "Save changes");
    CommandCancel = MakeButton(this, "CommandCancel", "Cancel", "Cancel changes");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CommandOK);
    buttons->addWidget(CommandCancel);
    outer->addLayout(buttons);

    // Wraps a member handler so that each signal runs it through RunHandler under this module and
    // the given procedure name. The lambda holds only `this`, a string literal and a member
    // pointer.
    auto handle = [this](const char* procedure, void (FormConnection::*handler)()) {
        return [this, procedure, handler] {
            RunHandler(ctx_, kModule, procedure, [this, handler] { (this->*handler)(); });
        };
    };
    connect(CheckTrustedConnection, &QCheckBox::clicked, this,
            handle("CheckTrustedConnection_Click", &FormConnection::CheckTrustedConnection_Click));
    connect(CheckConnectionString, &QCheckBox::clicked, this,
            handle("CheckConnectionString_Click", &FormConnection::CheckConnectionString_Click));
    // activated fires only on the user's choice, not on setCurrentIndex. So Form_Load and
    // CommandUseServerVersion_Click do not re-enter this handler.
    connect(ComboConnectionVersion, qOverload<int>(&QComboBox::activated), this,
            handle("ComboConnectionVersion_Click", &FormConnection::ComboConnectionVersion_Click));
    connect(CommandOK, &QPushButton::clicked, this,
            handle("CommandOK_Click", &FormConnection::CommandOK_Click));
    // The test follows report-and-go-on silently: what failed shows in its message.
    connect(CommandTestConnection, &QPushButton::clicked, this, [this] {
        // Unlike the other buttons, this handler does not go through RunHandler: any exception
        // from the test is dropped here.
        try {
            CommandTestConnection_Click();
        } catch (...) {
        }
    });
    connect(
        CommandUseServerVersion, &QPushButton::clicked, this,
        handle("CommandUseServerVersion_Click", &FormConnection::CommandUseServerVersion_Click));
    // textEdited fires only on typing, so Form_Load's setText does not trigger it. textChanged on
    // the string does fire for setPlainText, but ForgetServerVersion returns at once while
    // serverVersion_ is still -1.
    connect(TextDatabaseServer, &QLineEdit::textEdited, this, [this] { ForgetServerVersion(); });
    connect(TextConnectionString, &QPlainTextEdit::textChanged, this,
            [this] { ForgetServerVersion(); });
    // CheckConnectionString has two clicked connections, and Qt runs them in connection order. The
    // fields are enabled or disabled first, and only then is the server version forgotten.
    connect(CheckConnectionString, &QCheckBox::clicked, this, [this] { ForgetServerVersion(); });
    connect(CommandCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The fixed size never goes below 416x400. ShowVersionWarning repeats this when the warning
    // line appears or disappears.
    setFixedSize(sizeHint().expandedTo(QSize(416, 400)));
}

void FormConnection::Form_Load() {
    const bool edit = mode_ == EditMode::Edit;
    CommandOK->setText(edit ? QStringLiteral("Update") : QStringLiteral("Add"));
    // The starting version index for Add mode. In edit mode it is replaced by the saved one.
    int version = 2;

    ComboConnectionVersion->clear();
    // Each name is inserted at its id. The rest of the window treats the combo index as the
    // version id, so the two agree when the ids arrive as 0, 1, 2… with no gaps.
    for (const IdAndName& v : ListConnectionVersions(ctx_))
        ComboConnectionVersion->insertItem(v.id, ToQt(v.name));

    if (edit) {
        // Reads the connection selected in the list. loaded_ keeps it for the encryption lookup
        // further down.
        loaded_ = ReadConnection(ctx_, list_.SelectedConnectionID());
        TextDatabaseServer->setText(ToQt(loaded_.DatabaseServer));
        TextDatabaseUserName->setText(ToQt(loaded_.DatabaseUserName));
        TextDatabasePassword->setText(ToQt(loaded_.DatabasePassword));
        TextConnectionString->setPlainText(ToQt(loaded_.ConnectionString));
        version = loaded_.fk_ConnectionVersionID;
        const bool trusted = loaded_.UseTrustedConnection;
        // A trusted login disables the name and password fields. The connection-string branch
        // below then disables every separate field.
        TextDatabaseUserName->setEnabled(!trusted);
        TextDatabasePassword->setEnabled(!trusted);
        CheckTrustedConnection->setChecked(trusted);
        if (loaded_.UseConnectionString) {
            TextDatabaseServer->setEnabled(false);
            TextDatabaseUserName->setEnabled(false);
            TextDatabasePassword->setEnabled(false);
            TextConnectionString->setEnabled(true);
            CheckConnectionString->setChecked(true);
            // The trusted box is greyed out but keeps its saved checked state.
            CheckTrustedConnection->setEnabled(false);
        } else {
            TextConnectionString->setEnabled(false);
            CheckConnectionString->setChecked(false);
        }
    }
    const ConnectionEncryption encryption =
        edit ? ReadConnectionEncryption(ctx_, loaded_.ConnectionID) : ConnectionEncryption{};
    // The enum value doubles as the combo index.
    ComboEncryption->setCurrentIndex(static_cast<int>(encryption.mode));
    CheckTrustServerCertificate->setChecked(encryption.trustServerCertificate);
    ComboConnectionVersion->setCurrentIndex(
        version >= 0 && version < ComboConnectionVersion->count() ? version : -1);
    // SetServerVersion gets the loaded or default version. serverVersion_ stays -1 until a test
    // runs.
    SetServerVersion(ctx_, version);
}

void FormConnection::CheckTrustedConnection_Click() {
    // The name and password fields are enabled only while Trusted is unticked.
    const bool clear = !CheckTrustedConnection->isChecked();
    TextDatabaseUserName->setEnabled(clear);
    TextDatabasePassword->setEnabled(clear);
}

void FormConnection::CheckConnectionString_Click() {
    const bool ticked = CheckConnectionString->isChecked();
    TextDatabaseServer->setEnabled(!ticked);
    TextDatabaseUserName->setEnabled(!ticked);
    TextDatabasePassword->setEnabled(!ticked);
    CheckTrustedConnection->setEnabled(!ticked);
    // The string box is the only input left enabled while it is ticked.
    TextConnectionString->setEnabled(ticked);
}

void FormConnection::ComboConnectionVersion_Click() {
    // The combo index is passed on as the version id.
    SetServerVersion(ctx_, ComboConnectionVersion->currentIndex());
    ShowVersionWarning();
}

void FormConnection::CommandUseServerVersion_Click() {
    // Nothing happens unless the last test reported a version that has an entry in the list.
    if (serverVersion_ < 0 || serverVersion_ >= ComboConnectionVersion->count()) return;
    ComboConnectionVersion->setCurrentIndex(serverVersion_);
    SetServerVersion(ctx_, serverVersion_);
    ShowVersionWarning();
}

void FormConnection::ShowVersionWarning() {
    const std::string note = jobs::VersionMismatchNote(
        serverVersion_, ComboConnectionVersion->currentIndex(), "Database Version is");
    const bool show = !note.empty();
    if (show) {
        LabelVersionWarning->setText(ToQt(note));
        CommandUseServerVersion->setText(
            ToQt("Use " + jobs::ConnectionVersionLabel(serverVersion_)));
    }
    // When visibility does not change, the window is not resized; the text set above still
    // updates.
    if (show == FrameVersionWarning->isVisibleTo(this)) return;
    FrameVersionWarning->setVisible(show);
    // The window is of fixed size: it grows to show the line and shrinks back without it.
    setFixedSize(sizeHint().expandedTo(QSize(416, 400)));
}

void FormConnection::ForgetServerVersion() {
    // Nothing to forget before a test. Returning here also avoids a resize on every keystroke.
    if (serverVersion_ < 0) return;
    serverVersion_ = -1;
    ShowVersionWarning();
}

void FormConnection::CommandOK_Click() {
    // One question before saving a version older than the one the server reported.
    const int chosen = ComboConnectionVersion->currentIndex();
    // The question is asked only when the server's version is known and the chosen one is lower.
    // For example, server 3 with chosen 2 asks, while chosen 4 saves silently. Cancel keeps the
    // window open with nothing saved.
    if (serverVersion_ >= 0 && chosen >= 0 && chosen < serverVersion_ &&
        !services_.AskOkCancel(
            this, ctx_.AppTitle,
            jobs::VersionMismatchNote(serverVersion_, chosen, "Database Version is") + kCrLf +
                kCrLf + "Save the connection with " + jobs::ConnectionVersionLabel(chosen) +
                " anyway?"))
        return;
    ConnectionRow row;
    row.DatabaseServer = FromQt(TextDatabaseServer->text());
    row.DatabaseUserName = FromQt(TextDatabaseUserName->text());
    row.DatabasePassword = FromQt(TextDatabasePassword->text());
    row.ConnectionString = FromQt(TextConnectionString->toPlainText());
    row.fk_ConnectionVersionID = ComboConnectionVersion->currentIndex();
    row.UseTrustedConnection = CheckTrustedConnection->isChecked();
    row.UseConnectionString = CheckConnectionString->isChecked();
    // In edit mode this is the row UpdateConnection changes. It is 0 when nothing is selected in
    // the list.
    row.ConnectionID = list_.SelectedConnectionID();
    if (row.UseTrustedConnection) {
        // A trusted login is stored without a name or password, even if some were typed.
        row.DatabaseUserName.clear();
        row.DatabasePassword.clear();
    }
    // Edit keeps the selected id; Add takes the id that AddConnection returns.
    int id = row.ConnectionID;
    if (mode_ == EditMode::Edit) {
        UpdateConnection(ctx_, row);
    } else {
        id = AddConnection(ctx_, row);
        // The list now holds at least one connection, so Edit and Delete are switched on.
        list_.EnableEditAndDelete();
    }
    // Encryption is stored separately under the connection id. It is skipped when that id is 0 or
    // negative.
    if (id > 0) SaveConnectionEncryption(ctx_, id, ChosenEncryption());
    // Refilling the list shows the new or changed name, and also clears its selection.
    list_.UpdateFormSettings();
    accept();
}

void FormConnection::CommandTestConnection_Click() {
    const bool custom = CheckConnectionString->isChecked();
    // With the box ticked, the typed string is used as it stands. Otherwise a string is built from
    // the server, login and trusted fields.
    const std::string connectionString =
        custom ? FromQt(TextConnectionString->toPlainText())
               : BuildConnectionString(ctx_, FromQt(TextDatabaseServer->text()), "",
                                       FromQt(TextDatabaseUserName->text()),
                                       FromQt(TextDatabasePassword->text()),
                                       CheckTrustedConnection->isChecked());
    // A wait cursor is shown while the check blocks. It is restored before any message box
    // appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const jobs::ConnectionCheck check =
        jobs::CheckConnection(ctx_, connectionString, custom, ChosenEncryption());
    QApplication::restoreOverrideCursor();
    const ConnectionTestResult& result = check.test;
    // Failed maps to Error, SucceededWithMessages to Warning, and anything else to no icon.
    const MessageIcon icon =
        result.outcome == ConnectionTestResult::Outcome::Failed ? MessageIcon::Error
        : result.outcome == ConnectionTestResult::Outcome::SucceededWithMessages
            ? MessageIcon::Warning
            : MessageIcon::None;
    std::string message = result.message;
    // The reason and the encryption text are each appended after a blank line, and only when
    // non-empty.
    if (!check.reason.empty()) message += std::string(kCrLf) + kCrLf + check.reason;
    if (!result.encryption.empty()) message += std::string(kCrLf) + kCrLf + result.encryption;
    // This replaces the version from any earlier test, so the note and the warning line follow the
    // latest check.
    serverVersion_ = check.serverVersion;
    const std::string note = jobs::VersionMismatchNote(
        serverVersion_, ComboConnectionVersion->currentIndex(), "Database Version is");
    if (!note.empty())
        message += std::string(kCrLf) + kCrLf + note + " The button under Database Version " +
                   "selects " + jobs::ConnectionVersionLabel(serverVersion_) + ".";
    services_.ShowMessage(this, ctx_.AppTitle, message, icon);
    // Runs after the message box closes, showing or hiding the line for the new version.
    ShowVersionWarning();
}

ConnectionEncryption FormConnection::ChosenEncryption() const {
    ConnectionEncryption e;
    const int index = ComboEncryption->currentIndex();
    // An index of -1 (nothing chosen) or one past Strict falls back to Request.
    e.mode = index >= 0 && index <= static_cast<int>(EncryptionMode::Strict)
                 ? static_cast<EncryptionMode>(index)
                 : EncryptionMode::Request;
    e.trustServerCertificate = CheckTrustServerCertificate->isChecked();
    return e;
}

}  // namespace vellumark
