// The live main loop, run for real on a headless engine: messages come from a
// scripted queue, the clock is the engine's manual clock, and the window's
// swaps and the volume calls are recorded.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/live/live_show.h"
#include "engine/orbisane.h"
#include "platform/platform.h"
#include "toolkit/opening_volume.h"
#include "toolkit/show_state.h"

namespace {

// A key message with the key code and the Alt state set; all other fields keep their defaults.
PlatformMessage key(PlatformMessageKind kind, int code, bool alt = false) {
    PlatformMessage m;
    m.kind = kind;
    m.key = code;
    m.alt = alt;
    return m;
}

PlatformMessage message(PlatformMessageKind kind) {
    PlatformMessage m;
    m.kind = kind;
    return m;
}

// The window side of the loop: a message queue and a record of what the loop did.
struct FakeWindow {
    std::deque<PlatformMessage> queue;
    // Filled in call order, so a test can check both which calls happened and their sequence.
    std::vector<std::string> calls;  // "translate", "dispatch", "swap", "toggle"
    std::vector<float> volumes;

    // The lambdas capture this, so the FakeWindow must outlive the returned MainLoopIo and must
    // not be moved or copied after io() is called.
    MainLoopIo io() {
        MainLoopIo io;
        // Hands out the queue front first, one message a call; false on an empty queue, which the
        // tests below show as the pass drawing a frame.
        io.peekMessage = [this](PlatformMessage& m) {
            if (queue.empty()) return false;
            m = queue.front();
            queue.pop_front();
            return true;
        };
        io.translateMessage = [this](const PlatformMessage&) { calls.push_back("translate"); };
        io.dispatchMessage = [this](const PlatformMessage&) { calls.push_back("dispatch"); };
        io.setVolume = [this](float v) { volumes.push_back(v); };
        io.swapBuffers = [this] { calls.push_back("swap"); };
        io.toggleFullscreen = [this] { calls.push_back("toggle"); };
        return io;
    }
    int swaps() const {
        int n = 0;
        for (const std::string& c : calls) n += c == "swap";
        return n;
    }
};

class MainLoop : public ::testing::Test {
protected:
    // One headless engine, 64x48 from the test data, serves the whole suite; each test gets a
    // fresh fixture, so window and state start empty while the engine's clock is set by each test.
    static void SetUpTestSuite() {
        OrbOptions options;
        options.headless = true;
        orbConfigure(options);
        orbInitEx(64, 48, 32, false, false, false, false, 0, 0, LUMIVARRE_TEST_DATA);
    }
    static void TearDownTestSuite() { orbShutDown(); }

    // Sets the engine's manual clock; the delta defaults to one frame at 60 Hz.
    void clock(int ms, float timeS, float deltaS = 1.0f / 60.0f) { orbSetManualClock(ms, timeS, deltaS); }
    void pass() { mainLoopPass(state, io); }

    // window is declared before io because io's initialiser calls window.io(), and members are
    // built in declaration order.
    FakeWindow window;
    MainLoopIo io = window.io();
    MainLoopState state;
};

}  // namespace

// 227500 ms still draws and goes on; 227501 ms draws one last frame and quits, without the fade.
TEST_F(MainLoop, RunsThroughTheLastMillisecondAndEndsOnTheFirstFramePastIt) {
    clock(227500, 230.0f);
    pass();
    EXPECT_FALSE(state.quit);
    EXPECT_EQ(window.swaps(), 1);

    clock(227501, 230.1f);
    pass();
    EXPECT_TRUE(state.quit);
    EXPECT_EQ(window.swaps(), 2);  // the last frame is still shown
    EXPECT_EQ(state.fadeTimer, 0.0f);  // no fade
    EXPECT_TRUE(window.volumes.empty());
}

