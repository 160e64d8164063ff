#include "core/JobStop.h"

#include <atomic>
#include <csignal>

namespace vellumark {

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void OnStopSignal(int) {
    RequestJobStop();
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

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace vellumark
