// Bad input of every kind, given to the program itself: a damaged archive or
// entry, bad option values, outputs that cannot be written, ffmpeg missing or
// killed, signals during warm-up and encoding, no display, no sound device.
// Each ends with one clear line on stderr, the documented exit code, no crash
// and nothing claimed as done. The damaged archives are made from data.pak
// as the test runs. (The refusals of Headless.WhatCannotWorkIsRefused are not
// repeated here.)
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "engine/engine_state.h"
#include "test_app_support.h"
#include "test_engine_fixture.h"
#include "test_xvfb.h"

using testsupport::fileExists;
using testsupport::ProgramResult;

namespace {

// >>fixtures: the show's entries, and archives made of them

const std::vector<std::pair<std::string, std::string>>& showEntries() {
    static const std::vector<std::pair<std::string, std::string>> entries = [] {
        std::vector<std::pair<std::string, std::string>> all;
        EXPECT_EQ(orbisane_detail::archiveTryOpen(LUMIVARRE_TEST_DATA), "");
        for (const std::string& name : orbisane_detail::archiveList()) {
            const std::vector<uint8_t> bytes = orbisane_detail::archiveRead(name.c_str());
            all.emplace_back(name, std::string(bytes.begin(), bytes.end()));
        }
        orbisane_detail::archiveClose();
        return all;
    }();
    return entries;
}

std::string junk(size_t size) {
    std::string bytes(size, '\0');
    uint32_t seed = 2024;
    for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    return bytes;
}

std::string showArchive() { return testsupport::readFile(LUMIVARRE_TEST_DATA); }

void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

enum class Entry { Missing, Empty, Truncated, Junk };

// The show's entries with one of them missing or damaged.
std::string archiveWith(const std::string& damaged, Entry how) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [name, bytes] : showEntries()) {
        if (name != damaged) {
            entries.emplace_back(name, bytes);
        } else if (how == Entry::Empty) {
            entries.emplace_back(name, "");
        } else if (how == Entry::Truncated) {
            entries.emplace_back(name, bytes.substr(0, bytes.size() / 3));
        } else if (how == Entry::Junk) {
            entries.emplace_back(name, junk(4096));
        }
    }
    return engine_fixture::makeZip(entries);
}

// >>cases

// What happens to the program once it runs.
enum class Action {
    None,
    SigintInWarmUp,     // once start-up is over (its last log line is out)
    SigtermInWarmUp,
    SigtermEncoding,    // once the video has frames
    SigtermTreeEncoding,  // the same, to ffmpeg and the program, as job runners send it
    KillFfmpegEncoding,
};

