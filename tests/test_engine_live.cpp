// The live clock: without a headless manual clock the music position follows
// real time, from the audio device when there is one and from the monotonic
// clock when sound is off; start position and audio offset move it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/orbisane.h"
#include "test_engine_fixture.h"

namespace {

struct LiveCase {
    const char* name;
    bool sound;
    int startMs, offsetMs;
};
void PrintTo(const LiveCase& c, std::ostream* out) { *out << c.name; }

class LiveClock : public ::testing::TestWithParam<LiveCase> {
protected:
    void SetUp() override {
        // A window the tests never see; the dummy device paces itself in real time.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        archive = engine_fixture::standardArchive("live.pak");
        orbSetLogSink([this](const std::string& line) { log += line; });
    }
    void TearDown() override {
        orbShutDown();
        orbConfigure(OrbOptions{});
        orbSetLogSink(nullptr);
        std::remove(archive.c_str());
    }
    std::string archive, log;
};

TEST_P(LiveClock, PositionFollowsRealTimeFromTheStart) {
    const LiveCase& c = GetParam();
    OrbOptions options;
    options.startMs = c.startMs;
    options.audioOffsetMs = c.offsetMs;
    orbConfigure(options);
    orbInitEx(160, 120, 32, false, c.sound, false, false, 0, 0, archive.c_str());
    const int expectedStart = std::max(0, c.startMs + c.offsetMs);
    EXPECT_EQ(orbGetModulePosition(), expectedStart) << "before the song starts";
    orbPlaySong(1);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const int position = orbGetModulePosition();
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // Device latency (two buffers) and a busy machine's late callbacks may hold
    // the heard position back; it never runs ahead of the wall clock.
    const double wall = std::max(0.0, c.startMs + elapsed + c.offsetMs);
    EXPECT_LE(position, wall + 5) << log;
    EXPECT_GE(position, wall - 250) << log;
    int last = position;
    for (int i = 0; i < 20; ++i) {
        const int now = orbGetModulePosition();
        EXPECT_GE(now, last) << "never steps back";
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, LiveClock,
                         ::testing::Values(LiveCase{"silent", false, 0, 0}, LiveCase{"device", true, 0, 0},
                                           LiveCase{"startAndOffset", true, 2000, 150},
                                           LiveCase{"offsetBeforeZero", false, 0, -300}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
