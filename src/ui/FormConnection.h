#pragma once
// The connection editor: one saved connection to SQL Server (server, login, the trusted and
// connection-string switches, the server version, how to encrypt), saved without checks, with
// Test Connection.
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
    ConnectionEncryption ChosenEncryption() const;

    AppContext& ctx_;
    DesktopServices& services_;
    FormEditConnections& list_;
    const EditMode mode_;
    // The edited connection as it was loaded (edit mode).
    ConnectionRow loaded_;

    QLineEdit* TextDatabaseServer = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* TextDatabaseUserName = nullptr;
    QLineEdit* TextDatabasePassword = nullptr;
    QComboBox* ComboConnectionVersion = nullptr;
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
