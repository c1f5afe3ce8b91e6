// Post-processing passes: capture a frame into a 1024x1024 texture, then put
// it into the window with a blurred glow (additive) or as blurred edges
// (replacing); and the two full-viewport quads for overlay pictures.
// Uses the render targets and the shader library; keeps no state of its own.
#pragma once

class PostProcessor {
public:
    // Redirects drawing into the capture (viewport 1024x1024); clears colour and
    // depth first when `clear`.
    void beginCapture(bool clear);
    // Adds capture + glowAmount * blurred 128x128 copy to the window.
    // A negative brightAlpha skips the bright pass (every caller passes -1).
    void glowComposite(int iterations, float xoff, float yoff, float blurAlpha, float brightAlpha,
                       float glowAmount);
    // Replaces the window colour with blurred, edge-detected grey (alpha 0).
    void edgeComposite(int iterations, float xoff, float yoff, float blurAlpha);
};

// The process-wide pass object the scenes call.
extern PostProcessor g_postProcessor;

// Draws the bound texture over the whole viewport with the caller's colour and
// blending. edge > 1 shrinks the picture toward the centre and tiles it outward;
// mirrorS swaps left and right, mirrorT swaps bottom and top.
void drawScreenQuadScaled(bool mirrorS, bool mirrorT, float edge);
void drawScreenQuad(bool mirrorS, bool mirrorT);

// Told when a pass begins and ends, for the benchmark's timing; nullptr (the
// default): nobody. Overlay is a screen quad.
enum class PassKind { Glow, Edge, Overlay };
using PassObserver = void (*)(PassKind kind, bool begin);
void setPassObserver(PassObserver observer);
