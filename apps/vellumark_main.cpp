// The vellumark executable: the desktop window without a command, the command line with one.
#include "cli/CommandLine.h"

#ifdef VELLUMARK_WITH_UI
#include "ui/DesktopApp.h"
#endif

#include <string>

int main(int argc, char** argv) {
#ifdef VELLUMARK_WITH_UI
    // No command: the window, on the program folder given with --home when there is one.
    if (argc == 1) return vellumark::RunDesktop(argc, argv);
    const std::string first = argv[1];
    if (argc == 3 && first == "--home") return vellumark::RunDesktop(1, argv, argv[2]);
    if (argc == 2 && first.rfind("--home=", 0) == 0)
        return vellumark::RunDesktop(1, argv, first.substr(7));
#endif
    return vellumark::RunCommandLine(argc, argv);
}
