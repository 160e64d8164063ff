#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "MainWindowFixture.h"
#include "core/ProjectOptions.h"
#include "datastore/ProjectStatements.h"
#include "ui/FormAbout.h"
#include "ui/FormConnection.h"
#include "ui/FormEditConnections.h"
#include "ui/FormEditDatabase.h"
#include "ui/FormEditProject.h"

namespace vellumark::testing {
namespace {

template <typename T>
T* In(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}
QPushButton* ButtonIn(QWidget& w, const char* name) {
    return In<QPushButton>(w, name);
}
QCheckBox* CheckIn(QWidget& w, const char* name) {
    return In<QCheckBox>(w, name);
}
QLineEdit* TextIn(QWidget& w, const char* name) {
    return In<QLineEdit>(w, name);
}

class Editors : public MainWindowFixture {
  protected:
    int ProjectRows() { return seed->Count("SELECT count(*) FROM t_Projects"); }
};

// ---- Project editor ----

TEST_F(Editors, AddModeCreatesExactlyOneRowWithTheGeneratedNameAndShowsTheDefaults) {
    Main();
    FormEditProject editor(t.ctx, services, EditMode::Add, &Main(), &Main());

    ASSERT_EQ(ProjectRows(), 1);  // before anything is typed
    EXPECT_EQ(seed->Text("SELECT ProjectName FROM t_Projects"), "NewProject 5 Dec 9-7-3");
    EXPECT_EQ(t.ctx.CurrentProject.ProjectName, "NewProject 5 Dec 9-7-3");
    EXPECT_EQ(t.ctx.CurrentProject.ProjectID, seed->Count("SELECT ProjectID FROM t_Projects"));
    EXPECT_EQ(editor.windowTitle().toStdString(), "Edit Project");
    EXPECT_EQ(TextIn(editor, "TextProjectName")->text().toStdString(), "NewProject 5 Dec 9-7-3");

    for (const char* ticked :
         {"CheckHTML", "CheckText", "CheckRTF", "CheckColourCodeSource",
          "CheckTableColumnDescriptions", "CheckDocumentStoredProcedures",
          "CheckDocumentFullTextCatalogs", "CheckDocumentTriggers", "CheckDocumentIndexes",
          "CheckDocumentTables", "CheckDocumentViews", "CheckDocumentJobs",
          "CheckDocumentDTSPackages", "CheckModernSite", "CheckDocumentSecurity"})
        EXPECT_TRUE(CheckIn(editor, ticked)->isChecked()) << ticked;
    for (const char* clear :
         {"CheckHTMLHelp", "CheckRTFShowDescriptions", "CheckDocumentDependencies"})
        EXPECT_FALSE(CheckIn(editor, clear)->isChecked()) << clear;
    EXPECT_FALSE(CheckIn(editor, "CheckHTML")->isEnabled());
    EXPECT_EQ(TextIn(editor, "TextHeaderBGColour")->text().toStdString(), "#8888DD");
    EXPECT_EQ(TextIn(editor, "TextBodyBGColour")->text().toStdString(), "#BBBBDD");
    EXPECT_EQ(TextIn(editor, "TextHeaderFGColour")->text().toStdString(), "#000000");
    EXPECT_EQ(TextIn(editor, "TextBodyFGColour")->text().toStdString(), "#000000");
    EXPECT_TRUE(TextIn(editor, "TextHeaderHTML")->text().isEmpty());
    EXPECT_TRUE(TextIn(editor, "TextFooterHTML")->text().isEmpty());
    EXPECT_EQ(TextIn(editor, "TextProjectName")->maxLength(), 255);
    EXPECT_EQ(TextIn(editor, "TextHeaderFGColour")->maxLength(), 50);

    // Update waits for a database; Edit and Delete are off.
    EXPECT_FALSE(ButtonIn(editor, "CommandEditProject")->isEnabled());
    EXPECT_FALSE(ButtonIn(editor, "CommandEditDatabase")->isEnabled());
    EXPECT_FALSE(ButtonIn(editor, "CommandDeleteDatabase")->isEnabled());
}

TEST_F(Editors, CancellingAddModeLeavesTheRowForTheNextRefill) {
    seed->Project("Sales");
    Main();
    SelectProject("Sales");
    const int sales = t.ctx.CurrentProject.ProjectID;

    services.onModal = [](QDialog& editor) { ButtonIn(editor, "CommandCancel")->click(); };
    Action("AddNewProject")->trigger();

    EXPECT_EQ(services.modalWindows, std::vector<std::string>{"FormEditProject"});
    EXPECT_EQ(ProjectRows(), 2);
    EXPECT_EQ(Texts(List("ListProjects")), std::vector<std::string>{"Sales"});
    // The selected project is the current one again.
    EXPECT_EQ(t.ctx.CurrentProject.ProjectID, sales);
    EXPECT_EQ(t.ctx.CurrentProject.ProjectName, "Sales");
    Main().UpdateFormSettings();
    EXPECT_EQ(Texts(List("ListProjects")),
              (std::vector<std::string>{"NewProject 5 Dec 9-7-3", "Sales"}));
}

TEST_F(Editors, AddingADatabaseEnablesUpdateAndListsItInNameOrder) {
    seed->Connection("SRV2");
    const int srv1 = seed->Connection("SRV1");
    Main();
    FormEditProject editor(t.ctx, services, EditMode::Add, &Main(), &Main());
    const int project = t.ctx.CurrentProject.ProjectID;

    auto addDatabase = [&](const char* name, int connectionPosition) {
        services.onModal = [&, name, connectionPosition](QDialog& dbEditor) {
            EXPECT_EQ(ButtonIn(dbEditor, "CommandEditProject")->text().toStdString(), "Add");
            QComboBox* combo = In<QComboBox>(dbEditor, "ComboConnection");
            EXPECT_EQ(combo->currentIndex(), -1);
            EXPECT_EQ(combo->itemText(0).toStdString(), "SRV1");
            combo->setCurrentIndex(connectionPosition);
            TextIn(dbEditor, "TextDatabaseName")->setText(QString::fromUtf8(name));
            ButtonIn(dbEditor, "CommandEditProject")->click();
        };
        ButtonIn(editor, "CommandAddDatabase")->click();
    };
    addDatabase("Orders", 0);
    addDatabase("Cust'omers", -1);

    EXPECT_TRUE(ButtonIn(editor, "CommandEditProject")->isEnabled());
    EXPECT_FALSE(ButtonIn(editor, "CommandDeleteDatabase")->isEnabled());
    auto* list = In<QListWidget>(editor, "ListDatabases");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text().toStdString(), "Cust'omers");
    EXPECT_EQ(seed->Count("SELECT fk_ConnectionID FROM t_Databases WHERE DatabaseName = 'Orders' "
                          "AND fk_ProjectID = " +
                          std::to_string(project)),
              srv1);
    EXPECT_EQ(seed->Count("SELECT fk_ConnectionID FROM t_Databases WHERE DatabaseName = "
                          "'Cust''omers'"),
              0);
}

TEST_F(Editors, EditingADatabaseWhoseConnectionIsGonePreselectsTheFirstConnection) {
    const int project = seed->Project("Sales");
    seed->Connection("SRV2");
    const int srv1 = seed->Connection("SRV1");
    seed->Database("Orders", project, 999);
    Main();
    SelectProject("Sales");
    FormEditProject editor(t.ctx, services, EditMode::Edit, &Main(), &Main());
    In<QListWidget>(editor, "ListDatabases")->setCurrentRow(0);
    ASSERT_TRUE(ButtonIn(editor, "CommandEditDatabase")->isEnabled());

    services.onModal = [&](QDialog& dbEditor) {
        EXPECT_EQ(ButtonIn(dbEditor, "CommandEditProject")->text().toStdString(), "Update");
        EXPECT_EQ(TextIn(dbEditor, "TextDatabaseName")->text().toStdString(), "Orders");
        EXPECT_EQ(In<QComboBox>(dbEditor, "ComboConnection")->currentIndex(), 0);
        ButtonIn(dbEditor, "CommandEditProject")->click();
    };
    ButtonIn(editor, "CommandEditDatabase")->click();
    EXPECT_EQ(seed->Count("SELECT fk_ConnectionID FROM t_Databases"), srv1);
}

TEST_F(Editors, EditModeShowsTheProjectWithHTMLAlwaysTicked) {
    const int project = seed->Project("Sales");
    seed->Exec(
        "UPDATE t_Projects SET HTMLOutput = 0, DocumentDependencies = 1, "
        "ReportFooterHTML = '<p>x</p>' WHERE ProjectID = " +
        std::to_string(project));
    Main();
    SelectProject("Sales");
    FormEditProject editor(t.ctx, services, EditMode::Edit, &Main(), &Main());
    EXPECT_EQ(TextIn(editor, "TextProjectName")->text().toStdString(), "Sales");
    EXPECT_TRUE(CheckIn(editor, "CheckHTML")->isChecked());
    EXPECT_TRUE(CheckIn(editor, "CheckDocumentDependencies")->isChecked());
    EXPECT_FALSE(CheckIn(editor, "CheckDocumentViews")->isChecked());
    EXPECT_EQ(TextIn(editor, "TextFooterHTML")->text().toStdString(), "<p>x</p>");
    EXPECT_TRUE(ButtonIn(editor, "CommandDeleteDatabase")->isEnabled());
    EXPECT_FALSE(ButtonIn(editor, "CommandEditDatabase")->isEnabled());
    EXPECT_TRUE(ButtonIn(editor, "CommandEditProject")->isEnabled());

    ButtonIn(editor, "CommandEditProject")->click();
    EXPECT_EQ(seed->Text("SELECT HTMLOutput FROM t_Projects"), "1");
}

// Every on/off option of the options table, the x_ProjectOptions ones included, has its box:
// each shows the project's value (HTML ticked whatever it is) and Update saves what is ticked.
TEST_F(Editors, EveryOnOffOptionHasACheckBoxThatShowsAndSavesIt) {
    seed->Project("Sales");
    Main();
    SelectProject("Sales");
    for (const ProjectOption& o : ProjectOptions())
        if (o.kind == OptionKind::OnOff) t.ctx.CurrentProject.*o.flag = !o.newOn;
    FormEditProject editor(t.ctx, services, EditMode::Edit, &Main(), &Main());

    QCheckBox* modern = CheckIn(editor, "CheckModernSite");
    ASSERT_NE(modern, nullptr);
    EXPECT_EQ(modern->parentWidget()->objectName().toStdString(), "FrameOutputOptions");
    EXPECT_FALSE(modern->isChecked());
    for (const ProjectOption& o : ProjectOptions()) {
        if (o.kind != OptionKind::OnOff) continue;
        QCheckBox* box = CheckIn(editor, o.control);
        ASSERT_NE(box, nullptr) << o.name;
        EXPECT_EQ(box->text().toStdString(), o.caption);
        EXPECT_TRUE(box->isVisibleTo(&editor)) << o.name;
        EXPECT_EQ(box->isChecked(), o.alwaysOnInEditor || !o.newOn) << o.name;
        EXPECT_EQ(box->isEnabled(), !o.alwaysOnInEditor) << o.name;
        if (box->isEnabled()) box->click();
    }
    ButtonIn(editor, "CommandEditProject")->click();

    ProjectSettings back;
    ASSERT_EQ(LoadProjectByName(t.ctx, "Sales", back), 1);
    for (const ProjectOption& o : ProjectOptions()) {
        if (o.kind == OptionKind::OnOff) {
            EXPECT_EQ(back.*o.flag, o.newOn) << o.name;
        }
    }
    EXPECT_EQ(seed->Text("SELECT OptionValue FROM x_ProjectOptions WHERE OptionName = "
                         "'ModernSite'"),
              "True");
}

TEST_F(Editors, SavingResetsTheMainWindow) {
    const int project = seed->Project("Sales");
    const int parse = seed->Parse(project, "2026-01-02 03:04:05");
    Main();
    SelectProject("Sales");
    List("ListParses")->setCurrentRow(0);
    ASSERT_EQ(Main().SelectedParseID(), parse);

    services.onModal = [](QDialog& editor) {
        TextIn(editor, "TextProjectName")->setText(QStringLiteral("O'Brien"));
        ButtonIn(editor, "CommandEditProject")->click();
    };
    Button("CommandEditProject")->click();

    EXPECT_EQ(seed->Text("SELECT ProjectName FROM t_Projects"), "O'Brien");
    EXPECT_EQ(t.ctx.CurrentProject.ProjectID, 0);
    EXPECT_EQ(Main().SelectedParseID(), 0);
    EXPECT_EQ(Texts(List("ListProjects")), std::vector<std::string>{"O'Brien"});
    EXPECT_TRUE(List("ListProjects")->selectedItems().isEmpty());
    EXPECT_EQ(List("ListParses")->count(), 0);
    for (const char* name :
         {"CommandExtractProjectData", "CommandDocumentProject", "CommandEditProject",
          "CommandViewOutputFolder", "CommandViewOutputHTML", "CommandViewOutputHTMLHelp"})
        EXPECT_FALSE(Button(name)->isEnabled()) << name;
    EXPECT_FALSE(Action("DeleteProject")->isEnabled());
    EXPECT_FALSE(Action("DeleteParse")->isEnabled());

    // Selecting it again brings the commands back.
    SelectProject("O'Brien");
    EXPECT_TRUE(Button("CommandExtractProjectData")->isEnabled());
    EXPECT_EQ(t.ctx.CurrentProject.ProjectID, project);
}

TEST_F(Editors, DeletingADatabaseAsksFirst) {
    const int project = seed->Project("Sales");
    seed->Database("Orders", project, 0);
    Main();
    SelectProject("Sales");
    FormEditProject editor(t.ctx, services, EditMode::Edit, &Main(), &Main());
    In<QListWidget>(editor, "ListDatabases")->setCurrentRow(0);

    services.answerOk = false;
    ButtonIn(editor, "CommandDeleteDatabase")->click();
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].title, "Vellumark");
    EXPECT_EQ(services.boxes[0].text,
              "Are you sure you want to remove this database from the project?");
    EXPECT_EQ(seed->Count("SELECT count(*) FROM t_Databases"), 1);

    services.answerOk = true;
    ButtonIn(editor, "CommandDeleteDatabase")->click();
    EXPECT_EQ(seed->Count("SELECT count(*) FROM t_Databases"), 0);
    EXPECT_EQ(In<QListWidget>(editor, "ListDatabases")->count(), 0);
}

