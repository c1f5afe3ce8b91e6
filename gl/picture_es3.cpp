// The OpenGL ES 3 back end's picture: an RGB8 renderbuffer (multisampled
// with what the driver grants, up to GL_MAX_SAMPLES) in its own framebuffer,
// averaged into a single-sampled copy by a blit and put on the window by a
// second, scaling blit. ES 3.0 has neither clip control nor multisample
// textures, so the picture is kept in GL's row order, bottom row first, and
// read back with its rows turned around on the CPU; a picture that is read
// is drawn with one sample where the desktop reads the first (firstSample).
// Depends on: gl/picture_es3.h, gl/draw_es3.h (drawQueued), gl/es3_gl.h.
#include "gl/picture_es3.h"

#if !defined(_WIN32)

#include <algorithm>
#include <cstring>
#include <vector>

#include "gl/draw_es3.h"
#include "gl/es3_gl.h"

namespace gx_es3 {

namespace {

// The RGBA rows an RGB read is made from: sized when a reading picture is
// made, so a frame's read allocates nothing.
std::vector<uint8_t> s_readRows;

// Where a reading picture's single sample is moved to (pixels; see pictureTry).
float s_shift[2] = {0, 0};

// RGB8, as the desktop's picture: the window has no alpha and neither has the
// picture, so a pass that writes alpha 0 (the edges) leaves nothing see-through.
GLuint makeColour(int samples, int w, int h) {
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    if (samples > 0)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGB8, w, h);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, w, h);
    return name;
}

GxFramebuffer makeFramebuffer(GLuint colour) {
    GxFramebuffer fbo;
    gl.glGenFramebuffers(1, &fbo.id);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo.id);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    return fbo;
}

// The count the driver grants for `samples`, learnt from a 1x1 renderbuffer
// of the picture's format (drivers round up to a count they have).
GLint grantedSamples(int samples) {
    if (samples <= 0) return 0;
    GLuint probe = makeColour(samples, 1, 1);
    GLint granted = 0;
    gl.glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &granted);
    gl.glDeleteRenderbuffers(1, &probe);
    return granted;
}

// A picture that is read back stands for a window read by its first sample,
// which ES 3.0 cannot read (no multisample textures): it is drawn with one
// sample per pixel, everything shifted so that the pixel's centre sees what
// the first sample of `samples` sees (the standard positions, which Mesa and
// most drivers use; the centre without samples). The picture's rows are in
// GL's order, bottom first, and the desktop's top first, so the first
// sample's height is measured from the other side of the pixel. The layer
// evaluates colours and texture coordinates back at the centre (atCentre).
void firstSample(int samples, float shift[2]) {
    float x = 0.5f, y = 0.5f;  // from the pixel's corner, in the desktop's rows
    switch (samples) {
        case 2: x = 0.75f, y = 0.75f; break;
        case 4: x = 0.375f, y = 0.125f; break;
        case 8: x = 0.5625f, y = 0.3125f; break;
        case 16: x = 0.5625f, y = 0.5625f; break;
        default: break;
    }
    shift[0] = 0.5f - x;
    shift[1] = 0.5f - (1.0f - y);
}

bool complete() { return gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

void deleteAll(GxPicture& p) {
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (GxFramebuffer* fbo : {&p.drawFbo, &p.resolveFbo}) {
        if (fbo->id) gl.glDeleteFramebuffers(1, &fbo->id);
        *fbo = {};
    }
    if (p.resolveColour.id) gl.glDeleteRenderbuffers(1, &p.resolveColour.id);
    p.resolveColour = {};
    if (p.colour) gl.glDeleteRenderbuffers(1, &p.colour);
    p.colour = 0;
    p.samples = 0;
    s_readRows.clear();
    s_readRows.shrink_to_fit();
}

// Averages the samples into the single-sampled copy; ES 3.0 resolves only
// between rectangles of one size and one format, hence the copy.
void resolve(GxPicture& p, int w, int h) {
    if (!p.resolveFbo.id) return;
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, p.drawFbo.id);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, p.resolveFbo.id);
    gl.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

}  // namespace

// ES 3.0 always has framebuffer objects, blits and multisample renderbuffers;
// the first-sample readout needs multisample textures (ES 3.1), so it is not
// offered and the picture is read through its averaged copy.
void pictureLoad(GxPicture& p) {
    p.objects = true;
    p.readout = false;
}

bool pictureMakeReadout(GxPicture& p) { return p.readout = false; }

int pictureMostSamples() {
    GLint most = 0;
    gl.glGetIntegerv(GL_MAX_SAMPLES, &most);
    return most;
}

