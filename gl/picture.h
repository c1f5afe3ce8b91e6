// The engine's picture in the drawing layer: the framebuffer the show draws
// into as its window (multisampled with what the driver grants, rows kept top
// first as a real window keeps them), its averaged copy put on the window
// fitted and letterboxed, and its read-back, each pixel as reading a window
// gives it (a multisampled one by its first sample). The engine decides
// sizes, sample counts and what to do when the driver refuses; this is how
// each step is done on the back end chosen in gl/draw.h.
// Depends on: gl/targets.h (framebuffer names), gl/draw.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gl/targets.h"

// The picture and its copies, and what the driver offers for them.
struct GxPicture {
    GxFramebuffer drawFbo;  // 0: drawing goes straight to the window (no framebuffer objects)
    unsigned int colour = 0;  // renderbuffer, or a multisample texture when colourIsTexture
    bool colourIsTexture = false;
    int samples = 0;
    // Rows in memory top first, as a real window keeps them. Multisampled
    // pictures are drawn so: a pixel's samples then lie where a window's would.
    bool topRowFirst = false;
    GxFramebuffer resolveFbo;      // samples averaged (presentation)
    GxRenderbuffer resolveColour;
    GxFramebuffer readoutFbo;      // first sample of each pixel (read back)
    unsigned int readoutColour = 0;
    unsigned int readoutProgram = 0;  // program that makes the readout
    unsigned int readoutArrays = 0;   // its empty vertex array: the triangle comes from vertex ids
    bool upperLeftOrigin = false;     // the clip origin the driver has now
    // What the driver offers, learnt by gxPictureLoad.
    bool objects = false;  // framebuffer objects and blits: the picture gets its own framebuffer
    bool readout = false;  // the first-sample readout works
};

// Where the picture lands in the window's drawable, from the top left (the
// engine's fitting): the rest of the drawable is cleared to black.
struct GxPresentRect {
    int x, y, width, height;
    int drawableWidth, drawableHeight;
    bool wholeScale;  // an integer scale: pixels copied as squares, else filtered linearly
};

enum class GxReadFormat {
    rgb,   // 3 bytes a pixel, rows packed
    rgba,  // 4 bytes a pixel (alpha not used): a software renderer's own layout
};

// A new context: learns what the driver offers (p.objects, p.readout).
void gxPictureLoad(GxPicture& p);
// Makes the first-sample readout's program; false (p.readout too) when the
// driver does not build it.
bool gxPictureMakeReadout(GxPicture& p);
// The most samples a picture can ask for; 0 without multisampling.
int gxPictureMostSamples();
// One try at a w x h picture with `samples` (0: none), the averaged copy when
// it `presents` (or reads through it) and the readout copy when it `reads`.
// False, and nothing left made, when the driver does not give all of it.
bool gxPictureTry(GxPicture& p, int samples, int w, int h, bool presents, bool reads);
// Deletes the readout's program, for a picture that is read without it.
void gxPictureDropReadout(GxPicture& p);
// Deletes everything made; the window's framebuffer is bound afterwards.
void gxPictureRelease(GxPicture& p);
// Binds `framebuffer` for drawing and reading, with the clip origin that
// keeps the picture's rows top first while the picture is bound.
void gxPictureBind(GxPicture& p, GxFramebuffer framebuffer);
// Puts the w x h picture on the window at `r`; the show's drawing state and
// the picture's binding are as they were afterwards.
void gxPicturePresent(GxPicture& p, int w, int h, const GxPresentRect& r);
// Reads the w x h picture drawn so far, top row first, into `pixels`.
void gxPictureRead(GxPicture& p, int w, int h, GxReadFormat format, uint8_t* pixels);
