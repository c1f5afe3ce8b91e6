// The pictures in data.pak and the dialog artwork: every name present and
// nothing else, each decoding (as the engine decodes it, with SDL2_image) to
// its size and format, and the properties the scenes rely on: the
// photograph's colourful top rows, seamless rain, transparent logos, dark
// margins and orientation of the end screen. Also: the generators give the
// same bytes when run again.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_state.h"

namespace {

// data.pak, read as the engine reads it: the archive's own reader, every
// entry checked against its CRC-32 as it opens.
struct Archive {
    // The constructor opens the archive at LUMIVARRE_TEST_DATA and keeps its message, where an
    // empty message means it opened. `mounted` is computed from `error`, which works only because
    // `error` is declared first and members are initialised in declaration order.
    Archive() : error(orbisane_detail::archiveTryOpen(LUMIVARRE_TEST_DATA)), mounted(error.empty()) {}
    // The reader's calls take no handle, so every Archive opens and closes the same shared
    // archive. The close runs even when opening failed, and fromArchive opens the file afresh for
    // each picture.
    ~Archive() { orbisane_detail::archiveClose(); }
    // Gives an empty vector when the archive did not open or has no such entry. Callers therefore
    // cannot tell a missing entry from an empty one; decode turns either into a Picture with w and
    // h of 0.
    std::vector<char> read(const std::string& name) const {
        std::vector<char> bytes;
        if (mounted && orbisane_detail::archiveHas(name.c_str())) {
            const std::vector<uint8_t> got = orbisane_detail::archiveRead(name.c_str());
            bytes.assign(got.begin(), got.end());
        }
        return bytes;
    }
    std::string error;
    bool mounted = false;
};

// A missing file leaves the stream failed, so both iterators compare equal and the result is
// empty. The pakgen test relies on this to check that no archive was written.
std::vector<char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A decoded picture as RGBA bytes, top row first, plus what the file held.
struct Picture {
    // A width and height of 0 mean decoding failed, which makes the size checks fail with
    // IMG_GetError's text.
    int w = 0, h = 0;
    int bitsPerPixel = 0;
    bool alpha = false;
    std::vector<uint8_t> rgba;
    // Pixels are stored row by row, four bytes each; for example x=2, y=1 at width 512 is byte
    // (512+2)*4 = 2056. There is no bounds check.
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
    float luma(int x, int y) const {
        const uint8_t* p = at(x, y);
        // Weighted sum of red, green and blue scaled to 0..1, so opaque white gives 1.0 and black
        // gives 0.
        return (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) / 255.0f;
    }
    // Mean of f(x, y) over a rectangle given in fractions of the picture.
    template <class F>
    float mean(float x0, float y0, float x1, float y1, F f) const {
        // Fractions are truncated to whole pixels and the upper bound is excluded. With h=768 and
        // y1=0.18, int(138.24)=138, so rows 0..137 are averaged. An empty rectangle gives 0 rather
        // than dividing by zero.
        double sum = 0;
        int n = 0;
        for (int y = int(y0 * h); y < int(y1 * h); ++y)
            for (int x = int(x0 * w); x < int(x1 * w); ++x, ++n) sum += f(x, y);
        return n ? static_cast<float>(sum / n) : 0.0f;
    }
};

Picture decode(const std::vector<char>& bytes) {
    Picture p;
    // IMG_Load_RW is passed 1, so it frees the RWops itself whether or not it decodes.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!s) return p;
    // Bit depth and alpha are taken from the surface as loaded. After converting to RGBA32, every
    // picture would report 32 bits with alpha.
    p.bitsPerPixel = s->format->BitsPerPixel;
    p.alpha = SDL_ISPIXELFORMAT_ALPHA(s->format->format);
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) return p;
    p.w = c->w;
    p.h = c->h;
    p.rgba.resize(static_cast<size_t>(p.w) * p.h * 4);
    // Copied row by row because a surface's pitch may be wider than w*4 bytes.
    for (int y = 0; y < p.h; ++y)
        std::copy_n(static_cast<const uint8_t*>(c->pixels) + static_cast<size_t>(y) * c->pitch, p.w * 4,
                    &p.rgba[static_cast<size_t>(y) * p.w * 4]);
    SDL_FreeSurface(c);
    return p;
}

Picture fromArchive(const std::string& name) { return decode(Archive().read(name)); }

const std::set<std::string> kEntries = {
    "song1.xm", "fontti.pcx", "zarnequist.png", "name.png", "texture_11.jpg", "texture_11_orig.jpg",
    "texture_03.jpg", "rain_tex.png", "endscreen4.png", "title.png"};

