// Still pictures: several moments from one run are the single screenshots
// byte for byte, passes split only where a moment leaves the frame grid, and
// the contact sheet places and labels its tiles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/capture/contact_sheet.h"
#include "app/capture/png_image.h"
#include "app/capture/screenshots.h"
#include "test_app_support.h"

using testsupport::ProgramResult;
using testsupport::runProgram;

namespace {

// The pixels are packed RGB rows, 3 bytes each, with no padding. at returns the first byte of
// pixel (x, y): in a 40-wide picture, (1, 2) is byte (2*40+1)*3 = 243.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A failed read becomes a test failure carrying the reader's message, but the Picture is still
// returned so the caller goes on.
Picture load(const std::string& path) {
    Picture p;
    std::string error;
    EXPECT_TRUE(readPngRgb(path, p.width, p.height, p.rgb, error)) << error;
    return p;
}

}  // namespace

// The cases show that a pass ends right after a moment that falls between frames, unless it is the
// last moment. At 59.94 fps, 1000 ms is frame 59.94, which ends the first pass, while 1001 and
// 2002 are frames 60 and 120.
TEST(Stills, PassesEndOnlyAtMomentsOffTheFrameGrid) {
    struct Case {
        FrameRate rate;
        std::vector<int> moments;
        std::vector<std::vector<int>> passes;
    };
    const Case cases[] = {
        {{60, 1}, {0, 17, 50, 8000}, {{0, 17, 50, 8000}}},     // all on the 60 fps grid
        {{60, 1}, {3000, 3010, 3500}, {{3000, 3010}, {3500}}},  // 3010 lies between frames
        {{60, 1}, {3000, 3010}, {{3000, 3010}}},                // nothing after it to disturb
        {{60000, 1001}, {1000, 1001, 2002}, {{1000}, {1001, 2002}}},
        {{30, 1}, {1000, 1010, 1020, 227500}, {{1000, 1010}, {1020}, {227500}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screenshotPasses(c.rate, c.moments), c.passes) << c.rate.text() << " fps, " << c.moments[1];
    }
}

// File names pad milliseconds to six digits and do not double a trailing slash. Labels read m:ss
// with seconds truncated: 9999 gives 0:09 and 227500 gives 3:47.
TEST(Stills, NamesAndLabelsOfMoments) {
    EXPECT_EQ(momentFileName("out", 8000), "out/008000.png");
    EXPECT_EQ(momentFileName("out/", 227500), "out/227500.png");
    EXPECT_EQ(momentFileName("out", 0), "out/000000.png");
    EXPECT_EQ(momentLabel(0), "0:00");
    EXPECT_EQ(momentLabel(9999), "0:09");
    EXPECT_EQ(momentLabel(96000), "1:36");
    EXPECT_EQ(momentLabel(227500), "3:47");
}

TEST(ContactSheetLayout, RowsOfTheAskedColumnsWithGreyLinesBetween) {
    // Tiles every 10000 ms from 0 through 220000 make 23, and 4 columns need 6 rows.
    const SheetLayout show = sheetLayout(0, 227500, 10000, 4, 320, 180);
    EXPECT_EQ(show.tiles, 23);
    EXPECT_EQ(show.columns, 4);
    EXPECT_EQ(show.rows, 6);
    EXPECT_EQ(show.width, 4 * 320 + 3 * kSheetGap);
    EXPECT_EQ(show.height, 6 * 180 + 5 * kSheetGap);
    // 96000 plus 2500 gives 98500, and the next step, 101000, is past the end, so there are two
    // tiles and the columns shrink to two.
    const SheetLayout few = sheetLayout(96000, 100000, 2500, 8, 100, 50);  // 96000 and 98500
    EXPECT_EQ(few.tiles, 2);
    EXPECT_EQ(few.columns, 2) << "no empty columns";
    EXPECT_EQ(few.width, 2 * 100 + kSheetGap);
}

TEST(ContactSheetLayout, TilesLandInTheirCellsWithALabelInTheCorner) {
    const int w = 40, h = 20;
    const SheetLayout layout = sheetLayout(0, 5000, 1000, 2, w, h);  // 5 tiles: 2 x 3, one cell empty
    ContactSheet sheet(layout, w, h);
    for (int t = 0; t < layout.tiles; ++t) {
        // Tile t is filled with 100+20t, so tile 1 is 120 and tile 3 is 160.
        const std::vector<uint8_t> tile(w * h * 3, static_cast<uint8_t>(100 + 20 * t));
        sheet.place(t, tile.data(), t * 1000);
    }
    Picture p{sheet.width(), sheet.height(), sheet.pixels()};
    ASSERT_EQ(p.width, 2 * w + kSheetGap);
    ASSERT_EQ(p.height, 3 * h + 2 * kSheetGap);
    EXPECT_EQ(p.at(w + kSheetGap + w - 1, h + kSheetGap + h - 1)[0], 160) << "tile 3 ends at the bottom right of its cell";
    EXPECT_EQ(p.at(w, 0)[0], 48) << "a grey line between columns";
    EXPECT_EQ(p.at(0, h)[1], 48) << "a grey line between rows";
    EXPECT_EQ(p.at(w + kSheetGap + 5, 2 * (h + kSheetGap) + 5)[0], 0) << "the cell without a tile is black";
    // Tile 1 (0:01) in the top right cell: a darkened box from (1, 1), the
    // first glyph's top row (.###.) from (2, 2) on, white.
    const int left = w + kSheetGap;
    // Inside the label box a pixel keeps a quarter of its value: 120 becomes 30.
    EXPECT_EQ(p.at(left + 1, 1)[0], 120 / 4) << "the box darkens the picture";
    EXPECT_EQ(p.at(left + 2, 2)[0], 120 / 4) << "left of the 0's top bar";
    const uint8_t* white = p.at(left + 3, 2);
    EXPECT_EQ(white[0] + white[1] + white[2], 3 * 255);
    EXPECT_EQ(p.at(left + 30, 15)[0], 120) << "below and beside the box the tile is untouched";
}

TEST(Stills, ManyMomentsAndTheContactSheetShowTheSingleScreenshots) {
    const std::string dir = testsupport::scratchDir("stills");
    const std::vector<std::string> small = {"--data", LUMIVARRE_TEST_DATA, "--resolution", "64x48"};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), small.begin(), small.end());
        const ProgramResult r = runProgram(args, dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
    };
    // 3010 lies between two 60 fps frames, so the run takes two passes.
    const std::vector<int> moments = {3000, 3010, 3500};
    // The moments are given out of order in one run, and each still lands in its own file.
    run({"--screenshot", "3500,3010,3000", "--output", dir + "/many"});
    for (int ms : moments) run({"--screenshot", std::to_string(ms), "--output", dir + "/" + std::to_string(ms) + ".png"});
    run({"--contact-sheet", dir + "/sheet.png", "--from", "3000", "--to", "4000", "--every", "500", "--columns", "2"});

    for (int ms : moments) {
        const Picture single = load(dir + "/" + std::to_string(ms) + ".png");
        int lit = 0;
        // Channel bytes above 16 are counted, so an all-dark picture fails.
        for (uint8_t v : single.rgb) lit += v > 16;
        EXPECT_GT(lit, 100) << ms << " ms should show something";
        EXPECT_EQ(load(momentFileName(dir + "/many", ms)).rgb, single.rgb) << ms;
    }
    // The sheet: 3000 and 3500 side by side, the same pixels outside the labels.
    const Picture sheet = load(dir + "/sheet.png");
    ASSERT_EQ(sheet.width, 2 * 64 + kSheetGap);
    ASSERT_EQ(sheet.height, 48);
    const Picture tiles[2] = {load(dir + "/3000.png"), load(dir + "/3500.png")};
    int differing = 0;
    for (int t = 0; t < 2; ++t) {
        // Rows from 12 on leave out the label box, and tile t starts at x = t*(64+kSheetGap) on
        // the sheet.
        for (int y = 12; y < 48; ++y) {  // the label box ends at row 10
            for (int x = 0; x < 64; ++x) {
                differing += std::memcmp(sheet.at(t * (64 + kSheetGap) + x, y), tiles[t].at(x, y), 3) != 0;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}