// ---- Connections ----

TEST_F(Editors, AConnectionInUseIsNotDeletedAndTheMessageNamesItsDatabases) {
    const int sales = seed->Project("Sales");
    const int stock = seed->Project("Stock");
    const int gone = seed->Project("Gone");
    const int srv = seed->Connection("SRV1");
    seed->Database("Orders", sales, srv);
    seed->Database("Goods", stock, srv);
    seed->Database("Old", gone, srv);
    seed->Exec("DELETE FROM t_Projects WHERE ProjectID = " + std::to_string(gone));
    Main();

    FormEditConnections list(t.ctx, services, &Main());
    In<QListWidget>(list, "ListConnections")->setCurrentRow(0);
    ButtonIn(list, "CommandDeleteConnection")->click();

    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].title, "Vellumark");
    EXPECT_EQ(services.boxes[0].icon, MessageIcon::Error);
    EXPECT_FALSE(services.boxes[0].question);
    EXPECT_EQ(services.boxes[0].text,
              "This connection cannot be deleted because it is in use by these project "
              "connections: \r\n\r\n"
              "  Database 'Orders' in project 'Sales'\r\n"
              "  Database 'Goods' in project 'Stock'\r\n"
              "\r\nYou will need to delete these projects before the connection can be deleted.");
    EXPECT_EQ(seed->Count("SELECT count(*) FROM t_Connections"), 1);
}