// Compared as sets, so listing order and duplicate names do not count, only which names are
// present.
TEST(Archive, HoldsEveryEntryTheShowLoadsAndNothingElse) {
    Archive a;
    ASSERT_TRUE(a.mounted) << LUMIVARRE_TEST_DATA << ": " << a.error;
    const std::vector<std::string> listed = orbisane_detail::archiveList();
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), kEntries);
}

TEST(Pictures, DecodeToTheirSizesAndFormats) {
    struct Case { const char* name; int w, h; int bits; bool alpha; };
    const Case cases[] = {
        {"zarnequist.png", 1024, 768, 32, true}, {"name.png", 1024, 768, 32, true},
        {"texture_11_orig.jpg", 512, 512, 24, false}, {"texture_11.jpg", 512, 512, 24, false},
        {"texture_03.jpg", 256, 256, 24, false}, {"rain_tex.png", 512, 512, 24, false},
        {"endscreen4.png", 1024, 768, 24, false}, {"title.png", 1024, 768, 24, false},
        {"fontti.pcx", 512, 192, 8, false}};
    for (const Case& c : cases) {
        const Picture p = fromArchive(c.name);
        EXPECT_EQ(p.w, c.w) << c.name << ": " << IMG_GetError();
        EXPECT_EQ(p.h, c.h) << c.name;
        EXPECT_EQ(p.bitsPerPixel, c.bits) << c.name;
        EXPECT_EQ(p.alpha, c.alpha) << c.name;
    }
    struct Art { const char* file; int size; int bits; };
    // A size of 0 marks the banner, which is checked against 315 by 100 instead of a square.
    for (const Art& a : {Art{"banner103.png", 0, 24}, Art{"icon113_32.png", 32, 32}, Art{"icon113_16.png", 16, 32}}) {
        const Picture p = decode(readFile(std::string(LUMIVARRE_BINARY_DIR) + "/art/" + a.file));
        EXPECT_EQ(p.w, a.size ? a.size : 315) << a.file;
        EXPECT_EQ(p.h, a.size ? a.size : 100) << a.file;
        EXPECT_EQ(p.bitsPerPixel, a.bits) << a.file;
    }
}

TEST(Pictures, PhotographTopRowsHoldASaturatedVariedPalette) {
    // Scenes pick colours among the first 32768 pixels in memory order.
    const Picture p = fromArchive("texture_11_orig.jpg");
    // At width 512, the first 32768 pixels are the top 64 rows.
    ASSERT_EQ(p.w * p.h >= 32768, true);
    int black = 0, dark = 0;
    double saturation = 0;
    int families[5] = {};  // violet, magenta, cyan, orange, pale blue
    for (int i = 0; i < 32768; ++i) {
        const uint8_t* c = &p.rgba[static_cast<size_t>(i) * 4];
        const float r = c[0] / 255.0f, g = c[1] / 255.0f, b = c[2] / 255.0f;
        const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
        if (c[0] == 0 && c[1] == 0 && c[2] == 0) ++black;
        if (mx < 0.25f) ++dark;
        // HSV saturation: (max - min) / max, taken as 0 for black to avoid dividing by zero.
        const float s = mx > 0 ? (mx - mn) / mx : 0;
        saturation += s;
        float hue = 0;
        if (mx > mn) {
            // Hue in degrees from whichever channel is largest. Adding 6 before fmod keeps red-led
            // hues in 0..360 when blue exceeds green.
            if (mx == r) hue = 60 * std::fmod((g - b) / (mx - mn) + 6, 6.0f);
            else if (mx == g) hue = 60 * ((b - r) / (mx - mn) + 2);
            else hue = 60 * ((r - g) / (mx - mn) + 4);
        }
        // Each family needs more than 1 % of the 32768 pixels (above 327); pale blue instead asks
        // for light, only mildly saturated pixels.
        if (s > 0.35f && hue >= 250 && hue < 290) ++families[0];
        if (s > 0.35f && hue >= 290 && hue < 340) ++families[1];
        if (s > 0.35f && hue >= 170 && hue < 200) ++families[2];
        if (s > 0.35f && hue >= 15 && hue < 45) ++families[3];
        if (s > 0.1f && s <= 0.5f && hue >= 200 && hue < 250 && mx > 0.7f) ++families[4];
    }
    EXPECT_EQ(black, 0) << "a pure black pixel has no hue to lift to unit length";
    EXPECT_LT(dark, 32768 / 100) << "dark pixels";
    EXPECT_GT(saturation / 32768, 0.35);
    const char* names[5] = {"violet", "magenta", "cyan", "orange", "pale blue"};
    for (int f = 0; f < 5; ++f) EXPECT_GT(families[f], 32768 / 100) << names[f];
}

