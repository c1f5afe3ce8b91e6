// The engine started headless on a small archive of its own: context and
// window size, pictures as textures (pixel words and row order), music render,
// the spectrum, projections and the archive error cases.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

#include "engine/orbisane.h"
#include "test_engine_fixture.h"

using namespace engine_fixture;

namespace {

// Fixture for engine runs with no window on screen. Every logged line is appended to `log`, and
// every archive the test writes is recorded in `files` so TearDown can delete it.
class HeadlessEngine : public ::testing::Test {
protected:
    // Options go to orbConfigure before orbInitEx so that the start sees headless mode and the
    // icon. The log sink captures `this`, which is why TearDown clears it. Defaults give a 320x240
    // start with aspect 0.
    void start(const std::string& archive, int w = 320, int h = 240, int aspect = 0, std::string icon = "") {
        OrbOptions options;
        options.headless = true;
        options.iconPng = std::move(icon);
        orbConfigure(options);
        orbSetLogSink([this](const std::string& line) { log += line; });
        orbInitEx(w, h, 32, false, true, false, false, 0, aspect, archive.c_str());
    }
    // The sink is dropped because its lambda points into this fixture. Options return to their
    // defaults so the next test starts from scratch. Archive files are deleted only after the
    // engine has shut down.
    void TearDown() override {
        orbShutDown();
        orbSetLogSink(nullptr);
        orbConfigure(OrbOptions{});
        for (const std::string& f : files) std::remove(f.c_str());
    }
    // Builds a ZIP from name/content pairs and writes it to disk. The returned path is kept for
    // deletion.
    std::string archive(std::vector<std::pair<std::string, std::string>> entries) {
        files.push_back(writeFile("custom.pak", makeZip(entries)));
        return files.back();
    }
    std::string standard() {
        files.push_back(standardArchive());
        return files.back();
    }
    // The engine reports errors by throwing a C string. A sentinel text is returned when nothing
    // is thrown, so a failed EXPECT_EQ shows that case plainly. Exceptions of any other type pass
    // through.
    std::string thrownBy(const std::function<void()>& f) {
        try {
            f();
        } catch (const char* text) {
            return text;
        }
        return "(nothing thrown)";
    }

    std::string log;
    std::vector<std::string> files;
};

TEST_F(HeadlessEngine, OpensContextOfTheAskedSize) {
    start(standard(), 320, 200);
    EXPECT_NE(orbGetHWND(), nullptr);
    EXPECT_EQ(orbGetWindowWidth(), 320);
    EXPECT_EQ(orbGetWindowHeight(), 200);
    // ASSERT rather than EXPECT, so that without a current GL context the viewport query below is
    // never reached.
    ASSERT_NE(glGetString(GL_VERSION), nullptr);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 200);
}

// A bad icon only adds a log line; the start still completes and yields a window handle.
TEST_F(HeadlessEngine, AnIconThatDoesNotDecodeIsReportedNotFatal) {
    start(standard(), 320, 240, 0, "not a png");
    EXPECT_NE(log.find("window icon does not decode"), std::string::npos) << log;
    EXPECT_NE(orbGetHWND(), nullptr);
}

