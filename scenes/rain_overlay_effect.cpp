// Rain overlay. Each layer shows a slice 0.375 of the texture high stretched
// over the window; the texture coordinates grow with progress (v = 0 is the
// picture's top row), so the streaks fall. The texture repeats vertically.
#include "scenes/rain_overlay_effect.h"

#include "gl/draw.h"

#include "engine/orbisane.h"
#include "toolkit/easing.h"

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void RainOverlayEffect::draw() {
    const float p = sceneProgress(time, start, end);
    const float a = strength(p);
    const float s1 = p * 21.0f;  // texture heights travelled by the near layer
    const float s2 = p * 11.0f;  // and by the far, thinner one

    gxLoadIdentity();
    orbPerspective2D(1, 1);
    gxLoadIdentity();
    gxEnable(GX_TEXTURE_2D);
    gxBindTexture(orbGetTexture("rain_tex.png")->getID());
    gxEnable(GX_BLEND);
    // Added to what lies beneath: rain only brightens.
    gxBlendFunc(GX_SRC_ALPHA, GX_ONE);

    gxBegin(GX_QUADS);
    gxColor4f(1, 1, 1, a * 0.24f);
    gxTexCoord2f(0.3f, s1);
    gxVertex2f(0, 0);
    gxTexCoord2f(0.8f, s1);
    gxVertex2f(1, 0);
    gxTexCoord2f(0.8f, s1 + 0.375f);
    gxVertex2f(1, 1);
    gxTexCoord2f(0.3f, s1 + 0.375f);
    gxVertex2f(0, 1);

    gxColor4f(1, 1, 1, a * 0.18f);
    gxTexCoord2f(0.3f, s2);
    gxVertex2f(0, 0);
    gxTexCoord2f(1.0f, s2);
    gxVertex2f(1, 0);
    gxTexCoord2f(1.0f, s2 + 0.375f);
    gxVertex2f(1, 1);
    gxTexCoord2f(0.3f, s2 + 0.375f);
    gxVertex2f(0, 1);
    gxEnd();

    orbPerspective3D();
    gxLoadIdentity();
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

float RainOverlayEffect::strength(float p) { return fadeInOut(p, 0.15f, 0.8f, 1.0f); }
