// PNG files of RGB pictures (screenshots, rendered frames, reference pictures):
// SDL2_image for single pictures, libpng itself for rendered frames, whose
// compression level and row order it lets us choose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `rgb` holds width * height * 3 bytes, top row first. False with `error` set
// when the file cannot be written (the message names the path).
bool writePngRgb(const std::string& path, int width, int height, const uint8_t* rgb, std::string& error);

// A rendered frame as GL reads it back (width * height RGBA pixels, top row
// first) written as an 8-bit RGB PNG, alpha dropped.
// Compressed fast: a frame folder is an intermediate, not an archive. Safe to
// call from several threads at once. False with `error` naming the path.
bool writePngFrame(const char* path, int width, int height, const uint8_t* rgba, std::string& error);

// Reads any PNG as RGB bytes, top row first (alpha dropped).
bool readPngRgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb, std::string& error);
