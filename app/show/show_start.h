// The show's life shared by every mode: one configuration value, start-up of
// the engine and the scenes, the frame body, the catch-up to a later moment,
// and shut-down. The live loop (app/live) and the headless runs (app/capture,
// app/bench) build on it. Depends on the engine, the render chain and the timeline.
#pragma once

#include <cstdint>
#include <string>

#include "app/command_line.h"
#include "app/dialog/show_settings.h"
#include "app/show/frame_plan.h"
#include "engine/orbisane.h"

// Seconds spent in each part of start-up.
struct StartupTimings {
    double window = 0;    // engine, window, context, archive (and the song's render)
    double textures = 0;  // font, render-to-texture names, texture upload
    double shaders = 0;   // render targets and shader programs
    double geometry = 0;  // scene construction and init
    double music = 0;     // timer and song start
};

// Everything a show starts with, in one value: the data archive, the display
// and sound (as the dialog confirmed them, or the command line chose), how
// the engine runs, and where the platform's message boxes go.
struct ShowConfig {
    std::string archive;
    ShowSettingsValues settings;  // handed to orbInitEx
    OrbOptions engine;            // live or headless, vsync, start, display, icon
    bool boxesToStderrOnly = false;  // headless: a message box is only its line on stderr
};

// The show the command line asks for: the display choices as the dialog would
// confirm them; live, or headless for the headless modes.
ShowConfig showConfig(const LaunchOptions& options, const std::string& archive);

// Engine start with `config` and everything the show needs before its first
// frame. A live show configured to start past 0 catches up to its start
// here, on the 60 fps grid, before the timer and the music start.
void startShow(const ShowConfig& config, StartupTimings* timings = nullptr);

// Releases what startShow made, in order; harmless when it never ran.
void shutDownShow();

// The frame body both the live loop and the headless modes draw: read the
// clock once (orbUpdateTimer), advance the active scenes (orbAdvance), clear
// to the clear colour, draw them (orbRun).
void drawShowFrame();

// The colour every frame is cleared to and the fade-out fades to: black.
VELMORA_ORBISANE::Vector showClearColour();

// Grid frames first .. end - 1 of `rate`, each only clocked (the manual clock)
// and advanced, no GL: the scenes move on as a run that drew them would.
// False if SIGINT or SIGTERM stopped it.
bool advanceShowFrames(const FrameRate& rate, int64_t first, int64_t end);
// The catch-up of a run that begins past 0 (headless from a later moment, a
// live --start): the grid frames of `plan` before its first shown frame, from
// grid frame `firstFrame` on (the frames before it having run already).
// Afterwards every scene is where a run from the start leaves it.
bool advanceShowTo(const FramePlan& plan, int64_t firstFrame = 0);

// Logs the exception being handled as the show's failure: the engine's texts
// and, from libraries, std::exception (bad_alloc). Call only inside a catch
// block; any other kind goes on to the caller.
void logShowFailure();
// The same line for a failure whose text was caught earlier.
void logShowFailure(const std::string& text);
