// Engine start-up and shut-down, the window and GL context (SDL2), projections,
// the log and the native options. The other engine units hang off the one
// EngineState defined here.
#include "gl/draw.h"
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/engine_state.h"
#include "platform/platform.h"

namespace orbisane_detail {

EngineState::~EngineState() {
    loaderStop();
    musicShutDown();
}

EngineState& engine() {
    static EngineState state;
    return state;
}

uint64_t monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

void throwText(const char* format, ...) {
    // In the engine's state: the text must outlive the stack frames the throw unwinds.
    char* text = engine().thrownText;
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof engine().thrownText, format, args);
    va_end(args);
    throw static_cast<const char*>(text);
}

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
constexpr bool kHeadlessOnOffscreenDriver = false;
#else
constexpr bool kHeadlessOnOffscreenDriver = true;
#endif

namespace {

// The show's projection: a vertical field of view that frames the scenes'
// cameras (a 4-unit floor seen from 6 units away fills the picture), near and
// far planes wide enough for every scene's depth range.
constexpr double kFieldOfViewDeg = 45.0;
constexpr double kNearPlane = 0.1;
constexpr double kFarPlane = 1000.0;

double aspectOf(int setting) {
    switch (setting) {
        case 1: return 16.0 / 10.0;
        case 2: return 16.0 / 9.0;
        default: return 4.0 / 3.0;
    }
}

// `width` x `height` shrunk to fit `room`, shape kept.
void shrinkToFit(int& width, int& height, const SDL_Rect& room) {
    if (room.w <= 0 || room.h <= 0 || (width <= room.w && height <= room.h)) return;
    const double scale = std::min(static_cast<double>(room.w) / width, static_cast<double>(room.h) / height);
    width = std::max(1, static_cast<int>(width * scale));
    height = std::max(1, static_cast<int>(height * scale));
}

// A headless window only carries the context: the picture is the show's own
// framebuffer, so the window's colour and depth buffers at the picture's size
// (7 MiB at 1280x720) would never be looked at. It grows to the picture only
// on a driver without framebuffer objects (windowGrowToPicture).
constexpr int kHeadlessWindowSide = 16;

void askForEs3() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
}

// The window itself is never multisampled: the show draws into its own
// framebuffer (engine_window.cpp), which carries the samples.
void createWindowAndContext(EngineState& e, int width, int height, bool fullscreen, bool alwaysOnTop) {
    SDL_GL_ResetAttributes();
    // Desktop: no version or profile, so the driver gives its highest
    // compatibility context, and a driver short of features meets the show's
    // own checks. ES 3: at least 3.0, whatever newer version the driver has.
    if (e.options.gl == GxBackEnd::es3) askForEs3();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL;
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED, w = width, h = height;
    if (e.options.headless) {
        flags |= SDL_WINDOW_HIDDEN;
        w = h = kHeadlessWindowSide;
    } else {
        const int displays = SDL_GetNumVideoDisplays();
        if (e.options.display < 0 || e.options.display >= displays)
            throwText("Orbisane: there is no display %d (displays: 0..%d)", e.options.display, displays - 1);
        e.display = e.options.display;
        flags |= SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
        if (alwaysOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        SDL_Rect room{0, 0, 0, 0};
        SDL_GetDisplayUsableBounds(e.display, &room);
        shrinkToFit(w, h, room);
        e.windowedWidth = w;
        e.windowedHeight = h;
        x = y = SDL_WINDOWPOS_CENTERED_DISPLAY(e.display);
        SDL_Rect bounds;
        if (fullscreen && SDL_GetDisplayBounds(e.display, &bounds) == 0) {
            // Desktop full screen: the display keeps its mode. The window is
            // made the display's size itself, for desktops without a window
            // manager to act on the request.
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
            x = bounds.x;
            y = bounds.y;
            w = bounds.w;
            h = bounds.h;
        }
    }
    SDL_Window* window = SDL_CreateWindow(e.options.windowTitle.c_str(), x, y, w, h, flags);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        const std::string why = SDL_GetError();
        if (window) SDL_DestroyWindow(window);
        if (e.options.gl == GxBackEnd::es3)
            throwText("Orbisane: cannot open a %dx%d window with an OpenGL ES 3.0 context (--gl es3): %s", width,
                      height, why.c_str());
        throwText("Orbisane: cannot open a %dx%d OpenGL window: %s", width, height, why.c_str());
    }
    e.window = window;
    e.context = context;
    e.fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

}  // namespace