TEST_F(Editors, AnUnusedConnectionIsDeletedAfterTheQuestion) {
    seed->Connection("SRV1");
    seed->Connection("SRV2");
    Main();
    FormEditConnections list(t.ctx, services, &Main());
    EXPECT_FALSE(ButtonIn(list, "CommandEditConnection")->isEnabled());
    // The main window's commands wait for the list to close.
    EXPECT_FALSE(Main().centralWidget()->isEnabled());
    EXPECT_TRUE(list.isEnabled());

    In<QListWidget>(list, "ListConnections")->setCurrentRow(1);
    EXPECT_TRUE(ButtonIn(list, "CommandEditConnection")->isEnabled());
    ButtonIn(list, "CommandDeleteConnection")->click();
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_TRUE(services.boxes[0].question);
    EXPECT_EQ(services.boxes[0].text, "Are you sure you want to remove this database connection?");
    EXPECT_EQ(seed->Text("SELECT DatabaseServer FROM t_Connections"), "SRV1");
    EXPECT_EQ(In<QListWidget>(list, "ListConnections")->count(), 1);

    ButtonIn(list, "CommandCancel")->click();
    EXPECT_TRUE(Main().centralWidget()->isEnabled());
}

TEST_F(Editors, AnEmptyListGainsEditAndDeleteWithItsFirstConnection) {
    Main();
    FormEditConnections list(t.ctx, services, &Main());
    EXPECT_FALSE(ButtonIn(list, "CommandEditConnection")->isEnabled());
    EXPECT_FALSE(ButtonIn(list, "CommandDeleteConnection")->isEnabled());

    services.onModal = [&](QDialog& editor) {
        EXPECT_EQ(editor.windowTitle().toStdString(), "Edit Database Connection");
        EXPECT_EQ(ButtonIn(editor, "CommandOK")->text().toStdString(), "Add");
        auto* versions = In<QComboBox>(editor, "ComboConnectionVersion");
        EXPECT_EQ(versions->count(), 5);
        EXPECT_EQ(versions->currentIndex(), 2);
        EXPECT_EQ(versions->itemText(3).toStdString(), "SQL Server 2005 9.0");
        EXPECT_EQ(TextIn(editor, "TextDatabasePassword")->echoMode(), QLineEdit::Password);
        TextIn(editor, "TextDatabaseServer")->setText(QStringLiteral("O'Hare\\SQLExpress"));
        TextIn(editor, "TextDatabaseUserName")->setText(QStringLiteral("sa"));
        TextIn(editor, "TextDatabasePassword")->setText(QStringLiteral("secret"));
        CheckIn(editor, "CheckTrustedConnection")->click();
        EXPECT_FALSE(TextIn(editor, "TextDatabaseUserName")->isEnabled());
        EXPECT_FALSE(TextIn(editor, "TextDatabasePassword")->isEnabled());
        ButtonIn(editor, "CommandOK")->click();
    };
    ButtonIn(list, "CommandAddConnection")->click();

    EXPECT_TRUE(ButtonIn(list, "CommandEditConnection")->isEnabled());
    EXPECT_TRUE(ButtonIn(list, "CommandDeleteConnection")->isEnabled());
    EXPECT_EQ(In<QListWidget>(list, "ListConnections")->item(0)->text().toStdString(),
              "O'Hare\\SQLExpress");
    // Trusted: the login is not kept, whatever the boxes held.
    EXPECT_EQ(
        seed->Text("SELECT DatabaseUserName || '|' || DatabasePassword || '|' || "
                   "UseTrustedConnection || '|' || fk_ConnectionVersionID FROM t_Connections"),
        "||1|2");
}

