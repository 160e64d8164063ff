/*
 * Builds the main window's menu bar in its display order and keeps a pointer to every menu and
 * command, so the window can connect them and lock them while a job runs. Each menu and action
 * gets an object name equal to its member's name, which lets it be looked up by name. Check for
 * Updates is an action placed straight on the bar, not inside a menu, so SetLocked handles it
 * apart from the three menus.
 */
#include "ui/MainMenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace vellumark {

namespace {

// The caption is read as UTF-8 so the escaped ellipsis in captions survives. The name is read as
// Latin-1. The action is created by the menu and belongs to it.
QAction* MakeAction(QMenu* menu, const char* name, const char* caption) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

QMenu* MakeMenu(QMenuBar& bar, const char* name, const char* caption) {
    QMenu* menu = bar.addMenu(QString::fromUtf8(caption));
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

}  // namespace

MainMenus::MainMenus(QMenuBar& bar) {
    bar.setObjectName(QStringLiteral("MenuBar"));
    MenuFile = MakeMenu(bar, "MenuFile", "&File");
    AddNewProject = MakeAction(MenuFile, "AddNewProject", "Add &New Project");
    DeleteProject = MakeAction(MenuFile, "DeleteProject", "&Delete Selected Project");
    DeleteParse = MakeAction(MenuFile, "DeleteParse", "Delete Selected Parse of Project");
    CompareParse = MakeAction(MenuFile, "CompareParse", "&Compare Selected Parse With\u2026");
    MenuFile->addSeparator();
    ChooseDataStore = MakeAction(MenuFile, "ChooseDataStore", "Data&Store\u2026");
    MenuFile->addSeparator();
    Exit = MakeAction(MenuFile, "Exit", "E&xit");

    MenuUpdateCheck = bar.addAction(QStringLiteral("Check for &Updates"));
    MenuUpdateCheck->setObjectName(QStringLiteral("MenuUpdateCheck"));

    MenuTools = MakeMenu(bar, "MenuTools", "&Tools");
    PurgeData = MakeAction(MenuTools, "PurgeData", "Purge &Data From DataStore");
    PurgeAll = MakeAction(MenuTools, "PurgeAll", "Purge &Everything From DataStore");

    MenuHelp = MakeMenu(bar, "MenuHelp", "&Help");
    Documentation = MakeAction(MenuHelp, "Documentation", "&Documentation");
    ProductWebsite = MakeAction(MenuHelp, "ProductWebsite", "Product &Website");
    SoftwareDocumentation =
        MakeAction(MenuHelp, "SoftwareDocumentation", "Help With Documenting Software");
    MenuHelp->addSeparator();
    About = MakeAction(MenuHelp, "About", "&About");
}

// Disabling a menu's own action greys its title on the bar, so none of its commands can be
// reached. Check for Updates is changed only while it is visible; when hidden, its enabled state
// is left as it was.
void MainMenus::SetLocked(bool locked) {
    MenuFile->menuAction()->setEnabled(!locked);
    MenuTools->menuAction()->setEnabled(!locked);
    if (MenuUpdateCheck->isVisible()) MenuUpdateCheck->setEnabled(!locked);
    MenuHelp->menuAction()->setEnabled(!locked);
}

}  // namespace vellumark
