/*
 * Drives the main window through start-up, layout, project and parse selection, the job lock,
 * progress, error display and the opening of folders, files and web pages. Most tests seed a
 * DataStore with seed, build the window with Main() after seeding, reach controls by object name
 * through Button, List, Action, Box and Find, and read results from the widgets and from t.ctx.
 * Message boxes, opened targets and modal windows are not shown but recorded in services, whose
 * answerOk and openSucceeds decide how questions and opens turn out. Jobs started from buttons
 * have finished by the time the click returns, so state can be checked right after it.
 */
#include <QApplication>
#include <QFocusEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <filesystem>

#include "MainWindowFixture.h"
#include "core/ErrorReporter.h"
#include "core/LogFile.h"
#include "core/Progress.h"
#include "ui/FormAbout.h"

namespace vellumark::testing {
namespace {

using MainWindow = MainWindowFixture;

// Built by hand instead of through the fixture, since this case needs a program folder without a
// DataStore.
TEST(MainWindowStartUp, WithoutADataStoreAsksOnceAndKeepsRunningWhenDeclined) {
    App();
    TestContext t;  // no DataStore in the program folder
    RecordingServices services;
    services.answerOk = false;
    FormMain main(t.ctx, services, t.ctx.ProgramFolder);
    main.Form_Load();

    // The question, then one message that says where the window looked; no raw error.
    ASSERT_EQ(services.boxes.size(), 2u);
    // The first box is the question; the second has the program name as title and holds the
    // DataStore path, so the user learns where it was looked for.
    EXPECT_TRUE(services.boxes[0].question);
    EXPECT_EQ(services.boxes[1].title, "Vellumark");
    EXPECT_NE(services.boxes[1].text.find(t.ctx.DataStorePath()), std::string::npos)
        << services.boxes[1].text;
    auto* projects = main.findChild<QListWidget*>("ListProjects");
    EXPECT_EQ(projects->count(), 0);
    // With the project list left empty, the status line repeats the missing path.
    EXPECT_EQ(main.findChild<QLineEdit*>("TextStatus")->text().toStdString(),
              "No DataStore at " + t.ctx.DataStorePath());
    EXPECT_FALSE(std::filesystem::exists(t.ctx.ErrorLogPath()));

    // The program goes on: the About box opens, and Exit closes the window.
    main.show();
    // About still works without a DataStore; services records its modal window by class name.
    main.findChild<QAction*>("About")->trigger();
    EXPECT_EQ(services.modalWindows, std::vector<std::string>{"FormAbout"});
    main.findChild<QPushButton*>("CommandQuit")->click();
    EXPECT_FALSE(main.isVisible());
}

TEST_F(MainWindow, StartsWithTheProjectsInNameOrderAndTheDesignedEnabling) {
    seed->Project("Stock");
    seed->Project("accounts");
    seed->Project("O'Brien");
    Main();

    EXPECT_TRUE(services.boxes.empty());
    EXPECT_EQ(Main().windowTitle().toStdString(), "Vellumark");
    // Names are ordered without regard to case: byte order would give O'Brien, Stock, accounts,
    // since lowercase letters sort after capitals.
    EXPECT_EQ(Texts(List("ListProjects")),
              (std::vector<std::string>{"accounts", "O'Brien", "Stock"}));
    EXPECT_TRUE(List("ListProjects")->selectedItems().isEmpty());
    // With no project selected the project commands are off, while the three view buttons start
    // enabled.
    EXPECT_FALSE(Button("CommandExtractProjectData")->isEnabled());
    EXPECT_FALSE(Button("CommandEditProject")->isEnabled());
    EXPECT_FALSE(Button("CommandDocumentProject")->isEnabled());
    EXPECT_TRUE(Button("CommandViewOutputFolder")->isEnabled());
    EXPECT_TRUE(Button("CommandViewOutputHTML")->isEnabled());
    EXPECT_TRUE(Button("CommandViewOutputHTMLHelp")->isEnabled());
    EXPECT_FALSE(Action("DeleteProject")->isEnabled());
    EXPECT_FALSE(Action("DeleteParse")->isEnabled());
    EXPECT_TRUE(Action("MenuUpdateCheck")->isVisible());
    // Enhanced logging starts on, and the check box is set to match the context flag.
    EXPECT_TRUE(t.ctx.EnhancedLogging);
    EXPECT_TRUE(Find<QCheckBox>("CheckExtraDebugging")->isChecked());
}

TEST_F(MainWindow, ControlsCarryTheirCaptionsAndTooltips) {
    struct Expected {
        const char* name;
        const char* caption;
        const char* tooltip;
    };
    // An empty tooltip, as for CommandViewLogs, means the button has none.
    const Expected buttons[] = {
        {"CommandExtractProjectData", "Extract Data",
         "Extract the database data for the selected project"},
        {"CommandDocumentProject", "Create Documentation",
         "Creates documentation for the selected parse of the specified project"},
        {"CommandViewLogs", "View Logs", ""},
        {"CommandEditProject", "Edit Project Settings", "Edit the selected project"},
        {"CommandConnections", "Edit Connections", "Edit Database Connections"},
        {"CommandViewOutputFolder", "Open Output Folder",
         "View the documentation for the selected project"},
        {"CommandViewOutputHTML", "HTML Output", "View the documentation for the selected project"},
        {"CommandViewOutputHTMLHelp", "HTML Help Output",
         "View the documentation for the selected project"},
        {"CommandQuit", "Exit", "Leave the Vellumark"},
    };
    for (const Expected& e : buttons) {
        QPushButton* b = Button(e.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text().toStdString(), e.caption) << e.name;
        EXPECT_EQ(b->toolTip().toStdString(), e.tooltip) << e.name;
    }
    QCheckBox* check = Find<QCheckBox>("CheckExtraDebugging");
    EXPECT_EQ(check->text().toStdString(), "Enhanced Logging");
    EXPECT_EQ(check->toolTip().toStdString(),
              "If checked then additional information is recorded in the log file");

    // The menu bar, left to right, and each menu's items.
    std::vector<std::string> bar;
    // Check for Updates sits on the bar as a plain action between the File and Tools menus.
    for (QAction* a : Main().menuBar()->actions()) bar.push_back(a->text().toStdString());
    EXPECT_EQ(bar, (std::vector<std::string>{"&File", "Check for &Updates", "&Tools", "&Help"}));
    auto items = [&](const char* menu) {
        std::vector<std::string> names;
        for (QAction* a : Find<QMenu>(menu)->actions())
            if (!a->isSeparator())
                names.push_back(a->objectName().toStdString() + "=" + a->text().toStdString());
        return names;
    };
    EXPECT_EQ(items("MenuFile"),
              (std::vector<std::string>{"AddNewProject=Add &New Project",
                                        "DeleteProject=&Delete Selected Project",
                                        "DeleteParse=Delete Selected Parse of Project",
                                        "CompareParse=&Compare Selected Parse With\u2026",
                                        "ChooseDataStore=Data&Store\u2026", "Exit=E&xit"}));
    EXPECT_EQ(items("MenuTools"),
              (std::vector<std::string>{"PurgeData=Purge &Data From DataStore",
                                        "PurgeAll=Purge &Everything From DataStore"}));
    EXPECT_EQ(items("MenuHelp"),
              (std::vector<std::string>{
                  "Documentation=&Documentation", "ProductWebsite=Product &Website",
                  "SoftwareDocumentation=Help With Documenting Software", "About=&About"}));
}

TEST_F(MainWindow, TabGoesThroughTheControlsInTheirDesignedOrder) {
    std::vector<std::string> order;
    // Follows the focus chain from the window round to itself, keeping only widgets that take Tab
    // focus; an unnamed widget appears by its class name so it is visible in a failure.
    for (QWidget* w = Main().nextInFocusChain(); w != &Main(); w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            order.push_back(w->objectName().isEmpty() ? w->metaObject()->className()
                                                      : w->objectName().toStdString());
    EXPECT_EQ(order, (std::vector<std::string>{
                         "ListProjects", "ListParses", "CommandExtractProjectData",
                         "CommandDocumentProject", "CommandViewLogs", "CommandEditProject",
                         "CommandConnections", "CheckExtraDebugging", "CommandViewOutputFolder",
                         "CommandViewOutputHTML", "CommandViewOutputHTMLHelp", "CommandQuit",
                         "TextStatus", "TextCurrentItem", "TextErrors",
                         // The status bar's Open, shown after Create Documentation.
                         "CommandOpenDocumentation"}));
}

TEST_F(MainWindow, SelectingAProjectLoadsItAndListsItsParsesNewestFirst) {
    const int obrien = seed->Project("O'Brien");
    // Sets two stored settings so the test can see they reach CurrentProject when the project is
    // selected.
    seed->Exec(
        "UPDATE t_Projects SET HTMLHelpOutput = 1, ReportTableBodyBGColour = 'red' "
        "WHERE ProjectID = " +
        std::to_string(obrien));
    const int other = seed->Project("Other");
    // A parse of another project, which must not appear in O'Brien's list.
    seed->Parse(other, "2020-01-01 10:00:00");
    const int first = seed->Parse(obrien, "2009-12-11 14:05:09");
    const int second = seed->Parse(obrien, "2009-12-12 08:00:00");
    // Ids rise in creation order but dates do not: third has the highest id and the earliest date.
    const int third = seed->Parse(obrien, "2009-12-10 23:59:59");
    // Two recorded as complete; the third has no record, as in an older DataStore.
    seed->Exec("INSERT INTO x_ParseOutcomes (ParseID, Outcome) VALUES (" + std::to_string(first) +
               ", 'complete'), (" + std::to_string(second) + ", 'complete')");
    Main();

    SelectProject("O'Brien");
    EXPECT_EQ(t.ctx.CurrentProject.ProjectID, obrien);
    EXPECT_EQ(t.ctx.CurrentProject.ProjectName, "O'Brien");
    EXPECT_TRUE(t.ctx.CurrentProject.HTMLHelpOutput);
    EXPECT_EQ(t.ctx.CurrentProject.ReportTableBodyBGColour, "red");
    EXPECT_EQ(t.ctx.CurrentProject.OutputFolder, t.ctx.ProgramFolder + "/Reports/O'Brien");
    // 0 means no parse is selected.
    EXPECT_EQ(Main().SelectedParseID(), 0);

    // Newest (highest id) first, in the long date and time formats; a parse not known to be
    // complete says so.
    EXPECT_EQ(Texts(List("ListParses")),
              (std::vector<std::string>{"10 December 2009 23:59:59 (not finished)",
                                        "12 December 2009 08:00:00", "11 December 2009 14:05:09"}));
    // ParseListMap maps each list row to its ParseID: row 0 holds third, the highest id, even
    // though its date is the earliest.
    EXPECT_EQ(Main().ParseListMap(), (std::map<int, int>{{0, third}, {1, second}, {2, first}}));
    EXPECT_TRUE(Button("CommandExtractProjectData")->isEnabled());
    EXPECT_TRUE(Button("CommandEditProject")->isEnabled());
    // Documenting and deleting a parse wait until a parse is chosen.
    EXPECT_FALSE(Button("CommandDocumentProject")->isEnabled());
    EXPECT_TRUE(Action("DeleteProject")->isEnabled());
    EXPECT_FALSE(Action("DeleteParse")->isEnabled());
    // No output folder yet.
    EXPECT_FALSE(Button("CommandViewOutputFolder")->isEnabled());
    EXPECT_FALSE(Button("CommandViewOutputHTML")->isEnabled());
    EXPECT_FALSE(Button("CommandViewOutputHTMLHelp")->isEnabled());

    // Choosing row 0 selects third and turns on the parse commands.
    List("ListParses")->setCurrentRow(0);
    EXPECT_EQ(Main().SelectedParseID(), third);
    EXPECT_TRUE(Button("CommandDocumentProject")->isEnabled());
    EXPECT_TRUE(Action("DeleteParse")->isEnabled());

    // Selecting the project again empties the parse selection and disables documenting.
    std::filesystem::create_directories(t.ctx.CurrentProject.OutputFolder);
    SelectProject("Other");
    SelectProject("O'Brien");
    EXPECT_EQ(Main().SelectedParseID(), 0);
    EXPECT_FALSE(Button("CommandDocumentProject")->isEnabled());
    EXPECT_TRUE(Button("CommandViewOutputFolder")->isEnabled());
    EXPECT_TRUE(Button("CommandViewOutputHTMLHelp")->isEnabled());
}

TEST_F(MainWindow, LeavingTheProjectListOrClickingTheBackgroundRefreshesTheCommands) {
    seed->Project("Sales");
    Main();
    SelectProject("Sales");
    // The commands drift from the selection (as after the project editor saved).
    Button("CommandExtractProjectData")->setEnabled(false);
    Button("CommandEditProject")->setEnabled(false);
    // A focus-out on the project list recomputes the commands from the still-selected project, so
    // both come back on.
    QFocusEvent focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(List("ListProjects"), &focusOut);
    EXPECT_TRUE(Button("CommandExtractProjectData")->isEnabled());
    EXPECT_TRUE(Button("CommandEditProject")->isEnabled());

    // With the selection cleared, a press on the central widget's background recomputes them, now
    // off.
    List("ListProjects")->clearSelection();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Main().centralWidget(), &press);
    EXPECT_FALSE(Button("CommandExtractProjectData")->isEnabled());
    EXPECT_FALSE(Button("CommandEditProject")->isEnabled());
}

TEST_F(MainWindow, TheJobLockDisablesEverythingAndTheUnlockGivesItBack) {
    seed->Project("Sales");
    Main();
    SelectProject("Sales");
    // Every button the lock must turn off and the unlock must turn back on.
    const char* locked[] = {
        "CommandExtractProjectData", "CommandEditProject",      "CommandQuit",
        "CommandConnections",        "CommandViewOutputFolder", "CommandViewOutputHTML",
        "CommandViewOutputHTMLHelp", "CommandViewLogs",         "CommandDocumentProject"};

    Main().LockForJob();
    EXPECT_TRUE(Main().JobRunning());
    for (const char* name : locked) EXPECT_FALSE(Button(name)->isEnabled()) << name;
    EXPECT_FALSE(Find<QCheckBox>("CheckExtraDebugging")->isEnabled());
    EXPECT_FALSE(List("ListProjects")->isEnabled());
    EXPECT_FALSE(List("ListParses")->isEnabled());
    EXPECT_FALSE(Find<QMenu>("MenuFile")->menuAction()->isEnabled());
    EXPECT_FALSE(Find<QMenu>("MenuTools")->menuAction()->isEnabled());
    EXPECT_FALSE(Find<QMenu>("MenuHelp")->menuAction()->isEnabled());
    EXPECT_FALSE(Action("MenuUpdateCheck")->isEnabled());
    EXPECT_FALSE(Find<QProgressBar>("ProgressBar")->isEnabled());
    EXPECT_FALSE(Find<QPlainTextEdit>("TextErrors")->isEnabled());
    // Besides the disabling, the errors box and both status boxes are made read-only.
    EXPECT_TRUE(Box("TextStatus")->isReadOnly());
    EXPECT_TRUE(Box("TextCurrentItem")->isReadOnly());
    EXPECT_TRUE(Find<QPlainTextEdit>("TextErrors")->isReadOnly());
    // The wait cursor is an application override, so it covers every window until it is removed.
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // A focus change during the job does not enable a command.
    Main().RefreshMainCommands();
    EXPECT_FALSE(Button("CommandExtractProjectData")->isEnabled());

    // With a maximum of 10, advancing by 4 from 0 shows 4 in the bar even while the bar is
    // disabled.
    Main().SetProgressMaximum(10);
    AdvanceProgress(t.ctx, 4);
    EXPECT_EQ(Find<QProgressBar>("ProgressBar")->value(), 4);

    // Unlocking restores the enabling, makes the boxes writable again, resets progress to 0 and
    // leaves no override cursor.
    Main().UnlockAfterJob();
    EXPECT_FALSE(Main().JobRunning());
    for (const char* name : locked) EXPECT_TRUE(Button(name)->isEnabled()) << name;
    EXPECT_TRUE(List("ListProjects")->isEnabled());
    EXPECT_TRUE(Find<QMenu>("MenuHelp")->menuAction()->isEnabled());
    EXPECT_TRUE(Action("MenuUpdateCheck")->isEnabled());
    EXPECT_FALSE(Box("TextStatus")->isReadOnly());
    EXPECT_FALSE(Find<QPlainTextEdit>("TextErrors")->isReadOnly());
    EXPECT_EQ(Main().ProgressValue(), 0);
    EXPECT_EQ(Find<QProgressBar>("ProgressBar")->value(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindow, AdvanceProgressYieldsToTheEventLoopOncePerCall) {
    Main();
    Main().SetProgressMaximum(10);
    Main().SetProgressValue(0);
    int fired = 0;
    // A zero-delay timer fires only when events are processed, so its firing shows the call
    // yielded to the event loop.
    QTimer::singleShot(0, [&] { ++fired; });
    AdvanceProgress(t.ctx, 0);  // nothing moves, but waiting events run
    EXPECT_EQ(fired, 1);
    // From 9 of 10, one step reaches 10; a second step does not pass the maximum.
    Main().SetProgressValue(9);
    AdvanceProgress(t.ctx, 1);
    AdvanceProgress(t.ctx, 1);
    EXPECT_EQ(Main().ProgressValue(), 10);
    Main().SetProgressValue(8);
    // From 8, a step of 5 would give 13, past 10, so the value stays at 8 rather than being
    // clamped.
    AdvanceProgress(t.ctx, 5);
    EXPECT_EQ(Main().ProgressValue(), 8);
}

TEST_F(MainWindow, ClosingDuringAJobWaitsForItsEnd) {
    Main().show();
    Main().LockForJob();
    // A close while locked is held back: after processEvents the window is still visible.
    Main().close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Main().isVisible());  // the job still owns the window
    // After the unlock and another pass of the event loop the held close goes through.
    Main().UnlockAfterJob();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Main().isVisible());
}

TEST_F(MainWindow, ExitClosesEveryWindowOfTheProgram) {
    Main().show();
    // An About box parented to the main window stands for any other open window; Exit must hide
    // both.
    FormAbout about(t.ctx, services, &Main());
    about.show();
    ASSERT_TRUE(about.isVisible());
    Action("Exit")->trigger();
    EXPECT_FALSE(Main().isVisible());
    EXPECT_FALSE(about.isVisible());
}

TEST_F(MainWindow, ErrorsAfterAJobGoToTheErrorsBoxWithoutAMessageBox) {
    Main();
    t.ctx.CurrentProject.ProjectName = "Sales";
    // A DataExtraction log is made first, so the report goes to the errors box and points to the
    // log file.
    MakeLogFile(t.ctx, "DataExtraction");
    ReportError(t.ctx, {5, "Boom", "FormEditProject", "CommandEditProject_Click", "", "", ""});
    EXPECT_TRUE(services.boxes.empty());
    const std::string shown = Find<QPlainTextEdit>("TextErrors")->toPlainText().toStdString();
    // Each report becomes Error <number>: <text> in <form>.<method>(), a line pointing to the log,
    // and a blank line.
    EXPECT_EQ(shown,
              "Error 5: Boom in FormEditProject.CommandEditProject_Click()\n"
              "See log file for full details of this error.\n\n");
    Main().ClearErrors();
    EXPECT_TRUE(Find<QPlainTextEdit>("TextErrors")->toPlainText().isEmpty());
}

TEST_F(MainWindow, EnhancedLoggingFollowsItsBox) {
    Main();
    QCheckBox* box = Find<QCheckBox>("CheckExtraDebugging");
    // Each click flips the context flag along with the box.
    box->click();
    EXPECT_FALSE(t.ctx.EnhancedLogging);
    box->click();
    EXPECT_TRUE(t.ctx.EnhancedLogging);
}

TEST_F(MainWindow, ExtractingAndDocumentingRunUnderTheLockAndSelectTheNewParse) {
    // A project without databases: the extraction makes an empty parse, the documentation an
    // empty site. No server is needed.
    const int project = seed->Project("Sales");
    // One earlier parse, so the new one must take row 0 above it.
    seed->Parse(project, "2020-01-01 00:00:00");
    Main();
    SelectProject("Sales");
    ASSERT_FALSE(Button("CommandViewOutputFolder")->isEnabled());
    // An old error is put in the box so the test can see that running the extraction clears it.
    Main().AppendErrorText("an old error\r\n");

    // The click returns after the job ends, with the lock released.
    Button("CommandExtractProjectData")->click();
    EXPECT_FALSE(Main().JobRunning());
    // The highest ParseID is the parse just made; it is selected in row 0 and turns on documenting
    // and deleting.
    const int newest = seed->Count("SELECT max(ParseID) FROM t_Parses");
    EXPECT_EQ(Main().SelectedParseID(), newest);
    EXPECT_EQ(List("ListParses")->count(), 2);
    EXPECT_EQ(List("ListParses")->currentRow(), 0);
    EXPECT_TRUE(Button("CommandDocumentProject")->isEnabled());
    // The output folder now exists, so its view button is on.
    EXPECT_TRUE(Button("CommandViewOutputFolder")->isEnabled());
    EXPECT_TRUE(Action("DeleteParse")->isEnabled());
    EXPECT_TRUE(Find<QPlainTextEdit>("TextErrors")->toPlainText().isEmpty());
    EXPECT_EQ(Main().ProgressValue(), 0);
    // The log file is named from the project and the job, inside the Logs folder.
    EXPECT_TRUE(
        std::filesystem::exists(t.ctx.ProgramFolder + "/Logs/Sales_DataExtraction_Log.txt"));

    // Documenting the selected parse writes Default.htm, and the HTML Output button then opens
    // that file.
    Button("CommandDocumentProject")->click();
    EXPECT_FALSE(Main().JobRunning());
    EXPECT_TRUE(std::filesystem::exists(t.ctx.ProgramFolder + "/Reports/Sales/Default.htm"));
    EXPECT_TRUE(Button("CommandExtractProjectData")->isEnabled());
    EXPECT_TRUE(List("ListProjects")->isEnabled());
    Button("CommandViewOutputHTML")->click();
    EXPECT_EQ(services.opened.back(), t.ctx.ProgramFolder + "/Reports/Sales/Default.htm");
}

// ---- Opening folders, files and web pages ----

TEST_F(MainWindow, MissingTargetsShowTheirMessageAndOpenNothing) {
    seed->Project("Sales");
    Main();
    SelectProject("Sales");
    const std::string folder = t.ctx.ProgramFolder + "/Reports/Sales";
    struct Case {
        const char* button;
        std::string message;
    };
    // Each message names the exact missing path: Default.htm for HTML, the project name plus .chm
    // for HTML Help.
    const Case cases[] = {
        {"CommandViewOutputFolder", "The output folder " + folder + " could not be found"},
        {"CommandViewOutputHTML",
         "The HTML output file " + folder + "/Default.htm could not be found"},
        {"CommandViewOutputHTMLHelp",
         "The HTML Help output file " + folder + "/Sales.chm could not be found"},
        {"CommandViewLogs", "The logs folder " + t.ctx.ProgramFolder + "/Logs could not be found"},
    };
    for (const Case& c : cases) {
        services.boxes.clear();
        // With no output folder the view buttons start disabled, so each is forced on to reach the
        // click handler's own check.
        Button(c.button)->setEnabled(true);
        Button(c.button)->click();
        ASSERT_EQ(services.boxes.size(), 1u) << c.button;
        EXPECT_EQ(services.boxes[0].title, "Vellumark");
        EXPECT_EQ(services.boxes[0].icon, MessageIcon::Error);
        EXPECT_EQ(services.boxes[0].text, c.message);
    }
    services.boxes.clear();
    // An executable folder with no README.md makes the documentation lookup fail.
    Main().SetExecutableFolder(t.ctx.ProgramFolder + "/bin");
    Action("Documentation")->trigger();
    ASSERT_EQ(services.boxes.size(), 1u);
    // rfind with position 0 returns 0 only when the text starts with the given phrase.
    EXPECT_EQ(services.boxes[0].text.rfind("The program's documentation could not be found", 0), 0u)
        << services.boxes[0].text;
    EXPECT_NE(services.boxes[0].text.find(t.ctx.ProgramFolder + "/bin/README.md"),
              std::string::npos);
    EXPECT_TRUE(services.opened.empty());
}

TEST_F(MainWindow, ExistingTargetsAreOpenedWithTheirStatus) {
    seed->Project("Sales");
    const std::string folder = t.ctx.ProgramFolder + "/Reports/Sales";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(t.ctx.ProgramFolder + "/Logs");
    { std::ofstream(folder + "/Default.htm") << "<html></html>"; }
    Main();
    SelectProject("Sales");

    Button("CommandViewOutputFolder")->click();
    EXPECT_EQ(Box("TextStatus")->text().toStdString(), "Viewing folder " + folder);
    Button("CommandViewOutputHTML")->click();
    EXPECT_EQ(Box("TextStatus")->text().toStdString(), "Viewing file " + folder + "/Default.htm");
    Button("CommandViewLogs")->click();
    EXPECT_EQ(Box("TextStatus")->text().toStdString(),
              "Viewing logs folder " + t.ctx.ProgramFolder + "/Logs");
    // Documented without HTML Help: the HTML still opens, the help file is reported missing.
    Button("CommandViewOutputHTMLHelp")->click();
    // With no Sales.chm only its box appears, and the opened list holds just the folder, the page
    // and the logs folder.
    EXPECT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.opened, (std::vector<std::string>{folder, folder + "/Default.htm",
                                                         t.ctx.ProgramFolder + "/Logs"}));

