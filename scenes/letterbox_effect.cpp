// Letterbox bars. The lines fade in over the first 2.5 s of engine time and
// out just before the music ends; the bars themselves are always black.
// Coordinates: the unit square, (0, 0) at the window's bottom left.
#include "scenes/letterbox_effect.h"

#include <GL/gl.h>

#include "engine/orbisane.h"
#include "toolkit/easing.h"

// ---------------------------------------------------------------------------
// >>draw
// ---------------------------------------------------------------------------

void LetterboxEffect::draw() {
    const float music = static_cast<float>(orbGetModulePosition());
    const float c = linearRamp(orbGetTime(), 0.0f, 2.5f) * (1.0f - cosineEase(music, 226500.0f, 227100.0f)) * 0.8f;

    glLoadIdentity();
    orbPerspective2D(1, 1);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);

    glColor4f(0, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 0.15f);
    glVertex2f(0, 0.15f);
    glVertex2f(0, 0.85f);
    glVertex2f(1, 0.85f);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();

    glColor4f(c, c, c, 1);
    glBegin(GL_QUADS);
    glVertex2f(1, 0.15f);
    glVertex2f(0, 0.15f);
    glVertex2f(0, 0.15200001f);
    glVertex2f(1, 0.15200001f);
    glVertex2f(0, 0.85f);
    glVertex2f(1, 0.85f);
    glVertex2f(1, 0.848f);
    glVertex2f(0, 0.848f);
    glEnd();

    orbPerspective3D();
    glLoadIdentity();
    // Left on for whoever draws next, whatever they were before.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
}
