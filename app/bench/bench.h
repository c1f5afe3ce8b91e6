// `--bench`: the show run headless as fast as it goes on the frame grid of
// --fps (60 by default), reporting start-up cost, per-scene frame times and
// peak memory.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"

struct FrameStats {
    int frames = 0;
    double medianMs = 0;
    double p95Ms = 0;
    double meanMs = 0;  // what a run of these frames costs per frame
};

// Median, 95th percentile (nearest rank) and mean of the given frame times in ms.
FrameStats frameStats(std::vector<double> timesMs);

int runBench(const LaunchOptions& options, const std::string& archive);
