// Start-up and per-frame costs of the engine: window and context, the song
// rendered whole by a reader, texture upload, FFT plans, one spectrum read and one schedule walk.
// Uses the show's data.pak when it has a song, else a generated stand-in of
// the show's length (8 channels, 230 s).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include "engine/engine_state.h"
#include "engine/orbisane.h"
#include "../test_engine_fixture.h"

namespace {

const std::string& archivePath() {
    static const std::string path = [] {
        struct stat st;
        if (stat(LUMIVARRE_TEST_DATA, &st) == 0 && st.st_size > 0) return std::string(LUMIVARRE_TEST_DATA);
        using namespace engine_fixture;
        std::vector<std::pair<std::string, std::string>> entries{
            {"song1.xm", makeLongModule(8)},
            {"photo.jpg", encode(makeSurface(1024, 1024, [](int x, int y) { return uint32_t(x * 7 ^ y * 13) & 0xFFFFFF; }), true)},
            {"wide.png", encode(makeSurface(1024, 512, [](int x, int y) { return uint32_t(x ^ y) * 0x010101u; }), false)},
        };
        return writeFile("bench.pak", makeZip(entries), false);
    }();
    return path;
}

void startHeadless(int w = 1280, int h = 720) {
    OrbOptions options;
    options.headless = true;
    orbConfigure(options);
    orbSetLogSink([](const std::string&) {});
    orbInitEx(w, h, 32, false, true, false, false, 2, 2, archivePath().c_str());
}

// Window, context and archive; the song render goes on behind it.
void BM_StartWindowAndContext(benchmark::State& state) {
    for (auto _ : state) {
        startHeadless();
        state.PauseTiming();
        orbShutDown();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartWindowAndContext)->Unit(benchmark::kMillisecond)->Iterations(5);

// Start-up, then the whole song rendered by a reader of its own.
void BM_StartAndRenderWholeSong(benchmark::State& state) {
    int64_t frames = 0;
    for (auto _ : state) {
        startHeadless();
        frames = orbOpenSongReader()->length();
        state.PauseTiming();
        orbShutDown();
        state.ResumeTiming();
    }
    state.counters["song_s"] = static_cast<double>(frames) / kOrbSampleRate;
}
BENCHMARK(BM_StartAndRenderWholeSong)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UploadTextures(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        startHeadless();
        state.ResumeTiming();
        orbUploadTextures();
        state.PauseTiming();
        orbShutDown();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UploadTextures)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FftPlans(benchmark::State& state) {
    for (auto _ : state) {
        orbisane_detail::spectrumInit();
        orbisane_detail::spectrumRelease();
    }
}
BENCHMARK(BM_FftPlans)->Unit(benchmark::kMicrosecond);

void BM_Spectrum(benchmark::State& state) {
    startHeadless(320, 240);
    float buffer[1024];
    int position = 60000;
    // Forward, a frame at a time, as the show reads it (going back would
    // render the song again from its start).
    for (auto _ : state) {
        orbSetManualClock(position, 0.0f, 0.0f);
        position = std::min(position + 16, 227000);
        orbGetSpectrum(buffer, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(buffer[3]);
    }
    orbShutDown();
}
BENCHMARK(BM_Spectrum)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);

class Idle : public VELMORA_ORBISANE::Base {
public:
    void draw() override { benchmark::DoNotOptimize(time); }
};

// The schedule walk of one frame with the show's thirteen windows.
void BM_RunSchedule(benchmark::State& state) {
    const unsigned long windows[13][3] = {{0, 16000, 10},       {16000, 32000, 10000}, {31700, 64000, 1000},
                                          {64000, 80000, 100},  {80000, 96000, 100},   {96000, 128000, 100},
                                          {128000, 161000, 7},  {127700, 160000, 10},  {160000, 192000, 10},
                                          {192000, 208000, 110}, {208000, 227500, 10}, {208000, 227500, 110},
                                          {0, 227500, 0}};
    for (const auto& w : windows) orbAddEffect(w[0], w[1], static_cast<int>(w[2]), "fx", new Idle());
    orbInitEffects();
    int position = 0;
    for (auto _ : state) {
        orbSetManualClock(position, 0.0f, 0.0f);
        position = (position + 16) % 227500;
        orbAdvance();
        orbRun();
    }
    orbClearEffects();
}
BENCHMARK(BM_RunSchedule)->Unit(benchmark::kNanosecond);

}  // namespace
