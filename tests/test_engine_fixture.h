// A tiny data archive built by the tests themselves: a ZIP with stored entries,
// a four-channel module that plays one tone for 32 rows and then 32 rows of
// silence, and small pictures in PNG, JPEG and PCX with known pixels. Lets the
// engine tests run before (and independently of) the show's own data.pak.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace engine_fixture {

inline uint32_t crc32(const std::string& data) {
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

inline void put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// ZIP archive with every entry stored (no compression).
inline std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out, central;
    for (const auto& entry : entries) {
        // Not a structured binding: before C++20 a lambda may not capture one (clang refuses).
        const std::string& name = entry.first;
        const std::string& data = entry.second;
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = crc32(data);
        auto common = [&](std::string& s) {
            put16(s, 20);    // version needed
            put16(s, 0);     // flags
            put16(s, 0);     // stored
            put16(s, 0);     // time
            put16(s, 0x21);  // date: 1980-01-01
            put32(s, crc);
            put32(s, static_cast<uint32_t>(data.size()));
            put32(s, static_cast<uint32_t>(data.size()));
            put16(s, static_cast<uint32_t>(name.size()));
            put16(s, 0);  // extra
        };
        put32(out, 0x04034b50);
        common(out);
        out += name;
        out += data;
        put32(central, 0x02014b50);
        put16(central, 20);  // made by
        common(central);
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        put32(central, offset);
        central += name;
    }
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

// Four-channel module: a looped sine sample on channel 1 from row 0, volume
// cut to 0 at row 32, 64 rows at speed 6 and 125 BPM (120 ms a row). So the
// tone sounds from 0 to 3840 ms and the song is silent from there to 7680 ms.
constexpr int kToneEndMs = 3840;
constexpr int kSongEndMs = 7680;

inline std::string makeToneModule() {
    std::string m(20, '\0');  // title
    const int sampleBytes = 64;  // two periods of 32 samples
    for (int s = 0; s < 31; ++s) {
        std::string header(30, '\0');
        if (s == 0) {
            header[22] = static_cast<char>((sampleBytes / 2) >> 8);
            header[23] = static_cast<char>((sampleBytes / 2) & 0xFF);
            header[25] = 64;                                          // volume
            header[28] = static_cast<char>((sampleBytes / 2) >> 8);  // loop length (words)
            header[29] = static_cast<char>((sampleBytes / 2) & 0xFF);
        }
        m += header;
    }
    m += static_cast<char>(1);    // song length
    m += static_cast<char>(127);  // restart byte
    m += std::string(128, '\0');  // order table: pattern 0
    m += "M.K.";
    std::string pattern(64 * 4 * 4, '\0');
    auto cell = [&](int row, int channel, int sample, int period, int effect, int param) {
        char* c = &pattern[(row * 4 + channel) * 4];
        c[0] = static_cast<char>((sample & 0xF0) | (period >> 8));
        c[1] = static_cast<char>(period & 0xFF);
        c[2] = static_cast<char>(((sample & 0x0F) << 4) | effect);
        c[3] = static_cast<char>(param);
    };
    cell(0, 0, 1, 214, 0xC, 0x40);  // C-3 at full volume
    cell(32, 0, 0, 0, 0xC, 0x00);   // volume cut
    m += pattern;
    for (int i = 0; i < sampleBytes; ++i)
        m += static_cast<char>(static_cast<int8_t>(std::lround(100.0 * std::sin(2.0 * M_PI * i / 32.0))));
    return m;
}

// A show-length stand-in for benchmarks: `channels` channels of looped
// samples, a note on every other row of every channel, 30 patterns (230 s).
inline std::string makeLongModule(int channels) {
    std::string m(20, '\0');
    const int sampleBytes = 2048;
    for (int s = 0; s < 31; ++s) {
        std::string h(30, '\0');
        if (s < 4) {
            h[22] = static_cast<char>((sampleBytes / 2) >> 8);
            h[23] = static_cast<char>((sampleBytes / 2) & 0xFF);
            h[25] = 64;
            h[28] = h[22];
            h[29] = h[23];
        }
        m += h;
    }
    const int patterns = 30;
    m += static_cast<char>(patterns);
    m += static_cast<char>(127);
    std::string order(128, '\0');
    for (int i = 0; i < patterns; ++i) order[i] = static_cast<char>(i);
    m += order;
    m += std::to_string(channels) + "CHN";
    const int periods[] = {214, 240, 254, 285, 320, 339, 381, 428};
    for (int p = 0; p < patterns; ++p) {
        std::string pattern(64 * channels * 4, '\0');
        for (int r = 0; r < 64; r += 2)
            for (int c = 0; c < channels; ++c) {
                char* x = &pattern[(r * channels + c) * 4];
                const int sample = 1 + c % 4, period = periods[(r / 2 + c + p) % 8];
                x[0] = static_cast<char>((sample & 0xF0) | (period >> 8));
                x[1] = static_cast<char>(period & 0xFF);
                x[2] = static_cast<char>((sample & 0x0F) << 4);
            }
        m += pattern;
    }
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < sampleBytes; ++i)
            m += static_cast<char>(static_cast<int8_t>(
                std::lround(60 * std::sin(2 * M_PI * i * (s + 1) / 64.0) + 5 * ((i * 7919 + s) % 13 - 6))));
    return m;
}

