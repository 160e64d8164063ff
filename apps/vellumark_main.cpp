// The vellumark executable: the desktop window without arguments, the command line with them.
#include "cli/CommandLine.h"

#ifdef VELLUMARK_WITH_UI
#include "ui/DesktopApp.h"
#endif

int main(int argc, char** argv) {
#ifdef VELLUMARK_WITH_UI
    if (argc == 1) return vellumark::RunDesktop(argc, argv);
#endif
    return vellumark::RunCommandLine(argc, argv);
}
