#pragma once
// The project options: one row each, naming where the option is kept, what a new project gets,
// how the command line explains it and how the project editor shows it. The DataStore
// statements, the command line's --set and `project show`, the demo project and the project
// editor all walk this table, so adding an option is one row here plus the code that uses it.
//
// The project's name is no option: it is the key the windows and the command line find a
// project by, and it leads every t_Projects statement.

#include <span>
#include <string>

#include "core/AppContext.h"

namespace vellumark {

// What an option holds.
enum class OptionKind {
    OnOff,     // a Boolean: a YESNO column, "True" or "False" in x_ProjectOptions, a check box
    Text,      // up to 255 characters (VARCHAR(255))
    LongText,  // any length (LONGTEXT)
};

// Where an option is kept. The t_Projects columns are fixed; an option added later is a row of
// x_ProjectOptions (fk_ProjectID, OptionName, OptionValue), and a project made before the option
// existed has no row: it reads as off or empty.
enum class OptionStore { ProjectsColumn, OptionsTable };

// The frame of the project editor that shows the option.
// None: kept and set from the command line only.
enum class EditorFrame { Documentation, Html, Output, None };

struct ProjectOption {
    // The t_Projects column or the OptionName, the ProjectSettings member and the command
    // line's OPTION all go by this name.
    const char* name;
    OptionKind kind;
    OptionStore store;
    bool ProjectSettings::*flag = nullptr;         // OnOff
    std::string ProjectSettings::*text = nullptr;  // Text and LongText
    // A new project's value.
    bool newOn = false;
    const char* newText = "";
    // What the option does, for the command line's help.
    const char* help = "";
    // Place (from 1) of a t_Projects column in the INSERT of a new project and in the UPDATE
    // that saves a project: the two statements have their own column orders.
    int insertAt = 0;
    int updateAt = 0;
    // The project editor: frame, place in it (from 1), control name, caption, tooltip.
    EditorFrame frame = EditorFrame::Documentation;
    int editorAt = 0;
    const char* control = "";
    const char* caption = "";
    const char* tooltip = "";
    int maxLength = 0;              // text boxes; 0: no limit
    bool alwaysOnInEditor = false;  // shown ticked and disabled, saved as on
    // An x_ProjectOptions row read and written without statement lines in the job log (an
    // option that came after the logs were settled).
    bool quiet = false;
    // A colour of the pages' tables: takes what IsPageColour accepts.
    bool colour = false;
};

// Every option: the t_Projects columns in their column order, then the x_ProjectOptions rows.
std::span<const ProjectOption> ProjectOptions();

// The option of that name, letter case ignored; null when there is none.
const ProjectOption* FindProjectOption(const std::string& name);

// Whether the pages can show `text` as a colour: an HTML colour name (red, navy ...), #RGB or
// #RRGGBB in hexadecimal, or nothing (a documentation run puts the default in).
bool IsPageColour(const std::string& text);

// Sets every option of `p` to a new project's value.
void SetNewProjectValues(ProjectSettings& p);

}  // namespace vellumark
