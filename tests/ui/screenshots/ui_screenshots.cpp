// Developer tool: draws every window of the desktop program over a small sample DataStore and
// saves each as a PNG. Run it under a real display server for true rendering, e.g.
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/bin/ui_screenshots docs/images
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <filesystem>
#include <iostream>

#include "UiTestSupport.h"
#include "core/Clock.h"
#include "core/ErrorReporter.h"
#include "datastore/DataStoreSession.h"
#include "datastore/ProjectStatements.h"
#include "support/Standin.h"
#include "support/TestHome.h"
#include "ui/FormAbout.h"
#include "ui/FormConnection.h"
#include "ui/FormEditConnections.h"
#include "ui/FormEditDatabase.h"
#include "ui/FormEditProject.h"
#include "ui/FormMain.h"

using namespace vellumark;

namespace {

// Five event-loop passes let layout and painting settle before grab(), which renders the widget
// itself without the window frame. The path is printed to stdout on success and to stderr on
// failure.
bool Save(QWidget& window, const std::string& folder, const char* name) {
    window.show();
    window.raise();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const std::string path = folder + "/" + name;
    if (!window.grab().save(QString::fromStdString(path))) {
        std::cerr << "cannot write " << path << "\n";
        return false;
    }
    std::cout << path << "\n";
    return true;
}

// The window with one of its menus open: the screen around both.
bool SaveMenu(QWidget& window, const char* menuName, const std::string& folder, const char* name) {
    QMenu* menu = window.findChild<QMenu*>(QString::fromLatin1(menuName));
    if (!menu) return false;
    // The menu pops up 4 by 24 pixels from the window's top-left corner, in global coordinates,
    // and ten event passes let it appear.
    menu->popup(window.mapToGlobal(QPoint(0, 0)) + QPoint(4, 24));
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    // The menu is a separate top-level window, so grab() on the main window would miss it. Instead
    // the screen is captured over the union of the window frame and the menu rectangles, which
    // needs a real display to show content.
    QRect area = window.frameGeometry().united(menu->geometry());
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    // The menu is hidden so that it does not remain open over the later shots.
    menu->hide();
    const std::string path = folder + "/" + name;
    if (!shot.save(QString::fromStdString(path))) {
        std::cerr << "cannot write " << path << "\n";
        return false;
    }
    std::cout << path << "\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 means wrong usage, 1 means a failed setup or a shot that was not written, and 0
    // means success.
    if (argc != 2) {
        std::cerr << "usage: ui_screenshots DIR\n";
        return 2;
    }
    // Making the path absolute means every printed path is absolute. create_directories leaves an
    // existing folder as it is.
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    std::filesystem::create_directories(folder);
    // The application is constructed directly rather than through testing::App, so QT_QPA_PLATFORM
    // from the environment decides the platform, without the offscreen default.
    QApplication app(argc, argv);

    // A temporary home keeps the settings and the DataStore apart from any real ones.
    testing::TempFolder home;
    AppContext ctx;
    InitialiseSettings(ctx, home.Path());
    std::string error;
    if (!CreateDataStore(ctx.DataStorePath(), &error)) {
        std::cerr << error << "\n";
        return 1;
    }
    {
        testing::Seed seed(ctx.DataStorePath());
        const int srv1 = seed.Connection("SRV1");
        const int srv2 = seed.Connection("SRV2\\SQLExpress");
        // The id returned for Sales is the foreign key that ties the three databases and three
        // parses to it.
        const int sales = CreateProjectWithDefaults(ctx, "Sales");
        seed.Project("Human Resources");
        seed.Project("Warehouse");
        seed.Database("Orders", sales, srv1);
        seed.Database("Customers", sales, srv1);
        seed.Database("Reporting", sales, srv2);
        seed.Parse(sales, "2026-12-03 09:15:42");
        seed.Parse(sales, "2026-12-04 17:02:10");
        seed.Parse(sales, "2026-12-05 08:30:05");
    }
    std::filesystem::create_directories(ctx.ReportsFolder() + "/Sales");

    testing::RecordingServices services;
    FormMain main(ctx, services, home.Path());
    main.Form_Load();
    main.findChild<QListWidget*>("ListProjects")->setCurrentRow(1);
    main.findChild<QListWidget*>("ListParses")->setCurrentRow(0);
    main.UpdateStatus("Selected parse of project was removed from the DataStore");
    main.UpdateCurrentItem("Orders..Customers");
    main.SetProgressMaximum(10);
    main.SetProgressValue(4);
    bool ok = Save(main, folder, "main-window.png");
    // The progress bar is reset to zero so that the later shots do not show it partly filled.
    main.SetProgressValue(0);
    // The call comes before && ok, so each shot is still attempted after an earlier failure, and
    // ok can only go from true to false.
    ok = SaveMenu(main, "MenuFile", folder, "main-window-file-menu.png") && ok;

    // After Create Documentation: the status bar names the output.
    main.findChild<QPushButton*>("CommandDocumentProject")->click();
    ok = Save(main, folder, "main-window-documented.png") && ok;

    // A first run: the empty project list says what to do.
    {
        // This run has its own home and an unseeded DataStore but shares services, so its calls
        // are recorded in the same lists.
        testing::TempFolder firstHome;
        AppContext firstCtx;
        InitialiseSettings(firstCtx, firstHome.Path());
        if (!CreateDataStore(firstCtx.DataStorePath(), &error)) {
            std::cerr << error << "\n";
            return 1;
        }
        FormMain first(firstCtx, services, firstHome.Path());
        first.Form_Load();
        ok = Save(first, folder, "main-window-first-run.png") && ok;
        first.hide();
    }

    FormEditProject project(ctx, services, EditMode::Edit, &main, &main);
    ok = Save(project, folder, "edit-project.png") && ok;

    // Row 1 is selected before FormEditDatabase is constructed from the project form.
    project.findChild<QListWidget*>("ListDatabases")->setCurrentRow(1);
    FormEditDatabase database(ctx, EditMode::Edit, project);
    ok = Save(database, folder, "edit-database.png") && ok;
    database.hide();
    project.hide();

    FormEditConnections connections(ctx, services, &main);
    connections.findChild<QListWidget*>("ListConnections")->setCurrentRow(0);
    ok = Save(connections, folder, "edit-connections.png") && ok;

    FormConnection connection(ctx, services, EditMode::Edit, connections);
    ok = Save(connection, folder, "connection.png") && ok;
    connection.hide();

    // A new connection left on SQL Server 2000 and tested against the sample's 2005 server.
    {
        testing::Standin sample(testing::SampleCatalogue());
        // When the catalogue reports a problem, the shot is skipped and the run is marked failed,
        // but the remaining windows are still saved.
        if (!sample.Problem().empty()) {
            std::cerr << "stand-in: " << sample.Problem() << "\n";
            ok = false;
        } else {
            FormConnection added(ctx, services, EditMode::Add, connections);
            added.findChild<QLineEdit*>("TextDatabaseServer")
                ->setText(QString::fromStdString(sample.Server()));
            added.findChild<QLineEdit*>("TextDatabaseUserName")->setText("vellumark");
            added.findChild<QLineEdit*>("TextDatabasePassword")->setText("Lighthouse#2006");
            // The test is run before Save so that its outcome appears in the picture.
            added.findChild<QPushButton*>("CommandTestConnection")->click();
            ok = Save(added, folder, "connection-version-warning.png") && ok;
            added.hide();
        }
    }
    connections.hide();

    FormAbout about(ctx, services, &main);
    ok = Save(about, folder, "about.png") && ok;
    // The program exits with 0 only when every shot was written.
    return ok ? 0 : 1;
}
