// The console's Ctrl-C, Ctrl-Break and close, and the stop event a --jobs
// parent sets for each of its pieces (their standard streams are pipes, so no
// console event reaches them), counted as the POSIX side counts SIGINT and
// SIGTERM. Windows calls the console handler on a thread of its own; the
// event has a thread of its own that only waits.
#include <windows.h>

#include <atomic>
#include <thread>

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

void platformInstallSignalHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    // Made by the parent (app/system/child_process_win32.cpp) before this
    // process ran, so a stop asked early is not lost; opened or made here
    // alike, since a process nobody started as a piece simply never sees it set.
    const std::string name = platformStopRequestName(GetCurrentProcessId());
    if (HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, name.c_str())) {
        std::thread([stop] {
            if (WaitForSingleObject(stop, INFINITE) == WAIT_OBJECT_0)
                g_interruptsReceived.fetch_add(1, std::memory_order_relaxed);
        }).detach();
    }
}
