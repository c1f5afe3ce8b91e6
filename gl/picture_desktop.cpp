// The desktop back end of gl/picture.h: the picture as an EXT framebuffer
// object, put on the window and averaged by blits, kept top row first by clip
// control, and read back by its first samples through a small GLSL 1.50 copy
// (multisample textures, vertex array objects). The order of the GL calls is
// the one the show has always made, so the pictures stay what they were.
// Depends on: gl/picture.h, gl/picture_es3.h, gl/desktop_gl.h (the framebuffer
// object, blit, multisample and readout families), gl/desktop_shader.h.
#include "gl/picture.h"

#include <initializer_list>

#include "gl/desktop_gl.h"
#include "gl/desktop_shader.h"
#include "gl/picture_es3.h"

namespace {

inline bool es3() { return !kGxDesktopBuilt || gxSelected() == GxBackEnd::es3; }

// Copies sample 0 of each pixel of the picture into an ordinary texture, row
// for row, so that the copy is read back top row first like the picture.
// One triangle over the whole target: a software rasteriser shades it on all
// its threads, several times faster than the same copy as a compute pass.
// The sampler is left on its default unit, 0.
constexpr const char* kReadoutVertex =
    "#version 150\n"
    "void main() {\n"
    "    gl_Position = vec4(vec2(gl_VertexID & 1, gl_VertexID >> 1) * 4.0 - 1.0, 0.0, 1.0);\n"
    "}\n";
constexpr const char* kReadoutFragment =
    "#version 150\n"
    "uniform sampler2DMS picture;\n"
    "out vec4 colour;\n"
    "void main() {\n"
    "    colour = texelFetch(picture, ivec2(gl_FragCoord.xy), 0);\n"
    "}\n";

bool hasExtension(const char* name) { return glxHasExtensionWord(glxExtensionString(), name); }

// Blits obey the scissor test; the show's own state stays as it was.
class ScissorOff {
public:
    ScissorOff() : on_(glIsEnabled(GL_SCISSOR_TEST)) {
        if (on_) glDisable(GL_SCISSOR_TEST);
    }
    ~ScissorOff() {
        if (on_) glEnable(GL_SCISSOR_TEST);
    }

private:
    GLboolean on_;
};

void setOrigin(GxPicture& f, bool upperLeft) {
    if (upperLeft == f.upperLeftOrigin || !glx.glClipControl) return;
    glx.glClipControl(upperLeft ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    f.upperLeftOrigin = upperLeft;
}

unsigned makeRenderbuffer(GLenum format, int samples, int w, int h) {
    GLuint name = 0;
    glx.glGenRenderbuffersEXT(1, &name);
    glx.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, name);
    if (samples > 0)
        glx.glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, format, w, h);
    else
        glx.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, w, h);
    return name;
}

// A framebuffer with one colour image and nothing else.
GxFramebuffer makeFramebuffer(unsigned colour, bool colourIsTexture, GLenum textureTarget) {
    GxFramebuffer fbo;
    glx.glGenFramebuffersEXT(1, &fbo.id);
    glx.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo.id);
    if (colourIsTexture)
        glx.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, textureTarget, colour, 0);
    else
        glx.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
    return fbo;
}

bool complete() { return glx.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT; }

void deleteFramebuffers(GxPicture& f) {
    glx.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    for (GxFramebuffer* fbo : {&f.drawFbo, &f.resolveFbo, &f.readoutFbo}) {
        if (fbo->id) glx.glDeleteFramebuffersEXT(1, &fbo->id);
        *fbo = {};
    }
    if (f.resolveColour.id) glx.glDeleteRenderbuffersEXT(1, &f.resolveColour.id);
    f.resolveColour = {};
    if (f.colour && f.colourIsTexture) glDeleteTextures(1, &f.colour);
    if (f.colour && !f.colourIsTexture) glx.glDeleteRenderbuffersEXT(1, &f.colour);
    if (f.readoutColour) glDeleteTextures(1, &f.readoutColour);
    f.colour = f.readoutColour = 0;
    f.samples = 0;
}

// A readout shader that does not compile leaves the readout out; nobody is
// shown its log.
unsigned compileShader(GLenum type, const char* source) {
    ShaderCompile how;
    how.dropFailed = true;
    return glxCompileShader(type, source, how);
}

