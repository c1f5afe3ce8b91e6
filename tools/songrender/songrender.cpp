// songrender: plays a module with libopenmpt at its default settings, as the
// show does, and writes the sound as a 32-bit float WAV file, so that the
// song can be measured (loudness, spectrum, onsets) with ordinary tools.
//
// Usage: songrender INPUT.xm OUTPUT.wav
#include <libopenmpt/libopenmpt.hpp>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: songrender INPUT.xm OUTPUT.wav\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "songrender: cannot read '%s'\n", argv[1]);
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> pcm;
    try {
        openmpt::module mod(bytes);
        const int rate = 48000;
        std::vector<float> block(2 * 4800);
        for (;;) {
            const size_t n = mod.read_interleaved_stereo(rate, block.size() / 2, block.data());
            if (n == 0) break;
            pcm.insert(pcm.end(), block.begin(), block.begin() + 2 * n);
        }
        std::fprintf(stderr, "songrender: %.3f s (module says %.3f s)\n", pcm.size() / 2.0 / rate,
                     mod.get_duration_seconds());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "songrender: %s\n", e.what());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 4);
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(3);  // IEEE float
    u16(2);
    u32(48000);
    u32(48000 * 8);
    u16(8);
    u16(32);
    out.write("data", 4);
    u32(dataBytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), dataBytes);
    return out ? 0 : 1;
}
