// SIGINT and SIGTERM, counted for the message pump (platform_messages.cpp)
// and for loops that do not pump.
#include <atomic>
#include <csignal>

#include "platform/platform_state.h"

namespace {

// Lock-free, so the handler may touch it.
std::atomic<int> g_signalsReceived{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler needs a lock-free counter");

void onSignal(int) { g_signalsReceived.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

int platformInterruptsReceived() { return g_signalsReceived.load(std::memory_order_relaxed); }

void platformInstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
