// The engine's one context object and the helpers its units share. Internal to
// engine/: the show sees only orbisane.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_loader.h"
#include "engine/engine_song_stream.h"
#include "gl/picture.h"
#include "engine/orbisane.h"

struct SDL_Window;
typedef void* SDL_GLContext;
struct fftwf_plan_s;

namespace orbisane_detail {

// One named texture: an archive picture, the font, or a render-to-texture target.
struct KeptPicture;  // a picture's CPU side until the show is built (engine_textures.cpp)

struct TextureEntry {
    std::string name;
    std::unique_ptr<VELMORA_ORBISANE::Texture> texture;  // null until uploaded
    enum class Kind { Image, Font, RenderTarget } kind = Kind::Image;
    int renderWidth = 0, renderHeight = 0;  // render targets only
    std::shared_ptr<KeptPicture> kept = nullptr;  // pictures only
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
    uint64_t callbacks = 0;      // callbacks so far
    bool anyCallback = false;
    // Set by the main thread while the show runs on the system clock: the next
    // callback plays from where the show is (resyncFrame at resyncNs, moved on
    // by the time since) instead of from where the device stopped.
    bool resyncPending = false;
    int64_t resyncFrame = 0;
    uint64_t resyncNs = 0;
    int64_t resumedFrame = 0;  // the song frame the last resync began with
    std::atomic<float> volume{0.0f};  // the target, set once per frame; silent until set
    float appliedVolume = 0.0f;       // callback only: where the last buffer ended
};

// Which clock moves the music position.
enum class ClockSource {
    Device,  // frames the audio device has taken, less its latency
    System,  // the monotonic clock, from where the position was
};

// One spectrum transform of the song's samples (engine_spectrum.cpp).
struct SpectrumTransform {
    int size = 0;  // points; count = size / 2 bands
    float* input = nullptr;
    float (*output)[2] = nullptr;  // fftwf_complex
    float* window = nullptr;       // Hann, already divided by its sum / 2
    float* stereo = nullptr;       // the song's frames under the window
    fftwf_plan_s* plan = nullptr;
    // The window last transformed: a scene that reads the spectrum more than
    // once at one music position (several history steps in a frame, a beat
    // clock beside a waterfall) pays for one transform.
    // The samples under a window never change once rendered, so the stream
    // and the window's end say everything.
    bool held = false;
    bool heldSilent = false;
    const void* heldSong = nullptr;
    int64_t heldEnd = 0;

    void create(int points);
    void destroy();
};

// The last texture orbGetTexture found for a name's address (engine_textures.cpp).
struct TextureLookup {
    const char* key = nullptr;
    size_t index = 0;
};

struct EngineState {
    // A process that exits without orbShutDown (the fatal driver checks exit
    // straight away) must still stop the audio thread, the song workers, the
    // picture decoders and the archive's reader before the state they use goes away.
    ~EngineState();

    // >>loading: the archive's reader, the song's and the pictures' decoders
    Loader loading;

    // >>options and log
    OrbOptions options;
    std::function<void(const std::string&)> logSink;  // null: stderr
    char thrownText[1024] = {};  // what throwText threw last

    // >>lifecycle
    bool sdlVideo = false;
    bool glLibraryLoaded = false;  // loaded ahead of the window, unloaded at shut-down
    bool initialised = false;  // orbInitEx completed

    // >>window
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int width = 0, height = 0;  // the show's picture in pixels: the framebuffer it draws into
    int aspectRatio = 0;        // 0 = 4:3, 1 = 16:10, 2 = 16:9
    int fsaaSamples = 0;        // what the driver gave
    int display = 0;            // SDL display index the window opened on
    int windowedWidth = 0, windowedHeight = 0;  // the window's size when not full screen
    bool fullscreen = false;
    bool pointerShown = true;
    int pointerX = -1, pointerY = -1;
    uint64_t pointerMovedNs = 0;
    GxPicture frame;  // the framebuffer the show draws into as its window

    // >>archive
    std::string archivePath;       // resolved, the file or folder read
    std::string archiveShownName;  // as the user gave it: what messages say

    // >>textures
    std::vector<TextureEntry> textures;
    int fontCellWidth = 0, fontCellHeight = 0;
    bool texturesUploaded = false;
    // Scenes ask by name every frame, always with the same few literals: the
    // last answer for each address is tried first.
    TextureLookup textureLookup[8];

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
    int positionMs = 0;  // the music position of this frame, read by orbUpdateTimer

