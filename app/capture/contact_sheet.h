// The contact sheet's picture: tiles placed in rows and labelled with their
// moment (m:ss) in a small bitmap font of our own, white on a darkened box.
// Pure pixels, no GL; the whole sheet is allocated once, before the first frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"

// "0:00", "1:36", "3:47": whole seconds of a music position in ms, rounded down.
std::string momentLabel(int ms);

class ContactSheet {
public:
    ContactSheet(const SheetLayout& layout, int tileWidth, int tileHeight);
    // Copies one tile (tileWidth x tileHeight RGB, top row first) into its
    // place, row by row from the top left, and labels it with `ms`.
    void place(int tile, const uint8_t* rgb, int ms);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

private:
    SheetLayout layout_;
    int tileWidth_;
    int tileHeight_;
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};
