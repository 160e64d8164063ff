// The vellumark executable: the desktop window without a command, the command line with one.
#include "cli/CommandLine.h"

#ifdef VELLUMARK_WITH_UI
#include "ui/DesktopApp.h"
#endif

#include <string>

int main(int argc, char** argv) {
#ifdef VELLUMARK_WITH_UI
    // No command: the window, on the program folder given with --home when there is one. Without
    // a display Qt would abort; one line says why instead.
    const std::string first = argc > 1 ? argv[1] : "";
    const bool window = argc == 1 || (argc == 3 && first == "--home") ||
                        (argc == 2 && first.rfind("--home=", 0) == 0);
    if (window) {
        if (const std::string why = vellumark::WindowUnavailableReason(); !why.empty())
            return vellumark::RefuseWindow(why);
        if (argc == 1) return vellumark::RunDesktop(argc, argv);
        return vellumark::RunDesktop(1, argv, argc == 3 ? std::string(argv[2]) : first.substr(7));
    }
    return vellumark::RunCommandLine(argc, argv, /*withWindow=*/true);
#else
    return vellumark::RunCommandLine(argc, argv);
#endif
}
