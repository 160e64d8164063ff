#pragma once
// The connections list: shows the saved connections to SQL Server by server name and adds,
// edits and deletes them. A connection that a database of an existing project uses cannot be
// deleted.

#include <QDialog>
#include <map>

class QListWidget;
class QPushButton;

namespace vellumark {

struct AppContext;
class DesktopServices;

class FormEditConnections : public QDialog {
    Q_OBJECT

  public:
    // Opens the list over `mainWindow`, whose commands stay disabled until OK or Cancel.
    FormEditConnections(AppContext& ctx, DesktopServices& services, QWidget* mainWindow);

    // Refills the list and ConnectionListMap.
    void UpdateFormSettings();
    // The list's selected position, -1 for none.
    int SelectedPosition() const;
    // The list's ConnectionIDs by position.
    const std::map<int, int>& ConnectionListMap() const { return connectionListMap_; }
    // The selected connection's ConnectionID; 0 for none.
    int SelectedConnectionID() const;
    // Called by the connection editor after it added a connection.
    void EnableEditAndDelete();

    void done(int result) override;

  private:
    void BuildWindow();
    void SetMainWindowEnabled(bool enabled);
    void ListConnections_Click();
    void CommandAddConnection_Click();
    void CommandEditConnection_Click();
    void CommandDeleteConnection_Click();

    AppContext& ctx_;
    DesktopServices& services_;
    QWidget* mainWindow_;
    std::map<int, int> connectionListMap_;

    QListWidget* ListConnections = nullptr;
    QPushButton* CommandAddConnection = nullptr;
    QPushButton* CommandEditConnection = nullptr;
    QPushButton* CommandDeleteConnection = nullptr;
    QPushButton* CommandOK = nullptr;
    QPushButton* CommandCancel = nullptr;
};

}  // namespace vellumark
