// Reference screenshots: every moment listed in tests/reference/*.list is
// rendered with `lumivarre --screenshot` and compared with its stored picture.
// Each list is rendered once, all its moments from one run (the test
// Reference/Render.List/<list>, which CTest runs before the comparisons); a
// comparison run on its own renders its moment itself when that render is
// missing or older than the program. llvmpipe renders deterministically, so
// the tolerance is tight.
// The same moments drawn by the OpenGL ES 3 back end (--gl es3) are compared
// with the same stored pictures by their PSNR: that back end draws lines as
// geometry, clamps to the edge and reads the averaged samples, so it is
// close, never byte for byte (Reference/RenderEs3.List/<list>, then
// Reference/ScreenshotEs3.Psnr/<name>).
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/capture/png_image.h"
#include "test_app_support.h"

namespace {

const std::string kReferenceDir = std::string(LUMIVARRE_SOURCE_DIR) + "/tests/reference";
constexpr int kChannelTolerance = 3;      // per channel, 0..255
constexpr double kDifferingShare = 0.005;  // of all pixels

struct Moment {
    std::string list;  // the list's file name without .list
    std::string name;
    std::string ms;
    std::string problem;  // a malformed line, reported by its test
};

// How the test list shows a moment (instead of its bytes).
void PrintTo(const Moment& m, std::ostream* os) { *os << m.name << " at " << m.ms << " ms"; }

std::vector<Moment> listedMoments() {
    std::vector<Moment> moments;
    std::vector<std::string> lists;
    if (DIR* dir = ::opendir(kReferenceDir.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            const std::string n = e->d_name;
            if (n.size() > 5 && n.compare(n.size() - 5, 5, ".list") == 0) lists.push_back(n);
        }
        ::closedir(dir);
    }
    std::sort(lists.begin(), lists.end());
    std::set<std::string> seen;
    int bad = 0;
    for (const std::string& list : lists) {
        std::ifstream in(kReferenceDir + "/" + list);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::istringstream words(line);
            Moment m;
            m.list = list.substr(0, list.size() - 5);
            if (!(words >> m.name) || m.name[0] == '#') continue;
            words >> m.ms;
            const std::string where = list + ":" + std::to_string(number);
            const bool nameOk = std::all_of(m.name.begin(), m.name.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
            });
            if (!nameOk) {
                m.problem = where + ": the name may hold only letters, digits and _";
                m.name = "bad_line_" + std::to_string(++bad);
            } else if (m.ms.empty() || m.ms.find_first_not_of("0123456789") != std::string::npos) {
                m.problem = where + ": expected `name ms`";
            } else if (m.ms.size() > 6 || std::stoi(m.ms) > 227500) {
                m.problem = where + ": " + m.ms + " lies beyond the show's end, 227500";
            } else if (!seen.insert(m.name).second) {
                m.problem = where + ": the name " + m.name + " is listed twice";
                m.name += "_again_" + std::to_string(++bad);
            }
            moments.push_back(m);
        }
    }
    return moments;
}

