// The show's window as the scenes see it: an off-screen framebuffer of the
// chosen resolution (multisampled with what the driver grants), which each frame
// is put on the real window scaled to fit, shape kept, with black borders. The
// display mode never changes, so a picture can never be cropped by a screen that
// cannot switch. Also the placement on a display, the full screen toggle and the
// pointer. Headless runs draw into the same framebuffer, so a live frame and a
// headless frame at the same moment are the same pixels.
//
// The picture is kept the way a real window keeps its pixels, top row first:
// each pixel's samples then lie where a window's would, and the rasteriser
// rounds along edges as it does in a window. A multisampled picture is read
// back by its first sample, as reading a multisampled window gives, and shown
// with its samples averaged. Either way it is read back in GL's row order,
// bottom row first, as reading a window gives it.
// Depends on SDL2 (window, displays, pointer) and GL's framebuffer object,
// blit and multisample entry points (the table of gl/desktop_gl.h); the
// readout of first samples needs GLSL 1.50, vertex array objects,
// multisample textures and clip control.
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/engine_state.h"
#include "gl/desktop_gl.h"
#include "gl/desktop_shader.h"

namespace orbisane_detail {

namespace {

// A window without pointer movement for this long hides the pointer.
constexpr uint64_t kPointerIdleNs = 2000000000;

// Copies sample 0 of each pixel of the picture into an ordinary texture,
// turning its top-first rows into GL's order on the way: a read of the copy
// then needs no flip of its own beyond the one every read of GL rows needs.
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
    "    ivec2 p = ivec2(gl_FragCoord.xy);\n"
    "    colour = texelFetch(picture, ivec2(p.x, textureSize(picture).y - 1 - p.y), 0);\n"
    "}\n";

bool g_framebuffers = false;  // objects and blits: the picture gets its own framebuffer
bool g_readout = false;       // the first-sample readout works

bool hasExtension(const char* name) { return glxHasExtensionWord(glxExtensionString(), name); }

// The EXT names for framebuffers: they are there on every driver the render
// chain accepts, also in the old contexts Mesa falls back to when told to hide
// extensions. Each flag needs every name its drawing calls.
void loadCalls() {
    glxForgetEntryPoints();  // a new context: nothing fetched for an earlier one counts
    g_framebuffers = g_readout = false;
    if (!hasExtension("GL_EXT_framebuffer_object")) return;
    glxFetchFramebufferObjects();
    if (!hasExtension("GL_EXT_framebuffer_blit")) return;
    glxFetchFramebufferBlit();
    g_framebuffers = glxAllFetched(
        glx.glBindFramebufferEXT, glx.glGenFramebuffersEXT, glx.glDeleteFramebuffersEXT, glx.glGenRenderbuffersEXT,
        glx.glDeleteRenderbuffersEXT, glx.glBindRenderbufferEXT, glx.glRenderbufferStorageEXT,
        glx.glGetRenderbufferParameterivEXT, glx.glFramebufferRenderbufferEXT, glx.glFramebufferTexture2DEXT,
        glx.glCheckFramebufferStatusEXT, glx.glBlitFramebufferEXT);
    if (!g_framebuffers) return;
    // Without it the picture is simply not multisampled.
    if (hasExtension("GL_EXT_framebuffer_multisample")) glxFetchFramebufferMultisample();
    if (!glx.glRenderbufferStorageMultisampleEXT || !hasExtension("GL_ARB_clip_control") ||
        !hasExtension("GL_ARB_texture_multisample") || !hasExtension("GL_ARB_vertex_array_object"))
        return;
    glxFetchFirstSampleReadout();
    glxFetchShaderFamilies();
    g_readout = glxAllFetched(
        glx.glClipControl, glx.glTexImage2DMultisample, glx.glActiveTexture, glx.glCreateShaderObjectARB,
        glx.glShaderSourceARB, glx.glCompileShaderARB, glx.glGetShaderiv, glx.glDeleteShader, glx.glCreateProgram,
        glx.glAttachShader, glx.glLinkProgram, glx.glGetProgramiv, glx.glDeleteProgram, glx.glUseProgram,
        glx.glGenVertexArrays, glx.glDeleteVertexArrays, glx.glBindVertexArray);
}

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

void setOrigin(ShowFramebuffer& f, bool upperLeft) {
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
unsigned makeFramebuffer(unsigned colour, bool colourIsTexture, GLenum textureTarget) {
    GLuint fbo = 0;
    glx.glGenFramebuffersEXT(1, &fbo);
    glx.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    if (colourIsTexture)
        glx.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, textureTarget, colour, 0);
    else
        glx.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
    return fbo;
}

bool complete() { return glx.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT; }

void deleteFramebuffers(ShowFramebuffer& f) {
    glx.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    for (unsigned* fbo : {&f.drawFbo, &f.resolveFbo, &f.readoutFbo}) {
        if (*fbo) glx.glDeleteFramebuffersEXT(1, fbo);
        *fbo = 0;
    }
    if (f.resolveColour) glx.glDeleteRenderbuffersEXT(1, &f.resolveColour);
    f.resolveColour = 0;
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

// One try at `samples` (0: none). The window has no alpha, and neither has
// the picture: blending reads the same destination either way.
// The picture has no depth buffer (14 MiB at 1280x720 with four samples):
// the scenes draw their depth-tested geometry into the capture target, and
// what lands on the picture is either drawn with the depth test off (the
// composites, the full-screen pictures, the columns) or flat at one depth
// with the test passing on equal depths (rain, bars, the fade), so a depth
// buffer there would never turn a fragment away.
// The copies beside the picture are made only for what uses them: the
// averaged one for a window that shows it, the readout for a run that reads
// the picture back.
bool tryFramebuffer(ShowFramebuffer& f, int samples, int w, int h, bool presents, bool reads) {
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLint granted = grantedSamples(samples);
    f.samples = granted;
    f.colourIsTexture = granted > 0 && g_readout;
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
    // window's pixels. It is read back through a copy turned into GL's order.
    const bool plainTopFirst = granted == 0 && glx.glClipControl && glx.glBlitFramebufferEXT;
    const bool topRowFirst = f.colourIsTexture || plainTopFirst;
    // A multisampled picture kept in GL's order is also read through the
    // averaged copy.
    if (ok && granted > 0 && (presents || (reads && !topRowFirst))) {
        f.resolveColour = makeRenderbuffer(GL_RGB8, 0, w, h);
        f.resolveFbo = makeFramebuffer(f.resolveColour, false, 0);
        ok = complete();
    }
    if (ok && topRowFirst && reads) {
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

// Where a w x h picture lands in a dw x dh drawable: as large as fits, shape
// kept, centred; measured from the top left.
struct FitRect {
    int x, y, w, h;
    bool wholeScale;  // an integer scale: every pixel becomes a square of pixels
};

FitRect fitInto(int w, int h, int dw, int dh) {
    FitRect r{0, 0, dw, dh, false};
    if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0) return r;
    // Compared in integers: the side that limits the scale is exact.
    if (int64_t{dw} * h <= int64_t{dh} * w) {
        r.h = static_cast<int>((int64_t{h} * dw * 2 + w) / (2 * int64_t{w}));
    } else {
        r.w = static_cast<int>((int64_t{w} * dh * 2 + h) / (2 * int64_t{h}));
    }
    r.x = (dw - r.w) / 2;
    r.y = (dh - r.h) / 2;
    r.wholeScale = r.w % w == 0 && r.h % h == 0 && r.w / w == r.h / h;
    return r;
}

// Averages the samples into the resolve copy (for the window).
void resolveAveraged(EngineState& e) {
    ShowFramebuffer& f = e.frame;
    if (!f.resolveFbo) return;
    ScissorOff scissor;
    glx.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, f.drawFbo);
    glx.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, f.resolveFbo);
    glx.glBlitFramebufferEXT(0, 0, e.width, e.height, 0, 0, e.width, e.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glx.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f.drawFbo);
}

// Copies each pixel's first sample into the readout texture. The show's
// drawing state is put back as it was: what the copy needs is set inside a
// pushed attribute block, the rest is saved by hand.
void readoutFirstSamples(EngineState& e) {
    ShowFramebuffer& f = e.frame;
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
    glViewport(0, 0, e.width, e.height);
    glx.glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D_MULTISAMPLE, &bound);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, f.colour);
    glx.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, f.readoutFbo);
    glx.glUseProgram(f.readoutProgram);
    glx.glBindVertexArray(f.readoutArrays);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glx.glBindVertexArray(static_cast<GLuint>(arrays));
    glx.glUseProgram(static_cast<GLuint>(program));
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, static_cast<GLuint>(bound));
    glx.glActiveTexture(static_cast<GLenum>(unit));
    glx.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f.drawFbo);
    glPopAttrib();
    if (discard) glEnable(GL_RASTERIZER_DISCARD);
}

