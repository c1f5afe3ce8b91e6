// The strand bundle: strand geometry, the seeded layout shared by both strand
// scenes, the photograph colour rule as the strands get it, and the per-beat pick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "toolkit/easing.h"
#include "toolkit/show_state.h"
#include "toolkit/strand_bundle.h"

using VELMORA_ORBISANE::Texture;
using VELMORA_ORBISANE::Vector;

namespace {

Texture onePixel(uint32_t word) { return Texture(0, 1, 1, {word}); }

// A small photograph of varied pixels, enough for distinct strand colours.
Texture smallPhoto() {
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 64; ++i) pixels.push_back(0xFF000000u | (i * 4) << 16 | (255 - i * 3) << 8 | (i * 7 % 256));
    return Texture(0, 8, 8, pixels);
}

int litCount(const StrandBundle& bundle) {
    int n = 0;
    for (uint8_t h : bundle.highlighted) {
        EXPECT_TRUE(h == 0 || h == 1);
        n += h;
    }
    return n;
}

bool sameBits(const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

TEST(StrandBundle, SeventyFiveTriangularStrandsOfFiftyRings) {
    const ShowState show;  // the generator the constructors draw from
    const StrandBundle bundle(smallPhoto());
    ASSERT_EQ(bundle.strandCount, 75);
    ASSERT_EQ(bundle.strands.size(), 75u);
    ASSERT_EQ(bundle.highlighted.size(), 75u);
    for (const SweepMesh& strand : bundle.strands) {
        EXPECT_EQ(strand.ringSize, 4);
        EXPECT_EQ(strand.ringCount, 50);
        EXPECT_EQ(strand.triangleCount, 400);
        EXPECT_GE(strand.phase, 0.0f);
        EXPECT_LT(strand.phase, 6.283184f);
        // The walk moves 0.7 per point and starts within 2 of the origin, so
        // each strand is a real tube, not a collapsed line.
        EXPECT_GT((strand.positions[0] - strand.positions[1]).length(), 0.05f);
    }
    EXPECT_EQ(litCount(bundle), 10) << "ten strands are lit until the first beat";
}

TEST(StrandBundle, TwoBundlesShareTheirStrandsButNotTheirFirstPick) {
    const ShowState show;  // the generator the constructors draw from
    randomSeed(1);
    const StrandBundle first(smallPhoto());
    randomSeed(777);
    const StrandBundle second(smallPhoto());
    for (int k = 0; k < 75; ++k) {
        const SweepMesh& a = first.strands[k];
        const SweepMesh& b = second.strands[k];
        EXPECT_EQ(a.phase, b.phase);
        EXPECT_TRUE(sameBits(a.colour, b.colour)) << "strand " << k;
        for (size_t v = 0; v < a.positions.size(); ++v) ASSERT_TRUE(sameBits(a.positions[v], b.positions[v]));
    }
    // The first pick comes before the bundle seeds the generator, so it follows
    // whatever was drawn before.
    EXPECT_NE(first.highlighted, second.highlighted);
}

TEST(StrandBundle, StrandColoursFollowThePhotographRule) {
    const ShowState show;  // the generator the constructors draw from
    struct Case {
        uint32_t pixel;
        Vector colour;
        const char* what;
    };
    const float unit = 1.0f / std::sqrt(3.0f);
    const Case cases[] = {
        {0x00FF3C00u, Vector(1.7f, 0.4f, 0.0f), "bright channels keep their value: 255 gives 1.7"},
        {0x003C3C3Cu, Vector(unit, unit, unit), "60,60,60 is shorter than 0.7: lifted to unit length"},
        {0x00280000u, Vector(1.0f, 0.0f, 0.0f), "a dark red keeps its hue at unit length"},
        {0xFF000000u, Vector(unit, unit, unit), "pure black has no hue: unit grey, never NaN"},
    };
    for (const Case& c : cases) {
        const StrandBundle bundle(onePixel(c.pixel));
        for (const SweepMesh& strand : bundle.strands) {
            EXPECT_NEAR(strand.colour.x, c.colour.x, 1e-5f) << c.what;
            EXPECT_NEAR(strand.colour.y, c.colour.y, 1e-5f) << c.what;
            EXPECT_NEAR(strand.colour.z, c.colour.z, 1e-5f) << c.what;
        }
    }
}

TEST(StrandBundle, EachPickLightsAProgressDependentNumberOfStrands) {
    const ShowState show;  // the generator the constructors draw from
    StrandBundle bundle(smallPhoto());
    const struct {
        float progress;
        int lit;
    } cases[] = {{0.0f, 10}, {0.5f, 23}, {1.0f, 37}, {0.999f, 36},
                 // Out-of-range progress must still end (the redraw loop needs a free strand).
                 {-0.5f, 10}, {2.5f, 37}, {NAN, 10}};
    for (const auto& c : cases) {
        bundle.pickHighlights(c.progress);
        EXPECT_EQ(litCount(bundle), c.lit) << "progress " << c.progress;
    }
    // Successive picks choose afresh.
    bundle.pickHighlights(0.5f);
    const std::vector<uint8_t> before = bundle.highlighted;
    bundle.pickHighlights(0.5f);
    EXPECT_NE(bundle.highlighted, before);
}
