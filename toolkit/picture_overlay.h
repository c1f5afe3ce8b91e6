// A picture of the archive laid over the whole window at an alpha, the way the
// two opening scenes show the makers' picture and the show's name. Uses the
// engine's textures and the post-processing chain's screen quad.
#pragma once

// Texturing on, colour (1, 1, 1, alpha), blending by alpha, `picture` bound,
// then drawScreenQuadScaled(true, true, edge). A picture at alpha 0 blends to
// exactly what lies beneath it, so there the quad is skipped (a full-window
// blend is a real cost on a software rasteriser) and the GL state is left as
// the quad leaves it.
void drawPictureOverlay(const char* picture, float alpha, float edge);
