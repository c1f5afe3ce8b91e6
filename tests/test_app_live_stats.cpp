// The live show's frame statistics: the summary line's figures from known
// frame times, and the CSV file with its header.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/live/live_stats.h"
#include "test_app_support.h"

namespace {

// Frames presented after the given gaps (ms), the first at 0.
LiveStats framesWithGaps(const std::vector<double>& gapsMs) {
    LiveStats stats(gapsMs.size() + 1);
    double at = 0;
    stats.record(LiveFrameRecord{0, 0.0f, 1.0f, 2.0f, 0.0f});
    for (size_t i = 0; i < gapsMs.size(); ++i) {
        at += gapsMs[i] / 1000.0;
        stats.record(LiveFrameRecord{static_cast<int>(at * 1000), static_cast<float>(at), 1.0f, 2.0f,
                                     static_cast<float>(at)});
    }
    return stats;
}

}  // namespace

TEST(LiveStats, SummaryGivesMedianPercentileMissedRefreshesAndLongestGap) {
    // Twenty gaps: eighteen at one refresh of 60 Hz, one just under 1.5
    // refreshes (on time), one of 100 ms (missed).
    std::vector<double> gaps(18, 16.7);
    gaps.push_back(24.0);
    gaps.push_back(100.0);
    const LiveSummary s = framesWithGaps(gaps).summarise(60);
    EXPECT_EQ(s.frames, 21);
    EXPECT_NEAR(s.medianMs, 16.7, 0.01);
    EXPECT_NEAR(s.p95Ms, 24.0, 0.01) << "the 19th of 20 frame times";
    EXPECT_EQ(s.missedRefresh, 1);
    EXPECT_NEAR(s.longestGapMs, 100.0, 0.01);
    EXPECT_EQ(LiveStats::summaryLine(s),
              "Frames: 21 drawn, frame time median 16.7 ms, 95th percentile 24.0 ms, 1 missed the display's "
              "refresh (60 Hz), longest gap 100.0 ms\n");

    // A display that does not say its rate counts as 60 Hz; at 144 Hz the
    // same frames mostly miss.
    EXPECT_EQ(framesWithGaps(gaps).summarise(0).refreshHz, 60.0);
    EXPECT_EQ(framesWithGaps(gaps).summarise(144).missedRefresh, 20);
    // One frame has no gap to measure.
    EXPECT_EQ(framesWithGaps({}).summarise(60).medianMs, 0.0);
}

TEST(LiveStats, CsvHasAHeaderAndOneRowPerFrame) {
    const std::string dir = testsupport::scratchDir("live_stats");
    LiveStats stats(4);
    stats.record(LiveFrameRecord{226000, 1.5f, 12.25f, 3.5f, 0.0f});
    stats.record(LiveFrameRecord{226017, 1.517f, 11.0f, 4.0f, 0.017f});
    std::string error;
    ASSERT_TRUE(stats.writeCsv(dir + "/frames.csv", error)) << error;
    EXPECT_EQ(testsupport::readFile(dir + "/frames.csv"),
              "frame,position_ms,engine_time_s,draw_ms,present_ms\n"
              "0,226000,1.500000,12.250,3.500\n"
              "1,226017,1.517000,11.000,4.000\n");

    EXPECT_FALSE(stats.writeCsv(dir + "/no/such/folder/frames.csv", error));
    EXPECT_NE(error.find("--stats: cannot write"), std::string::npos) << error;
}
