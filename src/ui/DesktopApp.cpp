/*
 * Starts the Qt desktop front end. It fills in the DataStore location from the remembered choice,
 * finds the program folder, and loads and shows the main window. It then returns the event loop's
 * status.
 */
#include "ui/DesktopApp.h"

#include <QApplication>

#include "core/AppContext.h"
#include "ui/DesktopServices.h"
#include "ui/FormMain.h"

namespace vellumark {

int RunDesktop(int argc, char** argv, const std::string& home) {
    QApplication app(argc, argv);
    AppContext ctx;
    DesktopServices services;
    // $VELLUMARK_DATASTORE first, then the DataStore chosen in the window last time.
    if (ctx.DataStoreLocation.empty()) ctx.DataStoreLocation = services.RememberedDataStore();
    const std::string programFolder = ResolveProgramFolder(home, argc > 0 ? argv[0] : nullptr);
    int status = 0;
    {
        // The block ends the window's life before the QApplication's, since Qt widgets must not
        // outlive the application object.
        FormMain window(ctx, services, programFolder);
        window.Form_Load();
        window.show();
        status = QApplication::exec();
    }
    return status;
}

}  // namespace vellumark
