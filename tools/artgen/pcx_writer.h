// 8-bit paletted PCX, the format of the show's font sheet: run-length coded
// rows and the 256-colour palette at the end. No dependencies, so the tests
// build their small fonts with the same writer as artgen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `indices`: one byte per pixel indexing `palette` (256 RGB triples), rows top
// first. Empty when the buffers do not match the size or a side exceeds 65535.
std::string encodePcx(int width, int height, const std::vector<uint8_t>& indices,
                      const std::vector<uint8_t>& palette);