    // >>music: the song is read through streams, each rendering it from the
    // start a few seconds ahead of its reader (engine_song_stream.h): one for
    // the spectrum, one for the sound device, one per render that asks. No
    // stream holds the whole song; all give the same samples.
    bool sound = false;
    SongStream::Bytes songBytes;       // the module file
    int64_t songLimitFrames = 0;       // its stated length and a little more
    std::unique_ptr<SongStream> spectrumSong;
    std::unique_ptr<SongStream> playbackSong;  // only with a sound device
    std::atomic<bool> songProblemReported{false};
    bool playing = false;
    uint64_t playOriginNs = 0;       // silent clock: when playback began
    int64_t playStartFrame = 0;
    unsigned audioDevice = 0;        // SDL_AudioDeviceID, 0 = none
    int deviceBufferFrames = 0;
    bool audioSubsystem = false;     // SDL audio started (a device may still be missing)
    // The picture's position in song frames (audio offset included), read once
    // per frame; it never steps back and never stands still while playing.
    double shownFrame = 0.0;
    uint64_t shownAtNs = 0;          // when shownFrame was read
    ClockSource clockSource = ClockSource::System;
    uint64_t systemSinceNs = 0;      // when the show went over to the system clock
    uint64_t nextReopenNs = 0;       // next try to open a missing or lost device
    OrbAudioFault simulatedFault = OrbAudioFault::None;  // tests
    PlaybackState playback;

    // >>spectrum: one transform for each band count offered
    struct Spectrum {
        SpectrumTransform bands512, bands1024;
    } spectrum;
};

EngineState& engine();

uint64_t monotonicNs();

// Formats into the engine's state and throws the text as a `const char*`, the one
// exception type the process entry catches.
[[noreturn]] void throwText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// >>archive
// Opening in two halves (engine_archive.cpp): archiveOpen looks at the file
// and its directory, mounts it and starts the reader, which checks every
// entry on a thread of its own and keeps its bytes; archiveFinishOpen waits
// for the reader and names the first damaged entry. Each exits 1 with a
// message when the archive cannot be used.
void archiveOpen(const char* path);
void archiveFinishOpen();
// The same halves without exiting: empty when all is well, else why not.
std::string archiveTryBegin(const char* path);
std::string archiveFinishReading();
// Both at once: the archive is open, every entry checked.
std::string archiveTryOpen(const char* path);
// The bytes the reader kept of `name`, handed over once (any thread; waits
// for the reader to reach it). False when it kept none (a name it does not
// hold, an entry taken already, a reader stopped by damage first). `error`
// is the whole message when a folder's file could not be read.
bool archiveTake(const std::string& name, std::vector<uint8_t>& bytes, std::string& error);
void archiveClose();
const char* archiveName();  // the archive as the user named it, for messages
bool archiveHas(const char* name);
// Throws that the archive lacks `name`: "no entry" for a ZIP file, and for a
// folder that it is one ("data.pak" reads as a file).
[[noreturn]] void archiveThrowMissing(const char* name);
// What the reader kept of `name`, or else the entry read afresh; throws when missing.
std::vector<uint8_t> archiveRead(const char* name);
std::vector<std::string> archiveList();              // every file, full paths

// >>music
void musicBeginDecode();  // decodes song 1 aside as soon as the archive's reader has checked it
void musicBeginLoad();    // once the archive's reader is met: throws naming a missing entry
void musicLoad();         // takes the decoded song and starts its spectrum stream; throws if it did not decode
void musicOpenDevice();
void musicShutDown();
// Logs what went wrong while a stream rendered the song, once per process run.
void musicReportProblem(SongStream& stream);
// Reads the music position for the frame starting at `now` (live clock only).
void musicClockUpdate(uint64_t now);

// >>window: the show's framebuffer, presentation, full screen and the pointer
void frameCreate(int samplesAsked);  // after the context; sets width, height, fsaaSamples
// Moves the context to a new hidden window of the picture's size (width x
// height) and closes the small one a headless run opens; throws when it cannot.
void windowGrowToPicture(EngineState& e);
void frameRelease();
void pointerUpdate(uint64_t now);

// >>textures
// Reads the archive's pictures and starts decoding them on worker threads;
// orbUploadTextures takes what they made. texturesRelease stops them.
void texturesBeginDecode();
void texturesRelease();

// >>effects
void effectsClear();

// >>spectrum
void spectrumInit();
void spectrumRelease();

}  // namespace orbisane_detail
