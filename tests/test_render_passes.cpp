// The passes on real pixels: what glowComposite and edgeComposite put into
// the window, the blur programs' taps, the screen quads' orientation, and
// the GL state each pass leaves for the drawing after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "test_render_support.h"

namespace {

constexpr float kTolerance = 3.0f / 255;  // 8-bit targets, rounded at every step

class RenderGlowTest : public rtest::GlTest {};
class RenderBlurProgramTest : public rtest::GlTest {};
class RenderEdgeTest : public rtest::GlTest {};
class RenderScreenQuadTest : public rtest::GlTest {};
class RenderStateTest : public rtest::GlTest {};

void start(int width, int height) {
    rtest::openWindow(width, height);
    rtest::startChain();
}

void clearWindow(float r, float g, float b, float a) {
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A capture of one flat colour everywhere.
void captureFlat(float value) {
    glClearColor(value, value, value, 1);
    g_postProcessor.beginCapture(true);
}

// ---------------------------------------------------------------------------
// >>glow
// ---------------------------------------------------------------------------

// With a 1024x1024 window the capture lands pixel for pixel, and one texel of
// the 128x128 glow covers an 8x8 block; stretched back with the linear filter
// it becomes a tent 16 pixels wide. An 8x8 block aligned to that grid shrinks
// to exactly one texel of its own value.
TEST_F(RenderGlowTest, WithoutBlurAddsCaptureAndItsShrinkTimesGlowAmount) {
    start(1024, 1024);
    clearWindow(0, 0, 0, 0);
    const int bx = 8 * 40, by = 8 * 50;
    const float c = 0.4f, glowAmount = 0.5f;
    rtest::capture([&] { rtest::fillRect(bx, by, bx + 8, by + 8, c, c, c); });
    g_postProcessor.glowComposite(0, 0.007f, 0.007f, 0.91f, -1, glowAmount);

    // Tent weight of the glow texel at a pixel dx from the block's first pixel.
    auto tent = [](int d) { return std::fmax(0.0, 1.0 - std::fabs((d + 0.5) / 8.0 - 0.5)); };
    const struct {
        int dx, dy;
        bool inBlock;
    } probes[] = {{3, 3, true}, {4, 4, true}, {0, 7, true}, {8, 3, false},
                  {-1, 4, false}, {12, 3, false}, {3, -5, false}, {40, 40, false}};
    for (const auto& p : probes) {
        SCOPED_TRACE(::testing::Message() << "dx " << p.dx << " dy " << p.dy);
        const float expected =
            (p.inBlock ? c : 0) + glowAmount * c * static_cast<float>(tent(p.dx) * tent(p.dy));
        const rtest::Rgba got = rtest::windowPixel(bx + p.dx, by + p.dy);
        EXPECT_NEAR(got.r, expected, kTolerance);
        EXPECT_NEAR(got.g, expected, kTolerance);
        EXPECT_NEAR(got.b, expected, kTolerance);
    }
}

// A flat capture makes every blur tap the same texel value, so an iteration
// multiplies by blurAlpha * 1.2 twice (wide weights), and the bright pass
// squares. The 800x600 window takes the stretched capture and glow alike.
TEST_F(RenderGlowTest, BlurIterationsAndBrightPassScaleTheGlow) {
    start(800, 600);
    const struct {
        const char* what;
        float capture;
        int iterations;
        float blurAlpha, brightAlpha, glowAmount;
        float expected;
    } cases[] = {
        {"no blur", 0.25f, 0, 0.91f, -1, 1, 0.25f + 0.25f},
        {"negative iterations", 0.25f, -3, 0.91f, -1, 1, 0.25f + 0.25f},
        {"one iteration", 0.25f, 1, 1, -1, 1, 0.25f + 0.25f * 1.44f},
        {"alpha twice per iteration", 0.25f, 1, 0.5f, -1, 1, 0.25f + 0.25f * 1.44f * 0.25f},
        {"two iterations, half glow", 0.25f, 2, 0.91f, -1, 0.5f,
         0.25f + 0.5f * 0.25f * std::pow(1.2f * 0.91f, 4.0f)},
        {"bright pass squares", 0.4f, 0, 0.91f, 1, 1, 0.4f + 0.16f},
        {"bright pass times alpha", 0.4f, 0, 0.91f, 0.5f, 1, 0.4f + 0.08f},
        {"bright pass at zero", 0.4f, 0, 0.91f, 0, 1, 0.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearWindow(0, 0, 0, 0);
        captureFlat(c.capture);
        g_postProcessor.glowComposite(c.iterations, 0.007f, 0.007f, c.blurAlpha, c.brightAlpha,
                                      c.glowAmount);
        // Away from the border, where the clamped filter reaches black.
        for (const auto& [x, y] : {std::pair{400, 300}, {100, 500}, {700, 100}}) {
            const rtest::Rgba got = rtest::windowPixel(x, y);
            EXPECT_NEAR(got.r, c.expected, kTolerance) << x << "," << y;
            EXPECT_NEAR(got.b, c.expected, kTolerance) << x << "," << y;
        }
    }
}

TEST_F(RenderGlowTest, TwoCompositesInOneFrameAddToTheWindow) {
    start(800, 600);
    clearWindow(0.1f, 0.1f, 0.1f, 1);
    captureFlat(0.1f);
    g_postProcessor.glowComposite(0, 0.007f, 0.007f, 0.91f, -1, 1);
    EXPECT_NEAR(rtest::windowPixel(400, 300).g, 0.1f + 0.2f, kTolerance);
    captureFlat(0.15f);
    g_postProcessor.glowComposite(0, 0.007f, 0.007f, 0.91f, -1, 1);
    EXPECT_NEAR(rtest::windowPixel(400, 300).g, 0.1f + 0.2f + 0.3f, kTolerance);
}

// ---------------------------------------------------------------------------
// >>blur programs
// ---------------------------------------------------------------------------

// One lit texel, blurred once with a step of exactly one texel: the taps land
// on texel centres, so the five weights appear unmixed along the program's
// axis and nothing spreads across it.
TEST_F(RenderBlurProgramTest, FiveTapsAlongOneAxisWithTheirWeights) {
    start(320, 240);
    RenderTargets& t = g_renderTargets;
    const struct {
        ShaderProgram* program;
        const char* offsetName;
        bool horizontal;
        float weights[5];
    } cases[] = {
        {g_shaderHolder.blurx, "xoff", true, {0.1f, 0.25f, 0.5f, 0.25f, 0.1f}},
        {g_shaderHolder.blury, "yoff", false, {0.1f, 0.25f, 0.5f, 0.25f, 0.1f}},
        {g_shaderHolder.blur2x, "xoff", true, {0.1f, 0.2f, 0.4f, 0.2f, 0.1f}},
        {g_shaderHolder.blur2y, "yoff", false, {0.1f, 0.2f, 0.4f, 0.2f, 0.1f}},
    };
    const float alpha = 0.8f;
    std::vector<GLubyte> point(128 * 128 * 4, 0);
    const int cx = 64, cy = 64;
    for (int k = 0; k < 4; ++k) point[(cy * 128 + cx) * 4 + k] = 255;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.program->name);
        glBindTexture(GL_TEXTURE_2D, t.work128a);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 128, 128, GL_RGBA, GL_UNSIGNED_BYTE, point.data());

        c.program->use();
        c.program->setUniform1i("tex", 0);
        c.program->setUniform1f(c.offsetName, 1.0f / 128);
        c.program->setUniform1f("alpha", alpha);
        t.bindTextureFBO128(t.work128b);
        glBindTexture(GL_TEXTURE_2D, t.work128a);
        orbPerspective2D(1, 1);
        glLoadIdentity();
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        drawScreenQuad(false, true);  // texture (0,0) at the bottom left: texel for texel
        t.unbindFBO();
        c.program->unuse();

        const std::vector<GLubyte> out = rtest::readTexture(t.work128b, 128);
        auto at = [&](int along, int across) {
            const int x = c.horizontal ? cx + along : cx + across;
            const int y = c.horizontal ? cy + across : cy + along;
            return out[(y * 128 + x) * 4] / 255.0f;
        };
        for (int d = -3; d <= 3; ++d) {
            const float expected = (d >= -2 && d <= 2) ? alpha * c.weights[d + 2] : 0;
            EXPECT_NEAR(at(d, 0), expected, 2.0f / 255) << "tap " << d;
            EXPECT_NEAR(at(d, 1), 0, 1.0f / 255) << "across " << d;
        }
    }
}