TEST_F(HeadlessEngine, PicturesBecomeTexturesTopRowFirst) {
    const std::string path = standard();
    start(path);
    // The font and the 64x32 render target must be registered before orbUploadTextures to be among
    // the uploaded textures.
    orbAddFont(32, 32, "font.pcx");
    orbAddRenderToTexture(64, 32, "render64");
    orbUploadTextures();

    VELMORA_ORBISANE::Texture* quad = orbGetTexture("quad.png");
    ASSERT_EQ(quad->getWidth(), 4);
    ASSERT_EQ(quad->getHeight(), 2);
    // The expected pixels are 0xAARRGGBB words, top row first: red, green, blue and white, then
    // black, grey and two near-grey values.
    const std::vector<uint32_t> want{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                     0xFF000000, 0xFF808080, 0xFF010203, 0xFFFAFBFC};
    const std::vector<uint32_t> words(quad->getImgData(), quad->getImgData() + 8);
    EXPECT_EQ(words, want);

    // The GL texture holds the same rows in the same order: row 0 (t = 0) is
    // the picture's top.
    std::vector<uint32_t> gl(8);
    glBindTexture(GL_TEXTURE_2D, quad->getID());
    // GL_BGRA with UNSIGNED_INT_8_8_8_8_REV returns each texel as one 0xAARRGGBB word. That is the
    // layout of getImgData, so the two vectors compare directly.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, gl.data());
    EXPECT_EQ(gl, want);
    GLint wrap = 0, filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(wrap, GL_REPEAT);
    EXPECT_EQ(filter, GL_LINEAR);

    VELMORA_ORBISANE::Texture* font = orbGetTexture("font.pcx");
    ASSERT_EQ(font->getWidth(), 4);
    // Index 5 in a 4-pixel-wide font is row 1, column 1.
    EXPECT_EQ(font->getImgData()[5], 0xFF05FA02u) << "palette entry 5 of the PCX";
    EXPECT_EQ(orbGetTexture("photo.jpg")->getHeight(), 16);
    EXPECT_EQ(orbGetTexture("render64")->getWidth(), 64);
    EXPECT_NE(orbGetTexture("render64")->getID(), 0u);

    // A missing archive entry and an unknown render target produce different messages. Only the
    // first names the archive path.
    EXPECT_EQ(thrownBy([] { orbGetTexture("nothing.png"); }), path + ": no entry \"nothing.png\"");
    EXPECT_EQ(thrownBy([] { orbGetTexture("render99"); }), "orbGetTexture: no texture \"render99\"");

    // Once the show is built the CPU copies go; asking again decodes the
    // picture again, and a render target's image is still all zeros.
    orbReleaseImageData();
    // The words are still the same after the release, so the data is decoded again on request.
    EXPECT_EQ(std::vector<uint32_t>(quad->getImgData(), quad->getImgData() + 8), want);
    const VELMORA_ORBISANE::Texture* target = orbGetTexture("render64");
    EXPECT_EQ(std::count(target->getImgData(), target->getImgData() + 64 * 32, 0u), 64 * 32);

    // Lookups are remembered by the name's address: one buffer reused for
    // other names must still find each name's own texture.
    char name[32];
    // The list repeats names and puts the failing lookup between them. This shows that neither
    // reuse of the buffer nor a failed lookup makes a later name return another texture.
    for (const char* n : {"quad.png", "font.pcx", "quad.png", "nothing.png", "font.pcx"}) {
        std::snprintf(name, sizeof name, "%s", n);
        if (std::string(n) == "nothing.png") {
            EXPECT_EQ(thrownBy([&] { orbGetTexture(name); }), path + ": no entry \"nothing.png\"");
        } else {
            EXPECT_EQ(orbGetTexture(name), std::string(n) == "quad.png" ? quad : font) << n;
        }
    }
}

TEST_F(HeadlessEngine, MissingOrBrokenEntriesThrowTheirName) {
    // The archive contains song1.xm, so the start succeeds; the next test shows that a start
    // without a song throws.
    const std::string path = archive({{"song1.xm", makeToneModule()}, {"broken.png", "not a picture"}});
    start(path);
    // Messages name the archive as it was given.
    EXPECT_EQ(thrownBy([] { orbAddFont(32, 32, "fontti.pcx"); }), path + ": no entry \"fontti.pcx\"");
    // A picture that does not decode is reported only at upload, not when the archive opens.
    const std::string broken = thrownBy([] { orbUploadTextures(); });
    EXPECT_NE(broken.find("\"broken.png\" does not decode"), std::string::npos) << broken;
}

TEST_F(HeadlessEngine, SongMissingOrUndecodableThrows) {
    const std::string noSong = archive({{"quad.png", "x"}});
    EXPECT_EQ(thrownBy([&] { start(noSong); }), noSong + ": no entry \"song1.xm\"");
    // Shuts down between the two failed starts so the second one begins from a clean engine.
    orbShutDown();
    // 600 bytes of 'x' are not a module, so the song is present but fails to decode.
    const std::string badSong = archive({{"song1.xm", std::string(600, 'x')}});
    EXPECT_NE(thrownBy([&] { start(badSong); }).find("module \"song1.xm\" does not decode"), std::string::npos);
}

