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
// with its samples averaged. It is read back as it is kept, top row first,
// the order of every file the show writes: nobody turns rows around.
// Depends on SDL2 (window, displays, pointer) and the drawing layer's picture
// (gl/picture.h), which makes, presents and reads the framebuffer.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/engine_state.h"
#include "gl/picture.h"

namespace orbisane_detail {

namespace {

// A window without pointer movement for this long hides the pointer.
constexpr uint64_t kPointerIdleNs = 2000000000;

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
    GxPicture& f = e.frame;
    f = GxPicture{};
    gxPictureLoad(f);
    if (!f.objects) {
        // Such a driver is refused by the render chain's own checks; until
        // then the window itself is all there is, a headless one too, so it
        // must have the picture's size.
        if (e.options.headless) windowGrowToPicture(e);
        SDL_GL_GetDrawableSize(e.window, &e.width, &e.height);
        e.fsaaSamples = 0;
        orbMsg("Orbisane: no framebuffer objects; drawing straight into the window\n");
        return;
    }
    const bool presents = !e.options.headless;
    const bool reads = e.options.readsPicture;
    // A run that never reads back needs no program; the picture is still kept
    // as a reading run keeps it, so both draw the same pixels.
    if (f.readout && samplesAsked > 0 && reads) gxPictureMakeReadout(f);
    const int most = gxPictureMostSamples();
    // The asked count (within what the driver can do at all), then each lower
    // count a driver may offer, down to none.
    std::vector<int> counts{std::min(std::max(samplesAsked, 0), most)};
    for (int c : {16, 8, 6, 4, 2, 0})
        if (c < counts.front()) counts.push_back(c);
    for (size_t i = 0; i < counts.size(); ++i) {
        if (gxPictureTry(f, counts[i], e.width, e.height, presents, reads)) break;
        if (i + 1 == counts.size())
            throwText("Orbisane: cannot make the %dx%d picture's framebuffer", e.width, e.height);
        orbMsg("Orbisane: %d-sample antialiasing refused, trying %d\n", counts[i], counts[i + 1]);
    }
    if (!f.topRowFirst && f.readoutProgram) gxPictureDropReadout(f);
    e.fsaaSamples = f.samples;
    orbBindFramebuffer(f.drawFbo.id);
}

void frameRelease() {
    EngineState& e = engine();
    GxPicture& f = e.frame;
    if (e.context && f.objects) gxPictureRelease(f);
    f = GxPicture{};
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

unsigned orbGetWindowFramebuffer() { return engine().frame.drawFbo.id; }

void orbBindFramebuffer(unsigned framebuffer) { gxPictureBind(engine().frame, GxFramebuffer{framebuffer}); }

void orbPresent() {
    EngineState& e = engine();
    if (!e.window) return;
    pointerUpdate(monotonicNs());
    // Drawn straight into the window; or headless, with no one to see it.
    if (!e.frame.drawFbo.id || e.options.headless) return;
    const OrbPresentRect r = orbGetPresentRect();
    gxPicturePresent(e.frame, e.width, e.height,
                     GxPresentRect{r.x, r.y, r.width, r.height, r.drawableWidth, r.drawableHeight, r.wholeScale});
}

OrbPresentRect orbGetPresentRect() {
    EngineState& e = engine();
    OrbPresentRect r{};
    if (!e.window) return r;
    SDL_GL_GetDrawableSize(e.window, &r.drawableWidth, &r.drawableHeight);
    if (!e.frame.drawFbo.id) {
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

// Reads the frame drawn so far, top row first, each pixel as reading a
// window gives it.
void readPicture(GxReadFormat format, uint8_t* pixels) {
    EngineState& e = engine();
    if (!e.options.readsPicture) throwText("Orbisane: the picture is read back in a run started without reading back");
    gxPictureRead(e.frame, e.width, e.height, format, pixels);
}

}  // namespace

void orbReadPicture(uint8_t* rgb) {
    if (!rgb || !engine().context) return;
    readPicture(GxReadFormat::rgb, rgb);
}

void orbReadPictureRgba(uint8_t* rgba) {
    if (!rgba || !engine().context) return;
    readPicture(GxReadFormat::rgba, rgba);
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
