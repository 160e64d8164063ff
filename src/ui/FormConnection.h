#pragma once
// The connection editor: one saved connection to SQL Server (server, login, the trusted and
// connection-string switches, the server version, how to encrypt), saved without checks, with
// Test Connection, which also asks the server for its version and offers it when the chosen
// one differs.
// Opened from the connections list to add a connection or to edit the one selected there.

#include <QDialog>

#include "core/ConnectionEncryption.h"
#include "datastore/ProjectStatements.h"
#include "ui/EditMode.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vellumark {

class DesktopServices;
class FormEditConnections;

class FormConnection : public QDialog {
    Q_OBJECT

  public:
    FormConnection(AppContext& ctx, DesktopServices& services, EditMode mode,
                   FormEditConnections& list);

  private:
    void BuildWindow();
    void Form_Load();
    void CheckTrustedConnection_Click();
    void CheckConnectionString_Click();
    void ComboConnectionVersion_Click();
    void CommandOK_Click();
    void CommandTestConnection_Click();
    void CommandUseServerVersion_Click();
    // Shows or hides the line under the version list that names the server's version.
    void ShowVersionWarning();
    // The typed server or string changed: the version learnt from the server no longer holds.
    void ForgetServerVersion();
    ConnectionEncryption ChosenEncryption() const;

    AppContext& ctx_;
    DesktopServices& services_;
    FormEditConnections& list_;
    const EditMode mode_;
    // The edited connection as it was loaded (edit mode).
    ConnectionRow loaded_;
    // The version the server reported to the last Test Connection; -1 when not known.
    int serverVersion_ = -1;

    QLineEdit* TextDatabaseServer = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* TextDatabaseUserName = nullptr;
    QLineEdit* TextDatabasePassword = nullptr;
    QComboBox* ComboConnectionVersion = nullptr;
    QWidget* FrameVersionWarning = nullptr;  // hidden until the server's version differs
    QLabel* LabelVersionWarning = nullptr;
    QPushButton* CommandUseServerVersion = nullptr;
    QComboBox* ComboEncryption = nullptr;  // in EncryptionMode order
    QCheckBox* CheckTrustServerCertificate = nullptr;
    QCheckBox* CheckTrustedConnection = nullptr;
    QCheckBox* CheckConnectionString = nullptr;
    QPlainTextEdit* TextConnectionString = nullptr;
    QPushButton* CommandTestConnection = nullptr;
    QPushButton* CommandOK = nullptr;
    QPushButton* CommandCancel = nullptr;
};

}  // namespace vellumark
