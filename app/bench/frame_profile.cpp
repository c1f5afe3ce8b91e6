// Timestamp queries at the boundaries of a frame's parts, and the per-frame
// sums they give. Depends on: the engine's draw observer, the passes'
// observer, and the drawing layer's GPU timestamps (gl/timer.h).
#include "app/bench/frame_profile.h"

#include <chrono>

#include "engine/orbisane.h"
#include "gl/draw.h"
#include "gl/timer.h"
#include "render/post_processor.h"

namespace {

// The one profile the observers report to while it runs.
FrameProfile* s_active = nullptr;

int64_t cpuNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int kScenePartCount = 4;  // Own, Glow, Edge, Overlay

}  // namespace

// The observers are plain functions; they find the profile here.
struct FrameProfileHooks {
    static void onDraw(int effect, bool begin) {
        FrameProfile& p = *s_active;
        p.currentEffect_ = begin ? effect : -1;
        p.mark(p.currentEffect_, begin ? FramePart::Own : FramePart::Other);
    }
    static void onPass(PassKind kind, bool begin) {
        FrameProfile& p = *s_active;
        const FramePart part = !begin ? FramePart::Own
                               : kind == PassKind::Glow ? FramePart::Glow
                               : kind == PassKind::Edge ? FramePart::Edge
                                                        : FramePart::Overlay;
        // A pass outside any scene (the fade, say) counts as the frame's own.
        p.mark(p.currentEffect_, p.currentEffect_ < 0 ? FramePart::Other : part);
    }
};

// ---------------------------------------------------------------------------
// >>start and stop
// ---------------------------------------------------------------------------

bool FrameProfile::start(const std::vector<int64_t>& framesOf, int64_t frames) {
    if (!gxTimestampsAvailable()) return false;

    effects_ = static_cast<int>(framesOf.size());
    series_.assign(static_cast<size_t>(effects_) * kScenePartCount + 2, Series{});
    for (int e = 0; e < effects_; ++e) {
        for (int part = 0; part < kScenePartCount; ++part) {
            Series& s = series_[static_cast<size_t>(e) * kScenePartCount + part];
            s.gpuMs.reserve(static_cast<size_t>(framesOf[e]));
            s.cpuMs.reserve(static_cast<size_t>(framesOf[e]));
        }
    }
    for (size_t i = series_.size() - 2; i < series_.size(); ++i) {
        series_[i].gpuMs.reserve(static_cast<size_t>(frames));
        series_[i].cpuMs.reserve(static_cast<size_t>(frames));
    }
    gpuScratch_.assign(series_.size(), 0.0);
    cpuScratch_.assign(series_.size(), 0.0);
    drew_.assign(static_cast<size_t>(effects_), false);
    for (auto& ring : queries_) gxMakeTimestamps(ring, kMarksPerFrame);
    frame_ = 0;
    stalls_ = 0;
    started_ = true;
    s_active = this;
    orbSetDrawObserver(&FrameProfileHooks::onDraw);
    setPassObserver(&FrameProfileHooks::onPass);
    return true;
}

void FrameProfile::stop() {
    if (!started_) return;
    orbSetDrawObserver(nullptr);
    setPassObserver(nullptr);
    s_active = nullptr;
    // The frames still in flight, oldest first; the run is over, so waiting
    // for the last of them costs nothing that is measured.
    gxFinish();
    for (int64_t f = frame_ > kFramesInFlight ? frame_ - kFramesInFlight : 0; f < frame_; ++f) {
        const int slot = static_cast<int>(f % kFramesInFlight);
        if (frames_[slot].pending) collect(frames_[slot], queries_[slot]);
    }
    for (auto& ring : queries_) gxDeleteTimestamps(ring, kMarksPerFrame);
    started_ = false;
}

// ---------------------------------------------------------------------------
// >>marks
// ---------------------------------------------------------------------------