// ---------------------------------------------------------------------------
// >>edge
// ---------------------------------------------------------------------------

// A faint red-only step: the Sobel response on either side of it is 4 times
// the difference across it, squared, summed over the colour channels (red
// alone here), and written as grey. A 512x512 window shows work512a texel for
// texel; blur steps of exactly one texel keep the taps on texel centres.
TEST_F(RenderEdgeTest, ReplacesTheWindowWithGreyEdges) {
    start(512, 512);
    const float step = 26.0f / 255;  // exact in 8 bits
    auto sobel = [](float difference) { return (4 * difference) * (4 * difference); };
    const struct {
        const char* what;
        int iterations;
        float blurAlpha;
        float atStep;  // at both pixels beside the step
    } cases[] = {
        {"no blur", 0, 1, sobel(step)},
        // Narrow weights (sum 1): the step spreads to 0.1, 0.3 | 0.7, 0.9 of
        // its height and keeps it; the vertical pass changes nothing.
        {"narrow blur", 1, 1, sobel(0.6f * step)},
        {"blurred to black", 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearWindow(1, 0, 0, 1);
        rtest::capture([&] { rtest::fillRect(512, 0, 1024, 1024, step, 0, 0); });
        g_postProcessor.edgeComposite(c.iterations, 1.0f / 512, 1.0f / 512, c.blurAlpha);

        const struct {
            int x;
            float expected;
        } probes[] = {{255, c.atStep}, {256, c.atStep}, {250, 0}, {300, 0}, {10, 0}};
        for (const auto& p : probes) {
            const rtest::Rgba got = rtest::windowPixel(p.x, 200);
            EXPECT_NEAR(got.r, p.expected, kTolerance) << "x " << p.x;  // the red is gone
            EXPECT_NEAR(got.g, p.expected, kTolerance) << "x " << p.x;
            EXPECT_NEAR(got.b, p.expected, kTolerance) << "x " << p.x;
        }
        GLint alphaBits = 0;
        glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
        if (alphaBits > 0) {
            EXPECT_EQ(rtest::windowPixel(256, 200).a, 0.0f);
        }
    }
}

// The edge program's alpha is 0 whatever it reads; seen in a target of our
// own, since the window may have no alpha channel to show it.
TEST_F(RenderEdgeTest, EdgeProgramWritesAlphaZero) {
    start(320, 240);
    RenderTargets& t = g_renderTargets;
    std::vector<GLubyte> opaque(512 * 512 * 4, 255);
    glBindTexture(GL_TEXTURE_2D, t.work512a);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 512, 512, GL_RGBA, GL_UNSIGNED_BYTE, opaque.data());
    t.bindTextureFBO512(t.work512b);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    g_shaderHolder.lap->use();
    g_shaderHolder.lap->setUniform1i("tex", 0);
    glBindTexture(GL_TEXTURE_2D, t.work512a);
    glDisable(GL_BLEND);
    drawScreenQuad(false, false);
    g_shaderHolder.lap->unuse();
    t.unbindFBO();
    const std::vector<GLubyte> out = rtest::readTexture(t.work512b, 512);
    for (int i : {0, 1000, 512 * 256 + 256, 512 * 512 - 1}) EXPECT_EQ(out[i * 4 + 3], 0) << i;
}

