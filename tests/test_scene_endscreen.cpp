// The end screen drawn headless on the show's archive: nothing before
// 224000 ms, then the picture (right way round, slowly shrinking) with the
// title added, fading to black by 227200 ms.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/orbisane.h"
#include "scenes/end_screen_effect.h"
#include "test_scene_support.h"

namespace {

constexpr int kW = 128, kH = 96;
constexpr float kGrey = 0.25f;

struct Rgb { float r, g, b; };

// Nearest texel of an archive picture, repeating outside 0..1 like the GL texture.
Rgb texel(const VELMORA_ORBISANE::Texture* tex, float s, float t, float* alpha = nullptr) {
    s -= std::floor(s);
    t -= std::floor(t);
    const int x = std::min(tex->getWidth() - 1, int(s * tex->getWidth()));
    const int y = std::min(tex->getHeight() - 1, int(t * tex->getHeight()));
    const uint32_t w = tex->getImgData()[y * tex->getWidth() + x];
    if (alpha) *alpha = ((w >> 24) & 0xFF) / 255.0f;
    return {((w >> 16) & 0xFF) / 255.0f, ((w >> 8) & 0xFF) / 255.0f, (w & 0xFF) / 255.0f};
}

class EndScreenFrame : public ::testing::Test {
protected:
    void SetUp() override {
        OrbOptions options;
        options.headless = true;
        orbConfigure(options);
        orbSetLogSink([](const std::string&) {});
        orbInitEx(kW, kH, 32, false, false, false, false, 0, 0, LUMIVARRE_TEST_DATA);
        orbUploadTextures();
        scene.init(208000, 227500);
    }
    void TearDown() override {
        orbShutDown();
        orbSetLogSink(nullptr);
        orbConfigure(OrbOptions{});
    }

    // The frame the scene leaves over a grey window at a music position, RGB
    // 0..255, bottom row first.
    std::vector<uint8_t> drawAt(int position) {
        orbSetManualClock(position, (position - 208000) / 1000.0f, 1.0f / 60.0f);
        scene.update(float(position));
        scene.advance();
        glClearColor(kGrey, kGrey, kGrey, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.draw();
        return scenetest::windowRgb();
    }

    // Mean channel difference between a frame and the picture the scene should
    // draw at `position`: the end screen tinted by f, the title added with
    // strength f, sampled on the CPU. The margin above 1 maps the window's left
    // edge to s = m, so the file shows mirrored; `unmirrored` samples it the
    // other way round.
    double differenceFromExpected(const std::vector<uint8_t>& frame, int position, bool unmirrored) {
        const float p = (position - 208000) / 19500.0f;
        const float m = EndScreenEffect::margin(p);
        const float f = EndScreenEffect::fade(position);
        const float a = EndScreenEffect::strength(p);
        const VELMORA_ORBISANE::Texture* end = orbGetTexture("endscreen4.png");
        const VELMORA_ORBISANE::Texture* title = orbGetTexture("title.png");
        double sum = 0.0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const float u = (x + 0.5f) / kW, v = (y + 0.5f) / kH;
                const float s = unmirrored ? (1 - m) + u * (2 * m - 1) : m - u * (2 * m - 1);
                const Rgb e = texel(end, s, m - v * (2 * m - 1));
                float titleAlpha = 0.0f;
                const Rgb t = texel(title, u, 1 - v, &titleAlpha);
                const float k = f * titleAlpha * f * a;
                const float want[3] = {std::min(1.0f, e.r * f + t.r * k), std::min(1.0f, e.g * f + t.g * k),
                                       std::min(1.0f, e.b * f + t.b * k)};
                for (int c = 0; c < 3; ++c) sum += std::abs(frame[(y * kW + x) * 3 + c] - want[c] * 255.0f);
            }
        }
        return sum / (kW * kH * 3);
    }

    EndScreenEffect scene;
};

TEST_F(EndScreenFrame, OnlyStateChangesBefore224000) {
    const std::vector<uint8_t> frame = drawAt(223999);
    const uint8_t grey = uint8_t(std::lround(kGrey * 255));
    for (uint8_t value : frame) ASSERT_NEAR(value, grey, 1) << "the window must stay untouched";
    // The strands drawn after this scene inherit texturing on, blending off
    // and the fade colour.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
}

TEST_F(EndScreenFrame, AppearsAtOnceRightWayRoundAndFadesToBlack) {
    struct Moment { int position; float fade; };
    for (const Moment& at : {Moment{224000, 1.0f}, Moment{226600, 0.7071f}, Moment{227200, 0.0f}}) {
        SCOPED_TRACE(at.position);
        EXPECT_NEAR(EndScreenEffect::fade(at.position), at.fade, 1e-4);
        const std::vector<uint8_t> frame = drawAt(at.position);
        const double right = differenceFromExpected(frame, at.position, false);
        EXPECT_LT(right, 6.0) << "the picture replaces the whole window";
        if (at.fade > 0.5f) {
            const double unmirrored = differenceFromExpected(frame, at.position, true);
            EXPECT_GT(unmirrored, 2.0 * right) << "the stored-mirrored end screen must show mirrored";
        }
    }
}

}  // namespace
