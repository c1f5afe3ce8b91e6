// The console's Ctrl-C, Ctrl-Break and close, counted as the POSIX side counts
// SIGINT and SIGTERM. Windows calls the handler on a thread of its own.
#include <windows.h>

#include <atomic>

#include "platform/platform_state.h"

namespace {

std::atomic<int> g_interruptsReceived{0};

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        g_interruptsReceived.fetch_add(1, std::memory_order_relaxed);
        return TRUE;
    case CTRL_CLOSE_EVENT:
        // The process ends when this returns: the few seconds Windows allows
        // let the show finish what it is writing and exit by itself.
        g_interruptsReceived.fetch_add(1, std::memory_order_relaxed);
        Sleep(5000);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

int platformInterruptsReceived() { return g_interruptsReceived.load(std::memory_order_relaxed); }

void platformInstallSignalHandlers() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }
