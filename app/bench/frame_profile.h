// Where a benchmark frame's time goes: each scene's own drawing, its glow,
// edge and overlay passes, and presenting. Every boundary between those parts
// is marked with a GPU timestamp (gl/timer.h) (what the driver's renderer spent) and
// the CPU clock (what the drawing thread spent). The queries are made once, at
// start; a frame's results are read a few frames later, when the driver has
// them, so reading them never waits on the frame being drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "gl/timer.h"

enum class FramePart { Own, Glow, Edge, Overlay, Present, Other };
constexpr int kFramePartCount = 6;

class FrameProfile {
public:
    // Per-frame figures of one part: the driver's time (timestamp queries)
    // and the drawing thread's, in ms, over the frames in which it ran.
    struct Series {
        std::vector<float> gpuMs;
        std::vector<float> cpuMs;
    };

    // Makes the queries and reserves room for `framesOf[i]` frames of effect i
    // and `frames` frames in all; attaches to the engine and the passes.
    // False (and nothing attached) when the driver has no timestamp queries.
    bool start(const std::vector<int64_t>& framesOf, int64_t frames);
    // Reads what is still outstanding, detaches and deletes the queries.
    void stop();

    // A frame taken apart: beginFrame before its clear, beginPresent after
    // its drawing, endFrame after presenting. Frames drawn outside these
    // calls are not marked.
    void beginFrame();
    void beginPresent();
    void endFrame();

    // Part `part` of effect `effect` (Own, Glow, Edge, Overlay), one value per
    // frame the effect drew in; Present and Other with effect -1, per frame.
    // Empty when nothing was measured.
    const Series& series(int effect, FramePart part) const;
    bool measured() const { return !series_.empty(); }  // start() succeeded
    int64_t stalls() const { return stalls_; }  // reads that had to wait

private:
    static constexpr int kMarksPerFrame = 96;
    static constexpr int kFramesInFlight = 4;

    struct Mark {
        int effect;       // -1: the frame's own part (Present, Other)
        FramePart part;   // what runs from this mark to the next
        int64_t cpuNs;
    };
    struct FrameMarks {
        Mark marks[kMarksPerFrame];
        int count = 0;
        bool overflow = false;
        bool pending = false;
    };

    friend struct FrameProfileHooks;
    void mark(int effect, FramePart part);
    void collect(FrameMarks& frame, GxTimestamp* queries);

    bool started_ = false;
    int effects_ = 0;
    GxTimestamp queries_[kFramesInFlight][kMarksPerFrame] = {};
    FrameMarks frames_[kFramesInFlight];
    int64_t frame_ = 0;  // frames begun
    bool inFrame_ = false;  // between beginFrame and endFrame: drawing is marked
    int currentEffect_ = -1;
    std::vector<Series> series_;       // effect * 4 + part, then Present and Other
    std::vector<double> gpuScratch_, cpuScratch_;  // per effect and part, one frame
    std::vector<bool> drew_;           // per effect, one frame
    int64_t stalls_ = 0;
};
