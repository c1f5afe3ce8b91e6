// Frame statistics; see live_stats.h. Sorting and formatting happen once,
// after the show.
#include "app/live/live_stats.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// The array is allocated once, at full capacity, so that record never allocates while the show
// runs; only the first kept_ entries ever hold recorded data.
LiveStats::LiveStats(size_t capacity) : records_(new LiveFrameRecord[capacity]), capacity_(capacity) {}

void LiveStats::record(const LiveFrameRecord& frame) {
    // Every call is counted, but once kept_ reaches capacity_ the frame is not stored, so frames()
    // can exceed kept() and the summary and CSV then cover only the first capacity_ frames.
    ++frames_;
    if (kept_ < capacity_) records_[kept_++] = frame;
}

LiveSummary LiveStats::summarise(double refreshHz) const {
    LiveSummary s;
    s.frames = frames_;
    s.refreshHz = refreshHz > 0 ? refreshHz : 60.0;
    // With fewer than two kept records there is no frame time to measure, so the summary carries
    // only the frame count and the refresh rate, with all times left at zero.
    if (kept_ < 2) return s;
    std::vector<double> times(kept_ - 1);
    const double refreshMs = 1000.0 / s.refreshHz;
    for (size_t i = 1; i < kept_; ++i) {
        // A frame time is the gap between two consecutive swap returns; at 60 Hz refreshMs is
        // about 16.7, so a 30 ms gap counts as a missed refresh (over 25 ms) while a 20 ms gap
        // does not.
        const double ms = (static_cast<double>(records_[i].presentedS) - records_[i - 1].presentedS) * 1000.0;
        times[i - 1] = ms;
        if (ms > 1.5 * refreshMs) ++s.missedRefresh;
        s.longestGapMs = std::max(s.longestGapMs, ms);
    }
    // Nearest rank: the value below which the given share of frame times lie.
    auto percentile = [&](double share) {
        // For 9 frame times, share 0.5 gives rank ceil(4.5) = 5 and index 4, the fifth smallest;
        // share 0.95 gives ceil(8.55) = 9 and index 8, the largest; the min keeps the index inside
        // the vector.
        const size_t rank = static_cast<size_t>(std::ceil(share * static_cast<double>(times.size())));
        const size_t at = std::min(times.size() - 1, rank > 0 ? rank - 1 : 0);
        // nth_element only partly reorders the local copy; each call selects its own index afresh,
        // so computing the median first does not disturb the 95th percentile.
        std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(at), times.end());
        return times[at];
    };
    s.medianMs = percentile(0.5);
    s.p95Ms = percentile(0.95);
    return s;
}

std::string LiveStats::summaryLine(const LiveSummary& s) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "Frames: %lld drawn, frame time median %.1f ms, 95th percentile %.1f ms, "
                  "%lld missed the display's refresh (%.0f Hz), longest gap %.1f ms\n",
                  static_cast<long long>(s.frames), s.medianMs, s.p95Ms, static_cast<long long>(s.missedRefresh),
                  s.refreshHz, s.longestGapMs);
    return line;
}

bool LiveStats::writeCsv(const std::string& path, std::string& error) const {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = "--stats: cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // The frame column is the index among the kept records, so it restarts at 0 and stops at kept_
    // - 1, never reaching frames_ when capacity ran out.
    std::fputs("frame,position_ms,engine_time_s,draw_ms,present_ms\n", f);
    for (size_t i = 0; i < kept_; ++i) {
        const LiveFrameRecord& r = records_[i];
        std::fprintf(f, "%zu,%d,%.6f,%.3f,%.3f\n", i, r.positionMs, static_cast<double>(r.engineTimeS),
                     static_cast<double>(r.drawMs), static_cast<double>(r.presentMs));
    }
    // The stream's error flag is read before fclose, which frees the stream; a failure in either
    // the writes or the close is reported with errno's text.
    const bool ok = !std::ferror(f);
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        error = "--stats: cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
