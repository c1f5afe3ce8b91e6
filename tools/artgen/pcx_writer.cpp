// The PCX encoder of artgen and the tests.
#include "pcx_writer.h"

#include <algorithm>

std::string encodePcx(int width, int height, const std::vector<uint8_t>& indices,
                      const std::vector<uint8_t>& palette) {
    if (width < 1 || height < 1 || width > 65535 || height > 65535 ||
        indices.size() != static_cast<size_t>(width) * height || palette.size() != 768) {
        return {};
    }
    const int bytesPerLine = width + (width & 1);  // even, as the format asks
    std::string out(128, '\0');
    out[0] = 0x0a;  // manufacturer
    out[1] = 5;     // version 3.0 with palette
    out[2] = 1;     // run-length encoding
    out[3] = 8;     // bits per pixel per plane
    const auto put16 = [&](int at, int v) {
        out[at] = static_cast<char>(v & 0xff);
        out[at + 1] = static_cast<char>((v >> 8) & 0xff);
    };
    put16(8, width - 1);
    put16(10, height - 1);
    put16(12, 72);
    put16(14, 72);
    out[65] = 1;  // planes
    put16(66, bytesPerLine);
    put16(68, 1);  // colour palette
    std::vector<uint8_t> line(bytesPerLine, 0);
    for (int y = 0; y < height; ++y) {
        std::copy(indices.begin() + static_cast<size_t>(y) * width,
                  indices.begin() + static_cast<size_t>(y + 1) * width, line.begin());
        for (int x = 0; x < bytesPerLine;) {
            int run = 1;
            while (x + run < bytesPerLine && run < 63 && line[x + run] == line[x]) ++run;
            if (run > 1 || line[x] >= 0xc0) out.push_back(static_cast<char>(0xc0 | run));
            out.push_back(static_cast<char>(line[x]));
            x += run;
        }
    }
    out.push_back(0x0c);  // the 256-colour palette follows
    out.append(palette.begin(), palette.end());
    return out;
}