struct BadInput {
    std::string name;
    // Makes what the case needs in `dir`; returns the program's arguments.
    std::function<std::vector<std::string>(const std::string& dir)> setUp;
    int exitCode;
    std::vector<std::string> says;  // parts of one line of stderr; "{dir}" is the case's folder
    bool oneLine = true;            // stderr holds nothing but that line
    std::vector<std::string> env = {};
    Action action = Action::None;
    std::string mustNotExist = "";  // in the case's folder
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> screenshotOf(const std::string& data, const std::string& dir) {
    return {"--data", data, "--screenshot", "0", "--output", dir + "/shot.png", "--resolution", "64x48"};
}

std::vector<BadInput> cases() {
    std::vector<BadInput> all;
    // The archive itself.
    auto archive = [&](const std::string& name, std::function<std::string()> bytes, std::vector<std::string> says) {
        all.push_back({"archive_" + name,
                       [bytes](const std::string& dir) {
                           if (bytes) write(dir + "/data.pak", bytes());
                           return screenshotOf(dir + "/data.pak", dir);
                       },
                       1, says, true, {}, Action::None, "shot.png"});
    };
    const std::string opening = "cannot open data archive \"{dir}/data.pak\": ";
    archive("missing", nullptr, {opening + "No such file or directory"});
    archive("empty", [] { return std::string(); }, {opening + "not a ZIP archive"});
    archive("truncated", [] { const std::string a = showArchive(); return a.substr(0, a.size() / 3); },
            {opening + "it is cut short (its directory is missing)"});
    archive("junk", [] { return junk(64 * 1024); }, {opening + "not a ZIP archive"});
    // Four bytes changed inside the song's compressed data.
    archive("bit_flipped",
            [] {
                std::string a = showArchive();
                for (size_t i = 0; i < 4; ++i) a[500000 + i] = static_cast<char>(a[500000 + i] ^ 0x10);
                return a;
            },
            {opening + "entry \"song1.xm\" is damaged (its CRC-32 is "});
    // A folder names itself, not "data.pak".
    all.push_back({"archive_folder_without_the_song",
                   [](const std::string& dir) {
                       ::mkdir((dir + "/data").c_str(), 0755);
                       for (const auto& [name, bytes] : showEntries())
                           if (name != "song1.xm") write(dir + "/data/" + name, bytes);
                       return screenshotOf(dir + "/data/", dir);
                   },
                   1, {"lumivarre: {dir}/data/: is a folder, with no file \"song1.xm\" in it"}, true, {}, Action::None,
                   "shot.png"});
    // A folder named like the archive, empty.
    all.push_back({"archive_folder_named_data_pak",
                   [](const std::string& dir) {
                       ::mkdir((dir + "/data.pak").c_str(), 0755);
                       return screenshotOf(dir + "/data.pak", dir);
                   },
                   1, {"lumivarre: {dir}/data.pak: is a folder, with no file \"song1.xm\" in it"}, true, {}, Action::None,
                   "shot.png"});

    // Each entry missing, empty, cut to a third, or junk.
    const std::pair<Entry, const char*> damages[] = {
        {Entry::Missing, "missing"}, {Entry::Empty, "empty"}, {Entry::Truncated, "truncated"}, {Entry::Junk, "junk"}};
    for (const std::string name : {"song1.xm", "zarnequist.png", "name.png", "texture_11_orig.jpg", "texture_11.jpg",
                                   "texture_03.jpg", "rain_tex.png", "endscreen4.png", "title.png", "fontti.pcx"}) {
        for (const auto& [how, label] : damages) {
            const Entry damage = how;
            std::string stem = name.substr(0, name.find('.'));
            all.push_back({"entry_" + stem + "_" + name.substr(name.find('.') + 1) + "_" + label,
                           [name, damage](const std::string& dir) {
                               write(dir + "/data.pak", archiveWith(name, damage));
                               return screenshotOf(dir + "/data.pak", dir);
                           },
                           1, {"lumivarre: {dir}/data.pak: ", "\"" + name + "\""}, true, {}, Action::None,
                           "shot.png"});
        }
    }

    // A bad value of every option: one line, code 2, before anything starts.
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } options[] = {
        {"resolution", {"--no-dialog", "--resolution", "640x"}, "--resolution"},
        {"aspect", {"--no-dialog", "--aspect", "3:2"}, "--aspect"},
        {"fsaa", {"--no-dialog", "--fsaa", "17"}, "--fsaa"},
        {"windowed", {"--screenshot", "0", "--output", "a.png", "--windowed"}, "--windowed"},
        {"mute", {"--mute=maybe"}, "--mute"},
        {"no_on_top", {"--render", "a", "--no-on-top"}, "--no-on-top"},
        {"start", {"--no-dialog", "--start", "-1"}, "--start"},
        {"vsync", {"--no-dialog", "--vsync", "1"}, "--vsync"},
        {"audio_offset", {"--no-dialog", "--audio-offset", "10001"}, "--audio-offset"},
        {"data", {"--data", ""}, "--data"},
        {"screenshot", {"--screenshot", "1e3", "--output", "a.png"}, "--screenshot"},
        {"output", {"--screenshot", "0", "--output", "a.bmp"}, "--output"},
        {"render", {"--render", ""}, "--render"},
        {"fps", {"--render", "a", "--fps", "1001"}, "--fps"},
        {"from", {"--render", "a", "--from", "227500"}, "--from"},
        {"to", {"--render", "a", "--to", "0"}, "--to"},
        {"progress", {"--screenshot", "0", "--output", "a.png", "--progress"}, "--progress"},
        {"bench", {"--bench", "--render", "a"}, "cannot be combined"},
        {"json", {"--render", "a", "--json", "a.json"}, "--json"},
        {"unknown", {"--colour", "red"}, "--colour"},
        {"stray_argument", {"data.pak"}, "data.pak"},
    };
    for (const auto& o : options) {
        const std::vector<std::string> args = o.args;
        all.push_back({std::string("option_") + o.name, [args](const std::string&) { return args; }, 2, {o.says}});
    }

