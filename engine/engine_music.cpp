// Music: song 1 ("song1.xm" in the archive), rendered with libopenmpt at
// 48000 Hz stereo float, default render settings. What the listener hears (SDL
// audio callback), what the spectrum reads and what headless renders put beside
// their pictures are the same samples: each reads a stream that renders the
// song from its start in the same way (engine_song_stream.h), so sound,
// spectrum and picture can never disagree, and no one holds the whole song.
//
// The music position is read once per frame (orbUpdateTimer) and is the one
// the picture shows: the frames handed to the device, less the device's
// latency (the buffer being filled and the one playing), plus the audio
// offset, moved on between callbacks by the monotonic clock. The offset and
// the latency are one number, the picture's lead over the device.
// When the device stalls, disappears (unplugged, sound server restarted) or
// was never there, the position goes on by the monotonic clock from where it
// was; a device that comes back plays from where the show is. The position
// never steps back. Headless runs use the manual clock instead.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <thread>

#include "engine/engine_integrity.h"
#include "engine/engine_state.h"
#include "platform/platform.h"

namespace orbisane_detail {

namespace {

constexpr const char* kSongEntry = "song1.xm";
constexpr double kLongestSongS = 30.0 * 60.0;  // a module that never ends stops here
constexpr int kDeviceBufferFrames = 1024;     // about 21 ms
// A device that has taken no sound for this long has stalled: ten buffers, far
// more than a busy machine delays a callback.
constexpr uint64_t kStallNs = 250000000;
// How often a missing or lost device is looked for again.
constexpr uint64_t kReopenIntervalNs = 1000000000;
// The longest shut-down waits for a playing device to fall silent.
constexpr uint64_t kQuietTimeoutNs = 200000000;

// >>messages of the playback clock; each marks a switch and is logged once per switch.
constexpr const char* kMsgNoAudio = "Orbisane: no sound (%s); the show runs in silence\n";
constexpr const char* kMsgNoDevice = "Orbisane: no sound device (%s); the show runs in silence\n";
constexpr const char* kMsgDeviceStalled =
    "Orbisane: the sound device stopped taking sound; the show goes on by the system clock\n";
constexpr const char* kMsgDeviceGone =
    "Orbisane: the sound device is gone; the show goes on by the system clock\n";
constexpr const char* kMsgDeviceBack = "Orbisane: the sound device is back; sound resumes at %d ms\n";

int64_t framesFromNs(uint64_t ns) {
    return static_cast<int64_t>(static_cast<double>(ns) * kOrbSampleRate * 1e-9);
}

void audioCallback(void*, Uint8* stream, int length) {
    EngineState& e = engine();
    float* out = reinterpret_cast<float*>(stream);
    const int frames = length / static_cast<int>(2 * sizeof(float));
    int64_t first;
    {
        std::lock_guard<std::mutex> lock(e.playback.mutex);
        const uint64_t now = monotonicNs();
        if (e.playback.resyncPending) {
            // Handed out after this buffer: where the show is now.
            e.playback.framesOut = e.playback.resyncFrame - frames +
                                   framesFromNs(now > e.playback.resyncNs ? now - e.playback.resyncNs : 0);
            e.playback.resyncPending = false;
            e.playback.resumedFrame = e.playback.framesOut;
        }
        first = e.playback.framesOut;
        e.playback.framesOut += frames;
        e.playback.callbackTicks = now;
        e.playback.anyCallback = true;
        ++e.playback.callbacks;
    }
    // The volume moves in a straight line from where the last buffer ended to
    // the target, a little every sample: a step, even a small one, clicks.
    const float target = e.playback.volume.load(std::memory_order_relaxed);
    const float from = e.playback.appliedVolume;
    const float step = frames > 0 ? (target - from) / static_cast<float>(frames) : 0.0f;
    // Never waits: frames the stream has not reached yet (it keeps seconds
    // ahead of the device) play as silence.
    e.playbackSong->readNow(first, frames, out);
    for (int i = 0; i < frames; ++i) {
        const float volume = i + 1 == frames ? target : from + step * static_cast<float>(i + 1);
        out[2 * i] *= volume;
        out[2 * i + 1] *= volume;
    }
    e.playback.appliedVolume = target;
}

// How far the picture runs ahead of the frames handed to the device: the
// user's audio offset less the device's latency (the buffer just filled waits
// behind the one playing).
int64_t pictureLeadFrames(const EngineState& e) {
    return static_cast<int64_t>(e.options.audioOffsetMs) * (kOrbSampleRate / 1000) - 2 * int64_t{e.deviceBufferFrames};
}

// Opens the default device, paused, with the volume at 0 until it first runs.
// False (with SDL's reason in `why`) when there is none.
bool openDevice(EngineState& e, std::string& why) {
    if (e.simulatedFault == OrbAudioFault::Unplugged) {
        why = "unplugged";
        return false;
    }
    if (!e.audioSubsystem) {
        platformQuietSoundLibrary();  // the device is looked for again every second
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
            return false;
        }
        e.audioSubsystem = true;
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
        why = SDL_GetError();
        return false;
    }
    // The device's own stream of the song, kept while the device comes and goes.
    if (!e.playbackSong) e.playbackSong = std::make_unique<SongStream>(e.songBytes, e.songLimitFrames);
    e.audioDevice = device;
    e.deviceBufferFrames = have.samples;
    e.playback.anyCallback = false;
    e.playback.resyncPending = false;
    e.playback.appliedVolume = 0.0f;
    return true;
}

void closeDevice(EngineState& e) {
    if (!e.audioDevice) return;
    SDL_CloseAudioDevice(e.audioDevice);  // waits for the callback to finish
    e.audioDevice = 0;
}

// A device that is playing is taken down to silence before it closes: the
// show may end at any volume (a fade cut short by a slow frame), and sound
// that simply stops clicks. Two callbacks: the first may have read the
// volume before it changed.
void quietDevice(EngineState& e) {
    if (!e.audioDevice || SDL_GetAudioDeviceStatus(e.audioDevice) != SDL_AUDIO_PLAYING) return;
    e.playback.volume.store(0.0f, std::memory_order_relaxed);
    uint64_t target;
    {
        std::lock_guard<std::mutex> lock(e.playback.mutex);
        target = e.playback.callbacks + 2;
    }
    const uint64_t until = monotonicNs() + kQuietTimeoutNs;
    while (monotonicNs() < until) {
        {
            std::lock_guard<std::mutex> lock(e.playback.mutex);
            if (e.playback.callbacks >= target) return;
        }
        SDL_Delay(2);
    }
}

// Tells the device's next callback to play from the picture's position
// `shown` (at `now`) rather than from where the device stopped.
void requestResync(EngineState& e, uint64_t now, double shown) {
    std::lock_guard<std::mutex> lock(e.playback.mutex);
    e.playback.resyncFrame = static_cast<int64_t>(shown) - pictureLeadFrames(e);
    e.playback.resyncNs = now;
    e.playback.resyncPending = true;
}

void goOnBySystemClock(EngineState& e, uint64_t now, double shown, const char* message) {
    orbMsg("%s", message);
    e.clockSource = ClockSource::System;
    e.systemSinceNs = now;
    e.nextReopenNs = now + kReopenIntervalNs;
    requestResync(e, now, shown);
}

// Watches the device once per frame and switches the clock when it stalls,
// goes or comes back. `shown` is where the picture is now by the system clock.
void watchDevice(EngineState& e, uint64_t now, double shown) {
    const bool removed = e.audioDevice && (e.simulatedFault == OrbAudioFault::Unplugged ||
                                           SDL_GetAudioDeviceStatus(e.audioDevice) == SDL_AUDIO_STOPPED);
    if (removed) {
        closeDevice(e);
        if (e.clockSource == ClockSource::Device) {
            goOnBySystemClock(e, now, shown, kMsgDeviceGone);
        } else {
            orbMsg("%s", kMsgDeviceGone);  // stalled first, then gone: a second switch
            e.nextReopenNs = now + kReopenIntervalNs;
        }
        return;
    }
    if (e.clockSource == ClockSource::Device) {
        uint64_t last;
        {
            std::lock_guard<std::mutex> lock(e.playback.mutex);
            last = e.playback.anyCallback ? e.playback.callbackTicks : e.playOriginNs;
        }
        if (now > last && now - last > kStallNs) goOnBySystemClock(e, now, shown, kMsgDeviceStalled);
        if (e.clockSource == ClockSource::Device) return;
    }

    if (!e.audioDevice) {
        if (now < e.nextReopenNs) return;
        e.nextReopenNs = now + kReopenIntervalNs;
        std::string why;
        if (!openDevice(e, why)) return;
        requestResync(e, now, shown);
        if (e.simulatedFault == OrbAudioFault::None) SDL_PauseAudioDevice(e.audioDevice, 0);
        return;
    }
    // Back once a callback has taken the show's position; until then the
    // position it is to take moves on with the show.
    bool back;
    int64_t resumed;
    {
        std::lock_guard<std::mutex> lock(e.playback.mutex);
        back = !e.playback.resyncPending && e.playback.anyCallback && e.playback.callbackTicks > e.systemSinceNs;
        resumed = e.playback.resumedFrame;
    }
    if (!back) {
        requestResync(e, now, shown);
        return;
    }
    e.clockSource = ClockSource::Device;
    orbMsg(kMsgDeviceBack, static_cast<int>(std::max<int64_t>(0, resumed) / (kOrbSampleRate / 1000)));
}

}  // namespace

