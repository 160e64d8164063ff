#pragma once
// The database editor: one database of a project, its name and the saved connection that reaches
// it. Opened from the project editor with EditMode "ADD DATABASE" or "EDIT DATABASE".

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vellumark {

struct AppContext;
class FormEditProject;

class FormEditDatabase : public QDialog {
    Q_OBJECT

  public:
    FormEditDatabase(AppContext& ctx, FormEditProject& projectEditor);

  private:
    void BuildWindow();
    void Form_Load();
    void CommandEditProject_Click();

    AppContext& ctx_;
    FormEditProject& projectEditor_;
    int databaseId_ = 0;

    QLineEdit* TextDatabaseName = nullptr;
    QComboBox* ComboConnection = nullptr;
    QPushButton* CommandEditProject = nullptr;
    QPushButton* CommandCancel = nullptr;
};

}  // namespace vellumark
