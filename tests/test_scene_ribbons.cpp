// The growing ribbons and the ribbon outlines: what their constructors build
// from the fixed seeds, how the outlines take colours from a photograph, which
// GL state a ribbon with nothing to show leaves behind, and that the vertex
// arrays draw exactly what glBegin/glEnd drew.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "scenes/growing_ribbons_effect.h"
#include "scenes/ribbon_outlines_effect.h"
#include "toolkit/easing.h"
#include "toolkit/show_state.h"

using VELMORA_ORBISANE::Texture;
using VELMORA_ORBISANE::Vector;

namespace {

// The draw that follows `draws` draws from `seed`: tells whether a constructor
// took exactly that many, unused ones included.
int drawAfter(uint32_t seed, int draws) {
    // Reseeds the shared generator, throws away `draws` values and returns the next one. If a
    // constructor's next draw equals drawAfter(seed, n), it reseeded with `seed` and took exactly
    // n values: 1091 and 90 * 22 = 1980 for the growing ribbons.
    randomSeed(seed);
    for (int i = 0; i < draws; ++i) randomInt();
    return randomInt();
}

// Every pixel holds the same packed word. The size_t cast does the width * height multiply outside
// int.
Texture solidPhoto(int width, int height, uint32_t word) {
    return Texture(0, width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, word));
}

// Catches NaN or infinite coordinates that bad geometry would leave in the vertex and normal
// arrays.
bool finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

TEST(GrowingRibbons, ConstructorBuildsNinetyRibbonsFromItsSeed) {
    const ShowState show;  // the generator the constructors draw from
    // A seed the constructor must override: if it used this state, `next` would not match
    // drawAfter(1091, ...).
    randomSeed(12345);  // whatever ran before must not matter
    GrowingRibbonsEffect scene;
    const int next = randomInt();
    EXPECT_EQ(next, drawAfter(1091, 90 * 22)) << "22 draws per ribbon, 4 of them unused";

    ASSERT_EQ(scene.getRibbonCount(), 90);
    float earliest = 1.0f, latest = -1.0f;
    for (int i = 0; i < 90; ++i) {
        const Ribbon& r = scene.getRibbon(i);
        ASSERT_EQ(r.pointCount, 400);
        ASSERT_EQ(r.vertices.size(), 800u);
        ASSERT_EQ(r.normals.size(), 800u);
        // Each ribbon grows over a window of 0.4 of the scene's progress.
        EXPECT_NEAR(r.growthEnd - r.growthStart, 0.4f, 1e-6);
        earliest = std::fmin(earliest, r.growthStart);
        latest = std::fmax(latest, r.growthStart);
        EXPECT_EQ(r.shade.x, r.shade.y);
        EXPECT_EQ(r.shade.y, r.shade.z);
        // The shade is a grey: all three channels are equal.
        EXPECT_TRUE(r.shade.x >= 0.0f && r.shade.x <= 0.9999f);
        for (float c : {r.drift.x, r.drift.y, r.drift.z}) EXPECT_TRUE(c >= -1.0f && c < 1.0f);
        // Ribbons 0, 3, 6 and so on get one edge colour, the rest another. Only x and y are
        // compared.
        const Vector expectedEdge = i % 3 == 0 ? Vector(0.4f, 0.99f, 0.99f) : Vector(0.99f, 0.4f, 0.99f);
        EXPECT_EQ(r.edgeColour.x, expectedEdge.x) << "ribbon " << i;
        EXPECT_EQ(r.edgeColour.y, expectedEdge.y) << "ribbon " << i;
        // The first vertex pair spans the ribbon's width of 0.03.
        EXPECT_NEAR((r.vertices[0] - r.vertices[1]).length(), 0.03f, 1e-5);
        for (int k = 0; k < 800; ++k) ASSERT_TRUE(finite(r.vertices[k]) && finite(r.normals[k]));
    }
    EXPECT_GE(earliest, -0.1f);
    EXPECT_LE(latest, 0.8999f + 1e-6f);

    // A different outside seed gives the same ribbons, so the constructor reseeds itself. Every
    // 17th ribbon is sampled: 0, 17, 34, 51, 68 and 85.
    randomSeed(777);
    GrowingRibbonsEffect again;
    for (int i = 0; i < 90; i += 17) {
        EXPECT_EQ(again.getRibbon(i).vertices[555].x, scene.getRibbon(i).vertices[555].x);
        EXPECT_EQ(again.getRibbon(i).growthStart, scene.getRibbon(i).growthStart);
    }
}