TEST_F(MainLoop, EachMessageTakesAPassOfItsOwnAndOnlyOthersAreDispatched) {
    clock(1000, 20.0f);
    // Four messages, one a pass: A down, Escape up, A up, and one of another kind.
    window.queue = {key(PlatformMessageKind::KeyDown, 'A'), key(PlatformMessageKind::KeyUp, kPlatformKeyEscape),
                    key(PlatformMessageKind::KeyUp, 'A'), message(PlatformMessageKind::Other)};
    pass();
    pass();
    pass();
    EXPECT_TRUE(window.calls.empty()) << "keys are neither translated, dispatched nor drawn";
    EXPECT_EQ(state.fadeTimer, 0.0f) << "only Escape pressed starts the fade";
    pass();
    // Only the message of another kind reaches the window, translated before it is dispatched.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"translate", "dispatch"}));
    pass();  // the queue is empty: a frame
    EXPECT_EQ(window.calls.back(), "swap");
    EXPECT_FALSE(state.quit);
}

// Only F11 pressed and Return pressed with Alt toggle; Return without Alt, F11 released and Alt
// with A do nothing.
TEST_F(MainLoop, F11AndAltEnterToggleFullScreenAndNothingElseDoes) {
    clock(1000, 20.0f);
    window.queue = {key(PlatformMessageKind::KeyDown, kPlatformKeyF11),
                    key(PlatformMessageKind::KeyDown, kPlatformKeyReturn, true),
                    key(PlatformMessageKind::KeyDown, kPlatformKeyReturn),
                    key(PlatformMessageKind::KeyUp, kPlatformKeyF11),
                    key(PlatformMessageKind::KeyDown, 'A', true)};
    for (int i = 0; i < 5; ++i) pass();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"toggle", "toggle"}));
    EXPECT_FALSE(state.fading);
}

TEST_F(MainLoop, EveryFrameIsRecordedWithTheClockItShowed) {
    // Capacity of three records, one fewer than the frames drawn below.
    LiveStats stats(3);
    state.stats = &stats;
    const int positions[] = {1000, 1017, 1033, 1050};
    for (int ms : positions) {
        clock(ms, ms / 1000.0f);
        pass();
    }
    window.queue = {message(PlatformMessageKind::Other)};
    pass();  // a message: no frame
    EXPECT_EQ(stats.frames(), 4);
    ASSERT_EQ(stats.kept(), 3u) << "past its capacity the record only counts";
    for (size_t i = 0; i < stats.kept(); ++i) {
        EXPECT_EQ(stats.at(i).positionMs, positions[i]);
        EXPECT_FLOAT_EQ(stats.at(i).engineTimeS, positions[i] / 1000.0f);
        EXPECT_GE(stats.at(i).drawMs, 0.0f);
        EXPECT_GE(stats.at(i).presentMs, 0.0f);
        if (i > 0) {
            // Each frame is presented no earlier than the one before.
            EXPECT_GE(stats.at(i).presentedS, stats.at(i - 1).presentedS);
        }
    }
}

TEST_F(MainLoop, EscapeFadesOutAndPressingItAgainRestartsTheFade) {
    // Each frame here advances 0.1 s, so the fade timer drops by 0.1 a frame.
    clock(50000, 50.0f, 0.1f);
    window.queue = {key(PlatformMessageKind::KeyDown, kPlatformKeyEscape)};
    // The pass that takes Escape starts the fade and draws nothing.
    pass();
    EXPECT_EQ(state.fadeTimer, kFadeSeconds);
    EXPECT_EQ(window.swaps(), 0);

    pass();
    pass();
    // Two frames take 0.75 down to 0.65 and then 0.55.
    EXPECT_NEAR(state.fadeTimer, 0.55f, 1e-6f);
    EXPECT_EQ(window.volumes.front(), 1.0f);  // the first fade frame is still at full volume

    window.queue = {key(PlatformMessageKind::KeyDown, kPlatformKeyEscape)};
    pass();
    // A second Escape sets the timer back to the full fade, not to the time left.
    EXPECT_EQ(state.fadeTimer, kFadeSeconds);

    int frames = 0;
    // The cap of 100 ends the loop should quit never be set.
    while (!state.quit && frames < 100) {
        pass();
        ++frames;
    }
    EXPECT_EQ(frames, 8);  // 0.75 run down in steps of 0.1 falls below 0 on the eighth frame
    EXPECT_LT(state.fadeTimer, 0.0f);
    for (size_t i = 1; i < window.volumes.size(); ++i) {
        // volumes[0] and [1] are the frames before the second Escape; [2] is the first after it,
        // louder again.
        if (i == 2) continue;  // the restart
        EXPECT_LE(window.volumes[i], window.volumes[i - 1]) << i;
    }
    EXPECT_LT(window.volumes.back(), 0.001f);
}

