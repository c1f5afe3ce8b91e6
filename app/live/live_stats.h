// Frame statistics of the live show: one record per presented frame, kept in
// storage made at start-up (nothing allocated while the show runs), summed up
// in one line when the show ends and optionally written as CSV.
// No dependencies beyond the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct LiveFrameRecord {
    int positionMs;     // the music position the frame showed
    float engineTimeS;  // the engine time it showed
    float drawMs;       // from the clock reading to the end of drawing (commands issued)
    float presentMs;    // putting it on the window and swapping
    float presentedS;   // when the swap returned, s since the statistics began
};

// Room for the whole show at over 1000 frames per second.
constexpr size_t kLiveStatsCapacity = size_t{1} << 18;

struct LiveSummary {
    int64_t frames = 0;
    // Frame time: from one presented frame to the next.
    double medianMs = 0, p95Ms = 0;
    int64_t missedRefresh = 0;  // frame times over 1.5 refresh periods
    double longestGapMs = 0;
    double refreshHz = 0;
};

class LiveStats {
public:
    explicit LiveStats(size_t capacity = kLiveStatsCapacity);

    // Allocates nothing; past the capacity frames are counted but not kept.
    void record(const LiveFrameRecord& frame);
    int64_t frames() const { return frames_; }
    size_t kept() const { return kept_; }
    const LiveFrameRecord& at(size_t i) const { return records_[i]; }

    // `refreshHz` 0 or less: the display did not say; 60 is assumed.
    LiveSummary summarise(double refreshHz) const;
    static std::string summaryLine(const LiveSummary& summary);
    // Header and one row per kept frame. False with `error` when it cannot be written.
    bool writeCsv(const std::string& path, std::string& error) const;

private:
    std::unique_ptr<LiveFrameRecord[]> records_;
    size_t capacity_;
    size_t kept_ = 0;
    int64_t frames_ = 0;
};