// ---------------------------------------------------------------------------
// >>screen quads
// ---------------------------------------------------------------------------

// A 2x2 picture, top row (t = 0) red and green, bottom row blue and white,
// repeating like the engine's textures.
GLuint makeQuadrantPicture() {
    const GLubyte pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return texture;
}

enum Colour { Red, Green, Blue, White };

TEST_F(RenderScreenQuadTest, MirrorFlagsAndEdgePlaceThePicture) {
    start(400, 300);
    const GLuint picture = makeQuadrantPicture();
    // Probe points as fractions of the window from its bottom-left corner.
    const struct {
        bool mirrorS, mirrorT;
        float edge;
        float fx, fy;
        Colour expected;
    } cases[] = {
        {false, false, 0, 0.25f, 0.75f, Red},    {false, false, 0, 0.75f, 0.75f, Green},
        {false, false, 0, 0.25f, 0.25f, Blue},   {false, false, 0, 0.75f, 0.25f, White},
        {true, false, 0, 0.25f, 0.75f, Green},   {false, true, 0, 0.25f, 0.75f, Blue},
        {true, true, 0, 0.25f, 0.75f, White},
        // Both flags with 1.05: s from -0.05 (left) to 1.05, t from 1.05
        // (bottom) to -0.05: upright, a little smaller, tiled at the rim.
        {true, true, 1.05f, 0.10f, 0.90f, Red},  {true, true, 1.05f, 0.60f, 0.90f, Green},
        {true, true, 1.05f, 0.10f, 0.10f, Blue}, {true, true, 1.05f, 0.02f, 0.98f, White},
        {true, true, 1.05f, 0.98f, 0.02f, Red},
        // No flags with 1.05: turned half a turn.
        {false, false, 1.05f, 0.10f, 0.90f, White},
    };
    const rtest::Rgba colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mirror " << c.mirrorS << c.mirrorT << " edge "
                                          << c.edge << " at " << c.fx << "," << c.fy);
        clearWindow(0, 0, 0, 1);
        glDisable(GL_BLEND);
        glColor4f(1, 1, 1, 1);
        glBindTexture(GL_TEXTURE_2D, picture);
        if (c.edge == 0)
            drawScreenQuad(c.mirrorS, c.mirrorT);
        else
            drawScreenQuadScaled(c.mirrorS, c.mirrorT, c.edge);
        const rtest::Rgba got = rtest::windowPixel(static_cast<int>(c.fx * 400),
                                                   static_cast<int>(c.fy * 300));
        const rtest::Rgba& want = colours[c.expected];
        EXPECT_EQ(got.r, want.r);
        EXPECT_EQ(got.g, want.g);
        EXPECT_EQ(got.b, want.b);
    }
    glDeleteTextures(1, &picture);
}