// Copies a picture without samples into the readout texture, its top-first
// rows turned into GL's order on the way (a one-to-one copy: exact).
void readoutRows(EngineState& e) {
    ShowFramebuffer& f = e.frame;
    ScissorOff scissor;
    glx.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, f.drawFbo);
    glx.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, f.readoutFbo);
    glx.glBlitFramebufferEXT(0, 0, e.width, e.height, 0, e.height, e.width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glx.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f.drawFbo);
}

void flipRows(uint8_t* rgb, int width, int height, std::vector<uint8_t>& scratch) {
    const size_t row = static_cast<size_t>(width) * 3;
    scratch.resize(row);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgb + row * y;
        uint8_t* b = rgb + row * (height - 1 - y);
        std::memcpy(scratch.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, scratch.data(), row);
    }
}
std::vector<uint8_t> g_rowScratch;  // sized at start-up

void pointerShow(EngineState& e, bool show) {
    if (show == e.pointerShown) return;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    e.pointerShown = show;
}

}  // namespace

// ---------------------------------------------------------------------------
// >>framebuffer
// ---------------------------------------------------------------------------

void frameCreate(int samplesAsked) {
    EngineState& e = engine();
    ShowFramebuffer& f = e.frame;
    f = ShowFramebuffer{};
    loadCalls();
    g_rowScratch.assign(static_cast<size_t>(e.width) * 3, 0);
    if (!g_framebuffers) {
        // Such a driver is refused by the render chain's own checks; until
        // then the window itself is all there is, a headless one too, so it
        // must have the picture's size.
        if (e.options.headless) windowGrowToPicture(e);
        SDL_GL_GetDrawableSize(e.window, &e.width, &e.height);
        g_rowScratch.assign(static_cast<size_t>(e.width) * 3, 0);
        e.fsaaSamples = 0;
        orbMsg("Orbisane: no framebuffer objects; drawing straight into the window\n");
        return;
    }
    const bool presents = !e.options.headless;
    const bool reads = e.options.readsPicture;
    // A run that never reads back needs no program; the picture is still kept
    // as a reading run keeps it, so both draw the same pixels.
    if (g_readout && samplesAsked > 0 && reads) {
        f.readoutProgram = makeReadoutProgram();
        g_readout = f.readoutProgram != 0;
        if (g_readout) glx.glGenVertexArrays(1, &f.readoutArrays);
    }
    GLint most = 0;
    if (glx.glRenderbufferStorageMultisampleEXT) glGetIntegerv(GL_MAX_SAMPLES_EXT, &most);
    // The asked count (within what the driver can do at all), then each lower
    // count a driver may offer, down to none.
    std::vector<int> counts{std::min(std::max(samplesAsked, 0), static_cast<int>(most))};
    for (int c : {16, 8, 6, 4, 2, 0})
        if (c < counts.front()) counts.push_back(c);
    for (size_t i = 0; i < counts.size(); ++i) {
        if (tryFramebuffer(f, counts[i], e.width, e.height, presents, reads)) break;
        if (i + 1 == counts.size())
            throwText("Orbisane: cannot make the %dx%d picture's framebuffer", e.width, e.height);
        orbMsg("Orbisane: %d-sample antialiasing refused, trying %d\n", counts[i], counts[i + 1]);
    }
    if (!f.topRowFirst && f.readoutProgram) {
        glx.glDeleteProgram(f.readoutProgram);
        glx.glDeleteVertexArrays(1, &f.readoutArrays);
        f.readoutProgram = f.readoutArrays = 0;
    }
    e.fsaaSamples = f.samples;
    orbBindFramebuffer(f.drawFbo);
}