TEST(Pictures, RainIsThinBrightStreaksThatTileBothWays) {
    const Picture p = fromArchive("rain_tex.png");
    ASSERT_EQ(p.w, 512);
    // Fraction of pixels with luma under 0.1, computed as the mean of a 0/1 indicator.
    const float darkShare = p.mean(0, 0, 1, 1, [&](int x, int y) { return p.luma(x, y) < 0.1f ? 1.0f : 0.0f; });
    EXPECT_GT(darkShare, 0.8f) << "streaks on black";
    float brightest = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) brightest = std::max(brightest, p.luma(x, y));
    EXPECT_GT(brightest, 0.8f);
    // Across the wrap the picture must change no more than between any two
    // neighbouring rows (columns) inside it.
    auto rowStep = [&](int a, int b) {
        double d = 0;
        for (int x = 0; x < p.w; ++x) d += std::fabs(p.luma(x, a) - p.luma(x, b));
        return d / p.w;
    };
    auto colStep = [&](int a, int b) {
        double d = 0;
        for (int y = 0; y < p.h; ++y) d += std::fabs(p.luma(a, y) - p.luma(b, y));
        return d / p.h;
    };
    double rows = 0, cols = 0;
    // The largest mean luma change between any two adjacent rows and columns inside the picture.
    // This is the bound the wrap from the last row (column) to the first must stay within.
    for (int i = 0; i + 1 < p.h; ++i) rows = std::max(rows, rowStep(i, i + 1));
    for (int i = 0; i + 1 < p.w; ++i) cols = std::max(cols, colStep(i, i + 1));
    EXPECT_LE(rowStep(p.h - 1, 0), rows);
    EXPECT_LE(colStep(p.w - 1, 0), cols);
}

TEST(Pictures, LogosAreLightOnTransparentAndKeepClearOfTheEdges) {
    for (const char* name : {"zarnequist.png", "name.png"}) {
        const Picture p = fromArchive(name);
        ASSERT_GT(p.w, 0) << name;
        auto alpha = [&](int x, int y) { return p.at(x, y)[3] / 255.0f; };
        // The scene draws a little past the picture's edges, where it repeats,
        // and the letterbox hides the top and bottom 15 %.
        const float margin = std::max({p.mean(0, 0, 1, 0.18f, alpha), p.mean(0, 0.82f, 1, 1, alpha),
                                       p.mean(0, 0, 0.06f, 1, alpha), p.mean(0.94f, 0, 1, 1, alpha)});
        // The largest mean alpha among the top 18 %, bottom 18 %, left 6 % and right 6 % strips
        // must stay under 0.01.
        EXPECT_LT(margin, 0.01f) << name;
        int solidLight = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                if (alpha(x, y) > 0.9f && p.luma(x, y) > 0.8f) ++solidLight;
        // Counts pixels that are both nearly opaque and light; more than 2000 of them show
        // lettering is present.
        EXPECT_GT(solidLight, 2000) << name << ": no opaque light lettering";
    }
}

TEST(Pictures, TitleIsLightOnBlackInsideTheVisibleBand) {
    const Picture p = fromArchive("title.png");
    auto luma = [&](int x, int y) { return p.luma(x, y); };
    // The top and bottom 16 % must average nearly black luma, while the central band holds the
    // light content.
    EXPECT_LT(std::max(p.mean(0, 0, 1, 0.16f, luma), p.mean(0, 0.84f, 1, 1, luma)), 0.002f);
    EXPECT_GT(p.mean(0.1f, 0.25f, 0.9f, 0.65f, luma), 0.03f);
}

TEST(Pictures, EndScreenIsStoredMirroredWithDarkMargins) {
    const Picture p = fromArchive("endscreen4.png");
    auto luma = [&](int x, int y) { return p.luma(x, y); };
    // The 3 % strips on all four sides must stay dark, and the middle must be more than five times
    // as bright.
    const float edges = std::max({p.mean(0, 0, 1, 0.03f, luma), p.mean(0, 0.97f, 1, 1, luma),
                                  p.mean(0, 0, 0.03f, 1, luma), p.mean(0.97f, 0, 1, 1, luma)});
    const float middle = p.mean(0.25f, 0.25f, 0.75f, 0.75f, luma);
    EXPECT_LT(edges, 0.02f);
    EXPECT_GT(middle, 5 * edges);
    // The light gathers at the right of the screen; the scene mirrors the
    // picture, so in the file it gathers at the left.
    EXPECT_GT(p.mean(0.1f, 0.3f, 0.5f, 0.9f, luma), 1.5f * p.mean(0.5f, 0.3f, 0.9f, 0.9f, luma));
}

