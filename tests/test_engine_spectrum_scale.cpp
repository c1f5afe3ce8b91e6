// The spectrum's scale on the show's own song: the scenes' formulas were
// written for band sums of a few units and bass peaks of a few tenths, so a
// song (or a scale) far outside that changes how every spectrum scene looks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "engine/orbisane.h"

namespace {

float percentile(std::vector<float> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * (v.size() - 1))];
}

TEST(EngineSpectrumScale, TheShowsSongReadsInTheRangeTheScenesExpect) {
    struct stat st;
    if (stat(LUMIVARRE_TEST_DATA, &st) != 0) GTEST_SKIP() << "no data.pak built";
    OrbOptions options;
    options.headless = true;
    orbConfigure(options);
    orbSetLogSink([](const std::string&) {});
    orbInitEx(64, 64, 32, false, false, false, false, 0, 0, LUMIVARRE_TEST_DATA);
    std::vector<float> sums, peaks;
    float bands512[512], bands1024[1024];
    // Every 64 ms of the show, the closing fade left out.
    for (int position = 1000; position < 217000; position += 64) {
        orbSetManualClock(position, 0.0f, 0.0f);
        orbGetSpectrum(bands512, 512);
        float sum = 0.0f;
        for (float v : bands512) sum += v;
        sums.push_back(sum);
        orbGetSpectrum(bands1024, 1024);
        peaks.push_back(*std::max_element(bands1024, bands1024 + 100));
    }
    orbShutDown();
    orbSetLogSink(nullptr);
    orbConfigure(OrbOptions{});

    EXPECT_GT(percentile(sums, 0.5), 1.0f);
    EXPECT_LT(percentile(sums, 0.9), 5.0f);
    EXPECT_GT(percentile(peaks, 0.9), 0.25f);
    EXPECT_LT(percentile(peaks, 0.99), 1.0f);
}

}  // namespace
