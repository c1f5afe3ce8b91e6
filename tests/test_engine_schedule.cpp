// The effect schedule: which effects orbAdvance advances and orbRun draws at a
// position, in what order, with what time, and who owns them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/orbisane.h"

namespace {

// Every FakeEffect appends here, so one vector records the call order across all effects; advance
// entries carry an "advance " prefix so they can be told apart from draws.
std::vector<std::string> g_drawn;
// Counts FakeEffect destructor runs; SetUp resets it, and a test resets it again just before
// orbShutDown so only deletions done by shutdown are counted.
int g_deleted = 0;

// A test effect that logs its calls and lets a test choose whether init succeeds.
class FakeEffect : public VELMORA_ORBISANE::Base {
public:
    explicit FakeEffect(std::string name, bool initResult = true) : name(std::move(name)), initResult(initResult) {}
    ~FakeEffect() override { ++g_deleted; }
    // Counts calls so a test can check that init ran once even after two orbInitEffects calls;
    // Base::init stores the window the test later reads back as start and end.
    bool init(unsigned long s, unsigned long e) override {
        ++inits;
        Base::init(s, e);
        return initResult;
    }
    // The effect's time is cast to int in the log, so an effect advanced with the clock at 500
    // logs "advance a10@500".
    void advance() override { g_drawn.push_back("advance " + name + "@" + std::to_string(static_cast<int>(time))); }
    void draw() override { g_drawn.push_back(name + "@" + std::to_string(static_cast<int>(time))); }

    std::string name;
    bool initResult;
    int inits = 0;
};

// What one frame draws at the position (its advance steps left out).
std::vector<std::string> drawnAt(int position) {
    g_drawn.clear();
    orbSetManualClock(position, 0.0f, 0.0f);
    orbAdvance();
    // The advance entries are cleared so only what orbRun draws is returned; orbRun draws with the
    // time this advance set.
    g_drawn.clear();
    orbRun();
    return g_drawn;
}

// Only a thrown const char* is caught and its text returned, so a test can compare the exact
// message; any other exception type passes through.
std::string thrownBy(const std::function<void()>& f) {
    try {
        f();
    } catch (const char* text) {
        return text;
    }
    return "(nothing thrown)";
}

class Schedule : public ::testing::Test {
protected:
    void SetUp() override {
        g_deleted = 0;
        // Engine log lines collect in log so a test can look for an effect's quoted name; TearDown
        // removes the sink because the lambda captures this.
        orbSetLogSink([this](const std::string& line) { log += line; });
    }
    void TearDown() override {
        // Clearing and shutting down after each test gives the next one an empty schedule.
        orbClearEffects();
        orbShutDown();
        orbSetLogSink(nullptr);
    }
    std::string log;
};

TEST_F(Schedule, HighestLayerFirstEqualLayersInRegistrationOrder) {
    orbAddEffect(0, 1000, 10, "a", new FakeEffect("a10"));
    orbAddEffect(0, 1000, 0, "b", new FakeEffect("b0"));
    orbAddEffect(0, 1000, 1000, "c", new FakeEffect("c1000"));
    orbAddEffect(0, 1000, 10, "d", new FakeEffect("d10"));
    orbAddEffect(0, 1000, 7, "e", new FakeEffect("e7"));
    orbInitEffects();
    // Layer 1000 draws first and layer 0 last; at the shared layer 10, a precedes d because it was
    // registered first.
    EXPECT_EQ(drawnAt(500), (std::vector<std::string>{"c1000@500", "a10@500", "d10@500", "e7@500", "b0@500"}));
    ASSERT_EQ(orbGetEffectCount(), 5);
    // Index 1 is the second registration, b, even though b is drawn last.
    EXPECT_STREQ(orbGetEffectInfo(1).label, "b") << "the info stays in registration order";
    EXPECT_EQ(orbGetEffectInfo(2).layer, 1000);
}

TEST_F(Schedule, AFrameAdvancesEveryActiveEffectInDrawOrderBeforeDrawingAny) {
    orbAddEffect(0, 1000, 10, "a", new FakeEffect("a10"));
    orbAddEffect(0, 1000, 1000, "c", new FakeEffect("c1000"));
    // late starts at 600, so at 500 it is neither advanced nor drawn.
    orbAddEffect(600, 1000, 50, "late", new FakeEffect("late"));
    orbInitEffects();
    g_drawn.clear();
    orbSetManualClock(500, 0.0f, 0.0f);
    orbAdvance();
    orbRun();
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"advance c1000@500", "advance a10@500", "c1000@500", "a10@500"}));

    // Advancing alone (a late start catching up) draws nothing, and the time
    // drawn with is the one the last advance set.
    g_drawn.clear();
    orbSetManualClock(700, 0.0f, 0.0f);
    orbAdvance();
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"advance c1000@700", "advance late@700", "advance a10@700"}));
    g_drawn.clear();
    orbSetManualClock(800, 0.0f, 0.0f);
    // The clock reads 800 but nothing advanced since 700, so every effect draws with 700.
    orbRun();
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"c1000@700", "late@700", "a10@700"}));
}