TEST(RibbonOutlines, ConstructorGrowsEightWavesFromItsSeed) {
    const ShowState show;  // the generator the constructors draw from
    const Texture photo = solidPhoto(4, 4, 0xFF405060u);
    randomSeed(999);
    RibbonOutlinesEffect scene(photo);
    const int next = randomInt();
    // The outlines reseed with 70 and take 25 draws per ribbon, 2250 in all.
    EXPECT_EQ(next, drawAfter(70, 90 * 25)) << "25 draws per ribbon, 4 of them unused";

    ASSERT_EQ(scene.getRibbonCount(), 90);
    bool wave[8] = {};
    for (int i = 0; i < 90; ++i) {
        const OutlineRibbon& r = scene.getRibbon(i);
        ASSERT_EQ(r.pointCount, 200);
        ASSERT_EQ(r.vertices.size(), 400u);
        // growthStart is a whole number of eighths, 0 to 7, so every ribbon starts in one of eight
        // waves.
        const float eighths = r.growthStart / 0.125f;
        EXPECT_EQ(eighths, std::floor(eighths)) << "ribbon " << i;
        // This is checked before the cast so wave[] is never indexed out of range.
        ASSERT_TRUE(eighths >= 0.0f && eighths <= 7.0f);
        wave[static_cast<int>(eighths)] = true;
        // The growth window is 0.1, give or take 0.01.
        EXPECT_NEAR(r.growthEnd - r.growthStart, 0.1f, 0.01f + 1e-6f);
        EXPECT_LT(r.growthEnd, 0.985f) << "complete before the scene ends";
        for (float c : {r.drift.x, r.drift.y, r.drift.z}) EXPECT_TRUE(c >= -0.5f && c < 0.5f);
        // Vertices 0 and 1 are the two edges of a point, 0.05 apart.
        EXPECT_NEAR((r.vertices[0] - r.vertices[1]).length(), 0.05f, 1e-5);
        // The midpoints of consecutive pairs are 0.02 apart: the step along the path.
        EXPECT_NEAR(((r.vertices[2] + r.vertices[3]) * 0.5f - (r.vertices[0] + r.vertices[1]) * 0.5f).length(),
                    0.02f, 1e-5);
    }
    for (int w = 0; w < 8; ++w) EXPECT_TRUE(wave[w]) << "wave " << w;
}

// The seeds differ, yet every path starts turning at plus or minus 0.0023 in both angles. Only the
// sign is random, and the second derivative of theta stays within 0.0015.
TEST(RibbonOutlines, EveryPathStartsTurningAtTheMinimumRate) {
    const ShowState show;
    for (uint32_t seed : {70u, 1u, 4242u, 99999u}) {
        randomSeed(seed);
        for (int i = 0; i < 90; ++i) {
            const RibbonPath path = RibbonOutlinesEffect::drawPath();
            EXPECT_FLOAT_EQ(std::fabs(path.dTheta), 0.0023f) << "seed " << seed << " path " << i;
            EXPECT_FLOAT_EQ(std::fabs(path.dPhi), 0.0023f) << "seed " << seed << " path " << i;
            EXPECT_LE(std::fabs(path.ddTheta), 0.0015f);
        }
    }
}

