// Contact sheet composition and its label font.
#include "app/capture/contact_sheet.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

namespace {

// 5 x 7 glyphs, one byte per row, bit 4 the leftmost pixel. Only what a label
// needs: the digits and the colon.
constexpr uint8_t kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
};
constexpr uint8_t kColon[7] = {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00};
constexpr int kGlyphW = 5;
constexpr int kGlyphH = 7;

// Returns the seven row bytes of a digit or the colon, and null for any other character, which
// place() then skips, leaving a blank advance.
const uint8_t* glyph(char c) {
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    return c == ':' ? kColon : nullptr;
}

constexpr uint8_t kGapGrey = 48;

}  // namespace

std::string momentLabel(int ms) {
    // Negative positions count as 0, and integer division drops the milliseconds: 96999 ms gives
    // 96 s, and so "1:36". Minutes are not wrapped into hours.
    const int seconds = std::max(ms, 0) / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

ContactSheet::ContactSheet(const SheetLayout& layout, int tileWidth, int tileHeight)
    : layout_(layout),
      tileWidth_(tileWidth),
      tileHeight_(tileHeight),
      width_(static_cast<int>(layout.width)),
      height_(static_cast<int>(layout.height)),
      pixels_(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height) * 3, 0) {
    // Black cells between grey lines; a cell without a tile stays black.
    const size_t sheetRow = static_cast<size_t>(width_) * 3;
    // Each gap line sits just left of column c's tile. With c = 1, x0 equals tileWidth, the first
    // pixel right of tile 0. Starting at 1 leaves no line before the first column or after the
    // last.
    for (int c = 1; c < layout.columns; ++c) {
        const int x0 = c * (tileWidth + kSheetGap) - kSheetGap;
        for (int y = 0; y < height_; ++y) {
            std::memset(&pixels_[y * sheetRow + static_cast<size_t>(x0) * 3], kGapGrey, kSheetGap * 3);
        }
    }
    for (int r = 1; r < layout.rows; ++r) {
        const int y0 = r * (tileHeight + kSheetGap) - kSheetGap;
        // Sheet rows are contiguous, so one memset fills all kSheetGap rows of a horizontal gap
        // across the full width.
        std::memset(&pixels_[y0 * sheetRow], kGapGrey, kSheetGap * sheetRow);
    }
}

void ContactSheet::place(int tile, const uint8_t* rgb, int ms) {
    assert(tile >= 0 && tile < layout_.tiles && "a tile beyond the layout");
    // Tiles fill the sheet row by row: with 4 columns, tile 5 lands in column 1 of row 1.
    const int left = (tile % layout_.columns) * (tileWidth_ + kSheetGap);
    const int top = (tile / layout_.columns) * (tileHeight_ + kSheetGap);
    const size_t tileRow = static_cast<size_t>(tileWidth_) * 3;
    const size_t sheetRow = static_cast<size_t>(width_) * 3;
    for (int y = 0; y < tileHeight_; ++y) {
        std::memcpy(&pixels_[(top + y) * sheetRow + static_cast<size_t>(left) * 3], rgb + y * tileRow, tileRow);
    }

    // The label in the top left corner: a box a quarter as bright as the
    // picture under it, white glyphs scaled with the tile (2x at 180 rows).
    const std::string text = momentLabel(ms);
    // The scale is whole tile height divided by 90, never below 1: 180 rows give 2, 135 give 1.
    const int scale = std::max(1, tileHeight_ / 90);
    const int advance = (kGlyphW + 1) * scale;
    // Each character advances its 5 columns plus one spacing column, and the box adds one margin.
    // At scale 2, "1:36" gives a box 4*12+2 = 50 pixels wide and 18 high.
    const int boxW = static_cast<int>(text.size()) * advance + scale;
    const int boxH = (kGlyphH + 2) * scale;
    const int boxX = left + scale, boxY = top + scale;
    // Only the right and bottom edges need clipping, since the box starts scale pixels inside the
    // tile's top left corner.
    auto inTile = [&](int x, int y) { return x < left + tileWidth_ && y < top + tileHeight_; };
    for (int y = boxY; y < boxY + boxH; ++y) {
        for (int x = boxX; x < boxX + boxW; ++x) {
            if (!inTile(x, y)) continue;
            uint8_t* p = &pixels_[y * sheetRow + static_cast<size_t>(x) * 3];
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] / 4);
        }
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = glyph(text[i]);
        if (!rows) continue;
        const int gx = boxX + scale + static_cast<int>(i) * advance;
        const int gy = boxY + scale;
        for (int r = 0; r < kGlyphH * scale; ++r) {
            for (int col = 0; col < kGlyphW * scale; ++col) {
                // Nearest-neighbour scaling: r/scale picks the glyph row, and col/scale picks the
                // bit, counted from bit 4 at the left.
                if (!(rows[r / scale] & (0x10 >> (col / scale)))) continue;
                const int x = gx + col, y = gy + r;
                if (!inTile(x, y)) continue;
                std::memset(&pixels_[y * sheetRow + static_cast<size_t>(x) * 3], 255, 3);
            }
        }
    }
}
