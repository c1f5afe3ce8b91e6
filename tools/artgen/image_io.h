// Writers for the picture formats the show reads: PNG (libpng), baseline JPEG
// (libjpeg) and 8-bit paletted PCX (pcx_writer.h); and the Windows program's
// resource formats, BMP and ICO, written by hand.
// Each returns false and prints the reason when the file cannot be written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// channels: 3 (RGB) or 4 (RGBA); rows top first.
bool writePng(const std::string& path, int width, int height, int channels,
              const std::vector<uint8_t>& pixels);
bool writeJpeg(const std::string& path, int width, int height,
               const std::vector<uint8_t>& rgb, int quality);
// One byte per pixel indexing `palette` (256 RGB triples); rows top first.
bool writePcx(const std::string& path, int width, int height,
              const std::vector<uint8_t>& indices, const std::vector<uint8_t>& palette);
// 24-bit uncompressed BMP from RGB rows, top first.
bool writeBmp(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
// An icon file with one 32-bit image (RGBA rows, top first) per size.
struct IconImage {
    int size = 0;
    std::vector<uint8_t> rgba;
};
bool writeIco(const std::string& path, const std::vector<IconImage>& images);