unsigned makeReadoutProgram() {
    const GLuint vertex = compileShader(GL_VERTEX_SHADER, kReadoutVertex);
    const GLuint fragment = compileShader(GL_FRAGMENT_SHADER, kReadoutFragment);
    GLuint program = 0;
    if (vertex && fragment) {
        program = glx.glCreateProgram();
        glx.glAttachShader(program, vertex);
        glx.glAttachShader(program, fragment);
        glx.glLinkProgram(program);
        GLint ok = 0;
        glx.glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            glx.glDeleteProgram(program);
            program = 0;
        }
    }
    if (vertex) glx.glDeleteShader(vertex);
    if (fragment) glx.glDeleteShader(fragment);
    return program;
}

// The sample count the driver grants for a picture asked with `samples`,
// learnt from a 1x1 renderbuffer of the picture's format (drivers round the
// count up to one they have, whatever the size).
GLint grantedSamples(int samples) {
    if (samples <= 0) return 0;
    GLuint probe = makeRenderbuffer(GL_RGB8, samples, 1, 1);
    GLint granted = 0;
    glx.glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_SAMPLES_EXT, &granted);
    glx.glDeleteRenderbuffersEXT(1, &probe);
    return granted;
}

// Averages the samples into the resolve copy (for the window).
void resolveAveraged(GxPicture& f, int w, int h) {
    if (!f.resolveFbo.id) return;
    ScissorOff scissor;
    glx.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, f.drawFbo.id);
    glx.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, f.resolveFbo.id);
    glx.glBlitFramebufferEXT(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glx.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f.drawFbo.id);
}

// Copies each pixel's first sample into the readout texture. The show's
// drawing state is put back as it was: what the copy needs is set inside a
// pushed attribute block, the rest is saved by hand.
void readoutFirstSamples(GxPicture& f, int w, int h) {
    GLint program = 0, unit = 0, bound = 0, arrays = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &arrays);
    const GLboolean discard = glIsEnabled(GL_RASTERIZER_DISCARD);
    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT);
    // Every test and per-fragment operation a show may leave on: the copy
    // must write each texel exactly as fetched.
    for (GLenum cap : {GL_BLEND, GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_CULL_FACE, GL_DEPTH_TEST, GL_STENCIL_TEST,
                       GL_COLOR_LOGIC_OP, GL_DITHER, GL_POLYGON_SMOOTH, GL_POLYGON_STIPPLE, GL_FRAMEBUFFER_SRGB})
        glDisable(cap);
    for (GLenum plane = GL_CLIP_DISTANCE0; plane < GL_CLIP_DISTANCE0 + 8; ++plane) glDisable(plane);
    if (discard) glDisable(GL_RASTERIZER_DISCARD);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, w, h);
    glx.glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D_MULTISAMPLE, &bound);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, f.colour);
    glx.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, f.readoutFbo.id);
    glx.glUseProgram(f.readoutProgram);
    glx.glBindVertexArray(f.readoutArrays);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glx.glBindVertexArray(static_cast<GLuint>(arrays));
    glx.glUseProgram(static_cast<GLuint>(program));
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, static_cast<GLuint>(bound));
    glx.glActiveTexture(static_cast<GLenum>(unit));
    glx.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f.drawFbo.id);
    glPopAttrib();
    if (discard) glEnable(GL_RASTERIZER_DISCARD);
}

}  // namespace

// ---------------------------------------------------------------------------
// >>make and release
// ---------------------------------------------------------------------------