namespace {

PendingSong& pendingSong() { return engine().loading.song; }

void joinPendingSong() {
    PendingSong& p = pendingSong();
    if (p.decoder.joinable()) p.decoder.join();
}

void decodePendingSong(PendingSong& p) {
    std::ostringstream quiet;  // libopenmpt's chatter stays out of the show's log
    try {
        p.module = std::make_unique<openmpt::module>(*p.bytes, quiet);
        p.module->set_repeat_count(0);
    } catch (const openmpt::exception& error) {
        p.error = error.what();
    }
}

}  // namespace

PendingSong::PendingSong() = default;
PendingSong::~PendingSong() = default;

void musicStopDecoding() { joinPendingSong(); }

void musicBeginDecode() {
    PendingSong& p = pendingSong();
    joinPendingSong();
    p.bytes.reset();
    p.module.reset();
    p.error.clear();
    p.readError.clear();
    p.decoder = std::thread([&p] {
        std::vector<uint8_t> bytes;
        std::string readError;
        // Nothing when the archive lacks the song or its reader stopped first:
        // musicBeginLoad and musicLoad say what went wrong.
        if (!archiveTake(kSongEntry, bytes, readError)) return;
        if (!readError.empty()) {
            p.readError = readError;
            return;
        }
        p.bytes = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
        decodePendingSong(p);
    });
}

