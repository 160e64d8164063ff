#pragma once
// The desktop's "open with": hands a folder, a file or a web address to the program the desktop
// associates with it (xdg-open), started with an argument list, never through a shell.

#include <string>

namespace vellumark {

// Starts `opener` (found on PATH) with `target` as its only argument and does not wait for it;
// the child is reaped in the background. False, with the reason in `error`, when it could not
// be started. `target` is passed as one argument whatever it holds.
bool OpenWith(const std::string& target, std::string* error = nullptr,
              const std::string& opener = "xdg-open");

}  // namespace vellumark