std::vector<std::string> flags() {
    std::ifstream in(kReferenceDir + "/flags");
    std::vector<std::string> out;
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

const std::string kOutDir = std::string(LUMIVARRE_BINARY_DIR) + "/reference-out";
const std::string kEs3OutDir = std::string(LUMIVARRE_BINARY_DIR) + "/reference-out-es3";
// The least PSNR an ES 3 picture may have against the desktop's: a missing
// quad, a wrong blend or a turned picture costs far more.
constexpr double kEs3LeastPsnr = 30.0;

std::vector<std::string> listNames() {
    std::vector<std::string> names;
    for (const Moment& m : listedMoments()) {
        if (names.empty() || names.back() != m.list) names.push_back(m.list);
    }
    return names;
}

// The picture of moment `ms` among those rendered into `folder`.
std::string momentFile(const std::string& folder, int ms) {
    char file[16];
    std::snprintf(file, sizeof file, "/%06d.png", ms);
    return folder + file;
}

double modified(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9;
}

// Renders `moments` (ms, ascending, each once) into `folder`, all from one run.
testsupport::ProgramResult renderMoments(const std::vector<int>& moments, const std::string& folder,
                                         const std::string& scratch, const std::vector<std::string>& more = {}) {
    std::string list;
    for (int ms : moments) list += (list.empty() ? "" : ",") + std::to_string(ms);
    // One moment is written to a file, several into a folder.
    const std::string output = moments.size() == 1 ? momentFile(folder, moments.front()) : folder;
    std::vector<std::string> args = {"--data", LUMIVARRE_TEST_DATA, "--screenshot", list, "--output", output};
    for (const std::string& f : flags()) args.push_back(f);
    args.insert(args.end(), more.begin(), more.end());
    return testsupport::runProgram(args, scratch);
}

const std::vector<std::string> kEs3 = {"--gl", "es3"};

// The ms of every well-formed moment of `list`, ascending.
std::vector<int> listMoments(const std::string& list) {
    std::set<int> moments;
    for (const Moment& m : listedMoments()) {
        if (m.list == list && m.problem.empty()) moments.insert(std::stoi(m.ms));
    }
    return {moments.begin(), moments.end()};
}

// The render of moment `m` in the list's folder under `outDir`, or, when that
// is missing or older than the program (a comparison run on its own), the
// moment rendered alone; empty with `problem` set when that render fails.
std::string momentRendered(const Moment& m, const std::string& outDir, const std::vector<std::string>& more,
                           std::string& problem) {
    std::string actual = momentFile(outDir + "/" + m.list, std::stoi(m.ms));
    const double rendered = modified(actual);
    if (rendered < modified(LUMIVARRE_BIN) || rendered < modified(LUMIVARRE_TEST_DATA)) {
        const std::string alone = testsupport::scratchDir("reference_" + m.name + (more.empty() ? "" : "_es3"));
        const testsupport::ProgramResult run = renderMoments({std::stoi(m.ms)}, alone, alone, more);
        if (run.exitCode != 0) {
            problem = run.err;
            return "";
        }
        actual = momentFile(alone, std::stoi(m.ms));
    }
    return actual;
}

// Peak signal-to-noise ratio of two RGB pictures of one size, in dB over all
// channels; infinity when they are the same.
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double squares = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        squares += d * d;
    }
    if (squares == 0) return INFINITY;
    return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / squares);
}

class Render : public ::testing::TestWithParam<std::string> {};
class Screenshot : public ::testing::TestWithParam<Moment> {};
class RenderEs3 : public ::testing::TestWithParam<std::string> {};
class ScreenshotEs3 : public ::testing::TestWithParam<Moment> {};

}  // namespace

TEST_P(Render, List) {
    const std::string& list = GetParam();
    std::set<int> moments;
    for (const Moment& m : listedMoments()) {
        if (m.list == list && m.problem.empty()) moments.insert(std::stoi(m.ms));
    }
    if (moments.empty()) GTEST_SKIP() << list << ".list names no moment";
    const std::string folder = kOutDir + "/" + list;
    ASSERT_EQ(std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()), 0);
    const testsupport::ProgramResult run = renderMoments({moments.begin(), moments.end()}, folder,
                                                         testsupport::scratchDir("reference_" + list));
    ASSERT_EQ(run.exitCode, 0) << run.err;
}