TEST_F(HeadlessEngine, SongReadersGiveTheSameSamplesHoweverTheyRead) {
    start(standard());
    const std::unique_ptr<OrbSongReader> whole = orbOpenSongReader();
    const int64_t frames = whole->length();
    EXPECT_NEAR(static_cast<double>(frames) / kOrbSampleRate * 1000.0, kSongEndMs, 150.0);
    // Interleaved stereo, two floats per frame. The buffer covers 2400 frames before frame 0 to
    // 2400 frames past the end, so at(f) reads the left sample at index 2*(f+2400).
    std::vector<float> pcm(2 * static_cast<size_t>(frames + 4800));
    whole->read(-2400, frames + 4800, pcm.data());  // reads back past the ring: renders again
    const auto at = [&](int64_t f) { return pcm[2 * static_cast<size_t>(f + 2400)]; };
    const auto peak = [&](int fromMs, int toMs) {
        float p = 0;
        // Counts 48 frames per millisecond. For example, peak(100, 3700) scans frames 4800 to
        // 177599, stopping early at the song's end.
        for (int64_t f = int64_t(fromMs) * 48; f < int64_t(toMs) * 48 && f < frames; ++f) p = std::max(p, std::abs(at(f)));
        return p;
    };
    EXPECT_GT(peak(100, 3700), 0.05f) << "the tone";
    EXPECT_EQ(peak(4000, kSongEndMs), 0.0f) << "the silence after the cut";
    // Reads before the start and after the end come back as silence, not as song data.
    for (int64_t f : {int64_t(-2400), int64_t(-1), frames, frames + 2399}) EXPECT_EQ(at(f), 0.0f) << "outside, at " << f;

    // Another reader, in small pieces forward, then back a few frames and
    // back to the start: every sample the same, bit for bit.
    const std::unique_ptr<OrbSongReader> pieces = orbOpenSongReader();
    std::vector<float> piece(2 * 1000);
    const auto same = [&](int64_t first) {
        pieces->read(first, 1000, piece.data());
        for (int64_t i = 0; i < 1000; ++i) {
            if (piece[2 * i] != pcm[2 * (first + i + 2400)] || piece[2 * i + 1] != pcm[2 * (first + i + 2400) + 1])
                return false;
        }
        return true;
    };
    // A stride of 7919 makes the 1000-frame pieces start at irregular offsets, with gaps between
    // them. Each piece is compared with the single long read.
    for (int64_t first = 0; first + 1000 < frames; first += 7919) EXPECT_TRUE(same(first)) << first;
    EXPECT_TRUE(same(frames - 30000)) << "a little way back";
    EXPECT_TRUE(same(100)) << "back to the start";
}

TEST_F(HeadlessEngine, SpectrumIsAPureFunctionOfThePosition) {
    start(standard());
    std::vector<float> a(1024), b(1024), c(512);
    // The second and third arguments change between the calls while the position repeats. This
    // shows that only the millisecond position decides the spectrum; b is overwritten to return to
    // 2000 ms.
    orbSetManualClock(2000, 0.0f, 0.0f);
    orbGetSpectrum(a.data(), 1024);
    orbSetManualClock(2500, 1.0f, 0.5f);
    orbGetSpectrum(b.data(), 1024);  // another position in between
    orbSetManualClock(2000, 7.0f, 0.1f);
    orbGetSpectrum(b.data(), 1024);
    EXPECT_EQ(a, b);

    // Period 214 plays the 32-sample cycle at about 520 Hz: band 22 of 1024
    // (23.4 Hz apart), band 11 of 512.
    const int top = static_cast<int>(std::max_element(a.begin(), a.end()) - a.begin());
    // 520 Hz / 23.4 Hz ≈ 22.2, so band 22 is expected. With 512 bands they are 46.9 Hz apart, and
    // 520 / 46.9 ≈ 11.1 gives band 11.
    EXPECT_EQ(top, 22);
    // The sample's sine has amplitude 100/128 at full volume; the channel mix
    // and the tone lying between two bands bring it down, never up.
    EXPECT_GT(a[top], 0.2f);
    // The upper bound is 2 × 100 / 128 = 1.5625.
    EXPECT_LT(a[top], 2.0f * 100 / 128);
    orbGetSpectrum(c.data(), 512);
    const int top512 = static_cast<int>(std::max_element(c.begin(), c.end()) - c.begin());
    EXPECT_EQ(top512, 11);

    // Position 0, 6000 ms (after the cut at 4000 ms) and a point past the song's end must all give
    // an all-zero spectrum at both sizes.
    for (int position : {0, 6000, kSongEndMs + 5000}) {
        orbSetManualClock(position, 0.0f, 0.0f);
        orbGetSpectrum(a.data(), 1024);
        orbGetSpectrum(c.data(), 512);
        EXPECT_EQ(std::accumulate(a.begin(), a.end(), 0.0f), 0.0f) << "silence at " << position;
        EXPECT_EQ(std::accumulate(c.begin(), c.end(), 0.0f), 0.0f) << "silence at " << position;
    }
    // Any band count other than 512 or 1024 throws, and the message names the allowed sizes.
    EXPECT_NE(thrownBy([&] { orbGetSpectrum(a.data(), 256); }).find("512 or 1024"), std::string::npos);
}

