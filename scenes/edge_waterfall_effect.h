// The second scene (16 to 32 s): a denser spectrum waterfall fed twice as fast,
// seen low from the side under a rolling camera; blurred edges pulsing on a
// 120 BPM clock, the frame's glow on top, the show's name fading in and out,
// and the field thrown sideways at the end. Uses the shared waterfall field.
#pragma once

#include <memory>

#include "engine/orbisane_classes.h"
#include "toolkit/beat_clock.h"
#include "toolkit/waterfall_field.h"

class EdgeWaterfallEffect : public VELMORA_ORBISANE::Base {
public:
    EdgeWaterfallEffect();
    void advance() override;  // beat clock and the field's history steps
    void draw() override;

    // The field's camera, exit move, line state and lines.
    void drawField(float p, float strength);
    const WaterfallField& field() const { return waterfall; }

    static WaterfallShape fieldShape();
    static float pictureAlpha(float p);
    // The blur strengths of the edge and glow passes for beat phase v.
    static float edgeBlurAlpha(float v) { return (v + 1.0f) * 0.5f; }
    static float glowBlurAlpha(float v) { return 0.69f + 0.02f * v; }

private:
    int rowCount;
    int columnCount;
    WaterfallField waterfall;
    std::unique_ptr<BeatClock> beatClock;  // created last
    float beat = 0.0f;  // this frame's beat phase (1 at a beat), from advance()
};
