// The full-window picture overlay; see picture_overlay.h.
#include "toolkit/picture_overlay.h"

#include "gl/draw.h"

#include "engine/orbisane.h"
#include "render/post_processor.h"

void drawPictureOverlay(const char* picture, float alpha, float edge) {
    gxEnable(GX_TEXTURE_2D);
    gxColor4f(1.0f, 1.0f, 1.0f, alpha);
    gxEnable(GX_BLEND);
    gxBlendFunc(GX_SRC_ALPHA, GX_ONE_MINUS_SRC_ALPHA);
    gxBindTexture(orbGetTexture(picture)->getID());
    // Only a positive alpha draws the quad; an alpha of 0 or below falls through.
    if (alpha > 0.0f) {
        drawScreenQuadScaled(true, true, edge);
        return;
    }
    // Without the quad, these calls set the depth test, texturing, projection and matrix the way
    // the quad leaves them, so later draws see the same state either way.
    gxDisable(GX_DEPTH_TEST);
    gxEnable(GX_TEXTURE_2D);
    orbPerspective3D();
    gxLoadIdentity();
}