void FrameProfile::mark(int effect, FramePart part) {
    if (!inFrame_) return;  // a frame not taken apart
    FrameMarks& frame = frames_[(frame_ - 1) % kFramesInFlight];
    if (frame.count == kMarksPerFrame) {
        frame.overflow = true;
        return;
    }
    gxStampTime(queries_[(frame_ - 1) % kFramesInFlight][frame.count]);
    // llvmpipe rasterises a batch of drawing when it flushes (a framebuffer
    // switch, a finish) and stamps the time when its rasteriser threads have
    // worked through the whole batch. Flushing right after the query closes
    // the batch there, so the stamp falls when everything drawn before the
    // mark is done, and nothing drawn after it.
    gxFlush();
    frame.marks[frame.count++] = Mark{effect, part, cpuNow()};
}

void FrameProfile::beginFrame() {
    if (!started_) return;
    const int slot = static_cast<int>(frame_ % kFramesInFlight);
    // The ring's oldest frame gives its queries back before they are reused.
    if (frames_[slot].pending) collect(frames_[slot], queries_[slot]);
    frames_[slot].count = 0;
    frames_[slot].overflow = false;
    frames_[slot].pending = true;
    ++frame_;
    inFrame_ = true;
    currentEffect_ = -1;
    mark(-1, FramePart::Other);
}

void FrameProfile::beginPresent() {
    if (started_) mark(-1, FramePart::Present);
}

void FrameProfile::endFrame() {
    if (!started_) return;
    mark(-1, FramePart::Other);  // closes the last part
    inFrame_ = false;
}

// ---------------------------------------------------------------------------
// >>results
// ---------------------------------------------------------------------------

void FrameProfile::collect(FrameMarks& frame, GxTimestamp* queries) {
    frame.pending = false;
    if (frame.overflow || frame.count < 2) return;
    if (!gxTimestampReady(queries[frame.count - 1])) ++stalls_;  // the read below waits for it
    for (size_t i = 0; i < gpuScratch_.size(); ++i) gpuScratch_[i] = cpuScratch_[i] = 0.0;
    for (int e = 0; e < effects_; ++e) drew_[static_cast<size_t>(e)] = false;

    uint64_t previous = gxTimestampNs(queries[0]);
    for (int i = 0; i + 1 < frame.count; ++i) {
        const uint64_t next = gxTimestampNs(queries[i + 1]);
        const Mark& m = frame.marks[i];
        size_t index;
        if (m.effect >= 0) {
            index = static_cast<size_t>(m.effect) * kScenePartCount + static_cast<size_t>(m.part);
            drew_[static_cast<size_t>(m.effect)] = true;
        } else {
            index = series_.size() - (m.part == FramePart::Present ? 2 : 1);
        }
        gpuScratch_[index] += next > previous ? static_cast<double>(next - previous) * 1e-6 : 0.0;
        cpuScratch_[index] += static_cast<double>(frame.marks[i + 1].cpuNs - m.cpuNs) * 1e-6;
        previous = next;
    }
    for (int e = 0; e < effects_; ++e) {
        if (!drew_[static_cast<size_t>(e)]) continue;
        for (int part = 0; part < kScenePartCount; ++part) {
            const size_t index = static_cast<size_t>(e) * kScenePartCount + part;
            series_[index].gpuMs.push_back(static_cast<float>(gpuScratch_[index]));
            series_[index].cpuMs.push_back(static_cast<float>(cpuScratch_[index]));
        }
    }
    for (size_t index = series_.size() - 2; index < series_.size(); ++index) {
        series_[index].gpuMs.push_back(static_cast<float>(gpuScratch_[index]));
        series_[index].cpuMs.push_back(static_cast<float>(cpuScratch_[index]));
    }
}

const FrameProfile::Series& FrameProfile::series(int effect, FramePart part) const {
    static const Series kNone;
    if (series_.empty() || effect >= effects_) return kNone;
    if (effect >= 0) return series_[static_cast<size_t>(effect) * kScenePartCount + static_cast<size_t>(part)];
    return series_[series_.size() - (part == FramePart::Present ? 2 : 1)];
}
