// The headless show: the engine on SDL's offscreen driver (EGL, no X server),
// the same start-up as the live show, and frames drawn on a fixed grid of show
// time, so any moment can be reproduced exactly. Screenshot and render modes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/frame_plan.h"
#include "app/show_main.h"

class HeadlessShow {
public:
    // Engine on the offscreen driver with the options' display settings, then
    // the show's start-up. Throws what the engine throws.
    void start(const LaunchOptions& options, const std::string& archive, StartupTimings* timings = nullptr);
    // Draws the frame at the given clock (advancing the scenes to it first).
    void drawFrame(int positionMs, double timeS, double deltaS);
    // Advances the scenes to the given clock without drawing: a frame nobody sees.
    void advanceFrame(int positionMs, double timeS, double deltaS);
    // Advances through the warm-up frames of `plan` from grid frame
    // `firstFrame` on (the frames before it already ran) without drawing
    // them; false if interrupted (SIGINT/SIGTERM).
    bool warmUp(const FramePlan& plan, int64_t firstFrame = 0);
    // The frame just drawn as RGB bytes, top row first.
    void readFrame(std::vector<uint8_t>& rgb);
    // The frame just drawn as GL copies it fastest: width * height RGBA
    // pixels, top row first, into `rgba`.
    void readFrameRgba(uint8_t* rgba);
    // Shows the drawn frame (the same swap the live loop does).
    void present();
    // Runs `finish` if a driver refusal ends the process inside a frame (a
    // render finishes its video there); null to forget it. Such an exit is
    // always a failure here, also where the live show ends with 0.
    void finishBeforeExit(std::function<void()> finish);
    void stop();

    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_ = 0;
    int height_ = 0;
    bool started_ = false;
};

// Exit code of a headless run that SIGINT or SIGTERM stopped.
constexpr int kExitInterrupted = 130;

int runRender(const LaunchOptions& options, const std::string& archive);