// The EXT names for framebuffers: they are there on every driver the render
// chain accepts, also in the old contexts Mesa falls back to when told to hide
// extensions. Says in `f` what works: each flag needs every name its drawing calls.
void gxPictureLoad(GxPicture& f) {
    if (es3()) return gx_es3::pictureLoad(f);
    glxForgetEntryPoints();  // a new context: nothing fetched for an earlier one counts
    f.objects = f.readout = false;
    if (!hasExtension("GL_EXT_framebuffer_object")) return;
    glxFetchFramebufferObjects();
    if (!hasExtension("GL_EXT_framebuffer_blit")) return;
    glxFetchFramebufferBlit();
    f.objects = glxAllFetched(
        glx.glBindFramebufferEXT, glx.glGenFramebuffersEXT, glx.glDeleteFramebuffersEXT, glx.glGenRenderbuffersEXT,
        glx.glDeleteRenderbuffersEXT, glx.glBindRenderbufferEXT, glx.glRenderbufferStorageEXT,
        glx.glGetRenderbufferParameterivEXT, glx.glFramebufferRenderbufferEXT, glx.glFramebufferTexture2DEXT,
        glx.glCheckFramebufferStatusEXT, glx.glBlitFramebufferEXT);
    if (!f.objects) return;
    // Without it the picture is simply not multisampled.
    if (hasExtension("GL_EXT_framebuffer_multisample")) glxFetchFramebufferMultisample();
    if (!glx.glRenderbufferStorageMultisampleEXT || !hasExtension("GL_ARB_clip_control") ||
        !hasExtension("GL_ARB_texture_multisample") || !hasExtension("GL_ARB_vertex_array_object"))
        return;
    glxFetchFirstSampleReadout();
    glxFetchShaderFamilies();
    f.readout = glxAllFetched(
        glx.glClipControl, glx.glTexImage2DMultisample, glx.glActiveTexture, glx.glCreateShaderObjectARB,
        glx.glShaderSourceARB, glx.glCompileShaderARB, glx.glGetShaderiv, glx.glDeleteShader, glx.glCreateProgram,
        glx.glAttachShader, glx.glLinkProgram, glx.glGetProgramiv, glx.glDeleteProgram, glx.glUseProgram,
        glx.glGenVertexArrays, glx.glDeleteVertexArrays, glx.glBindVertexArray);
}

bool gxPictureMakeReadout(GxPicture& f) {
    if (es3()) return gx_es3::pictureMakeReadout(f);
    f.readoutProgram = makeReadoutProgram();
    f.readout = f.readoutProgram != 0;
    if (f.readout) glx.glGenVertexArrays(1, &f.readoutArrays);
    return f.readout;
}

int gxPictureMostSamples() {
    if (es3()) return gx_es3::pictureMostSamples();
    GLint most = 0;
    if (glx.glRenderbufferStorageMultisampleEXT) glGetIntegerv(GL_MAX_SAMPLES_EXT, &most);
    return most;
}

// The window has no alpha, and neither has the picture: blending reads the
// same destination either way.
// The picture has no depth buffer (14 MiB at 1280x720 with four samples):
// the scenes draw their depth-tested geometry into the capture target, and
// what lands on the picture is either drawn with the depth test off (the
// composites, the full-screen pictures, the columns) or flat at one depth
// with the test passing on equal depths (rain, bars, the fade), so a depth
// buffer there would never turn a fragment away.
// The copies beside the picture are made only for what uses them: the
// averaged one for a window that shows it, the readout for a run that reads
// the picture back.
bool gxPictureTry(GxPicture& f, int samples, int w, int h, bool presents, bool reads) {
    if (es3()) return gx_es3::pictureTry(f, samples, w, h, presents, reads);
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLint granted = grantedSamples(samples);
    f.samples = granted;
    f.colourIsTexture = granted > 0 && f.readout;
    if (f.colourIsTexture) {
        glGenTextures(1, &f.colour);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, f.colour);
        glx.glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, granted, GL_RGB8, w, h, GL_TRUE);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    } else {
        f.colour = makeRenderbuffer(GL_RGB8, granted, w, h);
    }
    f.drawFbo = makeFramebuffer(f.colour, f.colourIsTexture, GL_TEXTURE_2D_MULTISAMPLE);
    bool ok = complete();
    // Without samples the picture is kept top row first as well, as a window
    // keeps its pixels: the rasteriser's rounding along the edges of what is
    // drawn follows the direction the rows run in, so only that order gives a
    // window's pixels. It is read back as it is, with no copy.
    const bool plainTopFirst = granted == 0 && glx.glClipControl && glx.glBlitFramebufferEXT;
    const bool topRowFirst = f.colourIsTexture || plainTopFirst;
    // A multisampled picture kept in GL's order is also read through the
    // averaged copy.
    if (ok && granted > 0 && (presents || (reads && !topRowFirst))) {
        f.resolveColour.id = makeRenderbuffer(GL_RGB8, 0, w, h);
        f.resolveFbo = makeFramebuffer(f.resolveColour.id, false, 0);
        ok = complete();
    }
    if (ok && f.colourIsTexture && reads) {
        glGenTextures(1, &f.readoutColour);
        glBindTexture(GL_TEXTURE_2D, f.readoutColour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        f.readoutFbo = makeFramebuffer(f.readoutColour, true, GL_TEXTURE_2D);
        ok = complete();
    }
    ok = ok && glGetError() == GL_NO_ERROR;
    if (!ok) deleteFramebuffers(f);
    f.topRowFirst = ok && topRowFirst;
    return ok;
}

