#include "core/JobStop.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace vellumark {

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

// Set before the handlers are: what the first Ctrl-C writes, and whether standard error is a
// terminal, where a progress line may be open and is cleared first.
const char* stopNotice = nullptr;
std::size_t stopNoticeLength = 0;
bool noticeOnTerminal = false;

extern "C" void OnStopSignal(int signal) {
    RequestJobStop();
    if (signal != SIGINT || stopNotice == nullptr) return;
    const int saved = errno;
    if (noticeOnTerminal) (void)!::write(STDERR_FILENO, "\r\033[K", 4);
    (void)!::write(STDERR_FILENO, stopNotice, stopNoticeLength);
    (void)!::write(STDERR_FILENO, "\n", 1);
    errno = saved;
}

}  // namespace

void RequestJobStop() {
    stopRequested.store(true, std::memory_order_relaxed);
}

bool JobStopRequested() {
    return stopRequested.load(std::memory_order_relaxed);
}

void ClearJobStopRequest() {
    stopRequested.store(false, std::memory_order_relaxed);
}

void CatchStopSignals(const char* notice) {
    stopNotice = notice;
    stopNoticeLength = notice ? std::strlen(notice) : 0;
    noticeOnTerminal = ::isatty(STDERR_FILENO) == 1;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace vellumark
