// Orbisane: the engine the show runs on. Window, OpenGL context, music, clocks,
// data archive, textures and the effect schedule, as the show sees them.
// Built on SDL2 (window, context, audio), zlib (the ZIP archive), SDL2_image
// (pictures), libopenmpt (music) and FFTW (spectrum).
//
// Units: music position in ms (int), engine time and frame time in s (float).
// Textures: the picture's top row lies at v = 0; coordinates outside 0..1 repeat.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/orbisane_classes.h"
#include "gl/draw.h"

// ---------------------------------------------------------------------------
// >>runtime: the C functions the show calls
// ---------------------------------------------------------------------------

// Opens window and GL context (current on this thread) and reads the archive.
// A missing or unreadable archive prints a message naming the path and exits 1.
// Anything else that goes wrong throws a `const char*`.
void orbInitEx(int width, int height, int bitsPerPixel, bool fullscreen, bool sound,
               bool alwaysOnTop, bool secondWindowFlag, int fsaaSamples, int aspectRatio,
               const char* archive);

void* orbGetHWND();  // the show window (an SDL_Window*), owner of message boxes
void* orbGetHDC();   // what platformSwapBuffers() takes

void orbAddFont(int cellWidth, int cellHeight, const char* imageName);
void orbAddRenderToTexture(int width, int height, const char* name);
void orbUploadTextures();  // every archive image becomes a GL texture
VELMORA_ORBISANE::Texture* orbGetTexture(const char* fileName);  // throws if unknown
// Frees the CPU copies of the pictures' pixels (the GL textures stay); a later
// getImgData decodes its picture again. Call once the show is built.
void orbReleaseImageData();

void orbAddEffect(unsigned long start, unsigned long end, int layer, const char* label,
                  VELMORA_ORBISANE::Base* effect);
void orbInitEffects();  // init(start, end) of each effect once

void orbInitTimer();
// Reads the clocks once at the start of a frame: engine time, frame time and
// music position are what the getters return until the next call.
void orbUpdateTimer();
// s since the show's start: from orbInitTimer, which a live show started
// late (OrbOptions::startMs) begins where a run from the start would be then.
float orbGetTime();
float orbGetDeltaTime();  // s between the last two orbUpdateTimer calls

void orbPlaySong(int songNumber);  // 1 is the only song
// ms: the position the picture shows in this frame, read by orbUpdateTimer
// (the audio device's clock, or the system clock while there is no device).
int orbGetModulePosition();
// Fills `count` (512 or 1024) non-negative magnitudes of the song's spectrum in a
// window ending at the current music position; a pure function of the position.
void orbGetSpectrum(float* buffer, int count);
void orbSetVolume(float volume);  // 0..1

// A frame is orbUpdateTimer, orbAdvance, clear, orbRun.
// Updates the time of, and advances, each effect whose window holds the music
// position, in the order orbRun draws them. Makes no GL call: frames nobody
// sees (a late start catching up) run this alone.
void orbAdvance();
// Draws each effect whose window holds the music position, highest layer
// number first, from the state orbAdvance left for this frame.
void orbRun();

void orbPerspective2D(float w, float h);  // x 0..w, y 0..h, (0,0) bottom left
void orbPerspective3D();                  // the show's perspective at the chosen aspect
// The window as the show sees it is the picture: an off-screen framebuffer of
// the size given to orbInitEx, put on the real window by orbPresent.
void orbResetViewport();
int orbGetWindowWidth();
int orbGetWindowHeight();

void orbMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void orbSetGamma(int gamma);
void orbShutDown();  // harmless when orbInitEx never ran

// ---------------------------------------------------------------------------
// >>native: what the Linux build adds (headless modes, capture, tests)
// ---------------------------------------------------------------------------

struct OrbOptions {
    // Headless: SDL's offscreen video driver (EGL), no window, no audio device,
    // and the clocks are driven by orbSetManualClock instead of real time.
    bool headless = false;
    bool vsync = true;           // live only
    GxBackEnd gl = GxBackEnd::desktop;  // the drawing layer's back end, chosen before the context
    int display = 0;             // live only: SDL display index the window opens on
    int audioOffsetMs = 0;       // live only: visuals shifted against the sound
    int startMs = 0;             // live only: music begins at this position
    // False when nothing reads the picture back (a benchmark): the copy that
    // reading goes through is then not made, and orbReadPicture throws.
    bool readsPicture = true;
    std::string windowTitle = "Lumivarre";
    // PNG bytes of the window icon (the dialog's icon 113); empty for none.
    std::string iconPng;
};

// Call before orbInitEx; the defaults are a live show.
void orbConfigure(const OrbOptions& options);
const OrbOptions& orbGetOptions();