    // Outputs that cannot be written (the tests may run as root, who may write
    // anywhere a file can be: so full devices and paths under a file).
    all.push_back({"output_screenshot_on_a_full_disk",
                   [](const std::string& dir) {
                       (void)::symlink("/dev/full", (dir + "/full.png").c_str());
                       return std::vector<std::string>{"--data", LUMIVARRE_TEST_DATA, "--screenshot", "0",
                                                       "--output", dir + "/full.png", "--resolution", "64x48"};
                   },
                   1, {"cannot write {dir}/full.png: No space left on device"}, false});
    all.push_back({"output_render_folder_under_a_file",
                   [](const std::string& dir) {
                       write(dir + "/file", "x");
                       return std::vector<std::string>{"--data", LUMIVARRE_TEST_DATA, "--render", dir + "/file/frames"};
                   },
                   1, {"--render {dir}/file/frames: cannot create the folder: Not a directory"}});
    all.push_back({"output_json_on_a_full_disk",
                   [](const std::string& dir) {
                       (void)::symlink("/dev/full", (dir + "/full.json").c_str());
                       return std::vector<std::string>{"--data", LUMIVARRE_TEST_DATA, "--bench", "--from", "1000",
                                                       "--to", "1050", "--json", dir + "/full.json", "--resolution",
                                                       "64x48"};
                   },
                   1, {"cannot write {dir}/full.json"}, false});

    // ffmpeg, and signals (Ctrl-C, a polite kill) at either end of a run.
    auto longRender = [](const std::string& file) {
        return [file](const std::string& dir) {
            return std::vector<std::string>{"--data", LUMIVARRE_TEST_DATA, "--render", dir + "/" + file, "--fps", "30",
                                            "--from", "2000", "--to", "200000", "--resolution", "64x48"};
        };
    };
    all.push_back({"ffmpeg_killed_while_encoding", longRender("clip.mp4"), 1,
                   {"ffmpeg stopped while writing {dir}/clip.mp4", "incomplete"}, false, {},
                   Action::KillFfmpegEncoding});
    all.push_back({"sigterm_while_encoding", longRender("clip.mp4"), 130, {"interrupted after", "{dir}/clip.mp4 holds them"},
                   false, {}, Action::SigtermEncoding});
    all.push_back({"sigterm_to_the_process_tree_while_encoding", longRender("clip.mp4"), 130,
                   {"interrupted after", "{dir}/clip.mp4 holds them"}, false, {}, Action::SigtermTreeEncoding});
    all.push_back({"sigterm_in_warm_up",
                   [](const std::string& dir) {
                       return std::vector<std::string>{"--data", LUMIVARRE_TEST_DATA, "--render", dir + "/clip.mp4",
                                                       "--from", "200000", "--resolution", "64x48"};
                   },
                   130, {"interrupted before the first frame; nothing written"}, false, {}, Action::SigtermInWarmUp,
                   "clip.mp4"});
    all.push_back({"sigint_in_warm_up",
                   [](const std::string& dir) {
                       return std::vector<std::string>{"--data", LUMIVARRE_TEST_DATA, "--screenshot", "200000",
                                                       "--output", dir + "/shot.png", "--resolution", "64x48"};
                   },
                   130, {"interrupted; no screenshot written"}, false, {}, Action::SigintInWarmUp, "shot.png"});

