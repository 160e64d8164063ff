#pragma once
// The desktop program: the main window and its event loop.

namespace vellumark {

// Opens the main window on the program folder (VELLUMARK_HOME or the executable's folder) and
// runs until it is closed; the exit status.
int RunDesktop(int argc, char** argv);

}  // namespace vellumark
