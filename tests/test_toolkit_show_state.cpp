// The show's state: a show started after another in the same process starts
// as the first did, and nothing reaches a show's state outside one.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/easing.h"
#include "toolkit/show_state.h"

// No seed is set before these draws, so they are the generator's output from the state every new
// show starts in.
TEST(ShowState, ASecondShowStartsAsTheFirstDid) {
    int first[3];
    {
        const ShowState show;
        for (int& value : first) value = randomInt();
    }
    {
        // This show moves the seed, the ladder's phase and beat count, and both step counters away
        // from their starting values; none of it may carry into the next show.
        ShowState used;
        randomSeed(777);
        used.ribbonLadder.phase = 3.0f;
        used.ribbonLadder.beatCount = 5;
        used.ribbonCurtain.steps.take(0.5f, 0.001f);
        used.edgeWaterfallSteps.take(0.25f, 0.0005f);
    }
    const ShowState fresh;
    EXPECT_EQ(fresh.randomState, 1u);
    for (int value : first) EXPECT_EQ(randomInt(), value) << "the generator starts at 1 with every show";
    EXPECT_EQ(fresh.ribbonLadder.phase, 0.0f);
    EXPECT_EQ(fresh.ribbonLadder.beatCount, 0);
    EXPECT_EQ(fresh.ribbonCurtain.steps.last, 0.0f);
    EXPECT_EQ(fresh.edgeWaterfallSteps.pending, 0.0f);
}

// Outside any show, randomInt throws a C string instead of drawing. Shows nest: the one made last
// is current while it lives, and when it goes the one made before it is current again.
TEST(ShowState, OnlyAShowHasAState) {
    EXPECT_FALSE(showIsRunning());
    std::string refusal;
    try {
        randomInt();
    } catch (const char* text) {
        refusal = text;
    }
    EXPECT_EQ(refusal, "no show is running: scenes are built and drawn only inside one");

    const ShowState outer;
    {
        const ShowState inner;
        EXPECT_EQ(&currentShow(), &inner);
    }
    EXPECT_EQ(&currentShow(), &outer) << "the show made before is current again";
}
