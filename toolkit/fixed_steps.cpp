// Fixed steps from progress; see fixed_steps.h.
#include "toolkit/fixed_steps.h"

#include <cassert>

int FixedSteps::take(float progress, float step) {
    assert(step > 0.0f && "a step of no length would never end");
    // Float throughout, against the float step, in this order: the scenes'
    // accumulated values depend on every rounding.
    pending += progress - last;
    last = progress;
    int steps = 0;
    while (pending > step) {
        pending -= step;
        ++steps;
    }
    return steps;
}
