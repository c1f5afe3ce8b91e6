// A headless engine with just the scenes under test on the timeline, and the
// window's pixels read back (row 0 at the bottom, as GL counts).
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "engine/orbisane.h"

namespace scenetest {

// The window's picture as the engine keeps it, RGB 0..255, bottom row first
// (GL's order), whichever way the rows lie in memory.
inline std::vector<uint8_t> windowRgb() {
    const int w = orbGetWindowWidth(), h = orbGetWindowHeight();
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4), rgb(static_cast<size_t>(w) * h * 3);
    orbReadPictureRgba(rgba.data());
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
        for (int c = 0; c < 3; ++c) rgb[3 * i + c] = rgba[4 * i + c];
    return rgb;
}

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

inline void startEngine(int width, int height, int aspect = 0) {
    OrbOptions options;
    options.headless = true;
    orbConfigure(options);
    orbInitEx(width, height, 32, false, false, false, false, 0, aspect, LUMIVARRE_TEST_DATA);
    orbUploadTextures();
}

// One frame as the main loop draws it, cleared to `clear` first.
inline Pixels drawFrame(int positionMs, float timeS, float clear = 0.0f) {
    orbSetManualClock(positionMs, timeS, 1.0f / 60.0f);
    orbUpdateTimer();
    orbAdvance();
    glClearColor(clear, clear, clear, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    orbRun();
    Pixels p;
    p.width = orbGetWindowWidth();
    p.height = orbGetWindowHeight();
    p.rgb = windowRgb();
    return p;
}

}  // namespace scenetest