TEST_F(Schedule, WindowsIncludeBothEnds) {
    // The show's own edges: 16000 belongs to both of its first scenes, and the
    // letterbox is still drawn at 227500.
    orbAddEffect(0, 16000, 10, "equ", new FakeEffect("one"));
    orbAddEffect(16000, 32000, 10000, "equ", new FakeEffect("two"));
    orbAddEffect(0, 227500, 0, "reunus", new FakeEffect("box"));
    orbInitEffects();
    const struct {
        int position;
        std::vector<std::string> drawn;
    } cases[] = {
        {0, {"one@0", "box@0"}},
        {15999, {"one@15999", "box@15999"}},
        {16000, {"two@16000", "one@16000", "box@16000"}},
        {16001, {"two@16001", "box@16001"}},
        {227500, {"box@227500"}},
        {227501, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(drawnAt(c.position), c.drawn) << "at " << c.position;
}

TEST_F(Schedule, InitRunsOnceAndAFailedEffectIsLeftOutLoudly) {
    auto* good = new FakeEffect("good");
    auto* bad = new FakeEffect("bad", false);
    orbAddEffect(100, 200, 1, "good", good);
    orbAddEffect(100, 200, 2, "bad", bad);
    orbInitEffects();
    // The second call must not init either effect again.
    orbInitEffects();
    EXPECT_EQ(good->inits, 1);
    EXPECT_EQ(bad->inits, 1);
    EXPECT_EQ(good->start, 100u);
    EXPECT_EQ(good->end, 200u);
    EXPECT_EQ(drawnAt(150), std::vector<std::string>{"good@150"});
    // The failed effect's name appears in quotes in the log.
    EXPECT_NE(log.find("\"bad\""), std::string::npos) << log;
}

TEST_F(Schedule, EffectsDrawnBeforeInitAreLeftOutLoudly) {
    orbAddEffect(0, 100, 1, "early", new FakeEffect("early"));
    // Without orbInitEffects nothing is drawn, and the skipped effect's name is logged.
    EXPECT_TRUE(drawnAt(50).empty());
    EXPECT_NE(log.find("\"early\""), std::string::npos) << log;
}

TEST_F(Schedule, BadRegistrationsThrow) {
    EXPECT_EQ(thrownBy([] { orbAddEffect(0, 10, 0, "none", nullptr); }), "orbAddEffect: effect \"none\" is null");
    auto* backwards = new FakeEffect("x");
    EXPECT_EQ(thrownBy([&] { orbAddEffect(200, 100, 0, "back", backwards); }),
              "orbAddEffect: effect \"back\" ends at 100 ms, before it starts at 200 ms");
    // After the throw the test deletes the rejected effect itself.
    delete backwards;
    auto* twice = new FakeEffect("t");
    orbAddEffect(0, 10, 0, "t", twice);
    // Adding the same pointer a second time throws; the first registration stays.
    EXPECT_EQ(thrownBy([&] { orbAddEffect(0, 10, 0, "t", twice); }), "orbAddEffect: effect \"t\" is registered twice");
}

TEST_F(Schedule, TheEngineDeletesWhatWasRegistered) {
    orbAddEffect(0, 10, 0, "a", new FakeEffect("a"));
    orbAddEffect(0, 10, 0, "b", new FakeEffect("b"));
    g_deleted = 0;
    orbShutDown();
    EXPECT_EQ(g_deleted, 2);
    // Shutdown also empties the schedule.
    EXPECT_EQ(orbGetEffectCount(), 0);
}

// A refusal inside a frame ends the process with exit() and no orbShutDown:
// the effects still go with the engine's state, not left behind as leaks.
TEST(ScheduleDeathTest, AnExitWithoutShutDownStillDeletesWhatWasRegistered) {
    struct SaysWhenDeleted : FakeEffect {
        using FakeEffect::FakeEffect;
        // The message goes to stderr so EXPECT_EXIT can match both deletions, in registration
        // order, after exit code 3.
        ~SaysWhenDeleted() override { std::fprintf(stderr, "deleted %s\n", name.c_str()); }
    };
    EXPECT_EXIT(
        {
            orbAddEffect(0, 10, 0, "a", new SaysWhenDeleted("a"));
            orbAddEffect(0, 10, 5, "b", new SaysWhenDeleted("b"));
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "deleted a\ndeleted b\n");
}

TEST(EngineClock, ManualClockDrivesTimeDeltaAndPosition) {
    orbInitTimer();
    orbSetManualClock(1234, 5.5f, 0.25f);
    orbUpdateTimer();  // does not move a manual clock
    EXPECT_EQ(orbGetModulePosition(), 1234);
    EXPECT_EQ(orbGetTime(), 5.5f);
    EXPECT_EQ(orbGetDeltaTime(), 0.25f);
    // This test has no fixture, so it shuts the engine down itself.
    orbShutDown();
}

}  // namespace
