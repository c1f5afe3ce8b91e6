// Music: song 1 ("song1.xm" in the archive) rendered once, at start-up, with
// libopenmpt into memory (48000 Hz stereo float, default render settings). That
// buffer is what the listener hears (SDL audio callback), what the spectrum
// reads and what headless renders put beside their pictures, so sound, spectrum
// and picture can never disagree.
//
// The music position is the one the listener hears: frames handed to the
// device, less the buffer being filled and the one playing, moved on between
// callbacks by the monotonic clock. Without a device (sound off, no device,
// headless) it runs on the monotonic clock alone, or on the manual clock.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <thread>

#include "engine/engine_integrity.h"
#include "engine/engine_state.h"

namespace orbisane_detail {

namespace {

constexpr const char* kSongEntry = "song1.xm";
constexpr double kLongestSongS = 30.0 * 60.0;  // a module that never ends stops here
constexpr int kDeviceBufferFrames = 1024;     // about 21 ms

void audioCallback(void*, Uint8* stream, int length) {
    EngineState& e = engine();
    float* out = reinterpret_cast<float*>(stream);
    const int frames = length / static_cast<int>(2 * sizeof(float));
    int64_t first;
    {
        std::lock_guard<std::mutex> lock(e.playback.mutex);
        first = e.playback.framesOut;
        e.playback.framesOut += frames;
        e.playback.callbackTicks = monotonicNs();
        e.playback.anyCallback = true;
    }
    const float volume = e.playback.volume.load(std::memory_order_relaxed);
    const float* pcm = e.songPcm.get();
    // Never waits: frames the worker has not reached yet (it runs far ahead of
    // real time) play as silence.
    const int64_t ready = e.songRendered.load(std::memory_order_acquire);
    for (int i = 0; i < frames; ++i) {
        const int64_t f = first + i;
        if (f >= 0 && f < ready) {
            out[2 * i] = pcm[2 * f] * volume;
            out[2 * i + 1] = pcm[2 * f + 1] * volume;
        } else {
            out[2 * i] = out[2 * i + 1] = 0.0f;
        }
    }
}

int64_t framesFromNs(uint64_t ns) {
    return static_cast<int64_t>(static_cast<double>(ns) * kOrbSampleRate * 1e-9);
}

int64_t heardFrame() {
    EngineState& e = engine();
    if (!e.playing) return e.playStartFrame;
    const uint64_t now = monotonicNs();
    if (!e.audioDevice) return e.playStartFrame + framesFromNs(now - e.playOriginNs);

    int64_t framesOut;
    uint64_t ticks;
    bool any;
    {
        std::lock_guard<std::mutex> lock(e.playback.mutex);
        framesOut = e.playback.framesOut;
        ticks = e.playback.callbackTicks;
        any = e.playback.anyCallback;
    }
    if (!any) return e.playStartFrame;
    // At the callback the buffer just filled waits behind the one playing.
    const int64_t buffer = e.deviceBufferFrames;
    const int64_t atCallback = framesOut - 2 * buffer;
    const int64_t since = framesFromNs(now > ticks ? now - ticks : 0);
    int64_t heard = atCallback + std::min(since, buffer);
    heard = std::max(heard, e.playStartFrame);
    heard = std::max(heard, e.lastHeardFrame);  // smoothing never steps back
    e.lastHeardFrame = heard;
    return heard;
}

void renderSong(openmpt::module* module) {
    EngineState& e = engine();
    std::unique_ptr<openmpt::module> owned(module);
    const int64_t chunk = 4096;
    int64_t frames = 0;
    try {
        while (!e.songCancel.load(std::memory_order_relaxed) && frames < e.songCapacity) {
            const int64_t want = std::min(chunk, e.songCapacity - frames);
            const size_t got = module->read_interleaved_stereo(kOrbSampleRate, static_cast<size_t>(want),
                                                               e.songPcm.get() + frames * 2);
            if (got == 0) break;
            frames += static_cast<int64_t>(got);
            {
                std::lock_guard<std::mutex> lock(e.songMutex);
                e.songRendered.store(frames, std::memory_order_release);
            }
            e.songProgress.notify_all();
        }
        float probe[2];
        if (frames >= e.songCapacity && module->read_interleaved_stereo(kOrbSampleRate, 1, probe) != 0)
            e.songProblem = "runs longer than its stated length; cut there";
    } catch (const std::exception& error) {
        e.songProblem = std::string("stopped rendering: ") + error.what();
    }
    {
        std::lock_guard<std::mutex> lock(e.songMutex);
        e.songFrames = frames;
        e.songDone.store(true, std::memory_order_release);
    }
    e.songProgress.notify_all();
}

}  // namespace

void musicLoad() {
    EngineState& e = engine();
    const std::vector<uint8_t> bytes = archiveRead(kSongEntry);
    // libopenmpt plays a module that ends early as if the rest were silence.
    const std::string cut = checkModuleWhole(bytes.data(), bytes.size());
    if (!cut.empty()) throwText("%s: module \"%s\" is damaged: %s", archiveName(), kSongEntry, cut.c_str());
    std::ostringstream log;  // libopenmpt's chatter stays out of the show's log
    std::unique_ptr<openmpt::module> module;
    try {
        module = std::make_unique<openmpt::module>(bytes, log);
        module->set_repeat_count(0);
    } catch (const openmpt::exception& error) {
        throwText("%s: module \"%s\" does not decode: %s", archiveName(), kSongEntry, error.what());
    }
    // What the loader had to guess or leave out: the song would not play as written.
    std::string warnings = module->get_metadata("warnings");
    for (char& c : warnings) c = c == '\n' ? ';' : c;
    if (!warnings.empty())
        throwText("%s: module \"%s\" is damaged: %s", archiveName(), kSongEntry, warnings.c_str());
    // The stated length plus a little: the render stops at the song's real end.
    const double seconds = std::min(module->get_duration_seconds() + 2.0, kLongestSongS);
    e.songCapacity = static_cast<int64_t>(seconds * kOrbSampleRate);
    e.songPcm.reset(new float[static_cast<size_t>(e.songCapacity) * 2]);
    e.songRendered.store(0);
    e.songDone.store(false);
    e.songCancel.store(false);
    e.songFrames = 0;
    e.songProblem.clear();
    // Rendering takes about a second for the whole show; it runs beside the
    // rest of start-up (window, textures, shaders, scene geometry).
    e.songWorker = std::thread(renderSong, module.release());
    e.playStartFrame = static_cast<int64_t>(std::max(0, e.options.startMs)) * (kOrbSampleRate / 1000);
    e.lastHeardFrame = e.playStartFrame;
}

int64_t musicFramesAvailable(int64_t upTo) {
    EngineState& e = engine();
    if (!e.songPcm) return 0;
    if (!e.songDone.load(std::memory_order_acquire) && e.songRendered.load(std::memory_order_acquire) < upTo) {
        std::unique_lock<std::mutex> lock(e.songMutex);
        e.songProgress.wait(lock, [&] {
            return e.songDone.load(std::memory_order_acquire) || e.songRendered.load(std::memory_order_acquire) >= upTo;
        });
    }
    if (e.songDone.load(std::memory_order_acquire)) {
        if (!e.songProblem.empty()) {
            orbMsg("Orbisane: \"%s\" %s\n", kSongEntry, e.songProblem.c_str());
            e.songProblem.clear();
        }
        return e.songFrames;
    }
    return e.songRendered.load(std::memory_order_acquire);
}

void musicOpenDevice() {
    EngineState& e = engine();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        orbMsg("Orbisane: no sound (%s); the show runs in silence\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kOrbSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceBufferFrames;
    want.callback = audioCallback;
    // No changes allowed: SDL converts to whatever the device takes.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        orbMsg("Orbisane: no sound device (%s); the show runs in silence\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    e.audioDevice = device;
    e.deviceBufferFrames = have.samples;
}

void musicShutDown() {
    EngineState& e = engine();
    if (e.songWorker.joinable()) {
        e.songCancel.store(true);
        e.songWorker.join();
    }
    if (e.audioDevice) {
        SDL_CloseAudioDevice(e.audioDevice);  // waits for the callback to finish
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    e.audioDevice = 0;
    e.playing = false;
    e.playStartFrame = 0;
    e.lastHeardFrame = 0;
    e.playback.framesOut = 0;
    e.playback.anyCallback = false;
    e.playback.volume.store(1.0f);
}

}  // namespace orbisane_detail

using namespace orbisane_detail;

void orbPlaySong(int songNumber) {
    EngineState& e = engine();
    if (songNumber != 1) throwText("orbPlaySong: no song %d (song 1 is the only one)", songNumber);
    if (!e.initialised) throwText("orbPlaySong: called before orbInitEx");
    if (e.playing) return;
    e.lastHeardFrame = e.playStartFrame;
    if (e.audioDevice) {
        // The first second must be there before the device asks for it.
        musicFramesAvailable(e.playStartFrame + kOrbSampleRate);
        SDL_LockAudioDevice(e.audioDevice);
        e.playback.framesOut = e.playStartFrame;
        e.playback.anyCallback = false;
        SDL_UnlockAudioDevice(e.audioDevice);
        SDL_PauseAudioDevice(e.audioDevice, 0);
    }
    e.playOriginNs = monotonicNs();
    e.playing = true;
}

int orbGetModulePosition() {
    const EngineState& e = engine();
    if (e.manualClock) return e.manualPositionMs;
    const int64_t ms = heardFrame() / (kOrbSampleRate / 1000) + e.options.audioOffsetMs;
    return static_cast<int>(std::clamp<int64_t>(ms, 0, INT32_MAX));
}

void orbSetVolume(float volume) {
    if (!(volume > 0.0f)) volume = 0.0f;  // NaN too
    if (volume > 1.0f) volume = 1.0f;
    engine().playback.volume.store(volume, std::memory_order_relaxed);
}

const float* orbGetSongPcm(int64_t* frames) {
    const int64_t all = musicFramesAvailable(INT64_MAX);
    if (frames) *frames = all;
    return all > 0 ? engine().songPcm.get() : nullptr;
}
