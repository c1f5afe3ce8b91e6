// The full-window picture overlay; see picture_overlay.h.
#include "toolkit/picture_overlay.h"

#include <GL/gl.h>

#include "engine/orbisane.h"
#include "render/post_processor.h"

void drawPictureOverlay(const char* picture, float alpha, float edge) {
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, orbGetTexture(picture)->getID());
    if (alpha > 0.0f) {
        drawScreenQuadScaled(true, true, edge);
        return;
    }
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    orbPerspective3D();
    glLoadIdentity();
}
