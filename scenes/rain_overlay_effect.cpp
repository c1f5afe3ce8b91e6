// Rain overlay. Each layer shows a slice 0.375 of the texture high stretched
// over the window; the texture coordinates grow with progress (v = 0 is the
// picture's top row), so the streaks fall. The texture repeats vertically.
#include "scenes/rain_overlay_effect.h"

#include <GL/gl.h>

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

    glLoadIdentity();
    orbPerspective2D(1, 1);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, orbGetTexture("rain_tex.png")->getID());
    glEnable(GL_BLEND);
    // Added to what lies beneath: rain only brightens.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);

    glBegin(GL_QUADS);
    glColor4f(1, 1, 1, a * 0.24f);
    glTexCoord2f(0.3f, s1);
    glVertex2f(0, 0);
    glTexCoord2f(0.8f, s1);
    glVertex2f(1, 0);
    glTexCoord2f(0.8f, s1 + 0.375f);
    glVertex2f(1, 1);
    glTexCoord2f(0.3f, s1 + 0.375f);
    glVertex2f(0, 1);

    glColor4f(1, 1, 1, a * 0.18f);
    glTexCoord2f(0.3f, s2);
    glVertex2f(0, 0);
    glTexCoord2f(1.0f, s2);
    glVertex2f(1, 0);
    glTexCoord2f(1.0f, s2 + 0.375f);
    glVertex2f(1, 1);
    glTexCoord2f(0.3f, s2 + 0.375f);
    glVertex2f(0, 1);
    glEnd();

    orbPerspective3D();
    glLoadIdentity();
}

// ---------------------------------------------------------------------------
// >>helpers
// ---------------------------------------------------------------------------

float RainOverlayEffect::strength(float p) { return fadeInOut(p, 0.15f, 0.8f, 1.0f); }
