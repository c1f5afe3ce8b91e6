// The command line's value parsers (frame rate, resolution, moments), fed
// through parseCommandLine: the first byte picks an option from the table,
// the rest is its value. Whatever the value, the answer is a run with the
// value in range, or one line and exit code 2.
// Another parser is one more row of kOptions.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

void checkRate(const LaunchOptions& o) {
    const FrameRate& r = o.fps;
    require(r.num > 0 && r.den > 0 && std::gcd(r.num, r.den) == 1, "a rate is a reduced fraction");
    require(r.value() >= 1.0 && r.value() <= 1000.0, "a rate lies in 1..1000");
    FrameRate again;
    std::string error;
    require(parseFrameRate(r.text(), again, error) && again.num == r.num && again.den == r.den,
            "a rate's text reads back as the same rate");
    // The whole show on this grid: the fewest frames whose exact times cover
    // it, and the last one's rounded position still inside it (a frame in the
    // last half millisecond shows the show's end, which the show includes).
    const int64_t frames = r.framesFor(kShowEndMs);
    require(frames >= 1 && (frames - 1) * 1000 * r.den < kShowEndMs * r.num &&
                frames * 1000 * r.den >= kShowEndMs * r.num,
            "the frames are the fewest that cover the show");
    require(r.frameOffsetMs(frames - 1) <= kShowEndMs, "the last frame lies inside the show");
}

void checkResolution(const LaunchOptions& o) {
    require(o.width >= 1 && o.width <= 16384 && o.height >= 1 && o.height <= 16384, "a size lies in 1..16384");
    require(o.aspectRatio >= 0 && o.aspectRatio <= 2, "an aspect is one of three");
}

void checkMoment(const LaunchOptions& o) {
    const std::vector<int>& moments = o.screenshotMoments;
    require(!moments.empty(), "a screenshot has a moment");
    for (size_t i = 0; i < moments.size(); ++i) {
        require(moments[i] >= 0 && moments[i] <= kShowEndMs, "a moment lies inside the show");
        require(i == 0 || moments[i - 1] < moments[i], "moments are ascending, each once");
    }
}

struct Option {
    const char* name;
    std::vector<const char*> beside;  // what the option needs with it
    void (*check)(const LaunchOptions&);
};

const Option kOptions[] = {
    {"--fps", {"--render", "out"}, checkRate},
    {"--resolution", {"--render", "out"}, checkResolution},
    {"--screenshot", {"--output", "shot.png"}, checkMoment},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Option& option = kOptions[data[0] % std::size(kOptions)];
    // An argument ends at its first NUL, as one from a shell would.
    const char* text = reinterpret_cast<const char*>(data + 1);
    const std::string value(text, strnlen(text, size - 1));
    std::vector<const char*> argv = {"lumivarre"};
    argv.insert(argv.end(), option.beside.begin(), option.beside.end());
    argv.push_back(option.name);
    argv.push_back(value.c_str());

    LaunchOptions o;
    const CommandLineResult result = parseCommandLine(static_cast<int>(argv.size()), argv.data(), o);
    if (result.run) {
        option.check(o);
    } else if (result.exitCode == 0) {
        require(!result.out.empty(), "help or version prints something");  // the value was --help or --version
    } else {
        require(result.exitCode == 2, "a bad value exits with 2");
        require(!result.error.empty() && result.error.find('\n') == std::string::npos, "a bad value is one line");
    }
    return 0;
}
