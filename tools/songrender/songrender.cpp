// songrender: plays a module with libopenmpt at its default settings, as the
// show does, and writes the sound as a 32-bit float WAV file, so that the
// song can be measured (loudness, spectrum, onsets) with ordinary tools.
//
// Usage: songrender INPUT.xm OUTPUT.wav [ACCENT_MS...]
// With accent times it also prints, per accent, where the strongest onset
// within 100 ms lies, and a level report per 16 s section.
#include <libopenmpt/libopenmpt.hpp>

#include <cstdlib>

#include "analysis.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: songrender INPUT.xm OUTPUT.wav [ACCENT_MS...]\n");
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
    const songcheck::Levels l = songcheck::measure(pcm.data(), pcm.size() / 2);
    std::printf("peak %.2f dBFS, sound until %.0f ms (-50 dB), first 100 ms at %.1f dB\n",
                20 * std::log10(l.peak), songcheck::lastAboveDb(l, -50), songcheck::rmsDb(l, 0, 100));
    for (int s = 0; s * 16000 < pcm.size() / 2 * 1000.0 / 48000; ++s) {
        double sectionPeak = 0;
        for (size_t i = songcheck::frameAt(l, s * 16000.0); i < songcheck::frameAt(l, (s + 1) * 16000.0); ++i)
            sectionPeak = std::max(sectionPeak, static_cast<double>(std::max(std::fabs(pcm[2 * i]), std::fabs(pcm[2 * i + 1]))));
        std::printf("section %2d  %3d s  rms %6.1f dB  peak %6.1f dB\n", s, s * 16,
                    songcheck::rmsDb(l, s * 16000.0, (s + 1) * 16000.0), 20 * std::log10(sectionPeak + 1e-12));
    }
    for (int i = 3; i < argc; ++i) {
        const double ms = std::atof(argv[i]);
        double hit = 0, other = 0;
        const double at = songcheck::strongestOnset(l, ms, 100, &hit);
        // The strongest onset elsewhere in the window, for the margin.
        for (double t = ms - 100; t <= ms + 100; t += 1)
            if (std::fabs(t - at) > 25) other = std::max(other, songcheck::onsetStrength(l, t));
        std::printf("accent %8.0f  onset at %+5.0f ms  margin %5.1f dB\n", ms, at - ms,
                    10 * std::log10(hit / (other + 1e-20)));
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
