// End screen and title; see end_screen_effect.h.
#include "scenes/end_screen_effect.h"

#include "gl/draw.h"

#include "engine/orbisane.h"
#include "render/post_processor.h"
#include "toolkit/easing.h"

// ---------------------------------------------------------------------------
// >>construction and init: the defaults of Base
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void EndScreenEffect::draw() {
    const float p = sceneProgress(time, start, end);
    const float a = strength(p);

    gxEnable(GX_TEXTURE_2D);
    gxDisable(GX_BLEND);
    const int position = orbGetModulePosition();
    const float f = fade(position);
    // Current for both pictures below.
    gxColor4f(f, f, f, f * a);
    // Until the end screen shows, the circling strands drawn after this scene
    // inherit the state set above.
    if (position < kVisibleFrom) return;

    // The end screen replaces the window, tinted by f. Its margin is above 1,
    // which turns the quad's left and right texture edges round: the picture
    // shows mirrored, and the file is stored mirrored to read right on screen.
    gxBindTexture(orbGetTexture("endscreen4.png")->getID());
    drawScreenQuadScaled(false, true, margin(p));

    // The title is added over it with strength f * a.
    gxEnable(GX_BLEND);
    gxBlendFunc(GX_SRC_ALPHA, GX_ONE);
    gxBindTexture(orbGetTexture("title.png")->getID());
    drawScreenQuad(false, false);
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

float EndScreenEffect::strength(float p) { return fadeInOut(p, 0.02f, 0.99f, 1.0f); }

float EndScreenEffect::fade(int position) {
    return 1.0f - cosineEase(float(position), 226000.0f, 227200.0f);
}

float EndScreenEffect::margin(float p) { return (p - 0.7f) * 0.3f + 1.1f; }