TEST_F(HeadlessEngine, ProjectionsLeaveModelviewCurrent) {
    // Aspect setting 2 is passed to the start; this test expects it to mean 16:9.
    start(standard(), 320, 240, 2);
    GLint mode = 0;
    GLfloat p[16];
    orbPerspective2D(800, 600);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    // The 2D projection maps x from 0..800 and y from 0..600 onto -1..1. In this column-major
    // matrix, p[12] is the x translation: -1.
    EXPECT_FLOAT_EQ(p[0], 2.0f / 800);
    EXPECT_FLOAT_EQ(p[5], 2.0f / 600);
    EXPECT_FLOAT_EQ(p[12], -1.0f);

    // A 16x16 viewport has aspect 1, so a 16:9 ratio from p[5]/p[0] can only come from the
    // setting.
    glViewport(0, 0, 16, 16);
    orbPerspective3D();
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    EXPECT_NEAR(p[5] / p[0], 16.0 / 9.0, 1e-5) << "the aspect of the setting, not of the window";
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 16) << "a projection never moves the viewport";
    // orbResetViewport sets the viewport back to the full 320-pixel window width.
    orbResetViewport();
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 320);
}

// A run started as one that never reads back (the benchmark) keeps no copy to
// read through: asking for the picture anyway is an error, never stale pixels.
TEST_F(HeadlessEngine, ARunThatReadsNothingBackRefusesToReadThePicture) {
    const std::string path = standard();
    const std::string refusal = "Orbisane: the picture is read back in a run started without reading back";
    // Each pass sets fresh options and ends with orbShutDown, so both values of samples start from
    // scratch. TearDown then shuts down again and resets the options.
    for (const int samples : {0, 2}) {
        SCOPED_TRACE(samples);
        OrbOptions options;
        options.headless = true;
        options.readsPicture = false;
        orbConfigure(options);
        orbInitEx(64, 48, 32, false, false, false, false, samples, 0, path.c_str());
        // Something is drawn first, so the refusal cannot be explained by there being no picture
        // yet.
        glClear(GL_COLOR_BUFFER_BIT);
        std::vector<uint8_t> rgb(64 * 48 * 3), rgba(64 * 48 * 4);
        EXPECT_EQ(thrownBy([&] { orbReadPicture(rgb.data()); }), refusal);
        EXPECT_EQ(thrownBy([&] { orbReadPictureRgba(rgba.data()); }), refusal);
        orbShutDown();
    }
}

using HeadlessEngineDeath = HeadlessEngine;

TEST_F(HeadlessEngineDeath, MissingOrUnreadableArchiveExitsNamingIt) {
    // The threadsafe style runs the child as a fresh execution of the test binary instead of a
    // fork of this state. The expected exit code is 1, and the message is matched against stderr.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(start("/nonexistent/dir/data.pak"), ::testing::ExitedWithCode(1),
                "cannot open data archive \"/nonexistent/dir/data.pak\": No such file");
    const std::string notZip = writeFile("death_not_a_zip.pak", "plain text, no archive", false);
    // Recorded in the parent so TearDown deletes the non-ZIP file.
    files.push_back(notZip);
    EXPECT_EXIT(start(notZip), ::testing::ExitedWithCode(1),
                "cannot open data archive \"" + notZip + "\": not a ZIP archive");
}

TEST_F(HeadlessEngineDeath, ExitWithoutShutDownEndsCleanly) {
    // The fatal driver checks exit at once, with the song still rendering.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string pak = standard();
    // The child exits with code 255 and no shut-down. The empty pattern accepts any stderr, so
    // only the exit code is checked.
    EXPECT_EXIT(
        {
            start(pak);
            std::exit(255);
        },
        ::testing::ExitedWithCode(255), "");
}

// This test has no fixture and never starts the engine. Shutting down twice, setting gamma and
// asking for a spectrum must all return normally: the spectrum comes back zero and there is no
// window handle.
TEST(EngineLifecycle, ShutDownAndGammaWithoutInitAreHarmless) {
    orbSetGamma(0);
    orbShutDown();
    orbShutDown();
    float spectrum[512];
    orbGetSpectrum(spectrum, 512);
    EXPECT_EQ(spectrum[0], 0.0f);
    EXPECT_EQ(orbGetHWND(), nullptr);
}

}  // namespace
