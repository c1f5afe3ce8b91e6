// The engine's one context object and the helpers its units share. Internal to
// engine/: the show sees only orbisane.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include "engine/orbisane.h"

struct SDL_Window;
typedef void* SDL_GLContext;

namespace orbisane_detail {

// One named texture: an archive picture, the font, or a render-to-texture target.
struct TextureEntry {
    std::string name;
    std::unique_ptr<VELMORA_ORBISANE::Texture> texture;  // null until uploaded
    enum class Kind { Image, Font, RenderTarget } kind = Kind::Image;
    int renderWidth = 0, renderHeight = 0;  // render targets only
};

struct EffectEntry {
    OrbEffectInfo info;   // info.label points into `label`, info.effect to `owned`
    // The engine owns what it schedules: an exit that skips orbShutDown (a
    // refusal inside a frame) still frees the effects with the engine's state.
    std::unique_ptr<VELMORA_ORBISANE::Base> owned;
    std::string label;
    int index = 0;        // registration order, as orbGetEffectInfo counts
    bool initialised = false;
    bool failed = false;  // init returned false: never drawn
};

// Playback state shared between the main thread and the audio callback.
struct PlaybackState {
    std::mutex mutex;          // guards the fields below against the callback
    int64_t framesOut = 0;     // frames handed to the device so far (song frame index)
    uint64_t callbackTicks = 0;  // monotonic time (ns) of the last callback
    bool anyCallback = false;
    std::atomic<float> volume{1.0f};
};

struct EngineState {
    // A process that exits without orbShutDown (the fatal driver checks exit
    // straight away) must still stop the audio thread and the song worker
    // before the state they use goes away.
    ~EngineState();

    // >>options
    OrbOptions options;

    // >>lifecycle
    bool sdlVideo = false;
    bool physfs = false;
    bool initialised = false;  // orbInitEx completed

    // >>window
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int width = 0, height = 0;  // drawable size in pixels
    int aspectRatio = 0;        // 0 = 4:3, 1 = 16:10, 2 = 16:9
    int fsaaSamples = 0;        // what the driver gave

    // >>archive
    std::string archivePath;       // resolved, what PhysicsFS mounted
    std::string archiveShownName;  // as the user gave it: what messages say

    // >>textures
    std::vector<TextureEntry> textures;
    int fontCellWidth = 0, fontCellHeight = 0;
    bool texturesUploaded = false;

    // >>effects: registration order, and the draw order built at registration
    std::vector<std::unique_ptr<EffectEntry>> effects;
    std::vector<EffectEntry*> drawOrder;
    OrbDrawObserver drawObserver = nullptr;

    // >>clock
    bool timerStarted = false;
    uint64_t timerOriginNs = 0;
    float time = 0.0f, deltaTime = 0.0f;
    bool manualClock = false;
    int manualPositionMs = 0;
    float manualTime = 0.0f, manualDelta = 0.0f;

    // >>music: the song is rendered by a worker while start-up goes on; readers
    // wait for the frames they need (the audio callback never waits).
    bool sound = false;
    std::unique_ptr<float[]> songPcm;  // stereo interleaved, kOrbSampleRate
    int64_t songCapacity = 0;          // frames the buffer holds
    std::atomic<int64_t> songRendered{0};
    std::atomic<bool> songDone{false};
    int64_t songFrames = 0;            // the song's length, once songDone
    std::atomic<bool> songCancel{false};
    std::mutex songMutex;
    std::condition_variable songProgress;
    std::thread songWorker;
    std::string songProblem;           // set by the worker, logged by the main thread
    bool playing = false;
    uint64_t playOriginNs = 0;       // silent clock: when playback began
    int64_t playStartFrame = 0;
    unsigned audioDevice = 0;        // SDL_AudioDeviceID, 0 = none
    int deviceBufferFrames = 0;
    int64_t lastHeardFrame = 0;      // keeps the heard position from stepping back
    PlaybackState playback;
};

EngineState& engine();

uint64_t monotonicNs();

// Formats into static storage and throws the text as a `const char*`, the one
// exception type the process entry catches.
[[noreturn]] void throwText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// >>archive
void archiveOpen(const char* path);  // exits 1 with a message when it cannot
// The same without exiting: empty when open, else why not.
std::string archiveTryOpen(const char* path);
void archiveClose();
const char* archiveName();  // the archive as the user named it, for messages
bool archiveHas(const char* name);
std::vector<uint8_t> archiveRead(const char* name);  // throws when missing
std::vector<std::string> archiveList();              // every file, full paths

// >>music
void musicLoad();      // starts rendering song 1 into memory; throws naming the entry
// Waits until the song's frames [0, upTo) are rendered or the song has ended;
// returns how many frames are there to read.
int64_t musicFramesAvailable(int64_t upTo);
void musicOpenDevice();
void musicShutDown();

// >>textures
void texturesRelease();

// >>effects
void effectsClear();

// >>spectrum
void spectrumInit();
void spectrumRelease();

}  // namespace orbisane_detail