TEST_F(Editors, EditingAConnectionLoadsItsSwitchesAndSavesWithoutChecks) {
    const int id = seed->Connection("SRV1");
    seed->Exec(
        "UPDATE t_Connections SET UseConnectionString = 1, ConnectionString = 'Server=x', "
        "fk_ConnectionVersionID = 4, DatabaseUserName = 'u' WHERE ConnectionID = " +
        std::to_string(id));
    Main();
    FormEditConnections list(t.ctx, services, &Main());
    In<QListWidget>(list, "ListConnections")->setCurrentRow(0);

    services.onModal = [&](QDialog& editor) {
        EXPECT_EQ(ButtonIn(editor, "CommandOK")->text().toStdString(), "Update");
        EXPECT_EQ(In<QComboBox>(editor, "ComboConnectionVersion")->currentIndex(), 4);
        EXPECT_TRUE(t.ctx.IsSql2005Class());
        EXPECT_TRUE(CheckIn(editor, "CheckConnectionString")->isChecked());
        EXPECT_FALSE(CheckIn(editor, "CheckTrustedConnection")->isEnabled());
        EXPECT_FALSE(TextIn(editor, "TextDatabaseServer")->isEnabled());
        EXPECT_TRUE(In<QPlainTextEdit>(editor, "TextConnectionString")->isEnabled());
        EXPECT_EQ(In<QPlainTextEdit>(editor, "TextConnectionString")->toPlainText().toStdString(),
                  "Server=x");
        // Switching the string off gives the login boxes back.
        CheckIn(editor, "CheckConnectionString")->click();
        EXPECT_TRUE(TextIn(editor, "TextDatabaseServer")->isEnabled());
        EXPECT_FALSE(In<QPlainTextEdit>(editor, "TextConnectionString")->isEnabled());
        TextIn(editor, "TextDatabaseServer")->clear();
        In<QComboBox>(editor, "ComboConnectionVersion")->setCurrentIndex(-1);
        ButtonIn(editor, "CommandOK")->click();
    };
    ButtonIn(list, "CommandEditConnection")->click();
    EXPECT_EQ(seed->Text("SELECT DatabaseServer || '|' || UseConnectionString || '|' || "
                         "fk_ConnectionVersionID || '|' || DatabaseUserName FROM t_Connections"),
              "|0|-1|u");
}