void musicBeginLoad() {
    if (!archiveHas(kSongEntry)) archiveThrowMissing(kSongEntry);
}

void musicLoad() {
    EngineState& e = engine();
    PendingSong& p = pendingSong();
    joinPendingSong();
    if (!p.readError.empty()) {
        const std::string error = std::move(p.readError);
        p.readError.clear();
        throwText("%s", error.c_str());
    }
    if (!p.bytes) {
        // Not decoded aside (never begun, or the reader kept nothing of it).
        p.bytes = std::make_shared<std::vector<uint8_t>>(archiveRead(kSongEntry));
        decodePendingSong(p);
    }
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
    e.shownFrame = static_cast<double>(e.playStartFrame + int64_t{e.options.audioOffsetMs} * (kOrbSampleRate / 1000));
    e.positionMs = static_cast<int>(std::max(0.0, e.shownFrame) / (kOrbSampleRate / 1000));
}

void musicReportProblem(SongStream& stream) {
    EngineState& e = engine();
    const std::string problem = stream.takeProblem();
    if (problem.empty() || e.songProblemReported.exchange(true)) return;
    orbMsg("Orbisane: \"%s\" %s\n", kSongEntry, problem.c_str());
}

void musicOpenDevice() {
    EngineState& e = engine();
    std::string why;
    if (!openDevice(e, why)) orbMsg(e.audioSubsystem ? kMsgNoDevice : kMsgNoAudio, why.c_str());
}

