#pragma once
// The main window's menu bar: File, Check for Updates, Tools and Help with their commands, made
// in their designed order with their captions and names. The window connects the commands.

class QAction;
class QMenu;
class QMenuBar;

namespace vellumark {

struct MainMenus {
    // Fills `bar` and names it "MenuBar".
    explicit MainMenus(QMenuBar& bar);

    // During a job the three menus and Check for Updates (when shown) are disabled.
    void SetLocked(bool locked);

    QMenu* MenuFile = nullptr;
    QAction* AddNewProject = nullptr;
    QAction* DeleteProject = nullptr;
    QAction* DeleteParse = nullptr;
    QAction* CompareParse = nullptr;
    QAction* ChooseDataStore = nullptr;
    QAction* Exit = nullptr;

    QAction* MenuUpdateCheck = nullptr;

    QMenu* MenuTools = nullptr;
    QAction* PurgeData = nullptr;
    QAction* PurgeAll = nullptr;

    QMenu* MenuHelp = nullptr;
    QAction* Documentation = nullptr;
    QAction* ProductWebsite = nullptr;
    QAction* SoftwareDocumentation = nullptr;
    QAction* About = nullptr;
};

}  // namespace vellumark