// A w x h surface filled by `pixel(x, y)` returning 0xRRGGBB.
template <typename F>
SDL_Surface* makeSurface(int w, int h, F pixel) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] = 0xFF000000u | pixel(x, y);
    return s;
}

inline std::string encode(SDL_Surface* surface, bool jpeg) {
    std::vector<char> buffer(1 << 20);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    if (jpeg)
        IMG_SaveJPG_RW(surface, rw, 0, 95);
    else
        IMG_SavePNG_RW(surface, rw, 0);
    const Sint64 size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    return std::string(buffer.data(), size > 0 ? static_cast<size_t>(size) : 0);
}

// An 8-bit paletted PCX; palette entry i is (i, 255 - i, i / 2).
inline std::string makePcx(int w, int h, uint8_t (*index)(int x, int y)) {
    std::string p(128, '\0');
    p[0] = 10;
    p[1] = 5;
    p[2] = 1;
    p[3] = 8;
    auto at16 = [&](int offset, int v) {
        p[offset] = static_cast<char>(v & 0xFF);
        p[offset + 1] = static_cast<char>(v >> 8);
    };
    at16(8, w - 1);
    at16(10, h - 1);
    at16(12, 72);
    at16(14, 72);
    p[65] = 1;
    const int bytesPerLine = (w + 1) & ~1;
    at16(66, bytesPerLine);
    at16(68, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < bytesPerLine; ++x) {
            p += static_cast<char>(0xC1);  // a run of one: valid for every value
            p += static_cast<char>(x < w ? index(x, y) : 0);
        }
    p += static_cast<char>(12);
    for (int i = 0; i < 256; ++i) {
        p += static_cast<char>(i);
        p += static_cast<char>(255 - i);
        p += static_cast<char>(i / 2);
    }
    return p;
}

// Tests run in parallel processes: each writes its own copy, unless the name
// must be the same in a death test's child.
inline std::string writeFile(const std::string& name, const std::string& bytes, bool perProcess = true) {
    const std::string path = std::string(LUMIVARRE_BINARY_DIR) + "/tests/" +
                             (perProcess ? std::to_string(getpid()) + "_" : std::string()) + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The standard fixture: song, two pictures and a font.
//   quad.png  4x2: top row red, green, blue, white; bottom row black, grey 0x808080,
//             (1,2,3), (250,251,252)
//   photo.jpg 16x16 mid grey
//   font.pcx  4x4 paletted, index x + 4y
inline std::string standardArchive(const std::string& fileName = "engine_fixture.pak") {
    const uint32_t quad[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
                                 {0x000000, 0x808080, 0x010203, 0xFAFBFC}};
    std::vector<std::pair<std::string, std::string>> entries{
        {"song1.xm", makeToneModule()},
        {"quad.png", encode(makeSurface(4, 2, [&](int x, int y) { return quad[y][x]; }), false)},
        {"photo.jpg", encode(makeSurface(16, 16, [](int, int) { return 0x808080u; }), true)},
        {"font.pcx", makePcx(4, 4, [](int x, int y) { return static_cast<uint8_t>(x + 4 * y); })},
    };
    return writeFile(fileName, makeZip(entries));
}

}  // namespace engine_fixture
