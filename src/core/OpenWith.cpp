#include "core/OpenWith.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace vellumark {

bool OpenWith(const std::string& target, std::string* error, const std::string& opener) {
    std::vector<char*> argv = {const_cast<char*>(opener.c_str()), const_cast<char*>(target.c_str()),
                               nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        if (error) *error = "Cannot start " + opener + ": " + std::strerror(rc);
        return false;
    }
    // The opener usually hands over to the associated program and ends at once; wait for it
    // away from the caller so that no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace vellumark
