// The headless show: the engine on SDL's offscreen driver (EGL, no X server),
// the same start-up as the live show, and frames drawn on a fixed grid of show
// time, so any moment can be reproduced exactly. Screenshot and render modes.
#pragma once

#include <cstdint>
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
    // Draws the frame at the given clock. An invisible frame runs every
    // scene's logic with rasterisation discarded (cheap warm-up).
    void drawFrame(int positionMs, double timeS, double deltaS, bool visible);
    // Runs the warm-up frames of `plan`; false if interrupted (SIGINT/SIGTERM).
    bool warmUp(const FramePlan& plan);
    // The frame just drawn as RGB bytes, top row first (GL's rows start at the bottom).
    void readFrame(std::vector<uint8_t>& rgb);
    // Shows the drawn frame (the same swap the live loop does).
    void present();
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

int runScreenshot(const LaunchOptions& options, const std::string& archive);
int runRender(const LaunchOptions& options, const std::string& archive);
