// The live clock: without a headless manual clock the music position follows
// real time, from the audio device when there is one and from the monotonic
// clock when sound is off; start position and audio offset move it. It is read
// once per frame, never steps back, and goes on by itself when the device
// stalls or goes away. And a live start forks nothing while threads of its
// own run.
#include <dirent.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "engine/orbisane.h"
#include "test_engine_fixture.h"
#include "test_xvfb.h"

namespace {

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class LiveEngine : public ::testing::Test {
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
    void start(bool sound, int startMs = 0, int offsetMs = 0) {
        OrbOptions options;
        options.startMs = startMs;
        options.audioOffsetMs = offsetMs;
        orbConfigure(options);
        orbInitEx(160, 120, 32, false, sound, false, false, 0, 0, archive.c_str());
    }
    std::string archive, log;
};

struct LiveCase {
    const char* name;
    bool sound;
    int startMs, offsetMs;
};
void PrintTo(const LiveCase& c, std::ostream* out) { *out << c.name; }

class LiveClock : public LiveEngine, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(LiveClock, PositionFollowsRealTimeFromTheStart) {
    const LiveCase& c = GetParam();
    start(c.sound, c.startMs, c.offsetMs);
    const int expectedStart = std::max(0, c.startMs + c.offsetMs);
    EXPECT_EQ(orbGetModulePosition(), expectedStart) << "before the song starts";
    orbInitTimer();
    orbPlaySong(1);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    orbUpdateTimer();
    const int position = orbGetModulePosition();
    const double elapsed = msSince(t0);
    // Device latency (two buffers) and a busy machine's late callbacks (the
    // dummy device falls behind when starved) may hold the position back; it
    // never runs ahead of the wall clock.
    const double wall = std::max(0.0, c.startMs + elapsed + c.offsetMs);
    EXPECT_LE(position, wall + 5) << log;
    EXPECT_GE(position, wall - 500) << log;
    int last = position;
    for (int i = 0; i < 20; ++i) {
        orbUpdateTimer();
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

TEST_F(LiveEngine, AFrameSeesOneReadingOfEveryClock) {
    start(true);
    orbInitTimer();
    orbPlaySong(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    orbUpdateTimer();
    const auto read = std::chrono::steady_clock::now();
    const int position = orbGetModulePosition();
    const float time = orbGetTime(), delta = orbGetDeltaTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(orbGetModulePosition(), position) << "the whole frame sees the position read at its start";
    EXPECT_EQ(orbGetTime(), time);
    EXPECT_EQ(orbGetDeltaTime(), delta);
    // The time between the two readings as the test saw it: a busy machine
    // may sleep longer than asked.
    const float between = std::chrono::duration<float>(std::chrono::steady_clock::now() - read).count();
    orbUpdateTimer();
    EXPECT_GT(orbGetModulePosition(), position) << "the next frame reads again";
    EXPECT_NEAR(orbGetDeltaTime(), between, 0.015f);
    EXPECT_NEAR(orbGetTime(), time + orbGetDeltaTime(), 1e-5f);
}

struct FaultCase {
    const char* name;
    OrbAudioFault fault;
    const char* message;  // what the switch to the system clock says
};
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class DeviceFault : public LiveEngine, public ::testing::WithParamInterface<FaultCase> {};

// The position keeps running with real time through the fault, never steps
// back, and each switch is logged once. The fault lasts until the show has
// noticed it (however busy the machine), and a while longer.
TEST_P(DeviceFault, ShowGoesOnByTheSystemClockAndTheDeviceComesBack) {
    const FaultCase& c = GetParam();
    start(true, 10000);
    orbInitTimer();
    orbPlaySong(1);
    const auto t0 = std::chrono::steady_clock::now();
    double faultAt = -1, noticedAt = -1, clearedAt = -1;
    int last = 0, updatesStanding = 0;
    double lastMoveMs = 0, longestStandMs = 0;
    while (msSince(t0) < 6000 && !(clearedAt > 0 && count(log, "sound resumes at") > 0 && msSince(t0) > clearedAt + 500)) {
        const double now = msSince(t0);
        if (faultAt < 0 && now > 400) {
            orbSimulateAudioFault(c.fault);
            faultAt = now;
        }
        if (noticedAt < 0 && count(log, c.message) > 0) noticedAt = now;
        if (clearedAt < 0 && noticedAt > 0 && now > noticedAt + 500) {
            orbSimulateAudioFault(OrbAudioFault::None);
            clearedAt = now;
        }
        orbUpdateTimer();
        const int position = orbGetModulePosition();
        ASSERT_GE(position, last) << "never steps back";
        if (position > last) {
            lastMoveMs = now;
            updatesStanding = 0;
        } else if (++updatesStanding >= 10) {
            // Standing still through ten readings: the clock, not a starved thread.
            longestStandMs = std::max(longestStandMs, now - lastMoveMs);
        }
        last = position;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(noticedAt, 0) << log;
    const double wall = 10000 + msSince(t0);
    // A starved dummy device runs slow, and the position follows the device.
    EXPECT_LE(last, wall + 5) << log;
    EXPECT_GE(last, wall - 1000) << "the position kept pace with real time\n" << log;
    EXPECT_LT(longestStandMs, 300) << "a fault holds the position up to the stall limit at most\n" << log;
    EXPECT_EQ(count(log, c.message), 1u) << log;
    EXPECT_EQ(count(log, "the sound device is back; sound resumes at"), 1u) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, DeviceFault,
    ::testing::Values(FaultCase{"stalled", OrbAudioFault::Stalled, "the sound device stopped taking sound"},
                      FaultCase{"unplugged", OrbAudioFault::Unplugged, "the sound device is gone"}),
    [](const auto& info) { return std::string(info.param.name); });

// The threads of this process, as the kernel lists them.
int threadsNow() {
    int n = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') ++n;
        ::closedir(dir);
    }
    return n;
}

std::atomic<int> g_forks{0};
std::atomic<int> g_mostThreadsAtAFork{0};

// On X11 with no session bus, SDL's D-Bus start forks `dbus-launch
// --autolaunch` and waits for it. A child forked while another thread held a
// lock (the allocator's, under the sanitizers) can hang on it, and the show's
// start with it: seen as a live show that never opened its window. The
// engine starts SDL's video before any of its loading threads.
TEST(LiveEngineStart, ForksOnlyWhileItsOneThreadRuns) {
    const testsupport::Xvfb server(320, 240);
    ASSERT_TRUE(server.running()) << "Xvfb did not start (make deps installs it)";
    // The environment of a live start with no session bus, given back after.
    const std::vector<std::pair<const char*, const char*>> env = {
        {"DISPLAY", server.display().c_str()}, {"SDL_VIDEODRIVER", "x11"},
        {"SDL_AUDIODRIVER", "dummy"}, {"DBUS_SESSION_BUS_ADDRESS", nullptr}};
    std::vector<std::pair<std::string, bool>> saved;
    for (const auto& [name, value] : env) {
        const char* before = std::getenv(name);
        saved.emplace_back(before ? before : "", before != nullptr);
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    const std::string archive = engine_fixture::standardArchive("fork.pak");
    ::pthread_atfork(
        [] {
            ++g_forks;
            const int threads = threadsNow();
            if (threads > g_mostThreadsAtAFork) g_mostThreadsAtAFork = threads;
        },
        nullptr, nullptr);
    std::string log;
    orbSetLogSink([&log](const std::string& line) { log += line; });
    orbInitEx(160, 120, 32, false, false, false, false, 0, 0, archive.c_str());
    orbShutDown();
    orbSetLogSink(nullptr);
    std::remove(archive.c_str());
    for (size_t i = 0; i < env.size(); ++i)
        saved[i].second ? setenv(env[i].first, saved[i].first.c_str(), 1) : unsetenv(env[i].first);
    if (g_forks == 0) GTEST_SKIP() << "nothing forked (a session bus answered SDL): nothing to check";
    EXPECT_EQ(g_mostThreadsAtAFork, 1) << g_forks << " fork(s) during the start\n" << log;
}

}  // namespace
