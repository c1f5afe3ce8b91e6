// Rain: two layers of one streak texture scrolling down the window at two
// speeds, added to the picture beneath, fading in and out with the scene.
#pragma once

#include "engine/orbisane_classes.h"

class RainOverlayEffect : public VELMORA_ORBISANE::Base {
public:
    RainOverlayEffect() = default;
    void draw() override;

    // Strength of the rain at progress p: in over the first 15 %, out over the last 20 %.
    static float strength(float p);
};