void gxPictureDropReadout(GxPicture& f) {
    if (es3()) return gx_es3::pictureDropReadout(f);
    glx.glDeleteProgram(f.readoutProgram);
    glx.glDeleteVertexArrays(1, &f.readoutArrays);
    f.readoutProgram = f.readoutArrays = 0;
}

void gxPictureRelease(GxPicture& f) {
    if (es3()) return gx_es3::pictureRelease(f);
    setOrigin(f, false);
    if (f.drawFbo.id) deleteFramebuffers(f);
    if (f.readoutProgram) glx.glDeleteProgram(f.readoutProgram);
    if (f.readoutArrays) glx.glDeleteVertexArrays(1, &f.readoutArrays);
}

// ---------------------------------------------------------------------------
// >>bind, present, read
// ---------------------------------------------------------------------------

void gxPictureBind(GxPicture& f, GxFramebuffer framebuffer) {
    if (es3()) return gx_es3::pictureBind(f, framebuffer);
    if (!glx.glBindFramebufferEXT) return;
    glx.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer.id);
    setOrigin(f, f.topRowFirst && framebuffer.id == f.drawFbo.id);
}

void gxPicturePresent(GxPicture& f, int w, int h, const GxPresentRect& r) {
    if (es3()) return gx_es3::picturePresent(f, w, h, r);
    resolveAveraged(f, w, h);

    // What the present changes of the show's state, put back afterwards: the
    // frames after it inherit everything else the scenes left.
    GLfloat clear[4];
    GLboolean mask[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    ScissorOff scissor;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    glx.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, f.resolveFbo.id ? f.resolveFbo.id : f.drawFbo.id);
    glx.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
    if (r.x > 0 || r.y > 0 || r.width < r.drawableWidth || r.height < r.drawableHeight) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The window's rows run from the bottom in GL; a picture kept top row
    // first goes on upside down, which puts it upright.
    const int bottom = r.drawableHeight - r.y - r.height;
    const int top = bottom + r.height;
    glx.glBlitFramebufferEXT(0, 0, w, h, r.x, f.topRowFirst ? top : bottom, r.x + r.width,
                             f.topRowFirst ? bottom : top, GL_COLOR_BUFFER_BIT, r.wholeScale ? GL_NEAREST : GL_LINEAR);
    glx.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f.drawFbo.id);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
}

// Each pixel as reading a window gives it: a multisampled one by its first
// sample.
void gxPictureRead(GxPicture& f, int w, int h, GxReadFormat format, uint8_t* pixels) {
    if (es3()) return gx_es3::pictureRead(f, w, h, format, pixels);
    // RGBA is a software renderer's own layout: the read is a plain copy,
    // where RGB would repack every pixel.
    const GLenum glFormat = format == GxReadFormat::rgba ? GL_RGBA : GL_RGB;
    const GLint alignment = format == GxReadFormat::rgba ? 4 : 1;
    const size_t rowBytes = static_cast<size_t>(w) * (format == GxReadFormat::rgba ? 4 : 3);
    GLint saved = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &saved);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    if (f.drawFbo.id) {
        GxFramebuffer source = f.drawFbo;
        if (f.topRowFirst && f.colourIsTexture) {
            readoutFirstSamples(f, w, h);
            source = f.readoutFbo;
        } else if (!f.topRowFirst && f.resolveFbo.id) {
            resolveAveraged(f, w, h);
            source = f.resolveFbo;
        }
        glx.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, source.id);
    } else {
        glReadBuffer(GL_BACK);
    }
    if (f.topRowFirst) {
        glReadPixels(0, 0, w, h, glFormat, GL_UNSIGNED_BYTE, pixels);
    } else {
        // A picture in GL's order (a driver without clip control or without
        // framebuffer objects): GL hands each row to its place, top first.
        for (int y = 0; y < h; ++y)
            glReadPixels(0, h - 1 - y, w, 1, glFormat, GL_UNSIGNED_BYTE, pixels + rowBytes * y);
    }
    if (f.drawFbo.id) glx.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f.drawFbo.id);
    glPixelStorei(GL_PACK_ALIGNMENT, saved);
}