TEST(Pictures, FontSheetHoldsPrintableAsciiInCells) {
    const Picture p = fromArchive("fontti.pcx");
    ASSERT_EQ(p.w, 512);
    auto ink = [&](char c) {
        // Cells are 32 pixels square, 16 to a row, starting at the space character. 'A' is cell
        // 33, so it sits at x=32, y=64. The 512 by 192 sheet holds 96 cells, codes 32 to 127.
        const int cell = c - 32, cx = (cell % 16) * 32, cy = (cell / 16) * 32;
        double sum = 0;
        for (int y = cy; y < cy + 32; ++y)
            for (int x = cx; x < cx + 32; ++x) sum += p.luma(x, y);
        return sum;
    };
    // Compared exactly, so any stray ink in the space cell fails.
    EXPECT_EQ(ink(' '), 0.0);
    for (char c : std::string("A0z~!")) EXPECT_GT(ink(c), 20.0) << c;
}

TEST(Pictures, BannerIsVioletStripesBrightestTowardsTheRight) {
    const Picture p = decode(readFile(std::string(LUMIVARRE_BINARY_DIR) + "/art/banner103.png"));
    ASSERT_EQ(p.w, 315);
    auto luma = [&](int x, int y) { return p.luma(x, y); };
    EXPECT_GT(p.mean(0.66f, 0, 1, 1, luma), 2 * p.mean(0, 0, 0.33f, 1, luma));
    // Counts as violet when both blue and red exceed green; over 90 % of the banner must qualify.
    auto violet = [&](int x, int y) {
        const uint8_t* c = p.at(x, y);
        return c[2] > c[1] && c[0] > c[1] ? 1.0f : 0.0f;
    };
    EXPECT_GT(p.mean(0, 0, 1, 1, violet), 0.9f);
    const Picture icon = decode(readFile(std::string(LUMIVARRE_BINARY_DIR) + "/art/icon113_32.png"));
    ASSERT_EQ(icon.w, 32);
    // Alpha is checked at a corner pixel and at the centre.
    EXPECT_EQ(icon.at(0, 0)[3], 0) << "rounded corners are transparent";
    EXPECT_EQ(icon.at(16, 16)[3], 255);
}

TEST(Generators, GiveTheSameBytesWhenRunAgain) {
    const std::string bin = LUMIVARRE_BINARY_DIR;
    const std::string dir = bin + "/tests/regenerated";
    // The folder is cleared first so that output from an earlier run cannot pass the comparisons.
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/art'").c_str()), 0);
    ASSERT_EQ(std::system(("'" + bin + "/tools/songgen' '" + dir + "/song1.xm'").c_str()), 0);
    Archive a;
    // Byte-for-byte comparison with the archived song. An entry that was missing would read as
    // empty and differ.
    EXPECT_TRUE(readFile(dir + "/song1.xm") == a.read("song1.xm")) << "song1.xm";
    // Repacking the regenerated song with the built pictures gives the same archive.
    std::string cmd = "'" + bin + "/tools/pakgen' '" + dir + "/data.pak' song1.xm='" + dir + "/song1.xm'";
    // Every archive entry except the song is taken from the built data folder, so only the song's
    // regeneration can make the archives differ.
    for (const char* n : {"zarnequist.png", "name.png", "texture_11_orig.jpg", "texture_11.jpg", "texture_03.jpg",
                          "rain_tex.png", "endscreen4.png", "title.png", "fontti.pcx"})
        cmd += std::string(" ") + n + "='" + bin + "/data/" + n + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The whole archive must match byte for byte, entry order and stored metadata included.
    EXPECT_TRUE(readFile(dir + "/data.pak") == readFile(LUMIVARRE_TEST_DATA)) << "data.pak";
}

TEST(Generators, PakgenRefusesAMissingInputAndNamesIt) {
    const std::string bin = LUMIVARRE_BINARY_DIR;
    const std::string out = bin + "/tests/pakgen_missing.zip";
    const std::string log = bin + "/tests/pakgen_missing.log";
    // pakgen's stderr goes to the log file so the test can look for the missing path in its
    // message.
    const int rc = std::system(("'" + bin + "/tools/pakgen' '" + out + "' a.png=/nonexistent/a.png 2>'" + log + "'").c_str());
    EXPECT_NE(rc, 0);
    const std::vector<char> text = readFile(log);
    EXPECT_NE(std::string(text.begin(), text.end()).find("/nonexistent/a.png"), std::string::npos);
    // readFile gives an empty vector both when no file exists and when it is empty, so either
    // passes.
    EXPECT_TRUE(readFile(out).empty()) << "no half-written archive";
}

}  // namespace