// ---------------------------------------------------------------------------
// >>state left behind
// ---------------------------------------------------------------------------

struct GlState {
    GLint framebuffer, viewport[4], program, activeUnit, texture0, texture1;
    GLboolean blend, depthTest, texturing0, texturing1;
    GLint blendSrc, blendDst;
    GLfloat colour[4], modelview[16], projection[16];
};

GlState readState() {
    GlState s{};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &s.framebuffer);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeUnit);
    s.blend = glIsEnabled(GL_BLEND);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &s.blendDst);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
    // Reading the units' state selects them; put the active unit back after.
    glx.glActiveTextureARB(GL_TEXTURE0_ARB);
    s.texturing0 = glIsEnabled(GL_TEXTURE_2D);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture0);
    glx.glActiveTextureARB(GL_TEXTURE1_ARB);
    s.texturing1 = glIsEnabled(GL_TEXTURE_2D);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture1);
    glx.glActiveTextureARB(s.activeUnit);
    return s;
}

std::vector<GLfloat> engineProjection() {
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    orbPerspective3D();
    std::vector<GLfloat> m(16);
    glGetFloatv(GL_PROJECTION_MATRIX, m.data());
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(mode);
    return m;
}

const GLfloat kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(RenderStateTest, EachPassLeavesItsState) {
    start(640, 480);
    const RenderTargets& t = g_renderTargets;
    const std::vector<GLfloat> engine3D = engineProjection();

    // A scene's own state must survive the capture.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.5f, 0.25f, 1, 1);
    g_postProcessor.beginCapture(true);
    GlState s = readState();
    EXPECT_EQ(s.framebuffer, static_cast<GLint>(t.fbo1024.id));
    EXPECT_THAT(s.viewport, ::testing::ElementsAre(0, 0, 1024, 1024));
    EXPECT_TRUE(s.blend);
    EXPECT_EQ(s.blendSrc, GL_SRC_ALPHA);
    EXPECT_THAT(s.colour, ::testing::ElementsAre(0.5f, 0.25f, 1, 1));

    g_postProcessor.glowComposite(2, 0.007f, 0.007f, 0.91f, -1, 1);
    s = readState();
    EXPECT_EQ(s.framebuffer, static_cast<GLint>(orbGetWindowFramebuffer()));
    EXPECT_THAT(s.viewport, ::testing::ElementsAre(0, 0, 640, 480));
    EXPECT_TRUE(s.blend);
    EXPECT_EQ(s.blendSrc, GL_ONE);
    EXPECT_EQ(s.blendDst, GL_ONE);
    EXPECT_TRUE(s.depthTest);
    EXPECT_EQ(s.activeUnit, GL_TEXTURE0_ARB);
    EXPECT_TRUE(s.texturing0);
    EXPECT_EQ(s.texture0, static_cast<GLint>(t.capture1024));
    EXPECT_FALSE(s.texturing1);
    EXPECT_EQ(s.texture1, static_cast<GLint>(t.work128a));
    EXPECT_EQ(s.program, 0);
    EXPECT_THAT(s.colour, ::testing::ElementsAre(1, 1, 1, 1));
    EXPECT_THAT(s.modelview, ::testing::ElementsAreArray(kIdentity));
    EXPECT_THAT(s.projection, ::testing::ElementsAreArray(engine3D));

    g_postProcessor.beginCapture(true);
    g_postProcessor.edgeComposite(1, 0.002f, 0.002f, 0.5f);
    s = readState();
    EXPECT_EQ(s.framebuffer, static_cast<GLint>(orbGetWindowFramebuffer()));
    EXPECT_THAT(s.viewport, ::testing::ElementsAre(0, 0, 640, 480));
    EXPECT_FALSE(s.blend);
    EXPECT_TRUE(s.depthTest);
    EXPECT_EQ(s.activeUnit, GL_TEXTURE0_ARB);
    EXPECT_TRUE(s.texturing0);
    EXPECT_EQ(s.texture0, static_cast<GLint>(t.work512a));
    EXPECT_EQ(s.program, 0);
    EXPECT_THAT(s.colour, ::testing::ElementsAre(1, 1, 1, 1));
    EXPECT_THAT(s.modelview, ::testing::ElementsAreArray(kIdentity));
    EXPECT_THAT(s.projection, ::testing::ElementsAreArray(engine3D));

    // Screen quads keep the caller's texture, colour and blending.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1, 1, 1, 0.5f);
    glBindTexture(GL_TEXTURE_2D, t.work256);
    drawScreenQuadScaled(false, true, 1.1f);
    s = readState();
    EXPECT_FALSE(s.depthTest);
    EXPECT_TRUE(s.texturing0);
    EXPECT_EQ(s.texture0, static_cast<GLint>(t.work256));
    EXPECT_TRUE(s.blend);
    EXPECT_EQ(s.blendDst, GL_ONE);
    EXPECT_THAT(s.colour, ::testing::ElementsAre(1, 1, 1, 0.5f));
    EXPECT_THAT(s.modelview, ::testing::ElementsAreArray(kIdentity));
    EXPECT_THAT(s.projection, ::testing::ElementsAreArray(engine3D));
}

// The passes look every uniform up by name; none of them is missing.
TEST_F(RenderStateTest, PassesFindEveryUniform) {
    start(320, 240);
    rtest::LogCapture log;
    g_postProcessor.beginCapture(true);
    g_postProcessor.edgeComposite(1, 0.002f, 0.002f, 0.5f);
    g_postProcessor.glowComposite(1, 0.007f, 0.007f, 0.91f, 0.5f, 1);
    EXPECT_EQ(log.all(), "");
}

}  // namespace