    // No display for a live show, and a live show without a sound device.
    all.push_back({"no_display", [](const std::string&) { return std::vector<std::string>{"--no-dialog"}; }, 1,
                   {"no display to show on"}, true, {"DISPLAY=", "WAYLAND_DISPLAY="}});
    all.push_back({"no_sound_device",
                   [](const std::string&) {
                       return std::vector<std::string>{"--data", LUMIVARRE_TEST_DATA, "--no-dialog", "--windowed",
                                                       "--resolution", "64x48", "--start", "227000"};
                   },
                   0, {"no sound (", "the show runs in silence"}, false,
                   {"SDL_AUDIODRIVER=none-such", "SDL_VIDEODRIVER="}});
    // ALSA without its card: the device is looked for again every second,
    // and said missing in one line, once, without libasound's own lines.
    all.push_back({"no_sound_card",
                   [](const std::string&) {
                       return std::vector<std::string>{"--data", LUMIVARRE_TEST_DATA, "--no-dialog", "--windowed",
                                                       "--resolution", "64x48", "--start", "223500"};
                   },
                   0, {"no sound device (", "the show runs in silence"}, false,
                   {"SDL_AUDIODRIVER=alsa", "ALSA_CARD=lumivarre-no-such-card", "SDL_VIDEODRIVER="}});
    return all;
}

// >>helpers

std::string expand(std::string text, const std::string& dir) {
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
    return text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The process whose parent is `parent` and whose name is `name`, or 0.
pid_t childNamed(pid_t parent, const std::string& name) {
    DIR* proc = ::opendir("/proc");
    pid_t found = 0;
    while (dirent* d = proc ? ::readdir(proc) : nullptr) {
        const std::string stat = testsupport::readFile(std::string("/proc/") + d->d_name + "/stat");
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && stat.substr(open + 1, close - open - 1) == name) found = std::atoi(d->d_name);
    }
    if (proc) ::closedir(proc);
    return found;
}

// Waits (up to a minute) for `ready`.
bool waitFor(const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

}  // namespace

TEST_P(BadInputTest, EndsWithOneClearLineAndTheDocumentedCode) {
    const BadInput& c = GetParam();
    const std::string dir = testsupport::scratchDir("bad_input/" + c.name);
    ASSERT_FALSE(dir.empty());
    std::vector<std::string> env = c.env;
    std::unique_ptr<testsupport::Xvfb> x;
    if (c.name.rfind("no_sound_", 0) == 0) {
        x = std::make_unique<testsupport::Xvfb>(320, 240);
        ASSERT_TRUE(x->running()) << "Xvfb did not start (make deps installs it)";
        env.push_back("DISPLAY=" + x->display());
    }

    testsupport::Child child(c.setUp(dir), dir, env);
    ASSERT_TRUE(child.running());
    const std::string err = dir + "/stderr.txt", video = dir + "/clip.mp4";
    switch (c.action) {
        case Action::None:
            break;
        case Action::SigintInWarmUp:
        case Action::SigtermInWarmUp:
            ASSERT_TRUE(waitFor([&] { return testsupport::readFile(err).find("Shaders created") != std::string::npos; }));
            child.signal(c.action == Action::SigintInWarmUp ? SIGINT : SIGTERM);
            break;
        case Action::SigtermEncoding:
        case Action::SigtermTreeEncoding:
        case Action::KillFfmpegEncoding:
            // ffmpeg makes the file once it has frames to write.
            ASSERT_TRUE(waitFor([&] { return !testsupport::readFile(video).empty(); }));
            if (c.action == Action::SigtermEncoding) {
                child.signal(SIGTERM);
            } else if (c.action == Action::SigtermTreeEncoding) {
                // ffmpeg first: the order in which it would have gone before the program heard of it.
                const pid_t ffmpeg = childNamed(child.pid(), "ffmpeg");
                ASSERT_GT(ffmpeg, 0);
                ::kill(ffmpeg, SIGTERM);
                child.signal(SIGTERM);
            } else {
                const pid_t ffmpeg = childNamed(child.pid(), "ffmpeg");
                ASSERT_GT(ffmpeg, 0);
                ::kill(ffmpeg, SIGKILL);
            }
            break;
    }
    // Each case ends in seconds; one that hangs is stopped well before ctest's
    // timeout, with its stacks.
    const ProgramResult r = child.wait(std::chrono::seconds(240));

    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    const std::vector<std::string> lines = linesOf(r.err);
    const bool said = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return std::all_of(c.says.begin(), c.says.end(),
                           [&](const std::string& part) { return line.find(expand(part, dir)) != std::string::npos; });
    });
    EXPECT_TRUE(said) << r.err;
    // What the system's libraries would add is not passed on.
    EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
    if (c.name == "no_sound_card") {
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("sound device") != std::string::npos; }),
                  1) << r.err;
    }
    if (c.oneLine) {
        EXPECT_EQ(lines.size(), 1u) << r.err;
    }
    EXPECT_EQ(r.err.find("Wrote"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Wrote"), std::string::npos) << r.out;
    if (!c.mustNotExist.empty()) {
        EXPECT_FALSE(fileExists(dir + "/" + c.mustNotExist)) << c.mustNotExist;
    }
    // A video left behind plays whatever stopped the run (unless ffmpeg died).
    if (c.action == Action::SigtermEncoding || c.action == Action::SigtermTreeEncoding) {
        EXPECT_EQ(testsupport::capture("ffmpeg -v error -i '" + video + "' -f null - 2>&1"), "") << "decodes cleanly";
    }
}

INSTANTIATE_TEST_SUITE_P(Program, BadInputTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<BadInput>& info) { return info.param.name; });

