#include "core/OutputSwap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/JobStop.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// The entries of a folder, read whole before any is changed.
std::vector<fs::path> Entries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    return entries;
}

// "<parent>/.<name><suffix>": hidden beside the folder, on the same file system.
std::string Beside(const std::string& folder, const std::string& suffix) {
    const fs::path path(folder);
    return (path.parent_path() / ("." + path.filename().string() + suffix)).string();
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Removes a folder by first renaming it out of the way, so that a kill in the middle leaves a
// name Recover knows to remove rather than a half-removed documentation folder.
void Discard(const std::string& folder, const std::string& path) {
    std::error_code ec;
    const std::string doomed = Beside(folder, ".discard-" + std::to_string(::getpid()));
    fs::remove_all(doomed, ec);
    fs::rename(path, doomed, ec);
    fs::remove_all(ec ? path : doomed, ec);
}

}  // namespace

std::string OutputSwap::LockPath(const std::string& folder) {
    return Beside(folder, ".lock");
}

std::string OutputSwap::AsidePath(const std::string& folder) {
    return Beside(folder, ".previous");
}

void OutputSwap::Recover(const std::string& folder) {
    std::error_code ec;
    const fs::path parent = fs::path(folder).parent_path();
    const std::string discardPrefix = "." + fs::path(folder).filename().string() + ".discard-";
    for (const fs::path& entry : Entries(parent))
        if (entry.filename().string().rfind(discardPrefix, 0) == 0) fs::remove_all(entry, ec);
    // The earlier documentation is still aside: the run that moved it never finished, so what
    // stands in its place is incomplete.
    const std::string aside = AsidePath(folder);
    if (IsFolder(aside)) {
        if (Exists(folder)) Discard(folder, folder);
        fs::rename(aside, folder, ec);
    }
    // The modern site's own swap inside the folder.
    if (!IsFolder(folder)) return;
    for (const fs::path& entry : Entries(folder)) {
        const std::string name = entry.filename().string();
        if (name.rfind(".site-new-", 0) == 0) {
            fs::remove_all(entry, ec);
        } else if (name.rfind(".site-old-", 0) == 0) {
            if (!Exists(folder + "/site"))
                fs::rename(entry, folder + "/site", ec);
            else
                fs::remove_all(entry, ec);
        }
    }
}

std::unique_ptr<OutputSwap> OutputSwap::Begin(const std::string& folder, bool wait,
                                              std::string* problem) {
    std::error_code ec;
    fs::create_directories(fs::path(folder).parent_path(), ec);
    const std::string lockPath = LockPath(folder);
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        if (problem)
            *problem = "cannot open the lock file " + lockPath + ": " +
                       (errno == ELOOP ? std::string("it is a symbolic link")
                                       : std::string(std::strerror(errno)));
        return nullptr;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || !wait || JobStopRequested()) {
            if (problem)
                *problem = errno == EWOULDBLOCK || JobStopRequested()
                               ? "another documentation run is writing " + folder +
                                     "; try again when it has ended (or add --wait)"
                               : "cannot lock " + lockPath + ": " + std::strerror(errno);
            ::close(fd);
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::unique_ptr<OutputSwap> swap(new OutputSwap(folder, fd));
    Recover(folder);
    if (fs::is_symlink(fs::symlink_status(folder, ec))) {
        if (problem)
            *problem = "the output folder " + folder +
                       " is a symbolic link; links are not followed, nothing was written";
        return nullptr;
    }
    if (Exists(folder) && !IsFolder(folder)) return swap;  // the run reports what is in the way
    // An empty folder (the extraction makes it) holds no documentation to keep: what a failed
    // first run writes stays for the user to look at.
    if (IsFolder(folder) && !Entries(folder).empty()) {
        fs::rename(folder, AsidePath(folder), ec);
        if (ec) {
            if (problem)
                *problem = "cannot move the earlier documentation " + folder + " aside (" +
                           ec.message() + "); nothing was changed";
            return nullptr;  // the destructor lets the lock go; nothing was moved
        }
        swap->hadEarlier_ = true;
    }
    return swap;
}

void OutputSwap::Finish(bool succeeded) {
    if (finished_) return;
    finished_ = true;
    const std::string aside = AsidePath(folder_);
    if (hadEarlier_ && IsFolder(aside)) {
        if (succeeded) {
            Discard(folder_, aside);
        } else {
            if (Exists(folder_)) Discard(folder_, folder_);
            std::error_code ec;
            fs::rename(aside, folder_, ec);
        }
    }
}

OutputSwap::~OutputSwap() {
    Finish(false);
    if (lockFd_ >= 0) ::close(lockFd_);
}

}  // namespace vellumark
