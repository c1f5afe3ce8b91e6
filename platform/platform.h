// Platform layer: the small set of window-system services the show needs
// (message pump, message boxes, GL entry-point lookup, buffer swap), on SDL2.
// Everything here also works headless: boxes go to stderr, the pump reports
// SIGINT/SIGTERM as a quit message.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

// ---------------------------------------------------------------------------
// >>messages: one window message per main-loop pass
// ---------------------------------------------------------------------------

enum class PlatformMessageKind {
    Quit,     // window closed, SIGINT, SIGTERM
    KeyDown,  // `key` holds the key code (kPlatformKeyEscape for Escape)
    KeyUp,
    Other,    // anything else the window receives (expose, focus, ...)
};

// Key codes as Windows names them (letters are their upper-case codes).
constexpr int kPlatformKeyEscape = 0x1B;
constexpr int kPlatformKeyReturn = 0x0D;  // also the keypad's Enter
constexpr int kPlatformKeyF11 = 0x7A;

struct PlatformMessage {
    PlatformMessageKind kind = PlatformMessageKind::Other;
    int key = 0;
    bool alt = false;  // an Alt key was held (key messages)
};

// Takes one message without waiting; false when the queue is empty.
bool platformPeekMessage(PlatformMessage& message);
void platformTranslateMessage(const PlatformMessage& message);
void platformDispatchMessage(const PlatformMessage& message);
// Installs SIGINT/SIGTERM handlers that post a Quit message.
void platformInstallSignalHandlers();
// True once SIGINT or SIGTERM arrived (also for loops that do not pump).
bool platformInterrupted();
// Windows: the name of the event that asks process `processId`, a copy of this
// program, to stop as SIGTERM does on POSIX (its parent sets it).
std::string platformStopRequestName(unsigned long processId);

// ---------------------------------------------------------------------------
// >>boxes: modal message boxes
// ---------------------------------------------------------------------------

constexpr unsigned kBoxOk = 0x0;
constexpr unsigned kBoxIconError = 0x10;
constexpr unsigned kBoxIconWarning = 0x30;
constexpr unsigned kBoxTopmost = 0x40000;

// Shows a modal box (OK only) owned by `owner` (an SDL_Window* or null) and
// always writes "caption: text" to stderr. Never blocks when headless or when no
// display is available. Returns when the user dismissed it. An interrupt
// (SIGINT, SIGTERM; on Windows the console's events) closes the box and ends
// the process with kPlatformExitInterrupted, as a user who stops a program
// stuck on a box expects.
void platformMessageBox(void* owner, const char* text, const char* caption, unsigned style);
// The exit code of a process an interrupt ended (128 + SIGINT, as shells report it).
constexpr int kPlatformExitInterrupted = 130;

struct PlatformBoxRecord {
    std::string text;
    std::string caption;
    unsigned style;
};
// Tests: every box is passed to the observer (and not shown) while one is set.
void platformSetBoxObserver(std::function<void(const PlatformBoxRecord&)> observer);
// When true, boxes are only written to stderr (headless modes).
void platformSetBoxesToStderrOnly(bool onlyStderr);
// The engine says whether it runs headless (no window to own a box); the
// platform layer sits below the engine and never asks it.
void platformSetHeadless(bool headless);

// ---------------------------------------------------------------------------
// >>gl: entry points and presentation
// ---------------------------------------------------------------------------

void* platformGetProcAddress(const char* name);  // null when the driver lacks it
void platformSwapBuffers(void* hdc);
// True when a display server can be reached (X11 or Wayland).
bool platformHasDisplay();
// An X server resets when its last client leaves (Xvfb, a bare Xorg) and turns
// away the connections that come meanwhile: another program's, or this one's a
// moment after its own probe closed. Xvfb turned away one in a hundred such
// connections, more on a busy machine, none after 20 ms. Whoever connects asks
// again after a refusal, this many times in all, this far apart.
constexpr int kDisplayConnectTries = 10;
constexpr int kDisplayRetryMs = 20;
// Runs `connect` (true when connected) until it connects, as often and as far
// apart as above. Inline: the dialog module, loaded on its own, uses it too.
template <typename Connect>
bool platformConnectAskingAgain(Connect connect) {
    for (int attempt = 0; attempt < kDisplayConnectTries; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kDisplayRetryMs));
        if (connect()) return true;
    }
    return false;
}
// Starts SDL's video on the display server, asking again after a refusal as
// above. False (SDL_GetError() says why) when it stays refused.
bool platformStartVideo();

// >>displays: the monitors of the desktop, in SDL's numbering (0 is the primary)
struct PlatformRect {
    int x = 0, y = 0, width = 0, height = 0;
};
int platformDisplayCount();  // 0 when there is no display
bool platformDisplayBounds(int display, PlatformRect& bounds);

// ---------------------------------------------------------------------------
// >>sound
// ---------------------------------------------------------------------------

// Keeps the system's sound library from writing its own errors to stderr
// (libasound's block of lines at every failed open); the engine reports a
// missing device itself, once. Call before SDL's audio starts; once is enough.
void platformQuietSoundLibrary();

// ---------------------------------------------------------------------------
// >>exit: refusals that end the process where they are found
// ---------------------------------------------------------------------------

// Runs before such an exit and returns the code to exit with: the headless
// modes finish a video there and make the live show's 0 a failure. Null (the
// default) exits with the code as given.
void platformSetExitHook(std::function<int(int exitCode)> hook);
// Runs the hook (once; an exit from inside it goes straight out), then exit().
[[noreturn]] void platformExit(int exitCode);
