// The platform layer's one state, a part per unit: what the message pump has
// reported, how boxes are shown, and what runs before an exit. The signal
// count the handler writes stays beside the handler (platform_messages.cpp):
// a handler may touch nothing but a lone sig_atomic_t. Internal to platform/.
#pragma once

#include <csignal>
#include <functional>

#include "platform/platform.h"

struct PlatformState {
    // >>messages: signals already posted as Quit messages
    sig_atomic_t signalsReported = 0;

    // >>boxes
    std::function<void(const PlatformBoxRecord&)> boxObserver;  // tests
    bool boxesToStderrOnly = false;
    bool headless = false;

    // >>exit
    std::function<int(int exitCode)> exitHook;
};

PlatformState& platformState();
