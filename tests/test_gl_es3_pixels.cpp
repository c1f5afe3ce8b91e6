// The ES 3 back end drawing into a real OpenGL ES 3.0 context (SDL's, on the
// headless driver): a quad, a quad strip, a textured quad, an indexed array
// and wide lines land where the desktop puts them, read back pixel by pixel;
// and the engine's picture made, read back top row first and put on the
// window upright.
// Depends on: gl/draw.h with the es3 back end, SDL, GLES3/gl3.h (numbers only).
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gl/draw.h"
#include "gl/picture.h"

namespace {

constexpr int kSize = 64;

class Es3Pixels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow("es3", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        if (context_ == nullptr) GTEST_SKIP() << "no OpenGL ES 3.0 context here: " << SDL_GetError();
        readPixels_ = reinterpret_cast<PFNGLREADPIXELSPROC>(SDL_GL_GetProcAddress("glReadPixels"));
        ASSERT_NE(readPixels_, nullptr);
        gxSelect(GxBackEnd::es3);
        ASSERT_TRUE(gxInit()) << gxLastError();
        gxStartState(kSize, kSize);
        gxDisable(GX_DEPTH_TEST);
        gxDisable(GX_TEXTURE_2D);
        gxMatrixMode(GX_PROJECTION);
        gxLoadIdentity();
        gxOrtho(0, kSize, 0, kSize, -1, 1);
        gxMatrixMode(GX_MODELVIEW);
        gxLoadIdentity();
        gxClearColor(0, 0, 0, 1);
        gxClear(GX_COLOR_BUFFER_BIT | GX_DEPTH_BUFFER_BIT);
    }

    void TearDown() override {
        if (context_) {
            gxShutdown();
            SDL_GL_DeleteContext(context_);
        }
        gxSelect(GxBackEnd::desktop);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Rows count from the bottom, as GL's do.
    void read() {
        gxFinish();
        readPixels_(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels_);
    }
    const uint8_t* at(int x, int y) const { return pixels_ + (y * kSize + x) * 4; }
    std::string rgb(int x, int y) const {
        const uint8_t* p = at(x, y);
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    PFNGLREADPIXELSPROC readPixels_ = nullptr;
    uint8_t pixels_[kSize * kSize * 4] = {};
};

}  // namespace

// A quad (with the desktop's diagonal: a red corner fades to the centre),
// a quad strip of two quads and an indexed array, each where it was drawn
// and nowhere else.
TEST_F(Es3Pixels, QuadsStripsAndArrays) {
    gxBegin(GX_QUADS);
    gxColor3f(1, 0, 0);
    gxVertex2i(0, 0);
    gxColor3f(0, 0, 0);
    gxVertex2i(32, 0);
    gxVertex2i(32, 32);
    gxVertex2i(0, 32);
    gxEnd();

    gxColor3f(0, 1, 0);
    gxBegin(GX_QUAD_STRIP);
    for (int x = 40; x <= 56; x += 8) {
        gxVertex2i(x, 8);
        gxVertex2i(x, 24);
    }
    gxEnd();

    const float xyz[] = {8, 40, 0, 24, 40, 0, 24, 56, 0, 8, 56, 0};
    const float rgba[] = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1};
    const uint32_t corners[] = {0, 1, 2, 0, 2, 3};
    gxArraysOn();
    gxVertexArray(xyz);
    gxColorArray(rgba);
    gxDrawTriangles(3, 6, corners);
    gxArraysOff();
    read();

    // The quad's centre lies on the red corner's diagonal: half red.
    EXPECT_NEAR(at(16, 16)[0], 128, 6) << rgb(16, 16);
    EXPECT_EQ(rgb(48, 16), "0,255,0");
    EXPECT_EQ(rgb(41, 9), "0,255,0");
    EXPECT_EQ(rgb(55, 23), "0,255,0");
    EXPECT_EQ(rgb(48, 26), "0,0,0");
    EXPECT_EQ(rgb(58, 16), "0,0,0");
    EXPECT_EQ(rgb(16, 48), "0,0,255");
    EXPECT_EQ(rgb(26, 48), "0,0,0");
}

