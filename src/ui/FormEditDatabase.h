#pragma once
// The database editor: one database of a project, its name and the saved connection that reaches
// it. Opened from the project editor to add a database or to edit the one selected there.

#include <QDialog>
#include <map>

#include "ui/EditMode.h"

class QComboBox;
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

    AppContext& ctx_;
    FormEditProject& projectEditor_;
    const EditMode mode_;
    int databaseId_ = 0;
    std::map<int, int> connectionListMap_;

    QLineEdit* TextDatabaseName = nullptr;
    QComboBox* ComboConnection = nullptr;
    QPushButton* CommandEditProject = nullptr;
    QPushButton* CommandCancel = nullptr;
};

}  // namespace vellumark