    // A desktop that cannot open the target: reported like any other failure.
    services.openSucceeds = false;
    services.boxes.clear();
    // With openSucceeds false the failed open becomes an error box naming
    // FormMain.CommandViewOutputFolder_Click().
    Button("CommandViewOutputFolder")->click();
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_NE(services.boxes[0].text.find("FormMain.CommandViewOutputFolder_Click()"),
              std::string::npos);
}

TEST_F(MainWindow, WebPagesOpenTheirAddresses) {
    Main();
    // Each address is built from ctx.WebHost or kSoftwareDocumentationSite plus query parameters;
    // the three open in trigger order.
    Action("MenuUpdateCheck")->trigger();
    Action("ProductWebsite")->trigger();
    Action("SoftwareDocumentation")->trigger();
    ASSERT_EQ(services.opened.size(), 3u);
    EXPECT_EQ(services.opened[0], t.ctx.WebHost + "/w/Upgrades.asp?Code=Vemko&Version=8.3");
    EXPECT_EQ(services.opened[1], t.ctx.WebHost + "/w/Products.Scriptorix.asp?V=8.3&F=HelpAbout");
    EXPECT_EQ(services.opened[2],
              std::string(kSoftwareDocumentationSite) + "?App=Vemko&V=8.3&F=HelpDocSoft");
    // Opening a web page shows no box and leaves the status line empty, unlike the folder and file
    // commands.
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_TRUE(Box("TextStatus")->text().isEmpty());
}

}  // namespace
}  // namespace vellumark::testing
