// The song in data.pak, rendered with libopenmpt at its default settings as
// the show plays it: length, headroom, a start that is not silent, a natural
// end, bass throughout, and accents that are the strongest onsets around the
// times the pictures flash.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "assets/music/accent_times.h"
#include "engine/engine_state.h"
#include "tools/songrender/analysis.h"

namespace {

// Read as the engine reads it: the archive's own reader, entries checked.
std::vector<char> readFromArchive(const char* name) {
    std::vector<char> bytes;
    if (!orbisane_detail::archiveTryOpen(LUMIVARRE_TEST_DATA).empty()) return bytes;
    if (orbisane_detail::archiveHas(name)) {
        const std::vector<uint8_t> got = orbisane_detail::archiveRead(name);
        bytes.assign(got.begin(), got.end());
    }
    orbisane_detail::archiveClose();
    return bytes;
}

// Each test runs in its own process; the song is rendered by the first and
// kept beside the build for the others, under a name that changes with the
// song's bytes.
const std::string kKeptDir = std::string(LUMIVARRE_BINARY_DIR) + "/test-scratch";

std::string renderedSongPath(const std::vector<char>& bytes) {
    char name[64];
    std::snprintf(name, sizeof name, "/song-%016zx-%zu.f32", std::hash<std::string>()({bytes.begin(), bytes.end()}),
                  bytes.size());
    return kKeptDir + name;
}

class Song : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::vector<char> bytes = readFromArchive("song1.xm");
        ASSERT_FALSE(bytes.empty()) << "song1.xm missing from " << LUMIVARRE_TEST_DATA;
        openmpt::module mod(bytes);
        duration_ = mod.get_duration_seconds();
        pcm_ = new std::vector<float>;
        const std::string kept = renderedSongPath(bytes);
        if (std::FILE* in = std::fopen(kept.c_str(), "rb")) {
            std::fseek(in, 0, SEEK_END);
            pcm_->resize(static_cast<size_t>(std::ftell(in)) / sizeof(float));
            std::fseek(in, 0, SEEK_SET);
            if (std::fread(pcm_->data(), sizeof(float), pcm_->size(), in) != pcm_->size()) pcm_->clear();
            std::fclose(in);
        }
        if (pcm_->empty()) {
            std::vector<float> block(2 * 4800);
            while (size_t n = mod.read_interleaved_stereo(songcheck::kRate, block.size() / 2, block.data()))
                pcm_->insert(pcm_->end(), block.begin(), block.begin() + 2 * n);
            // Written aside and renamed, so a test running beside this one
            // never reads half a file; an earlier song's render goes.
            ::mkdir(kKeptDir.c_str(), 0777);
            std::system(("rm -f '" + kKeptDir + "'/song-*.f32").c_str());
            const std::string part = kept + "." + std::to_string(::getpid());
            if (std::FILE* out = std::fopen(part.c_str(), "wb")) {
                const bool ok = std::fwrite(pcm_->data(), sizeof(float), pcm_->size(), out) == pcm_->size();
                if (std::fclose(out) == 0 && ok) std::rename(part.c_str(), kept.c_str());
                std::remove(part.c_str());
            }
        }
        levels_ = new songcheck::Levels(songcheck::measure(pcm_->data(), pcm_->size() / 2));
    }
    static void TearDownTestSuite() {
        delete levels_;
        delete pcm_;
    }
    static double seconds() { return pcm_->size() / 2.0 / songcheck::kRate; }

    static inline double duration_ = 0;
    static inline std::vector<float>* pcm_ = nullptr;
    static inline songcheck::Levels* levels_ = nullptr;
};

TEST_F(Song, OutlastsTheShowAndEndsByItselfBeforeTheLastFrame) {
    EXPECT_GE(duration_, 227.5);
    EXPECT_GE(seconds(), 227.5);
    // The picture fades over 226.0..227.2 s; the music dies away with it.
    const double end = songcheck::lastAboveDb(*levels_, -50);
    EXPECT_GE(end, 226500) << "the music stops before the picture has faded";
    EXPECT_LE(end, 227500) << "the music is still sounding when the show ends";
    EXPECT_GT(songcheck::rmsDb(*levels_, 225000, 225500), -40) << "no ring-out: the ending is cut";
}

TEST_F(Song, PeaksStayBelowMinusOneDbfs) {
    EXPECT_LT(20 * std::log10(levels_->peak), -1.0);
}

TEST_F(Song, SoundsFromTheFirstMomentWithBassAndLowMidsThroughout) {
    EXPECT_GT(songcheck::rmsDb(*levels_, 0, 100), -30) << "the opening scenes draw the spectrum at once";
    // Low end: a two-pole low-pass at 500 Hz, measured in 1 s windows.
    const double a = 1 - std::exp(-2 * M_PI * 500.0 / songcheck::kRate);
    double y1 = 0, y2 = 0, sum = 0;
    double quietest = 0, quietestAt = -1;
    const size_t perSecond = songcheck::kRate;
    for (size_t i = 0; i < levels_->mono.size() && i < 224 * perSecond; ++i) {
        y1 += a * (levels_->mono[i] - y1);
        y2 += a * (y1 - y2);
        sum += y2 * y2;
        if ((i + 1) % perSecond == 0) {
            const double db = 10 * std::log10(sum / perSecond + 1e-20);
            if (quietestAt < 0 || db < quietest) {
                quietest = db;
                quietestAt = static_cast<double>(i / perSecond);
            }
            sum = 0;
        }
    }
    EXPECT_GT(quietest, -30) << "the low end thins out in the second starting at " << quietestAt << " s";
}

TEST_F(Song, AccentsAreTheStrongestOnsetsAroundTheirTimes) {
    // The tube bundle's accents and the curtain's hits, as the scenes read them.
    std::vector<double> accents;
    for (const auto& accent : accent_times::kTubeBundle) accents.push_back(accent[0]);
    for (int hit : accent_times::kCurtainHits) accents.push_back(hit);
    for (double ms : accents) {
        const double at = songcheck::strongestOnset(*levels_, ms, 100);
        EXPECT_NEAR(at, ms, 20) << "accent at " << ms << " ms";
    }
}

}  // namespace