void musicShutDown() {
    EngineState& e = engine();
    joinPendingSong();
    pendingSong().module.reset();
    pendingSong().bytes.reset();
    quietDevice(e);
    closeDevice(e);
    if (e.audioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    e.audioSubsystem = false;
    e.playbackSong.reset();
    e.spectrumSong.reset();
    e.songBytes.reset();
    e.songLimitFrames = 0;
    e.playing = false;
    e.playStartFrame = 0;
    e.shownFrame = 0.0;
    e.positionMs = 0;
    e.clockSource = ClockSource::System;
    e.simulatedFault = OrbAudioFault::None;
    e.playback.framesOut = 0;
    e.playback.anyCallback = false;
    e.playback.resyncPending = false;
    e.playback.volume.store(0.0f);
    e.playback.appliedVolume = 0.0f;
}

void musicClockUpdate(uint64_t now) {
    EngineState& e = engine();
    if (!e.playing) {
        e.shownAtNs = now;
    } else {
        // Not rounded to whole frames: the system clock must not lose a little every frame.
        const double elapsed = static_cast<double>(now > e.shownAtNs ? now - e.shownAtNs : 0) * kOrbSampleRate * 1e-9;
        e.shownAtNs = now;
        double next = e.shownFrame + elapsed;  // by the system clock
        if (e.sound) watchDevice(e, now, next);
        if (e.clockSource == ClockSource::Device) {
            int64_t framesOut;
            uint64_t ticks;
            bool any;
            {
                std::lock_guard<std::mutex> lock(e.playback.mutex);
                framesOut = e.playback.framesOut;
                ticks = e.playback.callbackTicks;
                any = e.playback.anyCallback;
            }
            // Before its first callback the device has played nothing: the
            // picture waits at the start (at most until the device counts as stalled).
            next = e.shownFrame;
            if (any) {
                const uint64_t since = std::min<uint64_t>(now > ticks ? now - ticks : 0, kStallNs);
                next = static_cast<double>(framesOut + pictureLeadFrames(e) + framesFromNs(since));
            }
        }
        e.shownFrame = std::max(e.shownFrame, next);
    }
    const double ms = e.shownFrame / (kOrbSampleRate / 1000);
    e.positionMs = static_cast<int>(std::clamp(ms, 0.0, static_cast<double>(INT32_MAX)));
}

}  // namespace orbisane_detail

using namespace orbisane_detail;

void orbPlaySong(int songNumber) {
    EngineState& e = engine();
    if (songNumber != 1) throwText("orbPlaySong: no song %d (song 1 is the only one)", songNumber);
    if (!e.initialised) throwText("orbPlaySong: called before orbInitEx");
    if (e.playing) return;
    e.clockSource = ClockSource::System;
    if (e.audioDevice) {
        // The first second must be there before the device asks for it. The
        // wait does not count as show time: engine time and music start
        // together, so the opening volume ramp starts from silence.
        const uint64_t waitFrom = monotonicNs();
        e.playbackSong->read(e.playStartFrame, kOrbSampleRate, nullptr);
        if (e.timerStarted) e.timerOriginNs += monotonicNs() - waitFrom;
        SDL_LockAudioDevice(e.audioDevice);
        e.playback.framesOut = e.playStartFrame;
        e.playback.anyCallback = false;
        e.playback.appliedVolume = 0.0f;
        SDL_UnlockAudioDevice(e.audioDevice);
        SDL_PauseAudioDevice(e.audioDevice, 0);
        e.clockSource = ClockSource::Device;
    }
    const uint64_t now = monotonicNs();
    e.playOriginNs = now;
    e.shownAtNs = now;
    e.systemSinceNs = now;
    e.nextReopenNs = now + kReopenIntervalNs;
    e.playing = true;
}

int orbGetModulePosition() {
    const EngineState& e = engine();
    return e.manualClock ? e.manualPositionMs : e.positionMs;
}

void orbSetVolume(float volume) {
    if (!(volume > 0.0f)) volume = 0.0f;  // NaN too
    if (volume > 1.0f) volume = 1.0f;
    engine().playback.volume.store(volume, std::memory_order_relaxed);
}

void orbSimulateAudioFault(OrbAudioFault fault) {
    EngineState& e = engine();
    e.simulatedFault = fault;
    // A paused device asks for nothing, exactly like one that hangs.
    if (e.audioDevice && e.playing) SDL_PauseAudioDevice(e.audioDevice, fault == OrbAudioFault::Stalled ? 1 : 0);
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

std::unique_ptr<OrbSongReader> orbOpenSongOnly(const char* archive) {
    if (engine().initialised) throwText("orbOpenSongOnly: the engine is already running");
    archiveOpen(archive);
    musicBeginDecode();
    archiveFinishOpen();
    musicBeginLoad();
    musicLoad();
    // Nothing draws, so nothing reads the spectrum: its stream need not render ahead.
    engine().spectrumSong.reset();
    return orbOpenSongReader();
}