// >>error box: an interrupt closes the box the program waits on (no data.pak,
// on a display) and ends it with the interrupt's code, its box's child too.
class ErrorBoxTest : public ::testing::TestWithParam<int> {};

TEST_P(ErrorBoxTest, AnInterruptClosesItAndEndsTheProgramWith130) {
    const int sig = GetParam();
    const std::string dir = testsupport::scratchDir(std::string("error_box/") + (sig == SIGINT ? "sigint" : "sigterm"));
    ASSERT_FALSE(dir.empty());
    testsupport::Xvfb x(640, 480);
    ASSERT_TRUE(x.running()) << "Xvfb did not start (make deps installs it)";
    testsupport::Child child({"--data", dir + "/data.pak", "--no-dialog", "--windowed"}, dir,
                             {"DISPLAY=" + x.display(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy"});
    ASSERT_TRUE(child.running());
    // SDL names the box by _NET_WM_NAME only, which `xdotool search --name` does not read.
    const auto boxShown = [] {
        return testsupport::capture("for w in $(xdotool search --onlyvisible --class '' 2>/dev/null); do "
                                    "xdotool getwindowname $w; done 2>/dev/null")
                   .find("Lumivarre\n") != std::string::npos;
    };
    pid_t boxChild = 0;
    const bool shown = waitFor([&] { return boxShown() && (boxChild = childNamed(child.pid(), "lumivarre")) > 0; });
    if (!shown) {
        const ProgramResult r = child.wait(std::chrono::seconds(1));
        FAIL() << "no box came up; the program said:\n" << r.err;
    }
    child.signal(sig);
    const ProgramResult r = child.wait(std::chrono::seconds(20));
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("cannot open data archive"), std::string::npos) << r.err;
    // The box's child does not outlive the program (reparented, it may linger
    // a moment as a zombie).
    EXPECT_TRUE(waitFor([&] {
        const std::string stat = testsupport::readFile("/proc/" + std::to_string(boxChild) + "/stat");
        return stat.empty() || stat.find(") Z ") != std::string::npos;
    })) << "the box's child " << boxChild << " is still running";
    EXPECT_FALSE(boxShown()) << "the box is still on the screen";
}

INSTANTIATE_TEST_SUITE_P(Program, ErrorBoxTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "sigint" : "sigterm");
                         });
