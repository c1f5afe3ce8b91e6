// Beat clock and spectrum history, driven by the engine's manual clock (the
// same clock the headless modes use), and for the spectrum the real song.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "engine/orbisane.h"
#include "toolkit/beat_clock.h"

namespace {

float tickAt(BeatClock& clock, int ms) {
    orbSetManualClock(ms, ms / 1000.0f, 1.0f / 60.0f);
    return clock.tick();
}

}  // namespace

TEST(BeatClock, TicksFollowTheMusicPositionAndReportOnlyWraps) {
    struct Step {
        int ms;
        float left;  // fraction of the beat still to come
        bool newBeat;
    };
    // 125 BPM: a beat every 480 ms.
    const Step steps[] = {
        {0, 1.0f, false},        // the first tick never reports a beat
        {240, 0.5f, false},
        {479, 0.0020833f, false},
        {480, 1.0f, true},
        {480, 1.0f, false},      // a second tick at the same moment reports none
        {5000, 0.5833333f, false},  // many beats later, but at a later phase: nothing seen
        {9700, 0.7916667f, true},   // a phase below the last: one beat, however many passed
        {9650, 0.8958333f, true},   // backwards to a lower phase counts one
        {9500, 0.2083333f, false},  // backwards to a higher phase counts none
    };
    BeatClock clock(125.0f, 0);
    for (const Step& s : steps) {
        EXPECT_NEAR(tickAt(clock, s.ms), s.left, 1e-6f) << s.ms;
        EXPECT_EQ(clock.isNewBeat(), s.newBeat) << s.ms;
    }
}

TEST(BeatClock, OffsetAndTempoShiftThePhase) {
    BeatClock slow(120.0f, 0);  // 500 ms beats
    EXPECT_FLOAT_EQ(tickAt(slow, 250), 0.5f);
    EXPECT_FLOAT_EQ(tickAt(slow, 500), 1.0f);
    EXPECT_TRUE(slow.isNewBeat());

    BeatClock shifted(125.0f, 240000);  // half a beat early
    EXPECT_FLOAT_EQ(tickAt(shifted, 0), 0.5f);
    EXPECT_FLOAT_EQ(tickAt(shifted, 240), 1.0f);
    EXPECT_TRUE(shifted.isNewBeat());
}

// The checks stay on in every build the tests run, Release included.
TEST(BeatClockDeathTest, ContractsAreCheckedInEveryBuild) {
    EXPECT_DEATH(BeatClock(0.0f, 0), "the beat period is a whole number of microseconds");
    EXPECT_DEATH(SpectrumHistory(0), "a history averages at least one value");
}

class SpectrumHistoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        OrbOptions options;
        options.headless = true;
        orbConfigure(options);
        orbInitEx(64, 48, 32, false, false, false, false, 0, 0, LUMIVARRE_TEST_DATA);
    }
    static void TearDownTestSuite() { orbShutDown(); }

    static float energyAt(int ms) {
        orbSetManualClock(ms, 0.0f, 0.0f);
        float bands[512] = {};
        orbGetSpectrum(bands, 512);
        float sum = 0.0f;
        for (float b : bands) sum += b;
        return sum;
    }
    static float sampleAt(SpectrumHistory& history, int ms) {
        orbSetManualClock(ms, 0.0f, 0.0f);
        return history.sample();
    }
};

TEST_F(SpectrumHistoryTest, SilenceGivesZeroAndLengthOneGivesTheLatestSum) {
    SpectrumHistory one(1);
    EXPECT_EQ(sampleAt(one, 0), 0.0f);  // nothing has played before position 0
    for (int ms : {20000, 100000, 150000}) {
        const float energy = energyAt(ms);
        EXPECT_GT(energy, 0.0f) << ms;
        EXPECT_EQ(sampleAt(one, ms), energy) << ms;
    }
}

TEST_F(SpectrumHistoryTest, AveragesTheLastFourWithUnwrittenSlotsAsZero) {
    const int positions[] = {100000, 100016, 100033, 100050, 100067};
    std::vector<float> energies;
    for (int ms : positions) energies.push_back(energyAt(ms));

    SpectrumHistory four(4);
    EXPECT_FLOAT_EQ(sampleAt(four, positions[0]), 0.25f * energies[0]);
    EXPECT_FLOAT_EQ(sampleAt(four, positions[1]), 0.25f * (energies[0] + energies[1]));
    sampleAt(four, positions[2]);
    sampleAt(four, positions[3]);
    // The fifth call pushes the first out.
    const float mean = 0.25f * (energies[1] + energies[2] + energies[3] + energies[4]);
    EXPECT_NEAR(sampleAt(four, positions[4]), mean, 1e-5f * mean);
}
