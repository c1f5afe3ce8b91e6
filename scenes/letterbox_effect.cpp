// Letterbox bars. The lines fade in over the first 2.5 s of engine time and
// out just before the music ends; the bars themselves are always black.
// Coordinates: the unit square, (0, 0) at the window's bottom left.
#include "scenes/letterbox_effect.h"

#include "gl/draw.h"

#include "engine/orbisane.h"
#include "toolkit/easing.h"

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void LetterboxEffect::draw() {
    const float music = static_cast<float>(orbGetModulePosition());
    const float c = linearRamp(orbGetTime(), 0.0f, 2.5f) * (1.0f - cosineEase(music, 226500.0f, 227100.0f)) * 0.8f;

    gxLoadIdentity();
    orbPerspective2D(1, 1);
    gxDisable(GX_TEXTURE_2D);
    gxDisable(GX_BLEND);

    gxColor4f(0, 0, 0, 1);
    gxBegin(GX_QUADS);
    gxVertex2f(0, 0);
    gxVertex2f(1, 0);
    gxVertex2f(1, 0.15f);
    gxVertex2f(0, 0.15f);
    gxVertex2f(0, 0.85f);
    gxVertex2f(1, 0.85f);
    gxVertex2f(1, 1);
    gxVertex2f(0, 1);
    gxEnd();

    gxColor4f(c, c, c, 1);
    gxBegin(GX_QUADS);
    gxVertex2f(1, 0.15f);
    gxVertex2f(0, 0.15f);
    gxVertex2f(0, 0.15200001f);
    gxVertex2f(1, 0.15200001f);
    gxVertex2f(0, 0.85f);
    gxVertex2f(1, 0.85f);
    gxVertex2f(1, 0.848f);
    gxVertex2f(0, 0.848f);
    gxEnd();

    orbPerspective3D();
    gxLoadIdentity();
    // Left on for whoever draws next, whatever they were before.
    gxEnable(GX_TEXTURE_2D);
    gxEnable(GX_BLEND);
}