// >>window: the picture's framebuffer and its presentation

// The GL framebuffer the show draws into as its window: what unbinding an
// off-screen target returns to. 0 only on a driver without framebuffer objects.
unsigned orbGetWindowFramebuffer();
// Makes `framebuffer` the draw target (GL_FRAMEBUFFER). Bind through this, not
// directly: the window's picture may keep its rows top first, as a real
// window does, and GL is told so while it is bound.
void orbBindFramebuffer(unsigned framebuffer);
// Where orbPresent puts the picture in the window's drawable (pixels, from the
// top left): as large as fits with the picture's shape kept, centred; the rest
// is black. An integer scale copies pixels as squares, any other filters linearly.
struct OrbPresentRect {
    int x, y, width, height;
    int drawableWidth, drawableHeight;
    bool wholeScale;
};
OrbPresentRect orbGetPresentRect();
// Puts the frame drawn so far on the window (multisamples resolved first);
// call before swapping. The picture's framebuffer stays bound.
void orbPresent();
// The frame drawn so far: width x height RGB bytes, top row first; each pixel
// as reading a window gives it (a multisampled pixel by its first sample).
void orbReadPicture(uint8_t* rgb);
// The same pixels as GL copies them fastest: width x height RGBA bytes (alpha
// not used), top row first.
void orbReadPictureRgba(uint8_t* rgba);
// Refresh rate (Hz) of the window's display; 0 when it does not say.
int orbGetRefreshRate();
// Desktop full screen on the window's display, or back to the window.
void orbToggleFullscreen();
bool orbIsFullscreen();

// Tests: a fault of the sound device until the next call with None. Stalled:
// it takes no more sound; Unplugged: it is gone, and opening one fails.
enum class OrbAudioFault { None, Stalled, Unplugged };
void orbSimulateAudioFault(OrbAudioFault fault);

// Manual clock (headless runs; tests of a live window): the next frame shows
// music position `positionMs`, engine time `timeS` and frame time `deltaS`.
// orbUpdateTimer does not move it.
void orbSetManualClock(int positionMs, float timeS, float deltaS);
// Hands a live show's clocks back to the timer and the music after a warm-up
// that drove them by hand (a live start past 0). Headless runs keep theirs.
void orbEndManualClock();

constexpr int kOrbSampleRate = 48000;

// The song's samples for sound cut to pictures (renders): stereo interleaved
// float at 48000 Hz, the same samples the live show plays and the spectrum
// reads. Each reader renders the song on a worker of its own, from its start
// and a few seconds ahead of what it was last asked, so it neither holds the
// whole song nor waits for or disturbs anyone else. Reading forward is cheap;
// going back more than a few seconds renders the song again from its start.
class OrbSongReader {
public:
    virtual ~OrbSongReader() = default;
    // Frames [first, first + count) into `stereo` (2 * count floats), waiting
    // until they are rendered; silence before the song's start and after its end.
    virtual void read(int64_t first, int64_t count, float* stereo) = 0;
    // The next read will start at `first`: rendering up to there starts now.
    virtual void expect(int64_t first) = 0;
    // The song's length in frames (waits until it is rendered to its end).
    virtual int64_t length() = 0;
};
// Valid after orbInitEx; may outlive orbShutDown. Throws before orbInitEx.
std::unique_ptr<OrbSongReader> orbOpenSongReader();
// The song alone, for sound without pictures (joining a render's pieces):
// opens and checks `archive` and loads its song, with no window, no GL and no
// picture decoded. A missing or unreadable archive exits 1 as orbInitEx does;
// a song that does not load throws a `const char*`. orbShutDown closes it.
std::unique_ptr<OrbSongReader> orbOpenSongOnly(const char* archive);

// Log capture for tests: every orbMsg line goes to the sink instead of stderr
// while one is set. Pass nullptr to restore stderr.
void orbSetLogSink(std::function<void(const std::string&)> sink);

// Empties the effect schedule, deleting the effects (the engine owns what was
// registered; orbShutDown deletes them too). For tests and bench runs.
void orbClearEffects();

// The effect schedule as registered, in registration order (bench reports).
struct OrbEffectInfo {
    unsigned long start;
    unsigned long end;
    int layer;
    const char* label;
    VELMORA_ORBISANE::Base* effect;
};
int orbGetEffectCount();
const OrbEffectInfo& orbGetEffectInfo(int index);

// Told just before and just after orbRun draws an effect (its index as
// orbGetEffectInfo counts), for the benchmark's timing. nullptr: nobody.
using OrbDrawObserver = void (*)(int effectIndex, bool begin);
void orbSetDrawObserver(OrbDrawObserver observer);
