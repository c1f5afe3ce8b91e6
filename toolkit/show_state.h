// What the show carries from frame to frame outside its scenes' own members:
// the random generator, the shared beat clock and the running values of the
// scenes whose motion adds up over the whole run. A show owns exactly one; a
// second show in the same process starts from a fresh one, as the first did.
// Depends on BeatClock and FixedSteps only.
#pragma once

#include <cstdint>

#include "toolkit/beat_clock.h"
#include "toolkit/fixed_steps.h"

// The ribbon ladder's front layer: its swirl and the beats its own clock saw.
struct RibbonLadderState {
    FixedSteps steps;    // front-layer time seen and not yet turned into phase steps
    float phase = 0.0f;  // loudness-driven swirl phase
    int beatCount = 0;   // beats seen by the scene's own clock
};

// The ribbon curtain's sway.
struct RibbonCurtainState {
    FixedSteps steps;    // progress seen and not yet turned into phase steps
    float phase = 0.0f;  // sway phase
};

// One show's state, all of it zero (the generator at 1) when it is made. The
// newest one alive is the current show, which the toolkit's free functions
// (randomInt, random01, ...) and the scenes reach through currentShow(); when
// it goes, the one made before it (if any is still alive) is current again.
class ShowState {
public:
    ShowState();   // becomes the current show
    ~ShowState();  // the show current before it is current again
    // One show, one state: a copy would leave the current show twice.
    ShowState(const ShowState&) = delete;
    ShowState& operator=(const ShowState&) = delete;

    // The generator: state = state * 214013 + 2531011 (see randomInt).
    uint32_t randomState = 1;
    // The 125 BPM clock that the tube scenes read together.
    BeatClock sharedBeatClock{125.0f, 0};
    // Each waterfall's progress not yet turned into history steps.
    FixedSteps spectrumWaterfallSteps;
    FixedSteps edgeWaterfallSteps;
    RibbonLadderState ribbonLadder;
    RibbonCurtainState ribbonCurtain;

private:
    ShowState* previous;  // current before this one
};

// The current show. Throws (the engine's way: a const char*) when none is
// alive: scenes are built and drawn only inside a show.
ShowState& currentShow();
// Whether a show is current.
bool showIsRunning();
