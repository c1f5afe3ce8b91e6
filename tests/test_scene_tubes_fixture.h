// A headless engine on the show's data.pak with the render chain, inside a
// show of its own (its generator and shared beat clock), for drawing one tube or strand scene at chosen music
// positions and reading back the window.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/orbisane.h"
#include "render/render_targets.h"
#include "render/shader_holder.h"
#include "toolkit/show_state.h"

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        OrbOptions options;
        options.headless = true;
        orbConfigure(options);
        orbInitEx(160, 120, 32, false, false, false, false, 0, 0, LUMIVARRE_TEST_DATA);
        orbUploadTextures();
        g_renderTargets.init();
        g_shaderHolder.init();
    }
    void TearDown() override {
        g_renderTargets.release();
        g_shaderHolder.deinit();
        orbShutDown();
        orbConfigure(OrbOptions{});
    }

    // One frame of `scene` at the music position, drawn the way the show does:
    // window cleared to black, projection the engine's.
    void drawAt(VELMORA_ORBISANE::Base& scene, int positionMs) {
        orbSetManualClock(positionMs, positionMs / 1000.0f, 1.0f / 60.0f);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        orbPerspective3D();
        glLoadIdentity();
        scene.update(static_cast<float>(positionMs));
        scene.advance();
        scene.draw();
    }

    // Largest channel value anywhere in the window.
    int brightestChannel() {
        const int w = orbGetWindowWidth(), h = orbGetWindowHeight();
        std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        int most = 0;
        for (uint8_t c : rgb) most = c > most ? c : most;
        return most;
    }

    const ShowState show;
};
