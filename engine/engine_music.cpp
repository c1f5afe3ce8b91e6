// Music: song 1 ("song1.xm" in the archive), rendered with libopenmpt at
// 48000 Hz stereo float, default render settings. What the listener hears (SDL
// audio callback), what the spectrum reads and what headless renders put beside
// their pictures are the same samples: each reads a stream that renders the
// song from its start in the same way (engine_song_stream.h), so sound,
// spectrum and picture can never disagree, and no one holds the whole song.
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
    // Never waits: frames the stream has not reached yet (it keeps seconds
    // ahead of the device) play as silence.
    e.playbackSong->readNow(first, frames, out);
    for (int i = 0; i < 2 * frames; ++i) out[i] *= volume;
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

}  // namespace

namespace {

// The module is decoded on a thread of its own while the window and the GL
// context come up; musicLoad collects it.
struct PendingSong {
    std::thread decoder;
    std::shared_ptr<std::vector<uint8_t>> bytes;
    std::unique_ptr<openmpt::module> module;
    std::string error;  // what libopenmpt said when it refused the file
};

PendingSong& pendingSong() {
    // Never destroyed: the engine's own static state joins the decoder when
    // it goes, which may be after other statics of this unit are gone.
    static PendingSong* pending = new PendingSong;
    return *pending;
}

void joinPendingSong() {
    PendingSong& p = pendingSong();
    if (p.decoder.joinable()) p.decoder.join();
}

}  // namespace

void musicBeginLoad() {
    PendingSong& p = pendingSong();
    joinPendingSong();
    p.bytes = std::make_shared<std::vector<uint8_t>>(archiveRead(kSongEntry));
    p.module.reset();
    p.error.clear();
    p.decoder = std::thread([&p] {
        std::ostringstream quiet;  // libopenmpt's chatter stays out of the show's log
        try {
            p.module = std::make_unique<openmpt::module>(*p.bytes, quiet);
            p.module->set_repeat_count(0);
        } catch (const openmpt::exception& error) {
            p.error = error.what();
        }
    });
}

void musicLoad() {
    EngineState& e = engine();
    PendingSong& p = pendingSong();
    if (!p.bytes) musicBeginLoad();
    joinPendingSong();
    // libopenmpt plays a module that ends early as if the rest were silence.
    const std::string cut = checkModuleWhole(p.bytes->data(), p.bytes->size());
    if (!cut.empty()) {
        p.bytes.reset();
        p.module.reset();
        throwText("%s: module \"%s\" is damaged: %s", archiveName(), kSongEntry, cut.c_str());
    }
    if (!p.module) {
        p.bytes.reset();
        throwText("%s: module \"%s\" does not decode: %s", archiveName(), kSongEntry, p.error.c_str());
    }
    // What the loader had to guess or leave out: the song would not play as written.
    std::string warnings = p.module->get_metadata("warnings");
    for (char& c : warnings) c = c == '\n' ? ';' : c;
    if (!warnings.empty()) {
        p.bytes.reset();
        p.module.reset();
        throwText("%s: module \"%s\" is damaged: %s", archiveName(), kSongEntry, warnings.c_str());
    }
    // The stated length plus a little: rendering stops at the song's real end.
    const double seconds = std::min(p.module->get_duration_seconds() + 2.0, kLongestSongS);
    e.songLimitFrames = static_cast<int64_t>(seconds * kOrbSampleRate);
    e.songBytes = std::move(p.bytes);
    e.songProblemReported.store(false);
    // The spectrum's stream starts at once, with the module just decoded; it
    // renders a few seconds ahead of the spectrum's reads, beside start-up.
    e.spectrumSong = std::make_unique<SongStream>(e.songBytes, e.songLimitFrames, std::move(p.module));
    e.playStartFrame = static_cast<int64_t>(std::max(0, e.options.startMs)) * (kOrbSampleRate / 1000);
    e.lastHeardFrame = e.playStartFrame;
}

void musicReportProblem(SongStream& stream) {
    EngineState& e = engine();
    const std::string problem = stream.takeProblem();
    if (problem.empty() || e.songProblemReported.exchange(true)) return;
    orbMsg("Orbisane: \"%s\" %s\n", kSongEntry, problem.c_str());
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
    e.playbackSong = std::make_unique<SongStream>(e.songBytes, e.songLimitFrames);
    e.audioDevice = device;
    e.deviceBufferFrames = have.samples;
}

void musicShutDown() {
    EngineState& e = engine();
    joinPendingSong();
    pendingSong().module.reset();
    pendingSong().bytes.reset();
    if (e.audioDevice) {
        SDL_CloseAudioDevice(e.audioDevice);  // waits for the callback to finish
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    e.playbackSong.reset();
    e.spectrumSong.reset();
    e.songBytes.reset();
    e.songLimitFrames = 0;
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
        e.playbackSong->read(e.playStartFrame, kOrbSampleRate, nullptr);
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

// ---------------------------------------------------------------------------
// >>song readers
// ---------------------------------------------------------------------------

namespace {

class StreamReader : public OrbSongReader {
public:
    StreamReader() : stream_(engine().songBytes, engine().songLimitFrames) {}
    void read(int64_t first, int64_t count, float* stereo) override {
        stream_.read(first, count, stereo);
        musicReportProblem(stream_);
    }
    void expect(int64_t first) override { stream_.expect(first); }
    int64_t length() override {
        const int64_t frames = stream_.length();
        musicReportProblem(stream_);
        return frames;
    }

private:
    SongStream stream_;
};

}  // namespace

std::unique_ptr<OrbSongReader> orbOpenSongReader() {
    if (!engine().songBytes) throwText("orbOpenSongReader: called before orbInitEx");
    return std::make_unique<StreamReader>();
}