TEST_F(Editors, TestingATypedConnectionStringReportsItsFailure) {
    Main();
    FormEditConnections list(t.ctx, services, &Main());
    services.onModal = [&](QDialog& editor) {
        CheckIn(editor, "CheckConnectionString")->click();
        In<QPlainTextEdit>(editor, "TextConnectionString")
            ->setPlainText(QStringLiteral("Driver={No Such Driver};Server=nowhere;PWD=hunter2;"));
        ButtonIn(editor, "CommandTestConnection")->click();
        ButtonIn(editor, "CommandCancel")->click();
    };
    ButtonIn(list, "CommandAddConnection")->click();
    ASSERT_EQ(services.boxes.size(), 1u);
    const RecordingServices::Box& box = services.boxes[0];
    EXPECT_EQ(box.title, "Vellumark");
    EXPECT_EQ(box.icon, MessageIcon::Error);
    EXPECT_EQ(box.text.rfind("Connection string: \r\n", 0), 0u) << box.text;
    EXPECT_EQ(box.text.find("hunter2"), std::string::npos);
    // The described text ends with its hint; the reason (no server by that name) follows it.
    const std::string hint = "Please check that the connection string is correct.";
    const std::string reason = "No server answered: check the server name";
    EXPECT_NE(box.text.find("\r\n\r\n" + hint + "\r\n\r\n" + reason), std::string::npos)
        << box.text;
    EXPECT_EQ(box.text.find("\r\n", box.text.find(reason)), std::string::npos) << box.text;
    EXPECT_EQ(seed->Count("SELECT count(*) FROM t_Connections"), 0);  // nothing saved
}

// ---- About ----

TEST_F(Editors, AboutShowsTheVersionAndItsLinkOpensTheProductPage) {
    Main();
    FormAbout about(t.ctx, services, &Main());
    EXPECT_EQ(about.windowTitle().toStdString(), "About Vellumark");
    EXPECT_EQ(In<QLabel>(about, "lblVersion")->text().toStdString(), "Version 8.3");
    EXPECT_EQ(In<QLabel>(about, "lblTitle")->text().toStdString(), "Vellumark");
    EXPECT_EQ(In<QLabel>(about, "lblDescription")->text().toStdString(),
              "Documents Microsoft SQL Server databases");
    QLabel* link = In<QLabel>(about, "Label1");
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(link, &release);
    ASSERT_EQ(services.opened.size(), 1u);
    EXPECT_EQ(services.opened[0], t.ctx.ProductWebAddress);
    EXPECT_NE(services.opened[0], link->text().toStdString());
    EXPECT_TRUE(ButtonIn(about, "cmdOK")->isDefault());
}

}  // namespace
}  // namespace vellumark::testing
