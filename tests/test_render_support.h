// Shared fixture pieces for the render tests: a headless engine window, the
// render chain on top of it, log capture, and pixel access. Textures and the
// window are read back as RGBA bytes; window rows count from the bottom.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/orbisane.h"
#include "platform/platform.h"
#include "test_engine_fixture.h"
#include "gl/desktop_gl.h"
#include "render/post_processor.h"
#include "render/render_targets.h"
#include "render/shader_holder.h"

namespace rtest {

// The engine needs an archive with a song; the engine tests' small one will
// do, so these tests do not wait for the show's data.pak.
inline void openWindow(int width, int height) {
    OrbOptions options;
    options.headless = true;
    orbConfigure(options);
    static const std::string archive = engine_fixture::standardArchive("render_fixture.pak");
    orbInitEx(width, height, 32, false, false, false, false, 0, 0, archive.c_str());
}

inline void startChain() {
    g_renderTargets.init();
    g_shaderHolder.init();
}

// Undoes what a test set up, in the show's shut-down order, so that tests can
// also run one after another in one process.
inline void closeWindow() {
    glxSetDriverHooks({});
    platformSetBoxObserver(nullptr);
    orbSetLogSink(nullptr);
    g_renderTargets.release();
    g_shaderHolder.deinit();
    orbShutDown();
}

class GlTest : public ::testing::Test {
protected:
    void TearDown() override { closeWindow(); }
};

// Every orbMsg line while alive.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        orbSetLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { orbSetLogSink(nullptr); }
    std::string all() const {
        std::string joined;
        for (const std::string& line : lines) joined += line;
        return joined;
    }
};

struct Rgba {
    float r, g, b, a;
};

// A pixel of the window's picture, (0, 0) at the bottom left as in GL,
// whichever way the engine keeps its rows.
inline Rgba windowPixel(int x, int y) {
    const int w = orbGetWindowWidth(), h = orbGetWindowHeight();
    std::vector<GLubyte> rgba(static_cast<size_t>(w) * h * 4);
    orbReadPictureRgba(rgba.data());
    const GLubyte* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

inline std::vector<GLubyte> readTexture(GLuint texture, int size) {
    std::vector<GLubyte> bytes(static_cast<size_t>(size) * size * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

// An axis-aligned rectangle in the current projection, flat colour, no
// texture, no blending; leaves texturing enabled as the passes expect.
inline void fillRect(float x0, float y0, float x1, float y1, float r, float g, float b,
                     float a = 1) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
}

// Fills the capture with a picture drawn in capture pixels (0..1024).
template <typename Draw>
void capture(Draw draw) {
    glClearColor(0, 0, 0, 0);
    g_postProcessor.beginCapture(true);
    orbPerspective2D(1024, 1024);
    glLoadIdentity();
    draw();
}

}  // namespace rtest
