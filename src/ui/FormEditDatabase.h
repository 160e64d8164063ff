#pragma once
// The database editor: one database of a project, its name and the saved connection that reaches
// it. Opened from the project editor to add a database or to edit the one selected there. The
// name box offers the databases of the chosen connection's server when the server answers.

#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "ui/EditMode.h"

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace vellumark {

struct AppContext;
class FormEditProject;

class FormEditDatabase : public QDialog {
    Q_OBJECT

  public:
    FormEditDatabase(AppContext& ctx, EditMode mode, FormEditProject& projectEditor);

    // The connection box's ConnectionIDs by position.
    const std::map<int, int>& ConnectionListMap() const { return connectionListMap_; }

  private:
    void BuildWindow();
    void Form_Load();
    void CommandEditProject_Click();
    void ComboConnection_Click();
    // Asks the chosen connection's server for its databases (once per connection) and makes
    // the name box a drop-down of them, or a text box again when the server does not answer.
    void OfferServerDatabases();
    QLineEdit* MakeNameBox(QWidget* parent);

    AppContext& ctx_;
    FormEditProject& projectEditor_;
    const EditMode mode_;
    int databaseId_ = 0;
    std::map<int, int> connectionListMap_;
    // What each connection's server answered, by ConnectionID: its databases, or nothing.
    std::map<int, std::vector<std::string>> serverDatabases_;

    QFormLayout* form_ = nullptr;

    QLineEdit* TextDatabaseName = nullptr;
    // The drop-down the name box becomes (TextDatabaseName is its text); null while a text box.
    QComboBox* ComboDatabaseName = nullptr;
    QComboBox* ComboConnection = nullptr;
    QPushButton* CommandEditProject = nullptr;
    QPushButton* CommandCancel = nullptr;
};

}  // namespace vellumark
