// The platform layer's one state, a part per unit: what the message pump has
// reported, how boxes are shown, and what runs before an exit. The interrupt
// count the handler writes stays beside the handler (platform_interrupts_*.cpp):
// a handler may touch nothing but a lone lock-free counter. Internal to platform/.
#pragma once

#include <functional>

#include "platform/platform.h"

struct PlatformState {
    // >>messages: interrupts already posted as Quit messages
    int signalsReported = 0;

    // >>boxes
    std::function<void(const PlatformBoxRecord&)> boxObserver;  // tests
    bool boxesToStderrOnly = false;
    bool headless = false;

    // >>exit
    std::function<int(int exitCode)> exitHook;
};

PlatformState& platformState();

// How many interrupts (SIGINT/SIGTERM, or the console's Ctrl-C, Ctrl-Break and
// close) have arrived since start; safe on any thread.
int platformInterruptsReceived();

// Shows one modal box on the screen and waits for it to be closed; `style`
// holds the box's icon and buttons as Windows numbers them.
void platformShowBox(void* owner, const char* text, const char* caption, unsigned style);
// The calling thread, as platformCloseBox names it.
unsigned long platformBoxThread();
// Closes the box that `thread` shows (platformShowBox); from another thread,
// and harmless when there is none.
void platformCloseBox(unsigned long thread);