void frameRelease() {
    EngineState& e = engine();
    ShowFramebuffer& f = e.frame;
    if (e.context && g_framebuffers) {
        setOrigin(f, false);
        if (f.drawFbo) deleteFramebuffers(f);
        if (f.readoutProgram) glx.glDeleteProgram(f.readoutProgram);
        if (f.readoutArrays) glx.glDeleteVertexArrays(1, &f.readoutArrays);
    }
    f = ShowFramebuffer{};
}

// ---------------------------------------------------------------------------
// >>pointer: hidden in full screen, and in a window once it has rested
// ---------------------------------------------------------------------------

void pointerUpdate(uint64_t now) {
    EngineState& e = engine();
    if (e.options.headless || !e.window) return;
    // Where on the desktop: a window that moves or changes size does not
    // move the pointer.
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    if (x != e.pointerX || y != e.pointerY) {
        e.pointerX = x;
        e.pointerY = y;
        e.pointerMovedNs = now;
    }
    pointerShow(e, !e.fullscreen && now - e.pointerMovedNs < kPointerIdleNs);
}

}  // namespace orbisane_detail

using namespace orbisane_detail;

// ---------------------------------------------------------------------------
// >>presentation
// ---------------------------------------------------------------------------

unsigned orbGetWindowFramebuffer() { return engine().frame.drawFbo; }

void orbBindFramebuffer(unsigned framebuffer) {
    ShowFramebuffer& f = engine().frame;
    if (!glx.glBindFramebufferEXT) return;
    glx.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    setOrigin(f, f.topRowFirst && framebuffer == f.drawFbo);
}

