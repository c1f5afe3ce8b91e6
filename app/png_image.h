// PNG files of RGB pictures (screenshots, rendered frames, reference pictures),
// through SDL2_image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `rgb` holds width * height * 3 bytes, top row first. False with `error` set
// when the file cannot be written (the message names the path).
bool writePngRgb(const std::string& path, int width, int height, const uint8_t* rgb, std::string& error);

// Reads any PNG as RGB bytes, top row first (alpha dropped).
bool readPngRgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb, std::string& error);
