// Progress turned into fixed steps, so that what a scene does per step (take a
// spectrum row, move a phase on) does not depend on the frame rate: a slow
// frame takes several steps, a fast one none, and the rest carries over.
// Scenes keep theirs in the show's state (ShowState). No engine, no GL.
#pragma once

struct FixedSteps {
    float last = 0.0f;     // progress at the last call
    float pending = 0.0f;  // progress not yet turned into steps

    // Adds the progress made since the last call and takes out one step for
    // every step's worth beyond it: a step is due only while strictly more
    // than `step` is pending, so exactly one step's worth waits for the next
    // call. Returns the number of steps due now. Progress that goes back
    // lowers what is pending.
    int take(float progress, float step);
};