// No depth buffer, as on the desktop: nothing drawn onto the picture is ever
// turned away by depth. A picture that is read is drawn with one sample (see
// firstSample); one that is only shown keeps its samples and gets the
// averaged copy the window is given.
bool pictureTry(GxPicture& p, int samples, int w, int h, bool presents, bool reads) {
    drawQueued();
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    p.colourIsTexture = false;
    const GLint granted = grantedSamples(samples);
    firstSample(reads ? granted : 0, s_shift);
    p.colour = makeColour(reads ? 0 : granted, w, h);
    p.samples = granted;
    p.drawFbo = makeFramebuffer(p.colour);
    bool ok = complete();
    if (ok && granted > 0 && presents && !reads) {
        p.resolveColour.id = makeColour(0, w, h);
        p.resolveFbo = makeFramebuffer(p.resolveColour.id);
        ok = complete();
    }
    ok = ok && gl.glGetError() == GL_NO_ERROR;
    if (ok && reads) s_readRows.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    if (!ok) deleteAll(p);
    p.topRowFirst = false;
    return ok;
}

void pictureDropReadout(GxPicture& p) { p.readoutProgram = p.readoutArrays = 0; }

void pictureRelease(GxPicture& p) {
    drawQueued();
    if (p.drawFbo.id) deleteAll(p);
}

// ---------------------------------------------------------------------------
// >>bind, present, read
// ---------------------------------------------------------------------------

void pictureBind(GxPicture& p, GxFramebuffer framebuffer) {
    // What is queued belongs to the framebuffer bound until now.
    drawQueued();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.id);
    const bool picture = framebuffer.id != 0 && framebuffer.id == p.drawFbo.id;
    shiftPixels(picture ? s_shift[0] : 0.0f, picture ? s_shift[1] : 0.0f);
}

// The layer never turns the scissor test on and keeps the colour mask whole
// between draws, so the blits need nothing switched off; the clear colour is
// put back for the frames after.
void picturePresent(GxPicture& p, int w, int h, const GxPresentRect& r) {
    drawQueued();
    resolve(p, w, h);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, p.resolveFbo.id ? p.resolveFbo.id : p.drawFbo.id);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (r.x > 0 || r.y > 0 || r.width < r.drawableWidth || r.height < r.drawableHeight) {
        GLfloat clear[4];
        gl.glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glClearColor(clear[0], clear[1], clear[2], clear[3]);
    }
    // Both the picture and the window run from the bottom row in GL: the
    // picture goes on as it is, measured from the window's bottom.
    const int bottom = r.drawableHeight - r.y - r.height;
    gl.glBlitFramebuffer(0, 0, w, h, r.x, bottom, r.x + r.width, bottom + r.height, GL_COLOR_BUFFER_BIT,
                         r.wholeScale ? GL_NEAREST : GL_LINEAR);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, p.drawFbo.id);
}

// Read as RGBA (the one format ES 3.0 always reads such a picture in; alpha 1), from
// the averaged copy when there is one; GL hands the bottom row first, so the
// rows are turned around here (and RGB packed from RGBA when asked).
void pictureRead(GxPicture& p, int w, int h, GxReadFormat format, uint8_t* pixels) {
    if (w <= 0 || h <= 0 || !p.drawFbo.id) return;
    drawQueued();
    resolve(p, w, h);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, p.resolveFbo.id ? p.resolveFbo.id : p.drawFbo.id);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    const size_t rgbaRow = static_cast<size_t>(w) * 4;
    if (format == GxReadFormat::rgba) {
        gl.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        for (int y = 0; y < h / 2; ++y) {
            uint8_t* upper = pixels + rgbaRow * static_cast<size_t>(y);
            uint8_t* lower = pixels + rgbaRow * static_cast<size_t>(h - 1 - y);
            std::swap_ranges(upper, upper + rgbaRow, lower);
        }
    } else if (s_readRows.size() >= rgbaRow * static_cast<size_t>(h)) {
        gl.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, s_readRows.data());
        const size_t rgbRow = static_cast<size_t>(w) * 3;
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = s_readRows.data() + rgbaRow * static_cast<size_t>(h - 1 - y);
            uint8_t* out = pixels + rgbRow * static_cast<size_t>(y);
            for (int x = 0; x < w; ++x, in += 4, out += 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        }
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, p.drawFbo.id);
}

}  // namespace gx_es3

#else  // _WIN32: the back end never starts there (gl/draw_es3.cpp)
namespace gx_es3 {

void pictureLoad(GxPicture& p) { p.objects = p.readout = false; }
bool pictureMakeReadout(GxPicture& p) { return p.readout = false; }
int pictureMostSamples() { return 0; }
bool pictureTry(GxPicture&, int, int, int, bool, bool) { return false; }
void pictureDropReadout(GxPicture&) {}
void pictureRelease(GxPicture&) {}
void pictureBind(GxPicture&, GxFramebuffer) {}
void picturePresent(GxPicture&, int, int, const GxPresentRect&) {}
void pictureRead(GxPicture&, int, int, GxReadFormat, uint8_t*) {}

}  // namespace gx_es3
#endif