TEST_F(MainLoop, AQuitMessageFadesLikeEscape) {
    // A quarter second a frame, so the fade is over in few frames.
    clock(80000, 80.0f, 0.25f);
    window.queue = {message(PlatformMessageKind::Quit)};
    pass();
    EXPECT_FALSE(state.quit);
    EXPECT_EQ(state.fadeTimer, kFadeSeconds);
    for (int i = 0; i < 100 && !state.quit; ++i) pass();
    EXPECT_TRUE(state.quit);
    EXPECT_EQ(window.swaps(), 4);  // 0.75, 0.5, 0.25, 0 and then below
}

TEST_F(MainLoop, VolumeRampRunsOnlyWithSoundDuringTheFirstTenSeconds) {
    struct Case {
        bool sound;
        float time;
        std::vector<float> volumes;
    };
    // At 0 s the volume is 0, at 4.5 s 0.25, from 9.5 s full; at 10 s and without sound the ramp
    // sets nothing.
    const Case cases[] = {
        {true, 0.0f, {0.0f}},     {true, 4.5f, {0.25f}}, {true, 9.5f, {1.0f}},
        {true, 10.0f, {}},        {false, 4.5f, {}},
    };
    for (const Case& c : cases) {
        // Each case uses its own window and state, so the fixture's stay untouched for the fade
        // below.
        FakeWindow w;
        const MainLoopIo fake = w.io();
        MainLoopState s;
        s.sound = c.sound;
        orbSetManualClock(1000, c.time, 1.0f / 60.0f);
        mainLoopPass(s, fake);
        EXPECT_EQ(w.volumes, c.volumes) << "sound " << c.sound << " at " << c.time << " s";
    }

    // A fade in the first seconds fades from the volume the ramp has reached,
    // never up to full, and the ramp no longer sets its own value meanwhile.
    state.sound = true;
    clock(3000, 3.0f, 0.1f);
    window.queue = {key(PlatformMessageKind::KeyDown, kPlatformKeyEscape)};
    // One pass both applies the ramp and takes the message, yet only one volume is set, 1/9 at 3
    // s.
    pass();  // the ramp, then the message
    ASSERT_EQ(window.volumes.size(), 1u);
    EXPECT_FLOAT_EQ(window.volumes[0], 1.0f / 9.0f);
    for (int frame = 0; frame < 100 && !state.quit; ++frame) {
        const float t = 3.0f + 0.1f * frame;
        // The clock moves on by 0.1 s, 100 ms of position, each pass.
        clock(3000 + 100 * frame, t, 0.1f);
        const size_t before = window.volumes.size();
        pass();
        ASSERT_EQ(window.volumes.size(), before + 1) << "one value a frame, the fade's";
        // The fade never rises above what the ramp would give at that moment.
        EXPECT_LE(window.volumes.back(), openingVolume(t)) << "at " << t << " s";
    }
    EXPECT_FLOAT_EQ(window.volumes[1], 1.0f / 9.0f) << "the fade starts where the ramp is";
    EXPECT_TRUE(state.quit);
    EXPECT_LT(window.volumes.back(), 0.001f);
}

TEST(ShowStart, DeclinedShowRunsOnlyTheShutDownAndReturnsZero) {
    if (platformHasDisplay()) GTEST_SKIP() << "a display would show the real dialog";
    // Without a display the dialog cannot open, which declines the show.
    LaunchOptions options;
    // A declined show returns 0 and leaves no effects loaded and the show not running.
    EXPECT_EQ(runShow(options, LUMIVARRE_TEST_DATA), 0);
    EXPECT_EQ(orbGetEffectCount(), 0);
    EXPECT_FALSE(showIsRunning());
}