void windowGrowToPicture(EngineState& e) {
    SDL_Window* window = SDL_CreateWindow(e.options.windowTitle.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, e.width, e.height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || SDL_GL_MakeCurrent(window, e.context) != 0) {
        const std::string why = SDL_GetError();
        if (window) SDL_DestroyWindow(window);
        throwText("Orbisane: cannot open a %dx%d OpenGL window: %s", e.width, e.height, why.c_str());
    }
    SDL_DestroyWindow(e.window);
    e.window = window;
}

namespace {

void setIcon(EngineState& e) {
    if (e.options.iconPng.empty() || !e.window) return;
    SDL_RWops* rw = SDL_RWFromConstMem(e.options.iconPng.data(), static_cast<int>(e.options.iconPng.size()));
    SDL_Surface* icon = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!icon) {
        orbMsg("Orbisane: window icon does not decode: %s\n", IMG_GetError());
        return;
    }
    SDL_SetWindowIcon(e.window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace
}  // namespace orbisane_detail

using namespace orbisane_detail;

// ---------------------------------------------------------------------------
// >>options and log
// ---------------------------------------------------------------------------

void orbConfigure(const OrbOptions& options) {
    engine().options = options;
    platformSetHeadless(options.headless);
}
const OrbOptions& orbGetOptions() { return engine().options; }

void orbSetLogSink(std::function<void(const std::string&)> sink) { engine().logSink = std::move(sink); }

void orbMsg(const char* format, ...) {
    if (!format) return;
    char line[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    const std::function<void(const std::string&)>& sink = engine().logSink;
    if (sink) {
        sink(line);
        return;
    }
    fputs(line, stderr);
    fflush(stderr);
}

// ---------------------------------------------------------------------------
// >>start-up and shut-down
// ---------------------------------------------------------------------------

void orbInitEx(int width, int height, int bitsPerPixel, bool fullscreen, bool sound,
               bool alwaysOnTop, bool secondWindowFlag, int fsaaSamples, int aspectRatio,
               const char* archive) {
    EngineState& e = engine();
    if (e.initialised) throwText("orbInitEx: the engine is already running");
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throwText("orbInitEx: bad window size %dx%d", width, height);
    if (aspectRatio < 0 || aspectRatio > 2)
        throwText("orbInitEx: bad aspect ratio %d (0 = 4:3, 1 = 16:10, 2 = 16:9)", aspectRatio);
    if (bitsPerPixel != 32 && bitsPerPixel != 24)
        orbMsg("Orbisane: %d bits per pixel asked, using 32\n", bitsPerPixel);
    // The second window flag has no meaning on this platform: one window is all
    // the show ever has, and "always on top" already reaches it.
    (void)secondWindowFlag;

    // SDL's video starts before any thread of ours does. On X11 without a
    // session bus its D-Bus start forks a child (dbus-launch --autolaunch)
    // and waits for it; a fork while another thread holds a lock the child
    // then needs (an allocator's, under the sanitizers) leaves that child hung
    // and this thread waiting for it for ever.
    // Override: an SDL_VIDEODRIVER left in the environment must not put a
    // headless run on a real display. Windows has no EGL for the offscreen
    // driver: there the headless window is a hidden one on the desktop; in a
    // browser it is the page's canvas.
    const bool offscreen = e.options.headless && kHeadlessOnOffscreenDriver;
    if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    // A display server may turn away a connection made moments after this
    // process closed its last one (the display probe, the dialog, an earlier
    // engine run): a live show asks again before a refusal counts.
    const bool videoStarted = e.options.headless ? SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 : platformStartVideo();
    if (offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    // Told after the archive, whose problems come first.
    const std::string videoProblem = videoStarted ? "" : SDL_GetError();
    e.sdlVideo = videoStarted;

    // The archive next: a missing data.pak should stop before any window
    // opens. Its entries are checked on the archive's reader meanwhile, and
    // the song and the pictures decode as the reader hands them over.
    archiveOpen(archive);
    musicBeginDecode();
    texturesBeginDecode();

    // The GL driver is the heaviest thing to load: it loads beside the
    // archive's reader, before a window needs it (a failure shows again
    // when the window asks for it).
    // The back end is chosen first: with ES, SDL loads the ES library.
    gxSelect(e.options.gl);
    if (e.sdlVideo && e.options.gl == GxBackEnd::es3) askForEs3();
    if (e.sdlVideo) e.glLibraryLoaded = SDL_GL_LoadLibrary(nullptr) == 0;

    // Damage inside the archive stops here, still before any window opens.
    archiveFinishOpen();
    musicBeginLoad();
    if (!videoProblem.empty()) throwText("Orbisane: cannot start SDL video: %s", videoProblem.c_str());

    createWindowAndContext(e, width, height, fullscreen, alwaysOnTop);
    SDL_GL_MakeCurrent(e.window, e.context);
    if (!gxInit()) throwText("Orbisane: the %s drawing back end cannot start: %s", gxBackEndName(e.options.gl),
                             gxLastError());
    e.width = width;
    e.height = height;
    e.aspectRatio = aspectRatio;
    frameCreate(fsaaSamples);
    if (e.fsaaSamples < fsaaSamples)
        orbMsg("Orbisane: %d-sample antialiasing asked, the driver gives %d\n", fsaaSamples, e.fsaaSamples);
    if (!e.options.headless && SDL_GL_SetSwapInterval(e.options.vsync ? 1 : 0) != 0 && e.options.vsync)
        orbMsg("Orbisane: vsync not available: %s\n", SDL_GetError());
    if (e.options.headless) SDL_GL_SetSwapInterval(0);
    setIcon(e);
    e.pointerShown = true;
    e.pointerMovedNs = monotonicNs();
    pointerUpdate(e.pointerMovedNs);

    // The state every frame starts from until the show changes it.
    gxStartState(e.width, e.height);
    orbPerspective3D();
    gxLoadIdentity();

    e.sound = sound && !e.options.headless;
    // Headless runs are frame-exact: only orbSetManualClock moves their clocks.
    if (e.options.headless) e.manualClock = true;
    musicLoad();
    spectrumInit();
    if (e.sound) musicOpenDevice();
    e.initialised = true;
}

void orbShutDown() {
    EngineState& e = engine();
    // An early shut-down (start-up failed, or was stopped) does not wait for
    // the rest of the archive to be read.
    loaderStop();
    musicShutDown();
    effectsClear();
    texturesRelease();
    e.textures.clear();
    spectrumRelease();
    frameRelease();
    if (e.context) gxShutdown();
    if (e.window) SDL_ShowCursor(SDL_ENABLE);
    if (e.context) SDL_GL_DeleteContext(e.context);
    if (e.window) SDL_DestroyWindow(e.window);
    e.context = nullptr;
    e.window = nullptr;
    if (e.glLibraryLoaded) SDL_GL_UnloadLibrary();
    e.glLibraryLoaded = false;
    if (e.sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    e.sdlVideo = false;
    archiveClose();
    e.width = e.height = 0;
    e.fullscreen = false;
    e.timerStarted = false;
    e.time = e.deltaTime = 0.0f;
    e.manualClock = false;
    e.initialised = false;
}

// ---------------------------------------------------------------------------
// >>window
// ---------------------------------------------------------------------------

void* orbGetHWND() { return engine().window; }
void* orbGetHDC() { return engine().window; }
int orbGetWindowWidth() { return engine().width; }
int orbGetWindowHeight() { return engine().height; }

void orbResetViewport() { gxViewport(0, 0, engine().width, engine().height); }

void orbPerspective2D(float w, float h) {
    gxMatrixMode(GX_PROJECTION);
    gxLoadIdentity();
    gxOrtho(0.0, w, 0.0, h, -1.0, 1.0);
    gxMatrixMode(GX_MODELVIEW);
}

void orbPerspective3D() {
    gxMatrixMode(GX_PROJECTION);
    gxLoadIdentity();
    gxPerspective(kFieldOfViewDeg, aspectOf(engine().aspectRatio), kNearPlane, kFarPlane);
    gxMatrixMode(GX_MODELVIEW);
}

void orbSetGamma(int gamma) {
    // The engine never changes the display's gamma, so 0 (restore it) has
    // nothing to undo; other values are not offered on this platform.
    if (gamma != 0) orbMsg("Orbisane: gamma %d not supported, display gamma left alone\n", gamma);
}
