// A headless engine with just the scenes under test on the timeline, and the
// window's pixels read back (row 0 at the bottom, as GL counts).
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "engine/orbisane.h"

namespace scenetest {

// The window's picture, RGB 0..255, bottom row first as GL counts rows (the
// engine reads it back top row first).
inline std::vector<uint8_t> windowRgb() {
    const int w = orbGetWindowWidth(), h = orbGetWindowHeight();
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4), rgb(static_cast<size_t>(w) * h * 3);
    orbReadPictureRgba(rgba.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(static_cast<size_t>(y) * w + x) * 3 + c] = rgba[(static_cast<size_t>(h - 1 - y) * w + x) * 4 + c];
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