// Each case name states the rule being checked, and the expected colour is that result scaled to
// 0.7. For example, 150, 150, 75 keeps its 2:2:1 proportions and becomes 0.7, 0.7, 0.35.
TEST(RibbonOutlines, ColoursComeFromThePhotographAtSeventyPercent) {
    const ShowState show;  // the generator the constructors draw from
    struct Case {
        const char* name;
        uint32_t word;
        Vector expected;
    };
    const float grey = 0.7f / std::sqrt(3.0f);
    const Case cases[] = {
        {"dark red reaches unit length", 0xFF0F0000u, Vector(0.7f, 0.0f, 0.0f)},
        {"black gets unit grey", 0xFF000000u, Vector(grey, grey, grey)},
        {"bright keeps its proportions", 0xFF96964Bu, Vector(0.7f, 0.7f, 0.35f)},
        {"alpha is ignored", 0x000F0000u, Vector(0.7f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        // 8 by 8 pixels of one word, so wherever a ribbon samples, it sees the same colour.
        RibbonOutlinesEffect scene(solidPhoto(8, 8, c.word));
        for (int i = 0; i < 90; i += 11) {
            const Vector& colour = scene.getRibbon(i).colour;
            EXPECT_NEAR(colour.x, c.expected.x, 1e-5) << c.name;
            EXPECT_NEAR(colour.y, c.expected.y, 1e-5) << c.name;
            EXPECT_NEAR(colour.z, c.expected.z, 1e-5) << c.name;
        }
    }

    // A raw draw reaches at most pixel 32767: paint everything past it white
    // and no ribbon may come out white.
    const int width = 256, height = 200;
    // 256 * 200 = 51200 pixels. The first 32768, the bottom 128 rows, are dark green.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFFFFFFFFu);
    for (int k = 0; k < 32768; ++k) pixels[k] = 0xFF000F00u;
    RibbonOutlinesEffect scene(Texture(0, width, height, pixels));
    for (int i = 0; i < 90; ++i) EXPECT_NEAR(scene.getRibbon(i).colour.y, 0.7f, 1e-5) << "ribbon " << i;
}

// barFade rises 0 to 1 over the first tenth and falls over the last, so 0.05 and 0.95 both give
// 0.5.
TEST(RibbonHelpers, PulsesAndBarFade) {
    struct Case {
        float p, fade, pulse;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 2.0f},       {0.05f, 0.5f, -1.0f},      {0.1f, 1.0f, -1.0f},
        {0.5f, 1.0f, 2.0f},       {1.0f / 64.0f, 0.15625f, 1.25f},  // only the fast term peaks
        {0.95f, 0.5f, -1.0f},     {1.0f, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GrowingRibbonsEffect::barFade(c.p), c.fade, 1e-5) << "p " << c.p;
        // A pulse of -1 marks the cases where only the fade is checked. Both effects must give the
        // same pulse.
        if (c.pulse >= 0.0f) {
            EXPECT_NEAR(GrowingRibbonsEffect::pulse(c.p), c.pulse, 1e-4) << "p " << c.p;
            EXPECT_NEAR(RibbonOutlinesEffect::pulse(c.p), c.pulse, 1e-4) << "p " << c.p;
        }
    }
}

// ---------------------------------------------------------------------------
// GL state left by one ribbon, in a small offscreen context.
// ---------------------------------------------------------------------------

class RibbonGl : public ::testing::Test {
protected:
    // Each test gets a new hidden 64 by 64 window and context. The orthographic box is 8 units
    // wide with depth -20 to 20.
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("ribbons", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-4, 4, -4, 4, -20, 20);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    // The sum of the red, green and blue bytes: 0 while nothing was drawn.
    long litSum() {
        std::vector<unsigned char> rgba(64 * 64 * 4);
        glFinish();
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        long sum = 0;
        for (size_t k = 0; k < rgba.size(); ++k)
            if (k % 4 != 3) sum += rgba[k];
        return sum;
    }
    // Keeps alpha too, so the comparison between drawing paths is byte for byte.
    std::vector<unsigned char> readBack() {
        std::vector<unsigned char> rgba(64 * 64 * 4);
        glFinish();
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
    static std::vector<float> currentColour() {
        std::vector<float> c(4);
        glGetFloatv(GL_CURRENT_COLOR, c.data());
        return c;
    }
    static void clear() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    static bool on(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }
    static GLint integer(GLenum name) {
        GLint v = 0;
        glGetIntegerv(name, &v);
        return v;
    }
    static float lineWidth() {
        GLfloat v = 0;
        glGetFloatv(GL_LINE_WIDTH, &v);
        return v;
    }
    // A state no ribbon would leave, so any change shows.
    static void oddState() {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ZERO, GL_SRC_COLOR);
        glEnable(GL_LINE_SMOOTH);
        glDepthMask(GL_FALSE);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glLineWidth(7.0f);
        glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Constructed before every test body, so the effects built in the tests draw from this state's
    // generator.
    const ShowState show;  // the generator the constructors draw from
};

// At growthStart no point is visible, so drawRibbon must return before touching any GL state or
// pixel.
TEST_F(RibbonGl, GrowingRibbonWithNothingToShowLeavesEveryStateAlone) {
    GrowingRibbonsEffect scene;
    const Ribbon& r = scene.getRibbon(0);
    const Vector light(1, 0, 0);

    oddState();
    scene.drawRibbon(r, r.growthStart, 1.0f, light);  // ramp 0: no point
    EXPECT_TRUE(on(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_ZERO);
    EXPECT_TRUE(on(GL_LINE_SMOOTH));
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_FALSE(on(GL_DEPTH_TEST));
    EXPECT_EQ(lineWidth(), 7.0f);
    EXPECT_EQ(litSum(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The same ribbon once grown does change them, so the check above can fail.
    oddState();
    // Fully grown, the ribbon leaves the state immediateGrowingRibbon ends with. This shows the
    // checks above are able to fail.
    scene.drawRibbon(r, r.growthEnd, 1.0f, light);
    EXPECT_FALSE(on(GL_BLEND));
    EXPECT_FALSE(on(GL_LINE_SMOOTH));
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_TRUE(on(GL_DEPTH_TEST));
    EXPECT_EQ(lineWidth(), 4.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The outline sets its line state before it knows how many points show. So p = 0 and p = 1 leave
// the same state, and only p = 0 must leave the window dark.
TEST_F(RibbonGl, OutlineRibbonSetsItsLineStateEvenWithNothingToShow) {
    RibbonOutlinesEffect scene(solidPhoto(2, 2, 0xFF808080u));
    for (const float p : {0.0f, 1.0f}) {  // nothing shown, everything shown
        oddState();
        scene.drawRibbon(scene.getRibbon(0), p);
        EXPECT_FALSE(on(GL_TEXTURE_2D)) << "p " << p;
        EXPECT_FALSE(on(GL_LINE_SMOOTH)) << "p " << p;
        EXPECT_TRUE(on(GL_BLEND)) << "p " << p;
        EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA) << "p " << p;
        EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE) << "p " << p;
        EXPECT_FALSE(on(GL_DEPTH_TEST)) << "p " << p;
        EXPECT_EQ(integer(GL_LINE_SMOOTH_HINT), GL_NICEST) << "p " << p;
        EXPECT_EQ(lineWidth(), 3.0f) << "p " << p;
        // The outline never touches the depth mask, so oddState's GL_FALSE survives.
        EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_FALSE) << "depth writes are not the ribbon's business";
        if (p == 0.0f) {
            EXPECT_EQ(litSum(), 0);
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The ribbons as glBegin/glEnd drew them before they went to vertex arrays:
// the arrays must give the same bytes and leave the same current colour.
void immediateGrowingRibbon(const Ribbon& r, float p, float beat, const Vector& light) {
    // n is the number of points shown at progress p. Zero or fewer means nothing is drawn and no
    // state changes.
    const int n = visibleRibbonPoints(p, r.growthStart, r.growthEnd, r.pointCount);
    if (n <= 0) return;
    // Negative p is clamped because pow of a negative base with a fractional exponent gives NaN.
    const float pp = std::max(p, 0.0f);
    // Drift grows as p^1.3, so it is small early and faster late.
    const Vector d = r.drift * std::pow(pp, 1.3f);
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < n; ++i) {
        // Per-vertex shading is normal dot light plus 0.2 ambient, times the grey shade.
        const float kA = r.normals[2 * i].dotProduct(light) + 0.2f;
        glColor4f(kA * r.shade.x, kA * r.shade.y, kA * r.shade.z, 1.0f);
        const Vector a = r.vertices[2 * i] + d;
        glVertex3fv(&a.x);
        const float kB = r.normals[2 * i + 1].dotProduct(light) + 0.2f;
        glColor4f(kB * r.shade.x, kB * r.shade.y, kB * r.shade.z, 1.0f);
        const Vector b = r.vertices[2 * i + 1] + d;
        glVertex3fv(&b.x);
    }
    glEnd();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(4.0f);
    glDepthMask(GL_FALSE);
    // The edge line blends from white toward edgeColour by p^0.75. At p = 0.3, w is about 0.405.
    const float w = std::pow(pp, 0.75f);
    const Vector line = r.edgeColour * w + Vector(1.0f, 1.0f, 1.0f) * (1.0f - w);
    // At p = 1 and beat = 1, alpha is 1.1 * 1.0 = 1.1. At beat 0 it falls to a fifth of the p
    // term.
    const float alpha = (0.6f * p + 0.5f) * (0.8f * beat + 0.2f);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < n; ++i) {
        const Vector& normal = r.normals[2 * i];
        glColor4f(line.x, line.y, line.z, (normal.dotProduct(light) + 0.2f) * alpha);
        // The line sits 0.003 along the normal, so with the depth test on, the strip's own surface
        // does not hide it.
        const Vector a = r.vertices[2 * i] + d + normal * 0.003f;
        glVertex3fv(&a.x);
    }
    glEnd();
    // These four restores are exactly what the grown-ribbon state test expects afterwards.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LINE_SMOOTH);
}

// Unlike the growing ribbon, all the line state is set before n is computed, so an empty outline
// still changes state.
void immediateOutlineRibbon(const OutlineRibbon& r, float p) {
    const Vector light(2.0f, 0.0f, 0.0f);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LINE_SMOOTH);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glLineWidth(3.0f);
    glDisable(GL_DEPTH_TEST);
    const int n = visibleRibbonPoints(p, r.growthStart, r.growthEnd, r.pointCount);
    // The outline's drift is linear in p.
    const Vector d = r.drift * p;
    // Edge 0 uses the even vertices and edge 1 the odd ones. n > 0 skips both strips when nothing
    // shows.
    for (int edge = 0; n > 0 && edge < 2; ++edge) {
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < n; ++i) {
            const Vector& v = r.vertices[2 * i + edge];
            // Shading is normal dot (vertex minus a fixed point at x = 2) plus 0.4, times the
            // photo colour.
            const float s = r.normals[2 * i + edge].dotProduct(v - light) + 0.4f;
            glColor4f(s * r.colour.x, s * r.colour.y, s * r.colour.z, 1.0f);
            const Vector shown = v + d;
            glVertex3fv(&shown.x);
        }
        glEnd();
    }
    glDisable(GL_LINE_SMOOTH);
}

TEST_F(RibbonGl, ArraysDrawWhatImmediateModeDrew) {
    GrowingRibbonsEffect growing;
    RibbonOutlinesEffect outlines(solidPhoto(4, 4, 0xFF3080C0u));
    // A fixed rotation of the x axis, so the light is not lined up with any axis.
    const Vector light = Vector(1.0f, 0.0f, 0.0f) * [] {
        VELMORA_ORBISANE::Matrix m;
        m.makeRotation(0.6f, 1.2f, 0.06f);
        return m;
    }();
    struct Case {
        bool outline;
        int ribbon;
        float p, beat;
    };
    // Part grown, fully grown, a single point, several ribbons in turn.
    const Case cases[] = {
        {false, 0, 0.0f, 0.0f}, {false, 0, 0.3f, 0.7f}, {false, 5, 1.0f, 1.0f},  {false, 7, 0.62f, 0.25f},
        {true, 0, 0.0f, 0.0f},  {true, 3, 0.5f, 0.0f},  {true, 11, 1.0f, 0.0f},  {true, 20, 0.93f, 0.0f},
    };
    for (const Case& c : cases) {
        const float growthStart =
            c.outline ? outlines.getRibbon(c.ribbon).growthStart : growing.getRibbon(c.ribbon).growthStart;
        const float growthEnd =
            c.outline ? outlines.getRibbon(c.ribbon).growthEnd : growing.getRibbon(c.ribbon).growthEnd;
        // p = 0 stands for the progress at which just one point shows.
        const float p = c.p > 0.0f ? c.p : growthStart + (growthEnd - growthStart) * 1.5f / 400.0f;
        std::vector<unsigned char> pixels[2];
        std::vector<float> colour[2];
        // Both paths start from the same cleared window, the same depth state and an odd current
        // colour. Any difference in the colour left behind then shows in colour[].
        for (int way = 0; way < 2; ++way) {
            clear();
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
            glColor4f(0.5f, 0.25f, 0.125f, 1.0f);
            // Ribbons 0 through c.ribbon are drawn in turn, so the state one ribbon leaves for the
            // next is part of the comparison.
            for (int ribbon = 0; ribbon <= c.ribbon; ++ribbon) {
                if (c.outline && way == 0) immediateOutlineRibbon(outlines.getRibbon(ribbon), p);
                if (c.outline && way == 1) outlines.drawRibbon(outlines.getRibbon(ribbon), p);
                if (!c.outline && way == 0) immediateGrowingRibbon(growing.getRibbon(ribbon), p, c.beat, light);
                if (!c.outline && way == 1) growing.drawRibbon(growing.getRibbon(ribbon), p, c.beat, light);
            }
            pixels[way] = readBack();
            colour[way] = currentColour();
        }
        const char* what = c.outline ? "outline" : "growing";
        EXPECT_TRUE(pixels[0] == pixels[1]) << what << " ribbon " << c.ribbon << " p " << p;
        EXPECT_EQ(colour[0], colour[1]) << what << " ribbon " << c.ribbon << " p " << p;
        long lit = 0;
        for (size_t k = 0; k < pixels[0].size(); ++k) lit += pixels[0][k];
        // Real progress values must light something; otherwise two empty frames would pass as
        // equal.
        if (c.p > 0.0f) {
            EXPECT_GT(lit, 0) << what << " ribbon " << c.ribbon << ": the comparison saw nothing";
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
