#pragma once
// The desktop program: the main window and its event loop.

#include <string>

namespace vellumark {

// Opens the main window on the program folder (`home` when given, else VELLUMARK_HOME, else the
// executable's folder) and runs until it is closed; the exit status.
int RunDesktop(int argc, char** argv, const std::string& home = "");

}  // namespace vellumark