TEST_P(Screenshot, Matches) {
    const Moment& m = GetParam();
    ASSERT_TRUE(m.problem.empty()) << m.problem;
    const std::string expected = kReferenceDir + "/" + m.name + ".png";
    ASSERT_TRUE(testsupport::fileExists(expected))
        << expected << " is missing: run `make references ONLY=" << m.name << "` and look at it";

    const std::string outDir = kOutDir;
    std::string actual = momentFile(outDir + "/" + m.list, std::stoi(m.ms));
    // Without a render of the list by this program (a comparison run on its
    // own), the moment is rendered alone.
    const double rendered = modified(actual);
    if (rendered < modified(LUMIVARRE_BIN) || rendered < modified(LUMIVARRE_TEST_DATA)) {
        const std::string alone = testsupport::scratchDir("reference_" + m.name);
        const testsupport::ProgramResult run = renderMoments({std::stoi(m.ms)}, alone, alone);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        actual = momentFile(alone, std::stoi(m.ms));
    }

    int ew = 0, eh = 0, aw = 0, ah = 0;
    std::vector<uint8_t> want, got;
    std::string error;
    ASSERT_TRUE(readPngRgb(expected, ew, eh, want, error)) << error;
    ASSERT_TRUE(readPngRgb(actual, aw, ah, got, error)) << error;
    ASSERT_EQ(aw, ew) << "width";
    ASSERT_EQ(ah, eh) << "height";

    std::vector<uint8_t> diff(got.size(), 0);
    size_t differing = 0;
    int worst = 0;
    for (size_t p = 0; p < got.size(); p += 3) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(got[p + c]) - int(want[p + c])));
        worst = std::max(worst, d);
        if (d > kChannelTolerance) {
            ++differing;
            diff[p] = 255;  // differing pixels in red
        } else {
            diff[p + 1] = diff[p + 2] = static_cast<uint8_t>(want[p] / 4);  // the rest faintly
        }
    }
    const double share = static_cast<double>(differing) / (static_cast<double>(got.size()) / 3);
    if (share > kDifferingShare) writePngRgb(outDir + "/" + m.name + ".diff.png", aw, ah, diff.data(), error);
    EXPECT_LE(share, kDifferingShare) << m.name << " at " << m.ms << " ms: " << differing
                                      << " pixels differ (worst channel difference " << worst << "); see " << actual
                                      << " and " << m.name << ".diff.png; if the change is intended, run "
                                      << "`make references ONLY=" << m.name << "`";
}

TEST_P(RenderEs3, List) {
    const std::string& list = GetParam();
    const std::vector<int> moments = listMoments(list);
    if (moments.empty()) GTEST_SKIP() << list << ".list names no moment";
    const std::string folder = kEs3OutDir + "/" + list;
    ASSERT_EQ(std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()), 0);
    const testsupport::ProgramResult run =
        renderMoments(moments, folder, testsupport::scratchDir("reference_es3_" + list), kEs3);
    ASSERT_EQ(run.exitCode, 0) << run.err;
}

TEST_P(ScreenshotEs3, Psnr) {
    const Moment& m = GetParam();
    ASSERT_TRUE(m.problem.empty()) << m.problem;
    const std::string expected = kReferenceDir + "/" + m.name + ".png";
    ASSERT_TRUE(testsupport::fileExists(expected)) << expected << " is missing";
    std::string problem;
    const std::string actual = momentRendered(m, kEs3OutDir, kEs3, problem);
    ASSERT_FALSE(actual.empty()) << problem;

    int ew = 0, eh = 0, aw = 0, ah = 0;
    std::vector<uint8_t> want, got;
    std::string error;
    ASSERT_TRUE(readPngRgb(expected, ew, eh, want, error)) << error;
    ASSERT_TRUE(readPngRgb(actual, aw, ah, got, error)) << error;
    ASSERT_EQ(aw, ew) << "width";
    ASSERT_EQ(ah, eh) << "height";
    const double db = psnr(want, got);
    std::printf("%s at %s ms: ES 3 against the desktop's reference, PSNR %.2f dB\n", m.name.c_str(), m.ms.c_str(),
                db);
    RecordProperty("psnr_db", std::to_string(db));
    EXPECT_GE(db, kEs3LeastPsnr) << m.name << " at " << m.ms << " ms drawn with --gl es3: see " << actual
                                 << " beside " << expected;
}

INSTANTIATE_TEST_SUITE_P(Reference, Render, ::testing::ValuesIn(listNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Render);
INSTANTIATE_TEST_SUITE_P(Reference, Screenshot, ::testing::ValuesIn(listedMoments()),
                         [](const ::testing::TestParamInfo<Moment>& info) { return info.param.name; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Screenshot);
INSTANTIATE_TEST_SUITE_P(Reference, RenderEs3, ::testing::ValuesIn(listNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RenderEs3);
INSTANTIATE_TEST_SUITE_P(Reference, ScreenshotEs3, ::testing::ValuesIn(listedMoments()),
                         [](const ::testing::TestParamInfo<Moment>& info) { return info.param.name; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ScreenshotEs3);