void orbPresent() {
    EngineState& e = engine();
    if (!e.window) return;
    pointerUpdate(monotonicNs());
    ShowFramebuffer& f = e.frame;
    // Drawn straight into the window; or headless, with no one to see it.
    if (!f.drawFbo || e.options.headless) return;
    resolveAveraged(e);
    const OrbPresentRect r = orbGetPresentRect();

    // What the present changes of the show's state, put back afterwards: the
    // frames after it inherit everything else the scenes left.
    GLfloat clear[4];
    GLboolean mask[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    ScissorOff scissor;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    glx.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, f.resolveFbo ? f.resolveFbo : f.drawFbo);
    glx.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
    if (r.x > 0 || r.y > 0 || r.width < r.drawableWidth || r.height < r.drawableHeight) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The window's rows run from the bottom in GL; a picture kept top row
    // first goes on upside down, which puts it upright.
    const int bottom = r.drawableHeight - r.y - r.height;
    const int top = bottom + r.height;
    glx.glBlitFramebufferEXT(0, 0, e.width, e.height, r.x, f.topRowFirst ? top : bottom, r.x + r.width,
                             f.topRowFirst ? bottom : top, GL_COLOR_BUFFER_BIT,
                             r.wholeScale ? GL_NEAREST : GL_LINEAR);
    glx.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f.drawFbo);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
}

OrbPresentRect orbGetPresentRect() {
    EngineState& e = engine();
    OrbPresentRect r{};
    if (!e.window) return r;
    SDL_GL_GetDrawableSize(e.window, &r.drawableWidth, &r.drawableHeight);
    if (!e.frame.drawFbo) {
        r.width = r.drawableWidth;
        r.height = r.drawableHeight;
        r.wholeScale = true;
        return r;
    }
    const FitRect fit = fitInto(e.width, e.height, r.drawableWidth, r.drawableHeight);
    r.x = fit.x;
    r.y = fit.y;
    r.width = fit.w;
    r.height = fit.h;
    r.wholeScale = fit.wholeScale;
    return r;
}

namespace {

// Reads the frame drawn so far in GL's row order (bottom row first), each
// pixel as reading a window gives it: a multisampled one by its first sample.
void readPicture(GLenum format, GLint alignment, uint8_t* pixels) {
    EngineState& e = engine();
    ShowFramebuffer& f = e.frame;
    if (!e.options.readsPicture) throwText("Orbisane: the picture is read back in a run started without reading back");
    GLint saved = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &saved);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    if (!f.drawFbo) {
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, e.width, e.height, format, GL_UNSIGNED_BYTE, pixels);
    } else {
        unsigned source = f.drawFbo;
        if (f.topRowFirst) {
            if (f.colourIsTexture) {
                readoutFirstSamples(e);
            } else {
                readoutRows(e);
            }
            source = f.readoutFbo;
        } else if (f.resolveFbo) {
            resolveAveraged(e);
            source = f.resolveFbo;
        }
        glx.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, source);
        glReadPixels(0, 0, e.width, e.height, format, GL_UNSIGNED_BYTE, pixels);
        glx.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f.drawFbo);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, saved);
}

}  // namespace

void orbReadPicture(uint8_t* rgb) {
    if (!rgb || !engine().context) return;
    readPicture(GL_RGB, 1, rgb);
    flipRows(rgb, engine().width, engine().height, g_rowScratch);
}

void orbReadPictureRgba(uint8_t* rgba) {
    if (!rgba || !engine().context) return;
    // RGBA is a software renderer's own layout: the read is a plain copy,
    // where RGB would repack every pixel.
    readPicture(GL_RGBA, 4, rgba);
}

// ---------------------------------------------------------------------------
// >>full screen: the desktop's own mode, never a mode switch
// ---------------------------------------------------------------------------

bool orbIsFullscreen() { return engine().fullscreen; }

int orbGetRefreshRate() {
    EngineState& e = engine();
    SDL_DisplayMode mode;
    if (e.options.headless || !e.window || SDL_GetWindowDisplayMode(e.window, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void orbToggleFullscreen() {
    EngineState& e = engine();
    if (e.options.headless || !e.window) return;
    int display = SDL_GetWindowDisplayIndex(e.window);
    if (display < 0) display = e.display;
    if (!e.fullscreen) {
        // Without a window manager nobody acts on the full screen request, so
        // the window covers the display by itself first.
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(display, &bounds) == 0) {
            SDL_SetWindowPosition(e.window, bounds.x, bounds.y);
            SDL_SetWindowSize(e.window, bounds.w, bounds.h);
        }
        if (SDL_SetWindowFullscreen(e.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            orbMsg("Orbisane: full screen refused: %s\n", SDL_GetError());
        e.fullscreen = true;
    } else {
        SDL_SetWindowFullscreen(e.window, 0);
        SDL_SetWindowSize(e.window, e.windowedWidth, e.windowedHeight);
        SDL_SetWindowPosition(e.window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
        e.fullscreen = false;
        e.pointerMovedNs = monotonicNs();  // the pointer shows again for a while
    }
    pointerUpdate(monotonicNs());
}
