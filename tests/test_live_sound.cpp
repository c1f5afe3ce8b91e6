// The live show's sound as a listener gets it, recorded by SDL's disk audio
// driver while the real main loop runs (offscreen window, real clocks): it
// rises from silence and fades out without a step at any buffer boundary, and
// the show ends by itself at the end of the music whether the sound device is
// missing, goes away mid-show, or goes away and comes back (it then plays from
// where the show is).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "app/command_line.h"
#include "app/live/live_show.h"
#include "engine/orbisane.h"
#include "test_app_support.h"

namespace {

constexpr int kFramesPerMs = kOrbSampleRate / 1000;

struct LiveRun {
    std::string log;
    std::vector<float> recorded;  // stereo interleaved, as the device got it
    std::vector<float> song;      // the song's frames from the start position on
    bool endedByItself = false;   // the end test, not a fade, stopped the loop
    int lastPosition = 0;
    double wallMs = 0;
};

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The live show from `startMs` at 64x48 in a window, sound on. `ramp`: the
// loop's opening volume ramp runs (otherwise the volume stays as the test sets
// it). `during` is called before every pass with the position of the last
// frame and the log so far; true ends the show there (as its end would).
LiveRun runLive(const char* audioDriver, int startMs, bool ramp,
                const std::function<bool(int, const std::string&)>& during = nullptr) {
    const std::string dir = testsupport::scratchDir(std::string("live_sound_") + audioDriver);
    const std::string recording = dir + "/sound.raw";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", audioDriver, 1);
    setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    LiveRun run;
    orbSetLogSink([&](const std::string& line) { run.log += line; });

    LaunchOptions launch;
    launch.noDialog = true;
    launch.windowed = true;
    launch.width = 64;
    launch.height = 48;
    launch.fsaaSamples = 0;
    ShowConfig config = showConfig(launch, LUMIVARRE_TEST_DATA);
    config.engine = OrbOptions{};
    config.engine.startMs = startMs;
    startShow(config);

    MainLoopState state;
    state.sound = ramp;
    const MainLoopIo io = MainLoopIo::platform();
    const auto t0 = std::chrono::steady_clock::now();
    while (!state.quit && run.wallMs < 15000) {
        run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (during && during(orbGetModulePosition(), run.log)) break;
        mainLoopPass(state, io);
    }
    run.endedByItself = state.quit && !state.fading;
    run.lastPosition = orbGetModulePosition();
    {
        const std::unique_ptr<OrbSongReader> song = orbOpenSongReader();
        const int64_t frames = song->length();
        const int64_t first = int64_t{startMs} * kFramesPerMs;
        if (frames > first) {
            run.song.resize(static_cast<size_t>(2 * (frames - first)));
            song->read(first, frames - first, run.song.data());
        }
    }
    shutDownShow();
    orbConfigure(OrbOptions{});
    orbSetLogSink(nullptr);

    const std::string bytes = testsupport::readFile(recording);
    run.recorded.resize(bytes.size() / sizeof(float));
    if (!run.recorded.empty()) std::memcpy(run.recorded.data(), bytes.data(), run.recorded.size() * sizeof(float));
    return run;
}

void pushKey(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

struct Gain {
    size_t frame;  // of the song, from the start position
    double value;
};

// The volume the device applied, read off wherever the song is loud enough to
// measure it exactly: every frame it got is the song's frame times one volume.
// While paused (start-up) the device recorded whole buffers of silence, and the
// song plays silently until the loop first sets a volume above 0: it begins at
// one of the buffer boundaries before the first sound, the one from which the
// volume read off the sound runs smoothly.
std::vector<Gain> gainsOf(const LiveRun& run) {
    auto gainAt = [&](size_t f, size_t offset, double& g) {
        const size_t r = 2 * (f + offset), s = 2 * f;
        if (s + 1 >= run.song.size() || r + 1 >= run.recorded.size()) return false;
        const size_t c = std::fabs(run.song[s]) >= std::fabs(run.song[s + 1]) ? 0 : 1;
        if (std::fabs(run.song[s + c]) <= 0.05f) return false;
        g = run.recorded[r + c] / static_cast<double>(run.song[s + c]);
        return true;
    };
    size_t firstSound = 0;
    while (2 * firstSound + 1 < run.recorded.size() && run.recorded[2 * firstSound] == 0.0f &&
           run.recorded[2 * firstSound + 1] == 0.0f)
        ++firstSound;
    size_t offset = 0;
    double smoothest = HUGE_VAL;
    for (size_t k = 0; k * 1024 <= firstSound; ++k) {
        const size_t o = (firstSound / 1024 - k) * 1024;
        double roughness = 0, size = 0, last = 0, g = 0;
        int n = 0;
        for (size_t f = firstSound - o; f < firstSound - o + 8192; ++f) {
            if (!gainAt(f, o, g)) continue;
            if (n++ > 0) roughness += std::fabs(g - last);
            size += std::fabs(g);
            last = g;
        }
        if (n > 100 && size > 0 && roughness / size < smoothest) {
            smoothest = roughness / size;
            offset = o;
        }
    }
    std::vector<Gain> gains;
    for (size_t i = 0; i < 2 * offset && i < run.recorded.size(); ++i)
        if (run.recorded[i] != 0.0f) return gains;  // sound before the song: nothing lines up
    double g = 0;
    for (size_t f = 0; 2 * (f + offset) + 1 < run.recorded.size(); ++f)
        if (gainAt(f, offset, g)) gains.push_back({f, g});
    return gains;
}

// The steepest change of volume from one measured frame to the next (per
// frame), checked against what gliding across whole buffers allows: a 1024th
// of the largest change per buffer, never more than a 1024th of the loudest
// volume. A step at a buffer boundary moves it by a whole frame's change at once.
void expectNoStep(const std::vector<Gain>& gains, size_t from, size_t to, double loudest) {
    double steepest = 0;
    size_t at = 0;
    for (size_t i = from + 1; i < to; ++i) {
        const size_t apart = gains[i].frame - gains[i - 1].frame;
        if (apart > 4) continue;
        const double change = std::fabs(gains[i].value - gains[i - 1].value) / static_cast<double>(apart);
        if (change > steepest) {
            steepest = change;
            at = gains[i].frame;
        }
    }
    EXPECT_LT(steepest, loudest / 500) << "a step at frame " << at << " (buffer offset " << at % 1024 << ")";
}

}  // namespace

TEST(LiveSound, RisesFromSilenceWithoutAStep) {
    // The opening ramp (t/9)^2 for a second and a half of engine time after
    // the first frames (the first takes long: shaders are compiled as first
    // used), then the show stops and its device falls silent. From the
    // start: a show started later is past the ramp, as a run from the start is.
    int frames = 0, lastPosition = -1;
    float rampFrom = -1.0f;
    const LiveRun run = runLive("disk", 0, true, [&](int position, const std::string&) {
        frames += position != lastPosition;
        lastPosition = position;
        if (frames == 3 && rampFrom < 0) rampFrom = orbGetTime();
        return rampFrom >= 0 && orbGetTime() > rampFrom + 1.5f && frames > 10;
    });
    ASSERT_EQ(count(run.log, "stopped taking sound"), 0u) << "the recording would not line up\n" << run.log;
    const std::vector<Gain> gains = gainsOf(run);
    ASSERT_GT(gains.size(), 1000u) << run.log;
    double loudest = 0;
    for (const Gain& g : gains) loudest = std::max(loudest, g.value);

    EXPECT_LT(gains.front().frame, 1024u);
    // From silence: the first buffer glides from 0 to its target, so what is
    // measured inside it lies on or under that line (the loop may already have
    // set a volume when a slow device first asks, and then the target is above
    // 0). While the volume rises the second buffer never plays below that target.
    const auto second = std::find_if(gains.begin(), gains.end(), [](const Gain& g) { return g.frame >= 1024; });
    const double firstTarget = second != gains.end() && second->frame < 2048 ? second->value : 0.0;
    EXPECT_LE(gains.front().value, firstTarget * (gains.front().frame + 1) / 1024.0 + 1e-6)
        << "the sound starts from silence (first buffer's target " << firstTarget << ")";
    EXPECT_GT(loudest, 0.02) << "and rises";
    EXPECT_LT(gains.back().value, 1e-3) << "the device closes silent";
    expectNoStep(gains, 0, gains.size(), loudest);
}

TEST(LiveSound, EscapeFadesOutWithoutAStep) {
    // At full volume, as after the opening ramp; Escape after a second.
    bool escaped = false;
    const auto t0 = std::chrono::steady_clock::now();
    const LiveRun run = runLive("disk", 50000, false, [&](int, const std::string&) {
        if (!escaped) orbSetVolume(1.0f);
        if (!escaped && std::chrono::steady_clock::now() - t0 > std::chrono::seconds(1)) {
            pushKey(SDLK_ESCAPE);
            escaped = true;
        }
        return false;
    });
    ASSERT_EQ(count(run.log, "stopped taking sound"), 0u) << "the recording would not line up\n" << run.log;
    const std::vector<Gain> gains = gainsOf(run);
    ASSERT_GT(gains.size(), 1000u) << run.log;
    double loudest = 0;
    for (const Gain& g : gains) loudest = std::max(loudest, g.value);
    EXPECT_LT(gains.front().value, 0.01) << "the device starts from silence";
    EXPECT_NEAR(loudest, 1.0, 1e-6) << "full volume before the fade";
    EXPECT_LT(gains.back().value, 1e-3) << "the fade ends in silence, and the device closes silent";
    expectNoStep(gains, 0, gains.size(), 1.0);
}

struct EndCase {
    const char* name;
    const char* audioDriver;
    int startMs;
    int unplugAt, plugAt;  // positions (ms) from which; -1: never
    const char* logged;    // what the log must say once
};
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class LiveEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(LiveEnd, TheShowEndsByItselfAtTheEndOfTheMusic) {
    const EndCase& c = GetParam();
    bool unplugged = false, plugged = false;
    const LiveRun run = runLive(c.audioDriver, c.startMs, false, [&](int position, const std::string& log) {
        if (!unplugged) orbSetVolume(1.0f);
        if (c.unplugAt >= 0 && !unplugged && position >= c.unplugAt) {
            orbSimulateAudioFault(OrbAudioFault::Unplugged);
            unplugged = true;
        }
        // Plugged back once the show has noticed it gone.
        if (c.plugAt >= 0 && unplugged && !plugged && position >= c.plugAt && count(log, "is gone") > 0) {
            orbSimulateAudioFault(OrbAudioFault::None);
            plugged = true;
        }
        return false;
    });
    EXPECT_TRUE(run.endedByItself) << run.log;
    EXPECT_GT(run.lastPosition, kShowLastMs);
    // Real time: the remaining music, and no more than a couple of slow frames past it.
    EXPECT_GT(run.wallMs, kShowLastMs - c.startMs - 300) << run.log;
    EXPECT_LT(run.wallMs, kShowLastMs - c.startMs + 2000) << run.log;
    EXPECT_EQ(count(run.log, c.logged), 1u) << run.log;

    if (c.plugAt < 0) return;
    // The device that came back recorded afresh: after its first buffer (the
    // volume rising from 0) it plays the song exactly, from where the show
    // was, which the log names.
    const size_t resumedAt = run.log.find("sound resumes at ");
    ASSERT_NE(resumedAt, std::string::npos) << run.log;
    const int resumedMs = std::atoi(run.log.c_str() + resumedAt + 17);
    size_t first = 0;
    while (first < run.recorded.size() && run.recorded[first] == 0.0f) ++first;
    const size_t probe = (first / 2 / 1024 + 2) * 1024, length = 256;
    ASSERT_GT(run.recorded.size(), 2 * (probe + length)) << run.log;
    const auto found = std::search(run.song.begin(), run.song.end(), run.recorded.begin() + 2 * probe,
                                   run.recorded.begin() + 2 * (probe + length));
    ASSERT_NE(found, run.song.end()) << "the sound after the device came back is not the song";
    const double playedMs =
        c.startMs + (static_cast<double>((found - run.song.begin()) / 2) - (probe - first / 2 / 1024 * 1024)) /
                        kFramesPerMs;
    EXPECT_NEAR(playedMs, resumedMs, 1.0) << "it plays from where the show is";
    EXPECT_GE(resumedMs, c.plugAt) << "once the device is found again";
}

INSTANTIATE_TEST_SUITE_P(
    Live, LiveEnd,
    ::testing::Values(EndCase{"noDevice", "no_such_driver", 226500, -1, -1, "the show runs in silence"},
                      EndCase{"unplugged", "disk", 226000, 226300, -1, "the sound device is gone"},
                      EndCase{"unpluggedAndBack", "disk", 223000, 223300, 223600, "the sound device is back"}),
    [](const auto& info) { return std::string(info.param.name); });