// A 2x2 texture of 0xAARRGGBB words, clamped, over the whole picture and
// modulated by the current colour: each quarter shows its texel.
TEST_F(Es3Pixels, TexturedQuad) {
    const uint32_t words[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    const unsigned int texture = gxMakeTexture(2, 2, GxPixels::bgraWords, words, GxWrap::clamp);
    ASSERT_NE(texture, 0u);
    gxEnable(GX_TEXTURE_2D);
    gxColor4f(1, 1, 0.5f, 1);
    gxBegin(GX_QUADS);
    gxTexCoord2i(0, 0);
    gxVertex2i(0, 0);
    gxTexCoord2i(1, 0);
    gxVertex2i(kSize, 0);
    gxTexCoord2i(1, 1);
    gxVertex2i(kSize, kSize);
    gxTexCoord2i(0, 1);
    gxVertex2i(0, kSize);
    gxEnd();
    read();
    gxDisable(GX_TEXTURE_2D);
    gxDeleteTexture(texture);

    // Row 0 of the texture is at t = 0, the bottom of the picture.
    EXPECT_EQ(rgb(2, 2), "255,0,0");
    EXPECT_EQ(rgb(61, 2), "0,255,0");
    EXPECT_EQ(rgb(2, 61), "0,0,128");
    EXPECT_EQ(rgb(61, 61), "255,255,128");
}

// Lines: a 4-pixel smoothed line covers about 4 rows in sum with a solid
// core, whatever its feather; a plain 1-pixel line is one row; a 3-pixel
// plain line three.
TEST_F(Es3Pixels, WideLines) {
    gxEnable(GX_BLEND);
    gxBlendFunc(GX_SRC_ALPHA, GX_ONE_MINUS_SRC_ALPHA);
    gxColor3f(1, 1, 1);
    gxEnable(GX_LINE_SMOOTH);
    gxLineWidth(4);
    gxBegin(GX_LINE_STRIP);
    gxVertex2f(4, 16);
    gxVertex2f(60, 16);
    gxEnd();
    gxDisable(GX_LINE_SMOOTH);
    gxLineWidth(1);
    gxBegin(GX_LINES);
    gxVertex2f(4, 40.5f);
    gxVertex2f(60, 40.5f);
    gxEnd();
    gxLineWidth(3);
    gxBegin(GX_LINES);
    gxVertex2f(4, 52.5f);
    gxVertex2f(60, 52.5f);
    gxEnd();
    read();

    int smoothSum = 0, thinRows = 0, wideRows = 0;
    for (int y = 4; y < 28; ++y) smoothSum += at(32, y)[0];
    for (int y = 32; y < 46; ++y) thinRows += at(32, y)[0] > 128;
    for (int y = 46; y < 60; ++y) wideRows += at(32, y)[0] > 128;
    EXPECT_NEAR(smoothSum, 4 * 255, 40);
    EXPECT_EQ(at(32, 15)[0], 255);
    EXPECT_EQ(at(32, 16)[0], 255);
    EXPECT_EQ(at(32, 12)[0], 0);
    EXPECT_EQ(at(32, 19)[0], 0);
    EXPECT_EQ(thinRows, 1);
    EXPECT_EQ(wideRows, 3);
}

// The engine's picture on ES: multisampled, drawn in GL's row order, read
// back top row first (RGB packed from RGBA, and RGBA), and put on the window
// upright and letterboxed. A red band at the top of the picture (high y, as
// the show's 2D projection puts the top) and a green one at its left.
TEST_F(Es3Pixels, PictureReadTopRowFirstAndPresentedUpright) {
    constexpr int kW = 40, kH = 24;
    GxPicture picture;
    gxPictureLoad(picture);
    ASSERT_TRUE(picture.objects);
    ASSERT_GE(gxPictureMostSamples(), 4);
    ASSERT_TRUE(gxPictureTry(picture, 4, kW, kH, true, true));
    EXPECT_EQ(picture.samples, 4);
    EXPECT_FALSE(picture.topRowFirst);
    gxPictureBind(picture, picture.drawFbo);
    gxViewport(0, 0, kW, kH);
    gxMatrixMode(GX_PROJECTION);
    gxLoadIdentity();
    gxOrtho(0, kW, 0, kH, -1, 1);
    gxMatrixMode(GX_MODELVIEW);
    gxClear(GX_COLOR_BUFFER_BIT);
    gxColor3f(1, 0, 0);
    gxBegin(GX_QUADS);
    gxVertex2i(0, kH - 4);
    gxVertex2i(kW, kH - 4);
    gxVertex2i(kW, kH);
    gxVertex2i(0, kH);
    gxEnd();
    gxColor3f(0, 1, 0);
    gxBegin(GX_QUADS);
    gxVertex2i(0, 0);
    gxVertex2i(4, 0);
    gxVertex2i(4, kH - 4);
    gxVertex2i(0, kH - 4);
    gxEnd();

    uint8_t packed[kW * kH * 3] = {};
    uint8_t rgba[kW * kH * 4] = {};
    gxPictureRead(picture, kW, kH, GxReadFormat::rgb, packed);
    gxPictureRead(picture, kW, kH, GxReadFormat::rgba, rgba);
    auto rgbAt = [&](int x, int y) {  // y from the top
        const uint8_t* p = packed + (y * kW + x) * 3;
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    auto rgbaAt = [&](int x, int y) {
        const uint8_t* p = rgba + (y * kW + x) * 4;
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    for (int y : {0, 3, 10, kH - 1}) {
        for (int x : {1, 20, kW - 1}) {
            const std::string want = y < 4 ? "255,0,0" : x < 4 ? "0,255,0" : "0,0,0";
            EXPECT_EQ(rgbAt(x, y), want) << "RGB at " << x << "," << y;
            EXPECT_EQ(rgbaAt(x, y), want) << "RGBA at " << x << "," << y;
        }
    }

    // On a 64x64 window: 64x38 at the vertical middle (rows 13..50 from the
    // top), scaled and filtered.
    gxPicturePresent(picture, kW, kH, GxPresentRect{0, 13, kSize, 38, kSize, kSize, false});
    gxPictureBind(picture, GxFramebuffer{});
    read();
    EXPECT_EQ(rgb(32, 63 - 2), "0,0,0") << "the border above";
    EXPECT_EQ(rgb(32, 63 - 14), "255,0,0") << "the picture's top row, at the window's";
    EXPECT_EQ(rgb(1, 63 - 40), "0,255,0");
    EXPECT_EQ(rgb(32, 63 - 40), "0,0,0");
    EXPECT_EQ(rgb(32, 63 - 60), "0,0,0") << "the border below";
    gxPictureRelease(picture);
}
