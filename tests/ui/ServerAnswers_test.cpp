// What the windows learn from the server and say about it: Test Connection names the server's
// version and why a connection failed, the database editor offers the server's databases, and
// the main window says where documentation went and what to do on a first run.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "MainWindowFixture.h"
#include "support/Standin.h"
#include "ui/FormEditConnections.h"
#include "ui/FormEditProject.h"

namespace vellumark::testing {
namespace {

// Same lookup as Find, but in any widget, such as the dialog handed to onModal, which Main() does
// not reach.
template <typename T>
T* In(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}
QPushButton* ButtonIn(QWidget& w, const char* name) {
    return In<QPushButton>(w, name);
}

// Catalogue("shop2005.json") gives VELLUMARK_SOURCE_DIR followed by
// /tests/data/catalogs/shop2005.json.
std::string Catalogue(const char* name) {
    return std::string(VELLUMARK_SOURCE_DIR) + "/tests/data/catalogs/" + name;
}

// Both shop catalogues have the login reader / Secret#1.
constexpr const char* kPassword = "Secret#1";

bool EndsWith(const std::string& text, const std::string& end) {
    // The size check comes first so that text.size() - end.size() cannot wrap around; for "abc"
    // and "bc" the compare starts at offset 1.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class ServerAnswers : public MainWindowFixture {
  protected:
    // Opens the connection editor to add a connection, types the login and runs `steps`.
    void AddConnection(const std::string& server, const std::string& password,
                       const std::function<void(QDialog&)>& steps) {
        Main();
        FormEditConnections list(t.ctx, services, &Main());
        // The handler captures server, password and steps by reference, so it has to run during
        // the click below, before AddConnection returns; it replaces whatever handler an earlier
        // call left in services.
        services.onModal = [&](QDialog& editor) {
            In<QLineEdit>(editor, "TextDatabaseServer")->setText(QString::fromStdString(server));
            In<QLineEdit>(editor, "TextDatabaseUserName")->setText(QStringLiteral("reader"));
            In<QLineEdit>(editor, "TextDatabasePassword")
                ->setText(QString::fromStdString(password));
            steps(editor);
        };
        // Clicking Add opens the editor, and its modal run goes to onModal instead of waiting for
        // a user.
        ButtonIn(list, "CommandAddConnection")->click();
    }
    int Connections() { return seed->Count("SELECT count(*) FROM t_Connections"); }
    // Reads the version id of the saved row; tests clear t_Connections before each save so that
    // only one row is there. In these tests the saved id equals the combo index: 2 for SQL Server
    // 2000 8.0, 3 for 2005 9.0, 4 for 2008 or later.
    int SavedVersion() { return seed->Count("SELECT fk_ConnectionVersionID FROM t_Connections"); }
    // A saved connection with the shop login.
    int SavedConnection(const std::string& server, int version) {
        const int id = seed->Connection(server);
        // The password is spliced into the SQL text; kPassword has no quote, so the literal stays
        // intact.
        seed->Exec("UPDATE t_Connections SET DatabaseUserName = 'reader', DatabasePassword = '" +
                   std::string(kPassword) + "', fk_ConnectionVersionID = " +
                   std::to_string(version) + " WHERE ConnectionID = " + std::to_string(id));
        return id;
    }
};

// ---- The connection editor and the server's version ----

TEST_F(ServerAnswers, TestConnectionNamesANewerServerAndSavingTheOlderVersionAsksOnce) {
    Standin server(Catalogue("shop2005.json"));
    ASSERT_EQ(server.Problem(), "");
    const std::string note =
        "The server runs SQL Server 2005 9.0, but Database Version is SQL Server 2000 8.0: "
        "descriptions and schemas are not read for SQL Server 2000.";
    AddConnection(server.Server(), kPassword, [&](QDialog& editor) {
        auto* versions = In<QComboBox>(editor, "ComboConnectionVersion");
        QWidget* warning = In<QWidget>(editor, "FrameVersionWarning");
        ASSERT_EQ(versions->currentIndex(), 2);  // the described default
        EXPECT_FALSE(warning->isVisibleTo(&editor));

        ButtonIn(editor, "CommandTestConnection")->click();
        // Only one box so far: the result of Test Connection.
        ASSERT_EQ(services.boxes.size(), 1u);
        const RecordingServices::Box& result = services.boxes[0];
        EXPECT_EQ(result.icon, MessageIcon::None);
        EXPECT_FALSE(result.question);
        // The described text comes first, unchanged; the version follows it.
        EXPECT_EQ(result.text.rfind("Connection string: \r\n", 0), 0u) << result.text;
        EXPECT_NE(result.text.find(server.Server()), std::string::npos) << result.text;
        EXPECT_NE(result.text.find("\r\n\r\nConnection test totally successful!\r\n\r\n"),
                  std::string::npos)
            << result.text;
        EXPECT_TRUE(EndsWith(result.text, "\r\n\r\n" + note +
                                              " The button under Database Version selects "
                                              "SQL Server 2005 9.0."))
            << result.text;
        // The password typed into the editor must not be echoed in the result.
        EXPECT_EQ(result.text.find(kPassword), std::string::npos);

        // The editor shows the same under the version list, with a button that selects it.
        EXPECT_TRUE(warning->isVisibleTo(&editor));
        EXPECT_EQ(In<QLabel>(editor, "LabelVersionWarning")->text().toStdString(), note);
        EXPECT_EQ(ButtonIn(editor, "CommandUseServerVersion")->text().toStdString(),
                  "Use SQL Server 2005 9.0");
        EXPECT_EQ(versions->count(), 5);
        EXPECT_EQ(versions->currentIndex(), 2);  // nothing chosen for the user

        // Saving the older version asks; declining saves nothing and keeps the editor.
        services.answerOk = false;
        ButtonIn(editor, "CommandOK")->click();
        ASSERT_EQ(services.boxes.size(), 2u);
        EXPECT_TRUE(services.boxes[1].question);
        EXPECT_EQ(services.boxes[1].text,
                  note + "\r\n\r\nSave the connection with SQL Server 2000 8.0 anyway?");
        EXPECT_EQ(Connections(), 0);
        // Declining leaves the dialog open, so its result is still not Accepted.
        EXPECT_NE(editor.result(), QDialog::Accepted);

        // Taking the server's version hides the line and saves without a question.
        ButtonIn(editor, "CommandUseServerVersion")->click();
        // Index 3 is SQL Server 2005 9.0, the version the server reported.
        EXPECT_EQ(versions->currentIndex(), 3);
        EXPECT_TRUE(t.ctx.IsSql2005Class());
        EXPECT_FALSE(warning->isVisibleTo(&editor));
        ButtonIn(editor, "CommandOK")->click();
        // Still two boxes: with the matching version OK asks nothing.
        EXPECT_EQ(services.boxes.size(), 2u);
    });
    EXPECT_EQ(Connections(), 1);
    // 3 is the id of SQL Server 2005 9.0, taken from the combo index.
    EXPECT_EQ(SavedVersion(), 3);
}

TEST_F(ServerAnswers, TheUsersOwnChoiceIsSavedAfterOneQuestionAndANewerOneWithout) {
    {
        Standin server(Catalogue("shop2005.json"));
        ASSERT_EQ(server.Problem(), "");
        AddConnection(server.Server(), kPassword, [&](QDialog& editor) {
            ButtonIn(editor, "CommandTestConnection")->click();
            // The question box is answered Yes, so the older default, id 2, is saved.
            services.answerOk = true;
            ButtonIn(editor, "CommandOK")->click();
        });
        ASSERT_EQ(services.boxes.size(), 2u);
        EXPECT_TRUE(services.boxes[1].question);
        EXPECT_EQ(SavedVersion(), 2);
    }
    // A version newer than the server's is said, not asked about; a matching one is not said.
    seed->Exec("DELETE FROM t_Connections");
    services.boxes.clear();
    Standin old(Catalogue("shop2000.json"));
    ASSERT_EQ(old.Problem(), "");
    AddConnection(old.Server(), kPassword, [&](QDialog& editor) {
        auto* versions = In<QComboBox>(editor, "ComboConnectionVersion");
        versions->setCurrentIndex(4);
        // setCurrentIndex does not emit activated, which Qt sends only on user choice, so the test
        // emits it itself to reach the editor's handler.
        versions->activated(4);
        ButtonIn(editor, "CommandTestConnection")->click();
        ASSERT_EQ(services.boxes.size(), 1u);
        EXPECT_NE(services.boxes[0].text.find(
                      "The server runs SQL Server 2000 8.0, but Database Version is SQL Server "
                      "2008 or later 10.0: the extraction asks for catalogue views that SQL "
                      "Server 2000 does not have."),
                  std::string::npos)
            << services.boxes[0].text;
        // Picking the server's version by hand hides the line as well.
        versions->setCurrentIndex(2);
        versions->activated(2);
        EXPECT_FALSE(In<QWidget>(editor, "FrameVersionWarning")->isVisibleTo(&editor));
        versions->setCurrentIndex(4);
        versions->activated(4);
        EXPECT_TRUE(In<QWidget>(editor, "FrameVersionWarning")->isVisibleTo(&editor));
        // Another server typed: what the last one said no longer holds.
        In<QLineEdit>(editor, "TextDatabaseServer")->textEdited(QStringLiteral("elsewhere"));
        EXPECT_FALSE(In<QWidget>(editor, "FrameVersionWarning")->isVisibleTo(&editor));
        ButtonIn(editor, "CommandOK")->click();
    });
    // Still one box: a version newer than the server's is saved without a question.
    EXPECT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(SavedVersion(), 4);

    services.boxes.clear();
    seed->Exec("DELETE FROM t_Connections");
    AddConnection(old.Server(), kPassword, [&](QDialog& editor) {
        // The default index 2 matches the 8.0 server, so the result carries no version line.
        ButtonIn(editor, "CommandTestConnection")->click();
        ASSERT_EQ(services.boxes.size(), 1u);
        EXPECT_EQ(services.boxes[0].text.find("The server runs"), std::string::npos)
            << services.boxes[0].text;
    });
}

TEST_F(ServerAnswers, AFailedTestKeepsTheDescribedTextAndAddsTheReason) {
    const std::string described =
        "\r\n\r\nPlease check that the database server name, username and password are correct.";
    // One row per way of failing; the reason is the sentence expected at the very end of the box.
    struct Case {
        const char* what;
        bool stopped;  // the stand-in is gone: nothing listens on its port
        const char* password;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"refused login", false, "wrong",
         "The server was reached but refused the login: check the user name and password (or "
         "the account of a trusted connection)."},
        {"no server", true, kPassword,
         "No server answered: check the server name (server\\instance or server,port), that the "
         "server is running and that it accepts TCP connections from this computer."},
    };
    for (const Case& c : cases) {
        services.boxes.clear();
        Standin server(Catalogue("shop2005.json"));
        ASSERT_EQ(server.Problem(), "");
        // The address is read before Stop, so the stopped case points at a port that nothing
        // listens on any more.
        const std::string address = server.Server();
        if (c.stopped) server.Stop();
        AddConnection(address, c.password, [&](QDialog& editor) {
            ButtonIn(editor, "CommandTestConnection")->click();
            EXPECT_FALSE(In<QWidget>(editor, "FrameVersionWarning")->isVisibleTo(&editor));
            // Cancel leaves the editor without saving, which is why no connection is counted after
            // both cases.
            ButtonIn(editor, "CommandCancel")->click();
        });
        ASSERT_EQ(services.boxes.size(), 1u) << c.what;
        const RecordingServices::Box& box = services.boxes[0];
        EXPECT_EQ(box.icon, MessageIcon::Error) << c.what;
        EXPECT_NE(box.text.find("Cannot open the SQL Server database due to the following: "),
                  std::string::npos)
            << c.what;
        // The described failure text is kept whole, and the reason comes after it following a
        // blank line.
        EXPECT_TRUE(EndsWith(box.text, described + "\r\n\r\n" + c.reason))
            << c.what << ": " << box.text;
    }
    EXPECT_EQ(Connections(), 0);
}

// ---- The database editor offers the server's databases ----

TEST_F(ServerAnswers, TheDatabaseNameBoxOffersTheServersDatabasesAndStaysATextBoxWithout) {
    Standin server(Catalogue("shop2005.json"));
    ASSERT_EQ(server.Problem(), "");
    Standin gone(Catalogue("shop2005.json"));
    ASSERT_EQ(gone.Problem(), "");
    const std::string goneAddress = gone.Server();
    gone.Stop();
    const int shop = SavedConnection(server.Server(), 3);
    const int unreachable = SavedConnection(goneAddress, 3);
    Main();
    // A project editor in Add mode, with the main window as its parents; its Add and Edit Database
    // buttons open the database editor.
    FormEditProject projectEditor(t.ctx, services, EditMode::Add, &Main(), &Main());

    // Selects the connection whose text is the server address and emits activated, as a user's
    // pick would, so the editor asks that server.
    auto choose = [](QDialog& editor, const std::string& serverText) {
        auto* connections = In<QComboBox>(editor, "ComboConnection");
        const int position = connections->findText(QString::fromStdString(serverText));
        ASSERT_GE(position, 0) << serverText;
        connections->setCurrentIndex(position);
        connections->activated(position);
    };
    auto nameBox = [](QDialog& editor) { return In<QLineEdit>(editor, "TextDatabaseName"); };
    // Tab still goes from the name box to the connection list when the box becomes a drop-down.
    auto nameBoxComesFirst = [](QDialog& editor) {
        std::vector<std::string> order;
        // Walks the focus chain once round, from the dialog back to itself, keeping named widgets
        // that take Tab.
        for (QWidget* w = editor.nextInFocusChain(); w != &editor; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty())
                order.push_back(w->objectName().toStdString());
        const auto connection = std::find(order.begin(), order.end(), "ComboConnection");
        const auto name = std::find_if(order.begin(), order.end(), [](const std::string& n) {
            return n == "TextDatabaseName" || n == "ComboDatabaseName";
        });
        // If neither name widget is found, name equals end and fails the less-than against a found
        // connection, so the check is false.
        return name < connection && connection != order.end();
    };

    // Typed names are kept whether or not the server offers them.
    services.onModal = [&](QDialog& editor) {
        // Before a connection is chosen there is only the plain text box.
        EXPECT_EQ(editor.findChild<QComboBox*>(QStringLiteral("ComboDatabaseName")), nullptr);
        nameBox(editor)->setText(QStringLiteral("Sh"));
        choose(editor, server.Server());
        auto* names = editor.findChild<QComboBox*>(QStringLiteral("ComboDatabaseName"));
        ASSERT_NE(names, nullptr);
        EXPECT_TRUE(names->isEditable());
        // The combo adopts the existing line edit instead of adding a new one, so nameBox still
        // finds it and keeps its text and length limit.
        EXPECT_EQ(names->lineEdit(), nameBox(editor));
        std::vector<std::string> offered;
        for (int i = 0; i < names->count(); ++i)
            offered.push_back(names->itemText(i).toStdString());
        // User databases by name; master, tempdb, model and msdb are left out.
        EXPECT_EQ(offered, (std::vector<std::string>{"Archive", "Closed", "Shop"}));
        // Filling the list leaves the typed text as it was.
        EXPECT_EQ(nameBox(editor)->text().toStdString(), "Sh");
        EXPECT_EQ(nameBox(editor)->maxLength(), 255);
        EXPECT_TRUE(nameBoxComesFirst(editor));
        // A quote in the name; the query below doubles it to 'Sales''Typed' to find the saved row.
        nameBox(editor)->setText(QStringLiteral("Sales'Typed"));
        ButtonIn(editor, "CommandEditProject")->click();
    };
    ButtonIn(projectEditor, "CommandAddDatabase")->click();

    // A name taken from the list, then a connection whose server cannot be reached: a text
    // box again, with the name kept.
    services.onModal = [&](QDialog& editor) {
        choose(editor, server.Server());
        auto* names = In<QComboBox>(editor, "ComboDatabaseName");
        // On an editable combo, choosing an entry also writes it into the line edit.
        names->setCurrentIndex(names->findText(QStringLiteral("Archive")));
        EXPECT_EQ(nameBox(editor)->text().toStdString(), "Archive");
        // A server that cannot be reached turns the combo back into a text box and keeps the name
        // already there.
        choose(editor, goneAddress);
        EXPECT_EQ(editor.findChild<QComboBox*>(QStringLiteral("ComboDatabaseName")), nullptr);
        ASSERT_NE(nameBox(editor), nullptr);
        EXPECT_EQ(nameBox(editor)->text().toStdString(), "Archive");
        EXPECT_TRUE(nameBox(editor)->isVisibleTo(&editor));
        ButtonIn(editor, "CommandEditProject")->click();
    };
    ButtonIn(projectEditor, "CommandAddDatabase")->click();

    EXPECT_EQ(seed->Count("SELECT fk_ConnectionID FROM t_Databases WHERE DatabaseName = "
                          "'Sales''Typed'"),
              shop);
    EXPECT_EQ(seed->Count("SELECT fk_ConnectionID FROM t_Databases WHERE DatabaseName = "
                          "'Archive'"),
              unreachable);

    // Editing a database asks its connection's server as the editor opens.
    auto* list = In<QListWidget>(projectEditor, "ListDatabases");
    const QList<QListWidgetItem*> typed =
        list->findItems(QStringLiteral("Sales'Typed"), Qt::MatchExactly);
    ASSERT_EQ(typed.size(), 1);
    list->setCurrentItem(typed.front());
    services.onModal = [&](QDialog& editor) {
        auto* names = editor.findChild<QComboBox*>(QStringLiteral("ComboDatabaseName"));
        ASSERT_NE(names, nullptr);
        // The three user databases again, asked for as the editor opens, without a connection
        // being chosen.
        EXPECT_EQ(names->count(), 3);
        EXPECT_EQ(nameBox(editor)->text().toStdString(), "Sales'Typed");
        ButtonIn(editor, "CommandCancel")->click();
    };
    ButtonIn(projectEditor, "CommandEditDatabase")->click();
}

// ---- The main window ----

TEST_F(ServerAnswers, AnEmptyProjectListSaysWhatToDoFirst) {
    QLabel* hint = Find<QLabel>("LabelProjectsHint");
    ASSERT_NE(hint, nullptr);
    // Visibility is judged relative to the list, since the window itself is never shown.
    EXPECT_TRUE(hint->isVisibleTo(List("ListProjects")));
    const std::string text = hint->text().toStdString();
    // The menu path uses a triangle character between its steps.
    EXPECT_NE(text.find("File \u25B8 Add New Project"), std::string::npos) << text;
    EXPECT_NE(text.find("Edit Connections"), std::string::npos) << text;
    EXPECT_EQ(List("ListProjects")->count(), 0);  // a hint, not an entry

    seed->Project("Sales");
    // UpdateFormSettings reloads the project list from the store, which hides or shows the hint.
    Main().UpdateFormSettings();
    EXPECT_FALSE(hint->isVisibleTo(List("ListProjects")));
    seed->Exec("DELETE FROM t_Projects");
    Main().UpdateFormSettings();
    EXPECT_TRUE(hint->isVisibleTo(List("ListProjects")));
}

TEST_F(ServerAnswers, AfterCreateDocumentationTheStatusBarNamesTheOutputAndOpensIt) {
    const int project = seed->Project("Sales");
    const int parse = seed->Parse(project, "2026-01-01 10:00:00");
    seed->Exec("INSERT INTO x_ParseOutcomes (ParseID, Outcome, ErrorCount) VALUES (" +
               std::to_string(parse) + ", 'complete', 0)");
    Main();
    QLabel* outcome = Find<QLabel>("LabelDocumentationOutcome");
    QPushButton* open = Button("CommandOpenDocumentation");
    // Before any documentation is written the open button is hidden.
    EXPECT_FALSE(open->isVisibleTo(&Main()));

    SelectProject("Sales");
    // Row 0 is the only parse of the project.
    List("ListParses")->setCurrentRow(0);
    Button("CommandDocumentProject")->click();
    // Output goes to Reports/<project name> under the program folder.
    const std::string folder = t.ctx.ProgramFolder + "/Reports/Sales";
    EXPECT_EQ(outcome->text().toStdString(), "Documentation written to " + folder);
    EXPECT_EQ(Box("TextStatus")->text().toStdString(), "");  // the Activity box as described
    ASSERT_TRUE(open->isVisibleTo(&Main()));
    open->click();
    // services records the path it was asked to open instead of launching a viewer.
    ASSERT_EQ(services.opened.size(), 1u);
    // The modern site's front page (the project writes it by default), else Default.htm.
    const std::string page = services.opened[0];
    EXPECT_TRUE(page.rfind(folder + "/", 0) == 0) << page;
    // The page opened is a file that was actually written inside the output folder.
    EXPECT_TRUE(std::filesystem::exists(page)) << page;
    EXPECT_EQ(Box("TextStatus")->text().toStdString(), "Viewing file " + page);

    // Another project selected: the line goes with the project it was about.
    seed->Project("Stock");
    Main().UpdateFormSettings();
    SelectProject("Stock");
    // Selecting another project clears the outcome line and hides its open button.
    EXPECT_EQ(outcome->text().toStdString(), "");
    EXPECT_FALSE(open->isVisibleTo(&Main()));
}

}  // namespace
}  // namespace vellumark::testing
