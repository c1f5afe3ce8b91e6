// The opening scene (0 to 16 s): 49 grey spectrum lines flowing sideways over
// a 4 x 4 floor, a drifting camera, glow, and the makers' picture fading in
// near the end. Uses the shared waterfall field and the post-processing passes.
#pragma once

#include "engine/orbisane_classes.h"
#include "toolkit/waterfall_field.h"

class SpectrumWaterfallEffect : public VELMORA_ORBISANE::Base {
public:
    SpectrumWaterfallEffect();
    void advance() override;  // the field's history steps
    void draw() override;

    // The field's camera, line state and lines; draw() wraps it in the
    // capture and the glow.
    void drawField(float p, float fade);
    const WaterfallField& field() const { return waterfall; }

    static WaterfallShape fieldShape();
    // Strength of the picture overlay at progress p.
    static float pictureAlpha(float p);

private:
    int rowCount;
    int columnCount;
    WaterfallField waterfall;
};
